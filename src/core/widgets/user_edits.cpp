#include "core/widgets/user_edits.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// `root` and every widget under it of kind `T`.
template <typename T>
QList<T*> rootAndChildren(QWidget* root) {
    QList<T*> found = root->findChildren<T*>();
    if (auto* self = qobject_cast<T*>(root)) found.prepend(self);
    return found;
}

}  // namespace

void onUserEdits(QWidget* root, QObject* context, const std::function<void()>& edited) {
    if (!root) return;
    // A day field's own line edit is reached through the day field, which tells of a changed day
    // however it was typed or stepped.
    for (QDateEdit* day : rootAndChildren<QDateEdit>(root)) QObject::connect(day, &QDateEdit::dateChanged, context, edited);
    for (QLineEdit* line : rootAndChildren<QLineEdit>(root)) {
        if (qobject_cast<QAbstractSpinBox*>(line->parentWidget())) continue;
        QObject::connect(line, &QLineEdit::textEdited, context, edited);
    }
    // An editable drop-down's typing reaches its line edit above; a choice by key or pointer
    // comes as `activated`, which a choice the screen makes never sends.
    for (QComboBox* box : rootAndChildren<QComboBox>(root)) QObject::connect(box, &QComboBox::activated, context, edited);
    for (QAbstractButton* button : rootAndChildren<QAbstractButton>(root)) {
        if (button->isCheckable()) QObject::connect(button, &QAbstractButton::clicked, context, edited);
    }
    for (QPlainTextEdit* text : rootAndChildren<QPlainTextEdit>(root)) {
        QObject::connect(text, &QPlainTextEdit::textChanged, context, [text, edited] {
            if (text->hasFocus()) edited();
        });
    }
}

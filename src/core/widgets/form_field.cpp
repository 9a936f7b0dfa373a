#include "core/widgets/form_field.h"

#include "core/widgets/styled_label.h"

#include <QEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// A text field lays its text out in the direction of the text's own first letters and sets it at
// that direction's start, so in an Arabic window digits, a hidden passphrase's dots or a Latin name
// went to the field's left edge, away from the label over it. The field's text stands at its
// window's start instead, whatever its script, unless the screen gave the field a side of its own
// (an amount at the right).
class TextAtWindowStart : public QObject {
public:
    explicit TextAtWindowStart(QLineEdit* edit) : QObject(edit), edit_(edit) {
        follow();
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == edit_ && event->type() == QEvent::LayoutDirectionChange) follow();
        return false;
    }

private:
    void follow() {
        const Qt::Alignment side = edit_->alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute);
        if (side != Qt::AlignLeft && side != placed_) return;
        placed_ = edit_->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight | Qt::AlignAbsolute : Qt::Alignment(Qt::AlignLeft);
        edit_->setAlignment(placed_ | (edit_->alignment() & Qt::AlignVertical_Mask));
    }

    QLineEdit* edit_;
    Qt::Alignment placed_ = Qt::AlignLeft;
};

}  // namespace

void keepTextAtWindowStart(QLineEdit* edit) { new TextAtWindowStart(edit); }

FormField::FormField(QWidget* field, QWidget* parent) : QWidget(parent), field_(field) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    label_ = new StyledLabel(TextStyles::secondary(), this);
    label_->setBuddy(field);
    hint_ = new StyledLabel(TextStyles::labelSmall(), this);
    // A long hint wraps within the field's width rather than widening its column.
    hint_->setWordWrap(true);
    hint_->hide();
    layout->addWidget(label_);
    field->setParent(this);
    if (auto* edit = qobject_cast<QLineEdit*>(field)) keepTextAtWindowStart(edit);
    layout->addWidget(field);
    layout->addWidget(hint_);
}

void FormField::setLabel(const QString& text) {
    label_->setText(text);
    field_->setAccessibleName(text);
}

void FormField::setHint(const QString& text) {
    hint_->setText(text);
    hint_->setVisible(!text.isEmpty());
}

QString FormField::labelText() const { return label_->text(); }

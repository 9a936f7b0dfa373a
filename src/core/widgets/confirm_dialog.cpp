#include "core/widgets/confirm_dialog.h"

#include "core/theme/app_theme.h"
#include "core/widgets/literal_text.h"
#include "core/widgets/styled_label.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kMaxWidth = 420;

// The narrowest width that holds `label`'s text on one line as the label lays it out, or `widest`
// when even that takes more lines.
int oneLineWidth(const StyledLabel* label, int widest) {
    const int oneLine = label->heightForWidth(QWIDGETSIZE_MAX);
    if (label->heightForWidth(widest) != oneLine) return widest;
    int narrow = 0, least = widest;
    while (narrow < least) {
        const int middle = (narrow + least) / 2;
        if (label->heightForWidth(middle) == oneLine) least = middle;
        else narrow = middle + 1;
    }
    return least;
}
}  // namespace

ConfirmDialog::ConfirmDialog(const QString& message, const QString& cancelText, const QString& confirmText,
                             QWidget* parent, StartAt startAt)
    : QDialog(parent), startAt_(startAt) {
    setObjectName(QStringLiteral("confirmDialog"));
    const AppTheme& theme = AppTheme::of(parent);
    setPalette(theme.palette());
    setFont(theme.typography().body.font());
    setWindowTitle(confirmText);
    setMaximumWidth(kMaxWidth);
    // A dialog is a window of its own and would not follow an Arabic window's direction by itself.
    if (parent) setLayoutDirection(parent->layoutDirection());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(18);
    message_ = new StyledLabel(message, TextStyles::body(), this);
    message_->setWordWrap(true);
    layout->addWidget(message_);
    title_ = new StyledLabel([](const AppTheme& t) { return t.textTheme().titleMedium; }, this);
    title_->setWordWrap(true);
    title_->hide();
    // Made after the message so that the message stays the dialog's first label.
    layout->insertWidget(0, title_);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    cancel_ = new QPushButton(cancelText, this);
    cancel_->setProperty("variant", QStringLiteral("text"));
    confirm_ = new QPushButton(confirmText, this);
    // Enter and Space both press the button that has the focus.
    cancel_->setAutoDefault(true);
    confirm_->setAutoDefault(true);
    actions->addWidget(cancel_);
    actions->addWidget(confirm_);
    layout->addLayout(actions);

    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
}

void ConfirmDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Wide enough for a short question on one line: sized by its explanation alone, the dialog
    // wrapped the question a word before its end. A longer one wraps within the widest dialog.
    // Measured here, in the fonts the dialog is shown in.
    if (!title_->isHidden()) {
        const QMargins margins = layout()->contentsMargins();
        const int wanted = oneLineWidth(title_, kMaxWidth - margins.left() - margins.right()) + margins.left() + margins.right();
        if (width() < wanted) resize(wanted, layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(wanted) : height());
    }
    // The first size is measured for the question's unwrapped width; once the width is capped the
    // wrapped question needs more lines than that height holds.
    if (layout()->hasHeightForWidth()) resize(width(), std::max(height(), layout()->totalHeightForWidth(width())));
    if (event->spontaneous()) return;
    const bool startsOnCancel = startAt_ == StartAt::cancel && !cancel_->isHidden();
    (startsOnCancel ? cancel_ : confirm_)->setFocus(Qt::OtherFocusReason);
}

QString ConfirmDialog::message() const { return message_->text(); }

void ConfirmDialog::setTitle(const QString& title) {
    title_->setText(title);
    title_->setVisible(!title.isEmpty());
    if (!title.isEmpty()) setWindowTitle(literal_text::windowTitle(title));
}

ConfirmDialog* ConfirmDialog::ask(QWidget* parent, const QString& message, const QString& cancelText,
                                  const QString& confirmText, std::function<void()> onConfirm, StartAt startAt) {
    return ask(parent, QString(), message, cancelText, confirmText, std::move(onConfirm), startAt);
}

ConfirmDialog* ConfirmDialog::ask(QWidget* parent, const QString& title, const QString& message, const QString& cancelText,
                                  const QString& confirmText, std::function<void()> onConfirm, StartAt startAt) {
    auto* dialog = new ConfirmDialog(message, cancelText, confirmText, parent, startAt);
    dialog->setTitle(title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, parent, [onConfirm = std::move(onConfirm)] {
        if (onConfirm) onConfirm();
    });
    dialog->open();
    return dialog;
}

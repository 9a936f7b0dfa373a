/*
 * Builds and runs a modal prompt that either chooses a passphrase, typed twice, or takes an
 * existing one. ask() creates the dialog, runs it and reads the answer; while it runs, the confirm
 * button leads to tryAccept(), which closes the dialog only when the typed text passes its checks.
 * The creating flag decides whether the second field exists, so code that touches that field must
 * test for it first. Whether a passphrase really opens the secrets is not tested here.
 */
#include "app/secret_passphrase_dialog.h"

#include "core/theme/app_theme.h"
#include "core/widgets/form_field.h"
#include "core/widgets/styled_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 460;

// A language other than English gets the Arabic text. Both literals must be UTF-8.
QString text(AppLanguage language, const char* english, const char* arabic) {
    return QString::fromUtf8(language == AppLanguage::english ? english : arabic);
}

// The password echo mode does more than mask the text: QLineEdit neither copies nor cuts in that
// mode, so the shortcuts are covered as well as the context menu.
QLineEdit* hiddenField(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setEchoMode(QLineEdit::Password);
    // Nothing typed here may reach the clipboard or an input method's memory.
    field->setAttribute(Qt::WA_InputMethodEnabled, false);
    field->setContextMenuPolicy(Qt::NoContextMenu);
    return field;
}

}  // namespace

SecretPassphraseDialog::SecretPassphraseDialog(AppLanguage language, bool creating, QWidget* parent)
    : QDialog(parent), language_(language), creating_(creating) {
    setObjectName(QStringLiteral("secretPassphraseDialog"));
    const AppTheme& theme = AppTheme::of(parent);
    setPalette(theme.palette());
    setFont(theme.typography().body.font());
    setLayoutDirection(language == AppLanguage::arabic ? Qt::RightToLeft : Qt::LeftToRight);
    // Only the height can vary, so a long message wraps and the dialog grows downwards.
    setFixedWidth(kWidth);
    setWindowTitle(creating ? text(language, "Protect e-invoicing secrets", "حماية أسرار الفوترة الإلكترونية")
                            : text(language, "Unlock e-invoicing secrets", "فتح أسرار الفوترة الإلكترونية"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(14);
    auto* title = new StyledLabel(windowTitle(), TextStyles::heading(), this);
    layout->addWidget(title);
    // A non-breaking hyphen keeps "e-invoicing" whole where the explanation wraps.
    auto* message = new StyledLabel(
        creating ? text(language,
                        "This computer has no keyring service, so Kelvaro keeps the e\u2011invoicing signing key and certificates "
                        "in a file locked with a passphrase. Choose one and keep it safe: without it they cannot be opened.",
                        "لا توجد على هذا الحاسوب خدمة لحفظ الأسرار، لذلك يحفظ كلفارو مفتاح توقيع الفواتير الإلكترونية وشهاداتها "
                        "في ملف مقفل بعبارة مرور. اختر عبارة واحفظها جيدًا: من دونها لا يمكن فتحها.")
                 : text(language,
                        "Kelvaro keeps the e\u2011invoicing signing key and certificates in a file locked with your passphrase. "
                        "Enter it once for this session.",
                        "يحفظ كلفارو مفتاح توقيع الفواتير الإلكترونية وشهاداتها في ملف مقفل بعبارة المرور. أدخلها مرة "
                        "واحدة لهذه الجلسة."),
        TextStyles::body(), this);
    message->setWordWrap(true);
    layout->addWidget(message);

    passphrase_ = hiddenField(this);
    passphrase_->setObjectName(QStringLiteral("passphraseField"));
    auto* passphraseField = new FormField(passphrase_, this);
    passphraseField->setLabel(text(language, "Passphrase", "عبارة المرور"));
    layout->addWidget(passphraseField);
    // When unlocking, repeat_ stays null; tryAccept() reads it only behind creating_, and ask()
    // tests the pointer.
    if (creating) {
        repeat_ = hiddenField(this);
        repeat_->setObjectName(QStringLiteral("repeatField"));
        auto* repeatField = new FormField(repeat_, this);
        repeatField->setLabel(text(language, "Repeat the passphrase", "أعد كتابة عبارة المرور"));
        layout->addWidget(repeatField);
    }
    problem_ = new StyledLabel(QString(), TextStyles::danger(), this);
    problem_->setWordWrap(true);
    // Hidden, the label takes no room in the layout until there is a problem to show.
    problem_->hide();
    layout->addWidget(problem_);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = new QPushButton(text(language, "Cancel", "إلغاء"), this);
    cancel->setProperty("variant", QStringLiteral("text"));
    confirm_ = new QPushButton(creating ? text(language, "Save", "حفظ") : text(language, "Unlock", "فتح"), this);
    // As the default button it is pressed by Enter in either field, so tryAccept() also runs while
    // the second field is still empty.
    confirm_->setDefault(true);
    actions->addWidget(cancel);
    actions->addWidget(confirm_);
    layout->addLayout(actions);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &SecretPassphraseDialog::tryAccept);
    passphrase_->setFocus(Qt::OtherFocusReason);
}

// The label keeps its old text after it is hidden, so the hidden state decides. isHidden() is used
// because isVisible() is also false while the dialog itself is not on screen.
QString SecretPassphraseDialog::problemText() const { return problem_->isHidden() ? QString() : problem_->text(); }

// The checks run in order and the first that fails gives the message: empty passphrase, missing
// repeat, then a difference. Text is compared exactly, with no trimming. Choosing "abc" and
// repeating "abd" reaches the last check and puts the focus back in the first field.
void SecretPassphraseDialog::tryAccept() {
    QString problem;
    // The field that gets the focus once the problem is shown; only a missing repeat moves it to
    // the second.
    QLineEdit* fix = passphrase_;
    if (passphrase_->text().isEmpty()) {
        problem = text(language_, "Enter the passphrase.", "أدخل عبارة المرور.");
    } else if (creating_ && repeat_->text().isEmpty()) {
        // Enter in the first field only finishes that field: the repeat is still to come.
        if (passphrase_->hasFocus()) {
            // A message from an earlier attempt no longer applies once the first field is filled.
            problem_->hide();
            repeat_->setFocus(Qt::TabFocusReason);
            return;
        }
        problem = text(language_, "Type the passphrase again in the second field.", "اكتب عبارة المرور مرة أخرى في الحقل الثاني.");
        fix = repeat_;
    } else if (creating_ && repeat_->text() != passphrase_->text()) {
        problem = text(language_, "The two passphrases differ. Type the same one twice.", "عبارتا المرور مختلفتان. اكتب العبارة نفسها مرتين.");
    }
    if (problem.isEmpty()) {
        accept();
        return;
    }
    problem_->setText(problem);
    problem_->show();
    // Grow to the new line, so the explanation above keeps all its lines.
    layout()->activate();
    adjustSize();
    fix->setFocus(Qt::OtherFocusReason);
}

// Blocks in exec() until the dialog closes. Cancel, Escape and closing the window all give no
// value; an accepted answer is not empty, since tryAccept() refuses empty text.
std::optional<QString> SecretPassphraseDialog::ask(AppLanguage language, bool creating, QWidget* parent) {
    SecretPassphraseDialog dialog(language, creating, parent);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    std::optional<QString> passphrase;
    // Must be read before the fields are cleared below.
    if (accepted) passphrase = dialog.passphrase_->text();
    // Leave no copy of the passphrase in the fields' buffers once the dialog is gone.
    dialog.passphrase_->clear();
    if (dialog.repeat_) dialog.repeat_->clear();
    return passphrase;
}

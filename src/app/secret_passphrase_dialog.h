#pragma once

#include "core/localization/app_language.h"

#include <QDialog>

#include <optional>

class QLineEdit;
class QPushButton;
class StyledLabel;

// Asks for the passphrase of the encrypted file that holds the e-invoicing secrets where no
// keyring service exists: once per run to unlock it, or, before the first secret is saved, to
// choose one (typed twice). The text typed is never shown.
class SecretPassphraseDialog : public QDialog {
    Q_OBJECT

public:
    SecretPassphraseDialog(AppLanguage language, bool creating, QWidget* parent);

    QLineEdit* passphraseField() const { return passphrase_; }
    // Only when choosing a passphrase.
    QLineEdit* repeatField() const { return repeat_; }
    QPushButton* confirmButton() const { return confirm_; }
    QString problemText() const;

    // Shows the dialog over `parent` and waits for the answer; none when the user cancelled.
    static std::optional<QString> ask(AppLanguage language, bool creating, QWidget* parent);

private:
    void tryAccept();

    AppLanguage language_;
    bool creating_;
    QLineEdit* passphrase_;
    QLineEdit* repeat_ = nullptr;
    StyledLabel* problem_;
    QPushButton* confirm_;
};

#pragma once

#include "data/db/tables/operators_table.h"

#include <QDialog>

#include <optional>

class AppContext;
class CompanyScope;
class FormField;
class QLineEdit;
class QPushButton;
class StyledLabel;

// The PIN dialog in its two modes: an owner sets a new PIN for another operator (reset), or the
// signed-in operator changes their own PIN, giving the current one first. The new PIN is typed
// twice; Enter in the confirmation saves. Keys are derived on the database's worker, and both
// buttons wait meanwhile.
class PinDialog : public QDialog {
    Q_OBJECT

public:
    // Reset mode for `target`; the change-own mode without one.
    PinDialog(AppContext& context, CompanyScope& scope, std::optional<Operator> target, QWidget* parent);

    bool isResetMode() const { return target_.has_value(); }
    QString title() const;
    // "currentPin" (change-own mode only), "newPin" or "confirmPin".
    QLineEdit* field(const QString& name) const;
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QString errorText() const { return error_; }
    bool isBusy() const { return busy_; }

    void save();

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setBusy(bool busy);
    void setError(const QString& text);
    void finish(const std::optional<QString>& error);

    AppContext& context_;
    CompanyScope& scope_;
    std::optional<Operator> target_;
    bool busy_ = false;
    QString error_;

    StyledLabel* title_;
    QLineEdit* current_ = nullptr;
    QLineEdit* newPin_;
    QLineEdit* confirm_;
    StyledLabel* errorLabel_;
    QPushButton* cancel_;
    QPushButton* save_;
};

// Opens the dialog over the window of `parent` without blocking; it deletes itself when closed.
PinDialog* showResetPinDialog(AppContext& context, CompanyScope& scope, const Operator& target, QWidget* parent);
PinDialog* showChangeOwnPinDialog(AppContext& context, CompanyScope& scope, QWidget* parent);

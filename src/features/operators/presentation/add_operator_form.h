#pragma once

#include <QWidget>

#include <cstdint>

class AppContext;
class CompanyScope;
class FormField;
class QComboBox;
class QLineEdit;
class QPushButton;
class StyledLabel;

// The form under the operator list that adds an operator: name, role (Accountant at first), PIN
// and its confirmation, where Enter adds. Only the two PINs are compared here; the repository
// judges the name, the PIN and who may add.
class AddOperatorForm : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 420;

    AddOperatorForm(AppContext& context, CompanyScope& scope, QWidget* parent);

    QLineEdit* nameField() const { return name_; }
    QComboBox* roleField() const { return role_; }
    QLineEdit* pinField() const { return pin_; }
    QLineEdit* confirmField() const { return confirm_; }
    QPushButton* addButton() const { return add_; }
    QString errorText() const { return error_; }
    bool isBusy() const { return busy_; }

    void submit();

signals:
    // An operator was added and the fields are empty again.
    void added(std::int64_t operatorId);

protected:
    bool event(QEvent* event) override;

private:
    void retranslate();
    void setBusy(bool busy);
    void setError(const QString& text);
    void resetFields();

    AppContext& context_;
    CompanyScope& scope_;
    bool busy_ = false;
    QString error_;

    StyledLabel* title_;
    QLineEdit* name_;
    FormField* nameBox_;
    QComboBox* role_;
    FormField* roleBox_;
    QLineEdit* pin_;
    FormField* pinBox_;
    QLineEdit* confirm_;
    FormField* confirmBox_;
    StyledLabel* errorLabel_;
    QPushButton* add_;
};

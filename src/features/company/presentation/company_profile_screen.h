#pragma once

#include "core/widgets/watched_value.h"
#include "data/db/tables/company_profile_table.h"

#include <QWidget>

#include <map>
#include <optional>

class AppContext;
class CompanyScope;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class StyledLabel;

// The company's settings: the letterhead printed on invoices, the bank account customers pay
// into, the identifiers of the monthly wages file, and apart from them the switch that lets stock
// go negative, which is written the moment it is toggled. Nothing is required; the fields are
// filled once from the stored row, so a later change of the row never overwrites unsaved typing.
class CompanyProfileScreen : public QWidget {
    Q_OBJECT

public:
    CompanyProfileScreen(AppContext& context, CompanyScope& scope, QWidget* parent);
    ~CompanyProfileScreen() override;

    bool isLoaded() const { return profile_.isLoaded(); }
    // The text field of a settings field ("legalName", "vat", "cr", "address1", "address2",
    // "city", "phone", "email", "bankName", "bankAccountName", "bankAccountNumber", "bankIban",
    // "molEstablishmentId", "wpsEstablishmentId", "wpsBankCode"); none before the form is shown.
    QLineEdit* field(const QString& name) const;
    QPushButton* saveButton() const { return save_; }
    QCheckBox* stockSwitch() const { return stock_; }

protected:
    bool event(QEvent* event) override;

private:
    void showState();
    void buildForm();
    void retranslate();
    void save();
    void setSaving(bool saving);

    AppContext& context_;
    CompanyScope& scope_;
    WatchedValue<std::optional<CompanyProfileData>> profile_;
    QWidget* column_;
    StyledLabel* title_;
    StyledLabel* explanation_;
    QVBoxLayout* statusSlot_;
    QWidget* status_ = nullptr;
    QWidget* form_ = nullptr;
    std::map<QString, QLineEdit*> fields_;
    std::map<QString, class FormField*> boxes_;
    StyledLabel* bankHeading_ = nullptr;
    StyledLabel* wagesHeading_ = nullptr;
    StyledLabel* wagesNote_ = nullptr;
    StyledLabel* stockHeading_ = nullptr;
    StyledLabel* stockNote_ = nullptr;
    QPushButton* save_ = nullptr;
    QCheckBox* stock_ = nullptr;
    bool saving_ = false;
};

#pragma once

#include "data/db/tables/currencies_table.h"
#include "data/db/tables/ledger_groups_table.h"
#include "data/db/tables/ledgers_table.h"
#include "data/repositories/party_details_input.h"

#include <QWidget>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

class AppContext;
class ChoiceBox;
class CompanyScope;
class FormField;
class PartyDetailsFields;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class StyledLabel;

// The chart's form for a new ledger group: name, nature, an optional parent of the same nature
// and, for asset and liability groups, the current and cash-or-bank flags.
class CreateGroupPanel : public QWidget {
    Q_OBJECT

public:
    CreateGroupPanel(CompanyScope& scope, std::function<void(std::optional<std::int64_t> created)> onClose, QWidget* parent);

    // The groups offered as parents; the choices made so far stay.
    void setGroups(const std::vector<LedgerGroup>& groups);

    QLineEdit* nameField() const { return name_; }
    ChoiceBox* natureBox() const { return nature_; }
    ChoiceBox* parentBox() const { return parent_; }
    QCheckBox* currentBox() const { return current_; }
    QCheckBox* cashOrBankBox() const { return cashOrBank_; }
    QPushButton* createButton() const { return create_; }
    QPushButton* cancelButton() const { return cancel_; }
    QString errorText() const { return error_; }
    bool isBusy() const { return isBusy_; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    LedgerNature chosenNature() const;
    void fillParents();
    void retranslate();
    void create();
    void setBusy(bool busy);
    void setError(const QString& text);

    CompanyScope& scope_;
    std::function<void(std::optional<std::int64_t> created)> onClose_;
    std::vector<LedgerGroup> groups_;
    bool isBusy_ = false;
    bool focusPending_ = true;
    QString error_;

    StyledLabel* heading_;
    QLineEdit* name_;
    FormField* nameBox_;
    ChoiceBox* nature_;
    FormField* natureField_;
    ChoiceBox* parent_;
    FormField* parentField_;
    QCheckBox* current_;
    QCheckBox* cashOrBank_;
    StyledLabel* errorLabel_;
    QPushButton* cancel_;
    QPushButton* create_;
};

// The chart's form for a new ledger: name, group, currency (when there is more than one), the
// opening balance on the usual side of the group's nature, and the party details. Once the ledger
// is created a failure of its party details keeps the new ledger: pressing "Create" again saves
// only the details, never a second ledger.
class CreateLedgerPanel : public QWidget {
    Q_OBJECT

public:
    CreateLedgerPanel(AppContext& context, CompanyScope& scope, std::function<void(std::optional<std::int64_t> created)> onClose, QWidget* parent);

    // The lists the form offers; the first ones given choose the default group and currency.
    void setData(const std::vector<LedgerGroup>& groups, const std::vector<Ledger>& ledgers,
                 const std::vector<Currency>& currencies);

    QLineEdit* nameField() const { return name_; }
    ChoiceBox* groupBox() const { return group_; }
    ChoiceBox* currencyBox() const { return currency_; }
    QLineEdit* openingField() const { return opening_; }
    PartyDetailsFields* partyFields() const { return fields_; }
    QPushButton* createButton() const { return create_; }
    QPushButton* cancelButton() const { return cancel_; }
    QString errorText() const { return error_; }
    QString openingHelpText() const;
    QString messageText() const;
    bool isBusy() const { return isBusy_; }
    const PartyDetailsInput& partyInput() const { return input_; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::optional<LedgerGroup> chosenGroup() const;
    std::optional<Currency> chosenCurrency() const;
    void rebuildPartyFields();
    void retranslate();
    void create();
    void setBusy(bool busy);
    void setError(const QString& text);

    AppContext& context_;
    CompanyScope& scope_;
    std::function<void(std::optional<std::int64_t> created)> onClose_;
    std::vector<LedgerGroup> groups_;
    std::vector<Ledger> ledgers_;
    std::vector<Currency> currencies_;
    std::optional<std::int64_t> chosenGroupId_;
    std::optional<std::int64_t> chosenCurrencyId_;
    std::optional<std::int64_t> fieldsBuiltFor_;
    PartyDetailsInput input_;
    // The ledger this form already created, whose party details are still to be saved.
    std::optional<std::int64_t> createdLedgerId_;
    bool isBusy_ = false;
    bool focusPending_ = true;
    QString error_;

    StyledLabel* message_;
    QWidget* form_;
    StyledLabel* heading_;
    QLineEdit* name_;
    FormField* nameBox_;
    ChoiceBox* group_;
    FormField* groupField_;
    ChoiceBox* currency_;
    FormField* currencyField_;
    QLineEdit* opening_;
    FormField* openingBox_;
    StyledLabel* openingHelp_;
    QVBoxLayout* fieldsLayout_;
    PartyDetailsFields* fields_ = nullptr;
    StyledLabel* errorLabel_;
    QPushButton* cancel_;
    QPushButton* create_;
};

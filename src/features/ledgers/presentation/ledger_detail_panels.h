#pragma once

#include "data/db/tables/currencies_table.h"
#include "data/db/tables/ledger_groups_table.h"
#include "data/db/tables/ledgers_table.h"
#include "data/db/tables/party_tax_profiles_table.h"
#include "data/repositories/party_details_input.h"

#include <QWidget>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class AppContext;
class CompanyScope;
class FigureText;
class PartyDetailsFields;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class StyledLabel;

// The chart's side panel for one ledger: its name (renamed here), currency and balances, and its
// party details or automatic tax. Saves go through the ledger repository; a refusal or failure
// shows one snack bar and leaves everything typed in place.
class LedgerDetailPanel : public QWidget {
    Q_OBJECT

public:
    LedgerDetailPanel(AppContext& context, CompanyScope& scope, QWidget* parent);

    // Shows `ledger`; another ledger than before resets the name and reloads its party details,
    // the same ledger again keeps whatever is typed.
    void setLedger(const Ledger& ledger, const std::vector<LedgerGroup>& groups, const std::vector<Ledger>& ledgers,
                   const std::map<std::int64_t, Currency>& currencies, const std::optional<Currency>& base);

    std::int64_t ledgerId() const { return ledger_.id; }
    QLineEdit* nameField() const { return name_; }
    QPushButton* saveNameButton() const { return saveName_; }
    QPushButton* saveDetailsButton() const { return saveDetails_; }
    // The party fields once the ledger's profile has loaded; none before or without a group.
    PartyDetailsFields* partyFields() const { return fields_; }
    const PartyDetailsInput& partyInput() const { return input_; }
    bool isSaving() const { return isSavingName_ || isSavingDetails_; }

protected:
    bool event(QEvent* event) override;

private:
    void retranslate();
    void watchProfile();
    void onProfile(const std::optional<PartyTaxProfile>& profile);
    void saveName();
    void saveDetails();
    void setSavingName(bool saving);
    void setSavingDetails(bool saving);
    void reportFailure(std::exception_ptr error);

    AppContext& context_;
    CompanyScope& scope_;
    Ledger ledger_;
    bool hasLedger_ = false;
    std::vector<Ledger> ledgers_;
    std::optional<LedgerNature> nature_;
    std::int64_t ledgerDecimalPlaces_ = 2;
    PartyDetailsInput input_;
    std::optional<std::int64_t> inputLoadedFor_;
    bool isSavingName_ = false;
    bool isSavingDetails_ = false;
    QObject* profileWatch_ = nullptr;

    StyledLabel* heading_;
    QLineEdit* name_;
    StyledLabel* currencyLabel_;
    StyledLabel* currencyValue_;
    StyledLabel* openingLabel_;
    FigureText* opening_;
    StyledLabel* currentLabel_;
    FigureText* current_;
    QPushButton* saveName_;
    QWidget* partyBox_;
    QVBoxLayout* partyLayout_;
    PartyDetailsFields* fields_ = nullptr;
    QPushButton* saveDetails_;
};

// The chart's side panel for one group: its nature and parent and, for asset and liability
// groups, the current and cash-or-bank flags, written only when "Save" is pressed.
class GroupDetailPanel : public QWidget {
    Q_OBJECT

public:
    GroupDetailPanel(AppContext& context, CompanyScope& scope, QWidget* parent);

    // Another group than before resets the two flags from it.
    void setGroup(const LedgerGroup& group, const std::vector<LedgerGroup>& groups);

    std::int64_t groupId() const { return group_.id; }
    QCheckBox* currentBox() const { return current_; }
    QCheckBox* cashOrBankBox() const { return cashOrBank_; }
    QPushButton* saveButton() const { return save_; }
    StyledLabel* explanationLabel() const { return explanation_; }
    bool isSaving() const { return isSaving_; }

protected:
    bool event(QEvent* event) override;

private:
    void retranslate();
    void save();
    void setSaving(bool saving);

    AppContext& context_;
    CompanyScope& scope_;
    LedgerGroup group_;
    std::vector<LedgerGroup> groups_;
    bool hasGroup_ = false;
    bool isSaving_ = false;

    StyledLabel* heading_;
    StyledLabel* name_;
    StyledLabel* natureLabel_;
    StyledLabel* natureValue_;
    StyledLabel* parentLabel_;
    StyledLabel* parentValue_;
    QWidget* flags_;
    StyledLabel* explanation_;
    QCheckBox* current_;
    QCheckBox* cashOrBank_;
    QPushButton* save_;
};

#pragma once

#include "data/db/tables/ledgers_table.h"
#include "data/repositories/party_details_input.h"

#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class ChoiceBox;
class FormField;
class QCheckBox;
class QLineEdit;
class StyledLabel;

// Gives a check box the text colour of the window's theme now; called again after each theme change.
void followThemeText(QCheckBox* box);

// The part of a ledger form that edits its party details: for asset and liability ledgers the
// party's identifiers, address, contact and credit terms; for income and expense ledgers the
// automatic tax; nothing for equity. After every change it hands its parent a complete new input,
// hidden fields included; what no field shows (the postal and country codes) passes through from
// the initial input unchanged, so a save never wipes them.
class PartyDetailsFields : public QWidget {
    Q_OBJECT

public:
    PartyDetailsFields(std::optional<LedgerNature> nature, const std::vector<Ledger>& ledgers,
                       std::optional<std::int64_t> ownLedgerId, std::int64_t decimalPlaces, PartyDetailsInput initial,
                       std::function<void(const PartyDetailsInput&)> onChanged, QWidget* parent);

    // The fields by name ("vat", "cr", "legalName", "address", "city", "buildingNumber", "district",
    // "nationalId", "phone", "email", "creditLimit", "creditPeriod", "taxRate").
    QLineEdit* field(const QString& name) const;
    QCheckBox* billWiseBox() const { return billWise_; }
    QCheckBox* zatcaBox() const { return zatca_; }
    ChoiceBox* taxLedgerBox() const { return taxLedger_; }
    ChoiceBox* vatTreatmentBox() const { return vatTreatment_; }
    bool showsPartySection() const;
    bool showsTaxSection() const;

    // The input as the fields stand now.
    PartyDetailsInput input() const;

protected:
    bool event(QEvent* event) override;

private:
    QLineEdit* addField(const QString& name, const QString& text);
    void retranslate();
    void emitInput();

    PartyDetailsInput initial_;
    std::int64_t decimalPlaces_;
    std::function<void(const PartyDetailsInput&)> onChanged_;
    std::map<QString, QLineEdit*> fields_;
    std::map<QString, FormField*> boxes_;
    QWidget* partySection_ = nullptr;
    QWidget* taxSection_ = nullptr;
    StyledLabel* partyHeading_ = nullptr;
    StyledLabel* taxHeading_ = nullptr;
    StyledLabel* taxExplanation_ = nullptr;
    QCheckBox* billWise_ = nullptr;
    QCheckBox* zatca_ = nullptr;
    ChoiceBox* taxLedger_ = nullptr;
    ChoiceBox* vatTreatment_ = nullptr;
};

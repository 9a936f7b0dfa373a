#pragma once

#include "data/db/tables/currencies_table.h"
#include "data/db/tables/ledger_groups_table.h"
#include "data/db/tables/ledgers_table.h"
#include "data/reconciliation/bank_statement_parser.h"

#include <QDialog>

#include <cstdint>
#include <optional>
#include <vector>

class ChoiceBox;
class CompanyScope;
class QLineEdit;
class QPushButton;
class StyledLabel;

// Posts a receipt (money in) or a payment (money out) for a statement line the books have no
// voucher for, between the bank ledger and one income or expense ledger, through the posting gate.
// The account is the one choice to make: Down picks the first account and Enter posts. Only the
// duplicate warning is acknowledged, and only once it has been shown; every other refusal stays a
// sentence in the dialog with the fields kept. Closes accepted with the posted number, or rejected
// (cancelled, or held for approval).
class QuickVoucherDialog : public QDialog {
    Q_OBJECT

public:
    QuickVoucherDialog(CompanyScope& scope, std::int64_t bankLedgerId, BankStatementLine line, std::optional<Currency> baseCurrency,
                       const std::vector<Ledger>& ledgers, const std::vector<LedgerGroup>& groups, QWidget* parent);

    // The ledgers offered to post against: those whose own group is of income or expense nature,
    // in the order given, never the bank ledger itself.
    static std::vector<Ledger> accountsOffered(const std::vector<Ledger>& ledgers, const std::vector<LedgerGroup>& groups,
                                               std::int64_t bankLedgerId);

    VoucherType voucherType() const;
    const std::optional<QString>& postedNumber() const { return postedNumber_; }
    bool isPosting() const { return posting_; }
    // The number proposal has answered (or there was none to ask for).
    bool hasSuggestedNumber() const { return suggested_; }

    ChoiceBox* accountBox() const { return account_; }
    QLineEdit* numberField() const { return number_; }
    QLineEdit* narrationField() const { return narration_; }
    QPushButton* postButton() const { return post_; }
    QPushButton* cancelButton() const { return cancel_; }
    QString explanationText() const;
    // The sentence under the fields, or empty.
    QString errorText() const;
    // The warning that no account exists to post against, or empty.
    QString noAccountsText() const;

    // Escape and Cancel leave, except while a post is on its way.
    void reject() override;

private:
    void suggestNumber();
    void post();
    void refreshButtons();
    void showError(const QString& text);

    CompanyScope& scope_;
    std::int64_t bankLedgerId_;
    BankStatementLine line_;
    std::optional<Currency> baseCurrency_;
    std::vector<Ledger> accounts_;
    bool posting_ = false;
    bool suggested_ = false;
    std::optional<QString> acknowledgedDuplicate_;
    std::optional<QString> postedNumber_;

    StyledLabel* explanation_ = nullptr;
    StyledLabel* noAccounts_ = nullptr;
    ChoiceBox* account_ = nullptr;
    QLineEdit* number_ = nullptr;
    QLineEdit* narration_ = nullptr;
    StyledLabel* error_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* post_ = nullptr;
};

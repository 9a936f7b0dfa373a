#pragma once

#include "core/widgets/card_box.h"
#include "data/db/tables/currencies_table.h"
#include "data/db/tables/reconciled_bank_lines_table.h"
#include "data/reconciliation/bank_reconciliation_matcher.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

class CompanyScope;
class QHBoxLayout;
class QPushButton;

// One match of a reconciliation run: its tier, its statement lines, the vouchers it was matched
// to, and the buttons that record, flag or undo the decision on it, or post a voucher for a line
// that has none. A decision covers every line of the match; the card runs it off the interface
// thread and then asks the screen to match again, which replaces every card.
class MatchCard : public CardBox {
    Q_OBJECT

public:
    struct Actions {
        // Matches the statement again once a decision is stored or undone, and calls back when
        // that run has answered (or failed).
        std::function<void(std::function<void()> done)> afterDecision;
        // Opens the quick voucher dialog for a statement line.
        std::function<void(const BankStatementLine&)> createVoucher;
        // Tells a refused or failed decision as one sentence.
        std::function<void(const QString&)> showMessage;
    };

    MatchCard(CompanyScope& scope, ReconciliationMatch match, Currency currency, std::int64_t ledgerId,
              const std::map<QString, ReconciledBankLine>& previousDecisions, Actions actions, QWidget* parent);

    const ReconciliationMatch& match() const { return match_; }
    // The stored decision of the match: that of its first line, once every line has one.
    const std::optional<ReconciledBankLine>& previousDecision() const { return previous_; }
    bool isBusy() const { return busy_; }
    // The object name of the button last pressed on this card ("accept", "flag", "undo"), or empty.
    QString lastPressed() const { return lastPressed_; }

    // The buttons shown now, or null.
    QPushButton* acceptButton() const { return accept_; }
    QPushButton* flagButton() const { return flag_; }
    QPushButton* undoButton() const { return undo_; }
    QPushButton* createVoucherButton() const { return createVoucher_; }
    // What the card reads, top to bottom: the badge, the title and total, each line, each voucher,
    // the split warning and the status chip, one entry each.
    QStringList shownTexts() const;

protected:
    bool event(QEvent* event) override;

private:
    void build();
    void buildActions();
    void decide(ReconciliationDecision decision);
    void undo();
    void record(std::function<void(std::int64_t operatorId)> action);

    CompanyScope& scope_;
    ReconciliationMatch match_;
    Currency currency_;
    std::int64_t ledgerId_;
    std::optional<ReconciledBankLine> previous_;
    Actions actions_;
    bool busy_ = false;
    QPushButton* accept_ = nullptr;
    QPushButton* flag_ = nullptr;
    QPushButton* undo_ = nullptr;
    QPushButton* createVoucher_ = nullptr;
    QHBoxLayout* actionRow_ = nullptr;
    QStringList texts_;
    QString chipText_;
    QString lastPressed_;
};

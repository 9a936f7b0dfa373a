#pragma once

#include "core/widgets/watched_value.h"
#include "data/db/tables/currencies_table.h"
#include "data/db/tables/ledger_groups_table.h"
#include "data/db/tables/ledgers_table.h"
#include "data/db/tables/reconciled_bank_lines_table.h"
#include "data/reconciliation/bank_reconciliation_matcher.h"
#include "data/reconciliation/bank_statement_parser.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class AppContext;
class ChoiceBox;
class CompanyScope;
class MatchCard;
class QBoxLayout;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class StyledLabel;
class TableWatch;

// Reconciles one bank or cash ledger against the bank's statement: choose the ledger, load a
// statement file or paste its text, run the matching, then accept, flag or undo each match, accept
// every sure match at once, post a voucher for a line the books lack, and look at the decisions
// already recorded. The statement is read and matched off the interface thread; the matching runs
// again after every change of the books, so each decision, accept-all and posted voucher shows at once.
class BankReconciliationScreen : public QWidget {
    Q_OBJECT

public:
    // A chosen file's path and bytes; nothing when the user cancels.
    using FilePicker = std::function<std::optional<std::pair<QString, QByteArray>>(QWidget* parent)>;

    BankReconciliationScreen(AppContext& context, CompanyScope& scope, QWidget* parent);

    void setFilePicker(FilePicker picker) { pickFile_ = std::move(picker); }

    // The name a statement file is shown by: the last part of its path, after a slash or a backslash.
    static QString statementFileName(const QString& path);
    // The ledgers offered to reconcile: those under a cash-or-bank group (or a group within one);
    // every ledger when no group is so flagged. In the order given.
    static std::vector<Ledger> ledgersToReconcile(const std::vector<Ledger>& ledgers, const std::vector<LedgerGroup>& groups);

    // The currencies and the ledgers have answered.
    bool isLoaded() const { return currencies_.isLoaded() && ledgers_.isLoaded() && groups_.isLoaded(); }
    // No reading, matching, decision run or accept-all is awaited.
    bool isIdle() const { return !reading_ && !matching_ && !refreshing_ && !acceptingAll_; }
    const std::optional<BankReconciliationResult>& result() const { return result_; }
    const std::map<QString, ReconciledBankLine>& previousDecisions() const { return previous_; }

    ChoiceBox* ledgerBox() const { return ledgerBox_; }
    QPushButton* importButton() const { return import_; }
    QPushButton* runButton() const { return run_; }
    QPushButton* historyButton() const { return history_; }
    QPushButton* acceptAllButton() const { return acceptAll_; }
    QPlainTextEdit* pasteField() const { return paste_; }
    QList<MatchCard*> cards() const { return cards_; }
    // The result toolbar's line of counts, or empty without a result.
    QString summaryText() const;
    QString errorText() const;
    QString noticeText() const;
    // The import summary below the error and notice, line by line.
    QStringList importSummaryTexts() const;
    // The unreconciled vouchers pane: its sentence, then each voucher as "number | date | amount".
    QStringList ledgerPaneTexts() const { return ledgerPaneTexts_; }
    // The decision history, each row as "date | description | amount | decision"; empty while closed.
    QStringList historyTexts() const { return historyTexts_; }
    // What stands instead of the screen (no currency, a failed read), or empty.
    QString blockingText() const;
    // The last sentence told as a snack-bar message.
    QString lastMessage() const { return lastMessage_; }

protected:
    bool event(QEvent* event) override;

private:
    struct RunAnswer {
        BankStatementImport statement;
        std::optional<BankReconciliationResult> result;
        std::map<QString, ReconciledBankLine> previous;
    };

    void chooseLedger(int index);
    void importFile();
    void runMatch();
    // Matches the same statement again and reloads its decisions; `done` runs when that has answered.
    void refreshPreviousDecisions(std::function<void()> done = {});
    void acceptAllHighConfidence();
    void quickCreateVoucher(const BankStatementLine& line);
    void showMessage(const QString& text);
    void watchHistory();

    std::optional<Currency> baseCurrency() const;
    int baseDecimalPlaces() const;
    std::vector<const ReconciliationMatch*> undecidedSureMatches() const;

    void refreshAll();
    void refreshToolbar();
    void refreshHistory();
    void refreshSummary();
    void refreshResultBar();
    void rebuildCards();
    void rebuildLedgerPane();

    CompanyScope& scope_;
    FilePicker pickFile_;
    WatchedValue<std::vector<Currency>> currencies_;
    WatchedValue<std::vector<Ledger>> ledgers_;
    WatchedValue<std::vector<LedgerGroup>> groups_;
    WatchedValue<std::vector<ReconciledBankLine>> decisions_;
    TableWatch* historyWatch_ = nullptr;
    std::vector<Ledger> offered_;

    std::optional<std::int64_t> chosenLedger_;
    std::optional<BankStatementImport> statement_;
    std::optional<QString> sourceName_;
    std::optional<BankReconciliationResult> result_;
    std::map<QString, ReconciledBankLine> previous_;
    bool reading_ = false;
    bool matching_ = false;
    bool acceptingAll_ = false;
    bool historyShown_ = false;
    bool refreshing_ = false;
    bool refreshAgain_ = false;
    std::vector<std::function<void()>> refreshWaiters_;
    // Moves on with every change of ledger and every new statement: answers for an older one are dropped.
    int generation_ = 0;
    // Moves on whenever the result or its decisions change: the cards are built again only then.
    int resultVersion_ = 0;
    int cardsBuiltFor_ = -1;
    QString error_;
    QString notice_;
    QString lastMessage_;

    QWidget* content_ = nullptr;
    QWidget* blocking_ = nullptr;
    QVBoxLayout* blockingLayout_ = nullptr;
    StyledLabel* title_ = nullptr;
    QWidget* ledgerField_ = nullptr;
    StyledLabel* ledgerLabel_ = nullptr;
    ChoiceBox* ledgerBox_ = nullptr;
    StyledLabel* noLedgers_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* run_ = nullptr;
    QPushButton* history_ = nullptr;
    QWidget* historyPanel_ = nullptr;
    QVBoxLayout* historyRows_ = nullptr;
    QWidget* summary_ = nullptr;
    QVBoxLayout* summaryRows_ = nullptr;
    QWidget* resultBar_ = nullptr;
    StyledLabel* counts_ = nullptr;
    QPushButton* acceptAll_ = nullptr;
    QWidget* acceptProgress_ = nullptr;
    StyledLabel* statementTitle_ = nullptr;
    StyledLabel* ledgerPaneTitle_ = nullptr;
    QWidget* pasteBox_ = nullptr;
    StyledLabel* pasteLabel_ = nullptr;
    QPlainTextEdit* paste_ = nullptr;
    StyledLabel* pasteHint_ = nullptr;
    QScrollArea* cardsScroll_ = nullptr;
    QVBoxLayout* cardRows_ = nullptr;
    QVBoxLayout* ledgerRows_ = nullptr;
    QList<MatchCard*> cards_;
    QStringList ledgerPaneTexts_;
    QStringList historyTexts_;
    QStringList summaryTexts_;
};

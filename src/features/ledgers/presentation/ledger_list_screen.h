#pragma once

#include "core/money/big_int.h"
#include "core/widgets/watched_value.h"
#include "data/db/tables/currencies_table.h"
#include "data/db/tables/ledger_groups_table.h"
#include "data/db/tables/ledgers_table.h"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class AppContext;
class CardBox;
class ChartListView;
class CompanyScope;
class CreateGroupPanel;
class CreateLedgerPanel;
class GroupDetailPanel;
class GroupTreeModel;
class LedgerDetailPanel;
class LedgerTableEdgeRow;
class LedgerTableModel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class StyledLabel;

// The chart of accounts: the tree of ledger groups, the ledgers of the chosen group (and of every
// group below it) with their opening and closing balances and totals, and a side panel that shows
// a ledger or group or creates one. It reads watched lists, so postings and edits made anywhere
// show at once; every write goes through the panels to the ledger repository, whose guard
// decides what the signed-in operator may change.
class LedgerListScreen : public QWidget {
    Q_OBJECT

public:
    enum class PanelMode { empty, viewLedger, viewGroup, createGroup, createLedger };

    LedgerListScreen(AppContext& context, CompanyScope& scope, QWidget* parent);
    ~LedgerListScreen() override;

    bool isLoaded() const { return groups_.isLoaded() && ledgers_.isLoaded() && currencies_.isLoaded(); }
    bool hasFailed() const { return groups_.error() || ledgers_.error() || currencies_.error(); }
    PanelMode panelMode() const { return mode_; }
    std::optional<std::int64_t> selectedId() const { return selectedId_; }
    std::optional<std::int64_t> groupFilter() const { return groupFilter_; }

    // What the tree shows, in order ("All Ledgers" first), and the ledgers the table lists.
    QStringList treeTexts() const;
    const std::vector<Ledger>& listedLedgers() const;
    BigInt openingTotal() const;
    BigInt closingTotal() const;
    bool showsEmptyTable() const;
    bool showsEmptyChart() const;

    ChartListView* groupTree() const { return tree_; }
    ChartListView* ledgerTable() const { return table_; }
    QPushButton* newGroupButton() const { return newGroup_; }
    QPushButton* newLedgerButton() const { return newLedger_; }
    LedgerDetailPanel* ledgerPanel() const;
    GroupDetailPanel* groupPanel() const;
    CreateGroupPanel* createGroupPanel() const;
    CreateLedgerPanel* createLedgerPanel() const;

    // The same as choosing "All Ledgers" (none) or a group's row in the tree.
    void chooseGroup(std::optional<std::int64_t> groupId);
    void chooseLedger(std::int64_t ledgerId);
    void openPanel(PanelMode mode);
    // Builds the tree, the table and the panel from the lists as read.
    void showChart();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void retranslate();
    void showTree();
    void showTable();
    void showPanel();
    // A form of the panel closed: with the ledger or group it created, or none when cancelled.
    void closePanel(std::optional<std::int64_t> created);
    // Gives the keyboard to the row of what was just created, once the lists hold it.
    void focusCreatedRow();

    AppContext& context_;
    CompanyScope& scope_;
    WatchedValue<std::vector<LedgerGroup>> groups_;
    WatchedValue<std::vector<Ledger>> ledgers_;
    WatchedValue<std::vector<Currency>> currencies_;
    std::vector<Ledger> ledgersByName_;
    PanelMode mode_ = PanelMode::empty;
    std::optional<std::int64_t> selectedId_;
    std::optional<std::int64_t> groupFilter_;
    bool isFocusPending_ = true;
    // What was just created and waits for its row to take the keyboard.
    struct CreatedRow {
        PanelMode form;
        std::int64_t id;
    };
    std::optional<CreatedRow> createdRow_;

    StyledLabel* title_;
    QPushButton* newGroup_;
    QPushButton* newLedger_;
    QStackedWidget* body_;
    QWidget* loading_;
    QWidget* failure_ = nullptr;
    QWidget* content_;
    CardBox* treeCard_;
    ChartListView* tree_;
    GroupTreeModel* treeModel_;
    QWidget* emptyChart_;
    StyledLabel* emptyChartTitle_;
    StyledLabel* emptyChartText_;
    CardBox* tableCard_;
    QWidget* tableBox_;
    LedgerTableEdgeRow* tableHeader_;
    ChartListView* table_;
    LedgerTableModel* tableModel_;
    LedgerTableEdgeRow* totals_;
    StyledLabel* emptyTable_;
    QWidget* panelDivider_;
    QScrollArea* panelArea_;
    QWidget* panel_ = nullptr;
    BigInt openingTotal_;
    BigInt closingTotal_;
};

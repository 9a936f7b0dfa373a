/*
 * Shows a company's chart of accounts as a group tree, a ledger table with totals and a side panel
 * that views or creates a row. Three watched lists (groups, ledgers, currencies) feed one redraw,
 * which shows an error, a progress ring or the chart. Clicks, shortcuts and buttons don't touch
 * the widgets directly: they set the panel mode, the selected id and the group filter, then call
 * the show functions, which rebuild from that state. Those functions return early until the lists
 * are loaded, so they may be called at any time. A newly created row is remembered by id until the
 * watched lists contain it, and then gets the focus.
 */
#include "features/ledgers/presentation/ledger_list_screen.h"

#include "app/app_context.h"
#include "core/localization/accounting_labels.h"
#include "core/theme/app_theme.h"
#include "core/widgets/card_box.h"
#include "core/widgets/error_state.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/providers/company_scope.h"
#include "data/repositories/currency_repository.h"
#include "data/repositories/ledger_repository.h"
#include "features/ledgers/presentation/chart_order.h"
#include "features/ledgers/presentation/chart_views.h"
#include "features/ledgers/presentation/create_panels.h"
#include "features/ledgers/presentation/ledger_detail_panels.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace {

// The "divider" property has two types: the string "vertical" or the boolean true. Only the
// vertical form gets its frame shape and 1 px width here; the horizontal one carries nothing but
// the property.
QFrame* line(QWidget* parent, bool isVertical = false) {
    auto* divider = new QFrame(parent);
    divider->setProperty("divider", isVertical ? QVariant(QStringLiteral("vertical")) : QVariant(true));
    if (isVertical) {
        divider->setFrameShape(QFrame::VLine);
        divider->setFixedWidth(1);
    }
    return divider;
}

// Hands back the label it was given, so the call can wrap the `new` expression in an assignment.
StyledLabel* centred(StyledLabel* label) {
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// The row of `view` whose item matches `matches`, made current again after the model was reset.
template <class Match>
void restoreCurrent(ChartListView* view, int rows, Match matches) {
    // The first match wins. If no row matches, because the item has left the list, the view's
    // current index is left as the reset made it.
    for (int row = 0; row < rows; ++row) {
        if (!matches(row)) continue;
        const QModelIndex index = view->model()->index(row, 0);
        // ClearAndSelect moves the selection along with the current index, so the two can't point
        // at different rows.
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        return;
    }
}

}  // namespace

// Builds the widgets first, then starts the watches, and sets the texts last. retranslate() writes
// to the header, buttons and empty-state labels, so they must exist by then; its calls to
// showTree() and showTable() do nothing until the lists are loaded.
LedgerListScreen::LedgerListScreen(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("ledgerListScreen"));
    // The screen holds the keyboard itself where none of its controls takes it (its keys work from
    // there), but is never a Tab stop: it has no look of its own to show the focus by.
    setFocusPolicy(Qt::ClickFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(16);

    auto* header = new QHBoxLayout;
    title_ = new StyledLabel(TextStyles::heading(), this);
    header->addWidget(title_);
    header->addStretch();
    newGroup_ = new QPushButton(this);
    newGroup_->setObjectName(QStringLiteral("newGroup"));
    newGroup_->setToolTip(QStringLiteral("Alt+G"));
    newGroup_->setAutoDefault(false);
    newGroup_->setProperty("variant", QStringLiteral("outlined"));
    header->addWidget(newGroup_);
    newLedger_ = new QPushButton(this);
    newLedger_->setObjectName(QStringLiteral("newLedger"));
    newLedger_->setToolTip(QStringLiteral("Alt+C"));
    newLedger_->setAutoDefault(false);
    header->addWidget(newLedger_);
    layout->addLayout(header);

    body_ = new QStackedWidget(this);
    // The first page added to a QStackedWidget becomes the current one, so the ring shows until
    // showChart() picks another page.
    loading_ = new QWidget(body_);
    auto* loadingLayout = new QVBoxLayout(loading_);
    loadingLayout->addWidget(new ProgressRing(loading_), 0, Qt::AlignCenter);
    body_->addWidget(loading_);

    content_ = new QWidget(body_);
    auto* columns = new QHBoxLayout(content_);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(16);

    treeCard_ = new CardBox(content_);
    auto* treeLayout = new QVBoxLayout(treeCard_);
    treeLayout->setContentsMargins(8, 8, 8, 8);
    treeModel_ = new GroupTreeModel(treeCard_);
    // The row is turned into a group id straight away, because row numbers change with each
    // rebuild of the model. An empty id means no filter, see chooseGroup().
    tree_ = new ChartListView([this](int row) { chooseGroup(treeModel_->groupAt(row)); }, treeCard_);
    tree_->setObjectName(QStringLiteral("groupTree"));
    tree_->setModel(treeModel_);
    tree_->setItemDelegate(new GroupTreeDelegate(tree_));
    treeLayout->addWidget(tree_);
    emptyChart_ = new QWidget(treeCard_);
    auto* emptyLayout = new QVBoxLayout(emptyChart_);
    emptyLayout->addStretch();
    emptyChartTitle_ = centred(new StyledLabel(TextStyles::bodyStrong(), emptyChart_));
    emptyLayout->addWidget(emptyChartTitle_);
    emptyChartText_ = centred(new StyledLabel(TextStyles::secondary(), emptyChart_));
    emptyLayout->addWidget(emptyChartText_);
    emptyLayout->addStretch();
    treeLayout->addWidget(emptyChart_);
    // The stretches are 2 for the tree, 3 for the table and 3 for the side panel, and a hidden
    // panel takes no share. Of 1000 px to divide, tree and table get about 400 and 600 with the
    // panel closed, and about 250 and 375 with it open, the panel taking the other 375.
    columns->addWidget(treeCard_, 2);

    tableCard_ = new CardBox(content_);
    auto* tableLayout = new QVBoxLayout(tableCard_);
    tableLayout->setContentsMargins(8, 8, 8, 8);
    tableBox_ = new QWidget(tableCard_);
    auto* boxLayout = new QVBoxLayout(tableBox_);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->setSpacing(4);
    tableModel_ = new LedgerTableModel(tableCard_);
    table_ = new ChartListView(
        [this](int row) { chooseLedger(tableModel_->ledgers()[static_cast<std::size_t>(row)].id); }, tableBox_);
    table_->setObjectName(QStringLiteral("ledgerTable"));
    table_->setModel(tableModel_);
    table_->setItemDelegate(new LedgerRowDelegate(*tableModel_, table_));
    // Header and totals are the same widget class, told apart by the flag. Both are given the
    // table and sit outside it, so they stay in place while the rows scroll.
    tableHeader_ = new LedgerTableEdgeRow(table_, false, tableBox_);
    totals_ = new LedgerTableEdgeRow(table_, true, tableBox_);
    boxLayout->addWidget(tableHeader_);
    boxLayout->addWidget(line(tableBox_));
    boxLayout->addWidget(table_, 1);
    boxLayout->addWidget(line(tableBox_));
    boxLayout->addWidget(totals_);
    tableLayout->addWidget(tableBox_);
    emptyTable_ = centred(new StyledLabel(TextStyles::secondary(), tableCard_));
    tableLayout->addWidget(emptyTable_);
    columns->addWidget(tableCard_, 3);

    panelDivider_ = line(content_, true);
    columns->addWidget(panelDivider_);
    panelArea_ = new QScrollArea(content_);
    panelArea_->setObjectName(QStringLiteral("sidePanel"));
    panelArea_->setFrameShape(QFrame::NoFrame);
    // The panel's fields and buttons take Tab; the area is no stop of its own.
    panelArea_->setFocusPolicy(Qt::NoFocus);
    // The panel's frame follows the width of the area. With the horizontal bar switched off,
    // content that can't shrink to that width would be cut off rather than scrolled to.
    panelArea_->setWidgetResizable(true);
    panelArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panelArea_->viewport()->setAutoFillBackground(false);
    columns->addWidget(panelArea_, 3);
    panelDivider_->hide();
    panelArea_->hide();
    body_->addWidget(content_);
    layout->addWidget(body_, 1);

    connect(newGroup_, &QPushButton::clicked, this, [this] { openPanel(PanelMode::createGroup); });
    connect(newLedger_, &QPushButton::clicked, this, [this] { openPanel(PanelMode::createLedger); });
    // Shortcuts of this screen, wherever the focus is inside it. Taken through the shortcut map, so a
    // field holding the focus never types the letter; the screen acts even where the window has a
    // shortcut of the same keys.
    for (const auto& [key, mode] : {std::pair{Qt::Key_G, PanelMode::createGroup}, std::pair{Qt::Key_C, PanelMode::createLedger}}) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, mode] { openPanel(mode); });
        // Qt emits this signal instead of activated() when several shortcuts match the same keys,
        // so one key press still opens the panel once.
        connect(shortcut, &QShortcut::activatedAmbiguously, this, [this, mode] { openPanel(mode); });
    }

    // Results and errors share this callback, since showChart() works out from the three lists
    // together what to show. It therefore doesn't matter which list arrives first.
    const auto refresh = [this] { showChart(); };
    scope_.ledgers().watchGroups(this, groups_.onResult(refresh), groups_.onError(refresh));
    scope_.ledgers().watchLedgers(this,
                                  ledgers_.onResult([this] {
                                      // The sorted copy must be renewed before showChart(),
                                      // because showTable() takes its rows from it and would
                                      // otherwise list the previous ledgers.
                                      ledgersByName_ = ledgersByName(*ledgers_);
                                      showChart();
                                  }),
                                  ledgers_.onError(refresh));
    scope_.currencies().watchCurrencies(this, currencies_.onResult(refresh), currencies_.onError(refresh));
    retranslate();
}

LedgerListScreen::~LedgerListScreen() = default;

// These four casts give null both when no panel is open and when the open one is of another type.
// showPanel() relies on this to tell whether the open panel fits the mode.
LedgerDetailPanel* LedgerListScreen::ledgerPanel() const { return qobject_cast<LedgerDetailPanel*>(panel_); }
GroupDetailPanel* LedgerListScreen::groupPanel() const { return qobject_cast<GroupDetailPanel*>(panel_); }
CreateGroupPanel* LedgerListScreen::createGroupPanel() const { return qobject_cast<CreateGroupPanel*>(panel_); }
CreateLedgerPanel* LedgerListScreen::createLedgerPanel() const { return qobject_cast<CreateLedgerPanel*>(panel_); }

QStringList LedgerListScreen::treeTexts() const {
    QStringList texts;
    for (int row = 0; row < treeModel_->rowCount(); ++row) texts << treeModel_->index(row, 0).data().toString();
    return texts;
}

const std::vector<Ledger>& LedgerListScreen::listedLedgers() const { return tableModel_->ledgers(); }
// Both totals cover the rows listed by the last showTable(), so they follow the group filter. They
// are in minor units.
BigInt LedgerListScreen::openingTotal() const { return openingTotal_; }
BigInt LedgerListScreen::closingTotal() const { return closingTotal_; }
// isHidden() reads the widget's own flag, so the answer is right even while the screen itself
// isn't on display; isVisible() would be false then.
bool LedgerListScreen::showsEmptyTable() const { return !emptyTable_->isHidden(); }
bool LedgerListScreen::showsEmptyChart() const { return !emptyChart_->isHidden(); }

// Sets the table's filter and the panel together. With an id the group's panel opens; without one
// the table lists all ledgers and the panel closes. In both cases an open create form is given up.
void LedgerListScreen::chooseGroup(std::optional<std::int64_t> groupId) {
    groupFilter_ = groupId;
    if (groupId) {
        selectedId_ = groupId;
        mode_ = PanelMode::viewGroup;
    } else {
        selectedId_.reset();
        mode_ = PanelMode::empty;
    }
    showTree();
    showTable();
    showPanel();
}

// The group filter stays, so the tree needs no rebuild. The table does, because the chosen
// ledger's id is handed to its model there.
void LedgerListScreen::chooseLedger(std::int64_t ledgerId) {
    selectedId_ = ledgerId;
    mode_ = PanelMode::viewLedger;
    showTable();
    showPanel();
}

// The table is redrawn because a ledger marked while it was being viewed loses its mark once the
// mode changes. Asking for the form that is already open keeps it, with what was typed.
void LedgerListScreen::openPanel(PanelMode mode) {
    mode_ = mode;
    showTable();
    showPanel();
}

// `created` is the id of the new row, or empty when the form was closed without creating one.
void LedgerListScreen::closePanel(std::optional<std::int64_t> created) {
    // Read before mode_ is overwritten: it decides which button or list gets the focus below.
    const PanelMode form = mode_;
    mode_ = PanelMode::empty;
    showTable();
    showPanel();
    // The keyboard goes on with the user: to the row just created, or back to the button that
    // opened the form.
    if (!created) return (form == PanelMode::createGroup ? newGroup_ : newLedger_)->setFocus(Qt::OtherFocusReason);
    // The new row may not have reached the watched lists yet, so its id is kept and tried again
    // after each redraw.
    createdRow_ = CreatedRow{form, *created};
    // The list holds the keyboard until the new row is read into it: hiding the form has handed
    // the focus to whatever came next in the window.
    QWidget* list = form == PanelMode::createGroup ? static_cast<QWidget*>(tree_) : table_;
    (list->isVisible() ? list : this)->setFocus(Qt::OtherFocusReason);
    // Covers the case where the lists were updated before the form closed; no further redraw might
    // come to do it.
    focusCreatedRow();
}

// Returns with createdRow_ still set while the new row is missing from the lists, so the next
// showChart() tries again. It is cleared once the row has the focus, or when the user has moved
// on.
void LedgerListScreen::focusCreatedRow() {
    if (!createdRow_ || !isLoaded()) return;
    // Given meanwhile to another part of the window, the keyboard stays where the user put it.
    const QWidget* focus = QApplication::focusWidget();
    // With no focus widget at all the function carries on, so the new row still gets the keyboard.
    if (focus && focus != this && !isAncestorOf(focus)) return createdRow_.reset();
    const std::int64_t id = createdRow_->id;
    if (createdRow_->form == PanelMode::createGroup) {
        // Looks in the watched data, not the tree model, to decide whether to go on waiting.
        if (std::none_of(groups_->begin(), groups_->end(), [id](const LedgerGroup& g) { return g.id == id; })) return;
        restoreCurrent(tree_, treeModel_->rowCount(), [&](int row) { return treeModel_->groupAt(row) == id; });
        createdRow_.reset();
        return tree_->setFocus(Qt::OtherFocusReason);
    }
    if (std::none_of(ledgers_->begin(), ledgers_->end(), [id](const Ledger& l) { return l.id == id; })) return;
    // Being in the watched list isn't enough, since the table may be filtered. With the table
    // showing group 3, a ledger created in an unrelated group 7 is loaded but not listed, and the
    // filter has to go first.
    const auto listed = [&] {
        const auto& rows = tableModel_->ledgers();
        return std::find_if(rows.begin(), rows.end(), [id](const Ledger& l) { return l.id == id; }) != rows.end();
    };
    // A ledger outside the group shown is shown among all the ledgers.
    if (!listed()) chooseGroup(std::nullopt);
    // Must follow chooseGroup(), which rebuilds the table: a row number found earlier could belong
    // to another ledger.
    restoreCurrent(table_, tableModel_->rowCount(), [&](int row) { return tableModel_->ledgers()[static_cast<std::size_t>(row)].id == id; });
    createdRow_.reset();
    table_->setFocus(Qt::OtherFocusReason);
}

// Failure comes before loading: one failed list replaces the whole chart, even if the other two
// have arrived.
void LedgerListScreen::showChart() {
    if (hasFailed()) {
        // Each redraw in the failed state builds a new error page, so the previous one is deleted
        // first; Qt takes a deleted page out of the stack by itself.
        delete failure_;
        // If several lists failed, one error is shown, in the order groups, ledgers, currencies.
        const std::exception_ptr error = groups_.error() ? groups_.error() : ledgers_.error() ? ledgers_.error() : currencies_.error();
        failure_ = new ErrorState(error, body_);
        body_->addWidget(failure_);
        body_->setCurrentWidget(failure_);
        return;
    }
    if (!isLoaded()) {
        body_->setCurrentWidget(loading_);
        return;
    }
    // focusCreatedRow() goes last because it searches the rows that showTree() and showTable()
    // have just rebuilt.
    body_->setCurrentWidget(content_);
    showTree();
    showTable();
    showPanel();
    focusCreatedRow();
}

void LedgerListScreen::showTree() {
    if (!isLoaded()) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    const auto current = treeModel_->groupAt(tree_->currentIndex().row());
    // Kept apart from the id, because an empty id is a meaningful choice (all ledgers) and can't
    // also stand for "no current row".
    const bool hadCurrent = tree_->currentIndex().isValid();
    // The pointers refer to elements of groups_, so the map must not outlive this call.
    std::map<std::int64_t, const LedgerGroup*> byId;
    for (const LedgerGroup& group : *groups_) byId[group.id] = &group;
    std::vector<std::pair<GroupTreeRow, QString>> rows;
    for (const GroupTreeRow& row : groupTreeOrder(*groups_, l.language())) {
        rows.emplace_back(row, ledgerGroupDisplayName(l.language(), *byId.at(row.groupId)));
    }
    // The names are fixed in the current language at this point, which is why retranslate() has to
    // rebuild the tree.
    treeModel_->setRows(l.text("All Ledgers", "كل الحسابات"), std::move(rows), groupFilter_);
    if (hadCurrent) restoreCurrent(tree_, treeModel_->rowCount(), [&](int row) { return treeModel_->groupAt(row) == current; });
    // Without groups the whole tree gives way to the hint, including its "All Ledgers" row.
    tree_->setVisible(!groups_->empty());
    emptyChart_->setVisible(groups_->empty());
}

void LedgerListScreen::showTable() {
    if (!isLoaded()) return;
    std::vector<Ledger> listed;
    if (groupFilter_) {
        const auto inFilter = descendantGroupIds(*groups_, *groupFilter_);
        // Walking the sorted copy keeps the filtered rows in the same order as the full list.
        for (const Ledger& ledger : ledgersByName_) {
            if (inFilter.contains(ledger.groupId)) listed.push_back(ledger);
        }
    } else {
        listed = ledgersByName_;
    }
    // The totals are members and are added to below, so without this reset each redraw would add
    // to the last. Opening balances of 1500 and -400 give 1100 every time.
    openingTotal_ = 0;
    closingTotal_ = 0;
    for (const Ledger& ledger : listed) {
        openingTotal_ += ledger.openingBalanceMinor;
        closingTotal_ += ledger.currentBalanceMinor;
    }
    const std::optional<Currency> base = baseCurrencyOf(*currencies_);
    // Must be read before setLedgers(): the row number refers to the old rows. The id is kept
    // because the same ledger may land on another row, or on none.
    const std::optional<std::int64_t> current =
        table_->currentIndex().isValid() ? std::optional(tableModel_->ledgers()[static_cast<std::size_t>(table_->currentIndex().row())].id)
                                         : std::nullopt;
    // Taken before `listed` is moved into the model, after which its contents can't be relied on.
    const bool isEmpty = listed.empty();
    // selectedId_ holds either a group id or a ledger id, depending on the mode. Passing it on
    // only while a ledger is viewed keeps the choice of group 7 from marking ledger 7.
    tableModel_->setLedgers(std::move(listed), base,
                            mode_ == PanelMode::viewLedger ? selectedId_ : std::nullopt);
    if (current) {
        restoreCurrent(table_, tableModel_->rowCount(),
                       [&](int row) { return tableModel_->ledgers()[static_cast<std::size_t>(row)].id == *current; });
    }
    const AppLocalizations& l = AppLocalizations::require(this);
    totals_->setTotals(l.text("Total", "الإجمالي"), chartMoney(openingTotal_, base), chartMoney(closingTotal_, base));
    tableBox_->setVisible(!isEmpty);
    emptyTable_->setVisible(isEmpty);
}

// Brings the side panel in line with mode_. Each case drops a panel of the wrong type, builds one
// if none is left, and hands it the latest data. As redraws come here too, a panel of the right
// type is reused, or typed text would be lost whenever a list changed.
void LedgerListScreen::showPanel() {
    if (!isLoaded()) return;
    const auto keep = [this](bool isKept) {
        if (isKept) return;
        if (panel_) {
            panel_->hide();
            // Deleted later, not at once: a create form closes itself through the `close`
            // callback, so its own code may still be running here. It is hidden now because the
            // deletion waits for the event loop.
            panel_->deleteLater();
        }
        panel_ = nullptr;
    };
    const auto host = [this](QWidget* panel) {
        auto* frame = new QWidget(panelArea_);
        auto* layout = new QVBoxLayout(frame);
        layout->setContentsMargins(4, 4, 12, 4);
        panel->setParent(frame);
        layout->addWidget(panel);
        // The scroll area owns the frame and deletes the previous one when a new one is set. After
        // a panel closes, its empty frame therefore stays until the next panel opens.
        panelArea_->setWidget(frame);
        panel_ = panel;
    };
    std::map<std::int64_t, Currency> currencyMap;
    for (const Currency& currency : *currencies_) currencyMap.emplace(currency.id, currency);
    const std::optional<Currency> base = baseCurrencyOf(*currencies_);
    // Given to the two create forms; it leads back to closePanel() with the new row's id, or with
    // nothing.
    const auto close = [this](std::optional<std::int64_t> created) { closePanel(created); };

    switch (mode_) {
    case PanelMode::empty:
        keep(false);
        break;
    case PanelMode::viewLedger: {
        keep(ledgerPanel() != nullptr);
        // Looked up afresh each time, so the panel gets the current version of the ledger. One
        // that has left the list loses its panel.
        const auto found = std::find_if(ledgers_->begin(), ledgers_->end(), [this](const Ledger& l) { return l.id == selectedId_; });
        if (found == ledgers_->end()) {
            keep(false);
            break;
        }
        if (!panel_) host(new LedgerDetailPanel(context_, scope_, panelArea_));
        // Runs for new and reused panels alike. For the ledger already on show it brings new data
        // without resetting what is typed.
        ledgerPanel()->setLedger(*found, *groups_, *ledgers_, currencyMap, base);
        break;
    }
    case PanelMode::viewGroup: {
        keep(groupPanel() != nullptr);
        const auto found = std::find_if(groups_->begin(), groups_->end(), [this](const LedgerGroup& g) { return g.id == selectedId_; });
        if (found == groups_->end()) {
            keep(false);
            break;
        }
        if (!panel_) host(new GroupDetailPanel(context_, scope_, panelArea_));
        groupPanel()->setGroup(*found, *groups_);
        break;
    }
    case PanelMode::createGroup:
        keep(createGroupPanel() != nullptr);
        if (!panel_) host(new CreateGroupPanel(scope_, close, panelArea_));
        createGroupPanel()->setGroups(*groups_);
        break;
    case PanelMode::createLedger:
        keep(createLedgerPanel() != nullptr);
        if (!panel_) host(new CreateLedgerPanel(context_, scope_, close, panelArea_));
        createLedgerPanel()->setData(*groups_, *ledgers_, *currencies_);
        break;
    }
    const bool isShown = mode_ != PanelMode::empty;
    panelDivider_->setVisible(isShown);
    panelArea_->setVisible(isShown);
}

// Runs at the end of the constructor and on each language change reported through event(). The
// side panel isn't rebuilt here; the two detail panels have a retranslate() of their own.
void LedgerListScreen::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    title_->setText(l.text("Ledgers", "دفتر الأستاذ"));
    newGroup_->setText(l.text("New Group", "مجموعة جديدة"));
    newLedger_->setText(l.text("New Ledger", "حساب جديد"));
    tableHeader_->setTexts(l.text("LEDGER", "الحساب"), l.text("OPENING", "الافتتاحي"), l.text("CLOSING", "الختامي"));
    emptyTable_->setText(l.text("No ledgers in this group yet.", "لا توجد حسابات في هذه المجموعة بعد."));
    emptyChartTitle_->setText(l.text("No ledger groups yet", "لا توجد مجموعات حسابات بعد"));
    emptyChartText_->setText(
        l.text("A ledger group is a category like Assets or Expenses. Create one with \"New Group\" to start building your "
               "chart of accounts.",
               "مجموعة الحسابات فئة مثل الأصول أو المصروفات. أنشئ واحدة عبر \"مجموعة جديدة\" لتبدأ ببناء شجرة حساباتك."));
    // Group names, the "All Ledgers" and "Total" texts are made while these rebuild, so new label
    // texts alone would leave them in the old language.
    showTree();
    showTable();
}

bool LedgerListScreen::event(QEvent* event) {
    // The event still goes on to QWidget afterwards; it is handled here, not consumed.
    if (event->type() == kUiScopeChangedEvent) retranslate();
    return QWidget::event(event);
}

void LedgerListScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Takes the keyboard once per request: the flag is cleared first, so showing the screen again
    // leaves the focus alone unless the flag has been set anew.
    if (!isFocusPending_) return;
    isFocusPending_ = false;
    setFocus(Qt::OtherFocusReason);
}

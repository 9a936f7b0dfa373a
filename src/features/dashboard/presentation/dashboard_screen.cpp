/*
 * Builds the home screen of a company's books: greeting, shortcuts, recurring vouchers due,
 * financial cards, an income and expense chart, insights and the latest vouchers. The constructor
 * lays out empty regions once; after that each answer from the database lands in a watched value,
 * whose callback clears and refills the regions that depend on it. Figures and insights are asked
 * for again whenever the books revision changes, while currencies, operators and due vouchers
 * arrive through their own watches. Amounts come in minor units and need the base currency to be
 * shown, so without one the cards, chart, recent list and due tiles stay unbuilt. A change of
 * language or theme rebuilds the regions from the values already held, without new queries.
 */
#include "features/dashboard/presentation/dashboard_screen.h"

#include "app/app_context.h"
#include "core/export/report_export_service.h"
#include "core/localization/accounting_labels.h"
#include "core/localization/bidi_isolate.h"
#include "core/localization/insight_labels.h"
#include "core/money/money.h"
#include "core/theme/app_theme.h"
#include "core/widgets/error_state.h"
#include "core/widgets/figure_text.h"
#include "core/widgets/keyboard_row.h"
#include "core/widgets/line_mark.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/screen_parts.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "core/widgets/wrap_layout.h"
#include "data/db/app_database.h"
#include "data/db/books_revision.h"
#include "data/insights/collections_draft_service.h"
#include "data/insights/insights_engine.h"
#include "data/providers/company_scope.h"
#include "data/rbac/access_guard.h"
#include "data/providers/operator_session_controller.h"
#include "data/repositories/currency_repository.h"
#include "data/repositories/operator_repository.h"
#include "data/repositories/reports_repository.h"
#include "features/ledgers/presentation/chart_order.h"
#include "features/shell/presentation/nav_icon.h"
#include "features/shell/presentation/workspace/workspace_controller.h"
#include "features/vouchers/presentation/due_recurring_voucher_tile.h"
#include "l10n/app_localizations.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QDesktopServices>
#include <QDialog>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QUrl>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Passed to the day book query in recompute. recentActivity lists whatever it receives and applies
// no limit of its own, so this is the one place that sets the length of the list.
constexpr int kRecentRows = 5;

// The fixed pattern makes a date read the same in both languages. The recent list and the period
// line of the exported table share it.
QString dateText(const QDateTime& dateTime) { return dateTime.date().toString(QStringLiteral("yyyy-MM-dd")); }

// The border rule selects by object name, which keeps it off frames nested inside the card. A card
// given another name would lose its border. The colour is read from the theme inside the callback,
// not captured when the card is made.
QFrame* card(QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("dashboardCard"));
    followUiScope(box, [box] {
        box->setStyleSheet(QStringLiteral("QFrame#dashboardCard { border: 1px solid %1; border-radius: 8px; }")
                               .arg(AppTheme::of(box).scheme().outline.name(QColor::HexArgb)));
    });
    return box;
}

StyledLabel* sectionTitle(const QString& text, QWidget* parent) { return new StyledLabel(text, TextStyles::bodyStrong(), parent); }

// A small tag: up (favourable, success colour), down (danger colour) or neutral (muted).
StyledLabel* deltaTag(const QString& text, std::optional<bool> up, QWidget* parent) {
    // An empty optional means neutral, which is different from false: it gives no arrow at all,
    // while false gives the down arrow and the danger colour.
    const QString arrow = !up ? QString() : (*up ? QStringLiteral("▲ ") : QStringLiteral("▼ "));
    // The colour is chosen from the theme handed to the function, so the label's style is not tied
    // to the theme in force when the tag was made. The flag is captured by value because the
    // function outlives this call.
    auto* tag = new StyledLabel(arrow + text, [up](const AppTheme& t) {
        const QColor colour = !up ? t.scheme().onSurfaceVariant : (*up ? t.semantic().success : t.semantic().danger);
        return t.textTheme().labelSmall.withColor(colour);
    }, parent);
    tag->setObjectName(QStringLiteral("deltaTag"));
    return tag;
}

// The chart column and the insights column: side by side from kSideBySideWidth on, the insights
// below the chart when narrower.
class SplitRow : public QWidget {
public:
    // Starts side by side with no children. The owner must add the chart column first and the
    // insights column second, because resizeEvent addresses them as items 0 and 1.
    explicit SplitRow(QWidget* parent) : QWidget(parent), layout_(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(14);
    }
    QBoxLayout* boxLayout() const { return layout_; }
    bool sideBySide() const { return layout_->direction() == QBoxLayout::LeftToRight; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The width alone decides the arrangement. Side by side, the columns share the width 2 to
        // 1; stacked, both stretches are 0 so that the same ratio does not divide the height
        // between them.
        const bool side = width() >= DashboardScreen::kSideBySideWidth;
        // Leaves the layout alone while the arrangement already fits, so an ordinary resize does
        // not invalidate it again. The stretch is compared as well as the direction: a row that
        // starts out left to right but whose first item does not yet carry a stretch of 2 still
        // goes on to have both set.
        if (side == sideBySide() && layout_->stretch(0) == (side ? 2 : 0)) return;
        layout_->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        layout_->setStretch(0, side ? 2 : 0);
        layout_->setStretch(1, side ? 1 : 0);
    }

private:
    QBoxLayout* layout_;
};

// Paints the icon widget into a pixmap, since a menu action takes a QIcon and not a widget. The
// widget lives on the stack and is never shown, so it is sized by hand first. The pixmap is filled
// with transparency and the window background is left out of the render flags, so the menu's own
// background shows around the drawing. The result is a fixed picture, which is why retranslate
// makes a new one each time.
QIcon navIcon(WorkspaceTabType type, int size) {
    ColoredNavIcon icon(navIconFor(type), size, nullptr);
    icon.resize(size, size);
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    icon.render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
    return QIcon(pixmap);
}

// The order here is the order of the tiles, and it is also the key to their labels: retranslate
// pairs entry i with quickActionLabels_[i]. The constructor fills that list by walking this array,
// so both must keep following it.
constexpr std::array kQuickActions{WorkspaceTabType::payment, WorkspaceTabType::receipt, WorkspaceTabType::sales, WorkspaceTabType::purchase,
                                   WorkspaceTabType::reports};
constexpr std::array kNewVoucherTypes{WorkspaceTabType::payment, WorkspaceTabType::receipt, WorkspaceTabType::sales,
                                      WorkspaceTabType::purchase, WorkspaceTabType::journal, WorkspaceTabType::contra};

// Info leaves the switch and shares the final return, so a value outside the three named ones gets
// the primary colour too. severityShape has the same structure, which keeps mark and colour in
// step; a new severity needs a case in both.
QColor severityColour(const AppTheme& t, InsightSeverity severity) {
    switch (severity) {
    case InsightSeverity::critical: return t.semantic().danger;
    case InsightSeverity::warning: return t.semantic().warning;
    case InsightSeverity::info: break;
    }
    return t.scheme().primary;
}

LineMark::Shape severityShape(InsightSeverity severity) {
    switch (severity) {
    case InsightSeverity::critical: return LineMark::Shape::critical;
    case InsightSeverity::warning: return LineMark::Shape::warning;
    case InsightSeverity::info: break;
    }
    return LineMark::Shape::info;
}

}  // namespace

// Gives short names for the tiles and the New Voucher menu, and the same text becomes the title of
// the tab that is opened. Journal and contra are here for the menu, as the tiles do not offer
// them. Types without a name of their own fall back to the general tab label.
QString DashboardScreen::quickActionLabel(const AppLocalizations& l, WorkspaceTabType type) {
    switch (type) {
    case WorkspaceTabType::payment: return l.text("Payment", "دفع");
    case WorkspaceTabType::receipt: return l.text("Receipt", "قبض");
    case WorkspaceTabType::sales: return l.text("Sales", "مبيعات");
    case WorkspaceTabType::purchase: return l.text("Purchase", "مشتريات");
    case WorkspaceTabType::reports: return l.text("Report Hub", "مركز التقارير");
    case WorkspaceTabType::journal: return l.text("Journal", "قيد يومية");
    case WorkspaceTabType::contra: return l.text("Contra", "تحويل داخلي");
    default: return workspaceTabLabel(l, type);
    }
}

// Creates the widgets that last as long as the screen, then the watches, then the first texts and
// queries. Titles and buttons are made without text here; retranslate supplies it, so that the
// wording is set in one place for the first showing and for later language changes.
DashboardScreen::DashboardScreen(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("dashboardScreen"));
    // draftReminder opens its mail link through this callable and not through QDesktopServices
    // directly, so the way links are opened can be replaced without touching the reminder code.
    openUrl_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    exports_ = ReportExportService::toolbarExports(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The dashboard's buttons and rows take Tab, and the page keys pressed on them scroll it.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(14);

    // Header: the greeting and company on the leading side, the two actions on the trailing side.
    auto* header = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    greeting_ = new StyledLabel([](const AppTheme& t) { return t.textTheme().headlineSmall; }, content);
    greeting_->setObjectName(QStringLiteral("greeting"));
    names->addWidget(greeting_);
    companyName_ = new StyledLabel(TextStyles::secondary(), content);
    names->addWidget(companyName_);
    header->addLayout(names, 1);
    export_ = new QPushButton(content);
    export_->setObjectName(QStringLiteral("exportSnapshot"));
    export_->setProperty("variant", QStringLiteral("outlined"));
    export_->setAutoDefault(false);
    connect(export_, &QPushButton::clicked, this, &DashboardScreen::showExportSheet);
    header->addWidget(export_, 0, Qt::AlignVCenter);
    newVoucher_ = new QPushButton(content);
    newVoucher_->setObjectName(QStringLiteral("newVoucher"));
    newVoucher_->setAutoDefault(false);
    // The menu starts empty and belongs to the button. Its actions carry translated text, so
    // retranslate fills it and refills it.
    newVoucher_->setMenu(new QMenu(newVoucher_));
    header->addWidget(newVoucher_, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    quickTitle_ = sectionTitle(QString(), content);
    layout->addWidget(quickTitle_);
    // The tiles keep their natural width and move onto further lines in a narrow window.
    auto* quickRow = new QWidget(content);
    quickRow->setObjectName(QStringLiteral("quickActions"));
    auto* quick = new WrapLayout(quickRow, 10);
    for (const WorkspaceTabType type : kQuickActions) {
        auto* tile = new QFrame(content);
        auto* tileLayout = new QHBoxLayout(tile);
        tileLayout->setContentsMargins(12, 8, 14, 8);
        tileLayout->setSpacing(8);
        tileLayout->addWidget(new ColoredNavIcon(navIconFor(type), 18, tile));
        auto* label = new StyledLabel(TextStyles::body(), tile);
        tileLayout->addWidget(label);
        quickActionLabels_ << label;
        // The label is looked up when the tile is activated, not when it is built, so the new tab
        // is titled in the language then in use. The row wraps the frame made above and is what
        // goes into the wrapping layout and quickActions_.
        auto* row = new KeyboardRow(tile, [this, type] {
            context_.workspace().openNewTab(quickActionLabel(AppLocalizations::require(this), type), type);
        }, false, quickRow);
        row->setObjectName(QStringLiteral("quickAction-") + workspaceTabTypeName(type));
        quick->addWidget(row);
        quickActions_ << row;
    }
    layout->addWidget(quickRow);

    // The due, snapshot, chart and recent regions are bare layouts whose contents the rebuild
    // methods replace. Each has to be attached to the page before its first rebuild, because those
    // methods find the parent for new widgets through the layout's parentWidget().
    dueRows_ = new QVBoxLayout;
    dueRows_->setSpacing(8);
    layout->addLayout(dueRows_);
    snapshot_ = new QVBoxLayout;
    snapshot_->setSpacing(14);
    layout->addLayout(snapshot_);

    auto* split = new SplitRow(content);
    split->setObjectName(QStringLiteral("chartAndInsights"));
    // The layout itself is kept, not the row, because its direction is what tells
    // chartAndInsightsSideBySide which arrangement is in force.
    split_ = split->boxLayout();
    auto* chartColumn = new QWidget(split);
    auto* chartLayout = new QVBoxLayout(chartColumn);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->setSpacing(14);
    chartTitle_ = sectionTitle(QString(), chartColumn);
    chartLayout->addWidget(chartTitle_);
    chart_ = new QVBoxLayout;
    chartLayout->addLayout(chart_);
    chartLayout->addStretch();
    split_->addWidget(chartColumn, 2);
    auto* insightsColumn = new QWidget(split);
    auto* insightsLayout = new QVBoxLayout(insightsColumn);
    insightsLayout->setContentsMargins(0, 0, 0, 0);
    insightsLayout->setSpacing(14);
    insightsTitle_ = sectionTitle(QString(), insightsColumn);
    insightsLayout->addWidget(insightsTitle_);
    QFrame* panel = card(insightsColumn);
    panel->setObjectName(QStringLiteral("dashboardCard"));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(14, 12, 14, 12);
    panelLayout->setSpacing(8);
    insightsNote_ = new StyledLabel(TextStyles::labelSmall(), panel);
    insightsNote_->setWordWrap(true);
    panelLayout->addWidget(insightsNote_);
    insightRows_ = new QVBoxLayout;
    insightRows_->setSpacing(8);
    panelLayout->addLayout(insightRows_);
    insightsLayout->addWidget(panel);
    insightsLayout->addStretch();
    split_->addWidget(insightsColumn, 1);
    layout->addWidget(split);

    recentTitle_ = sectionTitle(QString(), content);
    layout->addWidget(recentTitle_);
    recent_ = new QVBoxLayout;
    layout->addLayout(recent_);
    // Takes up the spare height when the page is shorter than the window, so the sections stay
    // together at the top instead of spreading out.
    layout->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll);

    // The base currency gives both the figures and the due tiles their decimal places and symbol,
    // so news about currencies has to refresh both. The insight rows do not use it and are left
    // alone.
    const auto refresh = [this] {
        rebuild();
        rebuildDue();
    };
    scope_.currencies().watchCurrencies(this, currencies_.onResult(refresh), currencies_.onError(refresh));
    scope_.operators().watchAllOperators(this, operators_.onResult([this] { rebuild(); }), operators_.onError([this] { rebuild(); }));
    scope_.recurringVouchers().watchDueToday(this, due_.onResult([this] { rebuildDue(); }), due_.onError([this] { rebuildDue(); }));
    // A change in the books makes the figures and the insights out of date together, so both are
    // queried again. The due list is not asked for here because its own watch delivers its
    // changes.
    connect(&scope_.booksRevision(), &BooksRevision::changed, this, [this] {
        recompute();
        recomputeInsights();
    });
    // The texts come first, then the queries, then a first build that shows progress rings for
    // whatever has not been answered yet. rebuildDue is not called here: the currency and due
    // watches call it when they answer, and until then the page has no due section.
    retranslate();
    recompute();
    recomputeInsights();
    rebuild();
    rebuildInsights();
}

DashboardScreen::~DashboardScreen() = default;

// Reads the figures in a single job, so rebuild receives the balance sheet, the cash summary, the
// monthly rows and the day book together, or one error for them all. Success and failure both end
// in rebuild, which picks what to show from the state of figures_.
void DashboardScreen::recompute() {
    ReportsRepository& reports = scope_.reports();
    const Clock clock = scope_.clock();
    scope_.database().submit<Figures>(
        this,
        [&reports, clock] {
            // The clock is read once for both ends of the period. Two readings around midnight at
            // the end of a month could give a start that belongs to a different month than the
            // end.
            const QDateTime now = clock();
            // Midnight on the first of the current month. The opening total of the cash summary
            // therefore stands for the start of the month, and snapshot subtracts it from the
            // closing total to get the month's change.
            const QDateTime monthStart(QDate(now.date().year(), now.date().month(), 1), QTime(0, 0));
            // Only the rows shown are read from the day book, however long it is.
            return Figures{reports.balanceSheet(), reports.cashBankSummary(monthStart, now), reports.monthlyIncomeExpenseSummary(),
                           reports.dayBook(kRecentRows)};
        },
        figures_.onResult([this] { rebuild(); }), figures_.onError([this] { rebuild(); }));
}

// Evaluates the insights apart from the figures, so either can show its result or its error
// without waiting for the other. The fiscal period is copied before the job is submitted, while
// the role and the time are read inside the job when it runs.
void DashboardScreen::recomputeInsights() {
    AppDatabase& db = scope_.database();
    const AccessGuard& guard = scope_.accessGuard();
    const Clock clock = scope_.clock();
    const std::optional<FiscalPeriod> period = scope_.state().period;
    // The guard answers viewer when nobody is signed in or the year is only open to look at.
    db.submit<std::vector<Insight>>(
        this,
        [&db, &guard, clock, period] {
            // With no fiscal period selected, the engine gets an empty year start in place of an
            // invented date.
            const std::optional<QDateTime> yearStart = period ? std::optional<QDateTime>(period->firstDay) : std::nullopt;
            return InsightsEngine::evaluateAll(db, guard.role(), InsightMoment(clock(), yearStart));
        },
        insights_.onResult([this] { rebuildInsights(); }), insights_.onError([this] { rebuildInsights(); }));
}

QString DashboardScreen::greeting() const { return greeting_->text(); }
// The text lists mirror what the last rebuild put on the screen. They are emptied at the start of
// each rebuild, so they are empty while rings or errors stand in for the content.
QStringList DashboardScreen::snapshotTexts() const { return snapshotTexts_; }
QStringList DashboardScreen::recentTexts() const { return recentTexts_; }
QStringList DashboardScreen::insightTexts() const { return insightTexts_; }
QList<QPushButton*> DashboardScreen::reminderButtons() const { return reminderButtons_; }
// The heading exists only while vouchers are due. rebuildDue resets the pointer when it clears the
// region, and that makes this null test valid.
QString DashboardScreen::dueHeading() const { return dueTitle_ ? dueTitle_->text() : QString(); }
// The stored direction stays LeftToRight in Arabic as well, because Qt mirrors a box layout when
// it places the items and does not change its direction. The comparison therefore holds for both
// reading directions.
bool DashboardScreen::chartAndInsightsSideBySide() const { return split_->direction() == QBoxLayout::LeftToRight; }

// Sets every text that outlives a rebuild. Texts inside the rebuilt regions are not handled here,
// which is why event calls the rebuild methods after this one.
void DashboardScreen::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    export_->setText(QStringLiteral("⇪ ") + l.text("Export", "تصدير"));
    newVoucher_->setText(withLeadingPlus(l.text("New Voucher", "مستند جديد")));
    newVoucher_->setToolTip(l.text("New Voucher", "مستند جديد"));
    QMenu* menu = newVoucher_->menu();
    // Clearing deletes the actions the menu owns, and their connections go with them. Without it,
    // each change of language would add another six entries below the old ones.
    menu->clear();
    for (const WorkspaceTabType type : kNewVoucherTypes) {
        const QString label = quickActionLabel(l, type);
        QAction* action = menu->addAction(navIcon(type, 16), label);
        action->setObjectName(QStringLiteral("newVoucher-") + workspaceTabTypeName(type));
        connect(action, &QAction::triggered, this, [this, type] {
            context_.workspace().openNewTab(quickActionLabel(AppLocalizations::require(this), type), type);
        });
    }
    quickTitle_->setText(l.text("Quick actions", "إجراءات سريعة"));
    // Relies on quickActionLabels_ holding one label for each entry of kQuickActions in the same
    // order, as the constructor's loop leaves it.
    for (std::size_t i = 0; i < kQuickActions.size(); ++i) quickActionLabels_[int(i)]->setText(quickActionLabel(l, kQuickActions[i]));
    chartTitle_->setText(l.text("Income vs Expense", "الإيرادات مقابل المصروفات"));
    insightsTitle_->setText(l.text("Insights", "الرؤى"));
    insightsNote_->setText(l.text("Runs locally on this device — insights never leave it.", "تعمل محلياً على هذا الجهاز — لا تغادر الرؤى جهازك."));
    recentTitle_->setText(l.text("Recent activity", "النشاط الأخير"));
}

// Fills the header and the three figure regions from the values held now, and can be called at any
// time. It empties the regions, then goes through the states in order: currency error, currencies
// loading, no base currency, figures error, figures loading, figures ready. Each state before the
// last returns, so the code at the end can rely on both a base currency and loaded figures.
void DashboardScreen::rebuild() {
    const AppLocalizations& l = AppLocalizations::require(this);
    QString name;
    const std::optional<std::int64_t> signedIn = context_.operatorSession().operatorId();
    // The name stays empty when nobody is signed in, when the operators have not arrived or when
    // the id is not among them. The greeting then falls back to the plain title; the operator
    // watch calls rebuild again when its answer arrives.
    if (operators_.isLoaded() && signedIn) {
        for (const Operator& op : *operators_) {
            if (op.id == *signedIn) name = op.name;
        }
    }
    greeting_->setText(name.isEmpty() ? l.text("Dashboard", "لوحة التحكم") : l.text("Welcome back, ", "مرحباً بعودتك، ") + isolatedIn(l.language(), name));
    companyName_->setText(scope_.state().companyName.value_or(QString()));

    for (QVBoxLayout* region : {snapshot_, chart_, recent_}) screen_parts::clear(region);
    snapshotTexts_.clear();
    recentTexts_.clear();
    chartAxis_.reset();
    if (figures_.isLoaded()) shown_ = *figures_;
    const std::optional<Currency> base = currencies_.isLoaded() ? baseCurrencyOf(*currencies_) : std::nullopt;
    // The same two conditions that showExportSheet tests, so the button is enabled only when
    // pressing it can open the dialog.
    export_->setEnabled(base && figures_.isLoaded());

    // Also used as the first parent for widgets that go into the chart region. Adding them to that
    // region's layout moves them under the chart column, because a Qt layout reparents what it is
    // given.
    QWidget* host = snapshot_->parentWidget();
    snapshot_->addWidget(sectionTitle(l.text("Financial snapshot", "لمحة مالية"), host));
    if (currencies_.error()) {
        // One ErrorState is made for each region, since a widget can stand in only one layout.
        snapshot_->addWidget(new ErrorState(currencies_.error(), host));
        chart_->addWidget(new ErrorState(currencies_.error(), host));
        recent_->addWidget(new ErrorState(currencies_.error(), host));
        return;
    }
    if (!currencies_.isLoaded()) {
        snapshot_->addWidget(new ProgressRing(host), 0, Qt::AlignCenter);
        chart_->addWidget(new ProgressRing(host), 0, Qt::AlignCenter);
        return;
    }
    // No amount can be written without the base currency's decimal places and symbol, so one
    // message takes the place of the cards, and the chart and the recent list stay empty.
    if (!base) {
        return snapshot_->addWidget(new StyledLabel(l.text("No currencies configured yet", "لم يتم إعداد أي عملات بعد"), TextStyles::secondary(), host),
                                    0, Qt::AlignCenter);
    }
    if (figures_.error()) {
        for (QVBoxLayout* region : {snapshot_, chart_, recent_}) region->addWidget(new ErrorState(figures_.error(), host));
        return;
    }
    if (!figures_.isLoaded()) {
        for (QVBoxLayout* region : {snapshot_, chart_, recent_}) region->addWidget(new ProgressRing(host), 0, Qt::AlignCenter);
        return;
    }
    snapshot_->addWidget(snapshot(*base));
    chart_->addWidget(chart(*base));
    recent_->addWidget(recentActivity(*base));
}

// Replaces the due tiles only if what they show has changed, and passes the keyboard focus on when
// it does.
void DashboardScreen::rebuildDue() {
    // Only the due list and the currencies rebuild the tiles, so a tile in the middle of its
    // confirmation or warning loop is not replaced by a change of the figures.
    const std::optional<Currency> base = currencies_.isLoaded() ? baseCurrencyOf(*currencies_) : std::nullopt;
    // One optional covers every reason to show nothing: no base currency, list not loaded, or list
    // empty. The currency is part of the compared value, so a new symbol rebuilds the tiles even
    // when the templates are the same.
    std::optional<std::pair<Currency, std::vector<RecurringVoucherTemplate>>> shown;
    if (base && due_.isLoaded() && !due_->empty()) shown.emplace(*base, *due_);
    // The same templates again (the due list is read after every change of its tables) keep
    // their tiles, and with them a confirmation or warning under way.
    if (dueShown_ && shown == shownDue_) return;
    shownDue_ = shown;
    dueShown_ = true;
    // A template posted from its tile leaves the list: the keyboard goes to the Post of the tile in
    // its place (the one before it when the last went), and to New Voucher once none is due.
    const std::optional<std::size_t> keyboardOnTile = DueRecurringVoucherTile::keyboardPlace(dueTiles_);
    // Runs on leaving the function, whether at the early return for an empty list or after the
    // loop. By then dueTiles_ holds the new tiles. The visibility test keeps a dashboard that is
    // not on show from taking the focus away from the screen in use.
    const auto handKeyboardOn = qScopeGuard([this, keyboardOnTile] {
        if (keyboardOnTile && isVisible()) DueRecurringVoucherTile::handKeyboardOn(*keyboardOnTile, dueTiles_, newVoucher_);
    });
    screen_parts::clear(dueRows_);
    dueTiles_.clear();
    dueTitle_ = nullptr;
    if (!shown) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    QWidget* host = dueRows_->parentWidget();
    const QString count = QString::number(due_->size());
    dueTitle_ = sectionTitle(l.text(QStringLiteral("Recurring vouchers due (%1)").arg(count), QStringLiteral("مستندات متكررة مستحقة (%1)").arg(count)),
                             host);
    dueTitle_->setObjectName(QStringLiteral("dueHeading"));
    dueRows_->addWidget(dueTitle_);
    // base and due_ can be dereferenced here because shown is set only when both hold a value.
    for (const RecurringVoucherTemplate& tmpl : *due_) {
        dueTiles_.emplace_back(new DueRecurringVoucherTile(context_, scope_, tmpl, *base, host));
        dueRows_->addWidget(dueTiles_.back());
    }
}

// Shows one of four things: the error, a ring while loading, a line saying nothing was found, or a
// row for each insight in the order the engine gave. The lists of texts and reminder buttons are
// cleared together with the rows, since insightRow appends to both.
void DashboardScreen::rebuildInsights() {
    screen_parts::clear(insightRows_);
    insightTexts_.clear();
    reminderButtons_.clear();
    QWidget* host = insightRows_->parentWidget();
    if (insights_.error()) return insightRows_->addWidget(new ErrorState(insights_.error(), host));
    if (!insights_.isLoaded()) return insightRows_->addWidget(new ProgressRing(host), 0, Qt::AlignCenter);
    const AppLocalizations& l = AppLocalizations::require(this);
    if (insights_->empty()) {
        auto* none = new StyledLabel(l.text("No issues detected.", "لم يتم رصد أي ملاحظات."), TextStyles::labelMedium(), host);
        none->setObjectName(QStringLiteral("noInsights"));
        insightTexts_ << none->text();
        return insightRows_->addWidget(none);
    }
    for (const Insight& insight : *insights_) insightRows_->addWidget(insightRow(insight));
}

// Builds one insight and records its text and, where there is one, its reminder button. The frame
// and strip colours are written into style sheets as fixed values, so a change of theme reaches
// them through rebuildInsights.
QWidget* DashboardScreen::insightRow(const Insight& insight) {
    const AppLocalizations& l = AppLocalizations::require(this);
    QWidget* host = insightRows_->parentWidget();
    const AppTheme& theme = AppTheme::of(this);
    const QColor colour = severityColour(theme, insight.severity);
    QColor fill = colour;
    // The tint is the severity colour at 6 percent opacity. The style sheet needs the HexArgb form
    // to keep it: 0.06 of 255 is about 15, so the name begins with #0f, whereas the default form
    // would drop the alpha and paint the row in the full colour.
    fill.setAlphaF(0.06);
    auto* row = new QFrame(host);
    row->setObjectName(QStringLiteral("insightRow"));
    row->setStyleSheet(QStringLiteral("QFrame#insightRow { border: 1px solid %1; border-radius: 6px; background: %2; }")
                           .arg(theme.scheme().outline.name(QColor::HexArgb), fill.name(QColor::HexArgb)));
    auto* layout = new QHBoxLayout(row);
    // No margins, which stay on the sides they are given: the inner margin at the trailing side is
    // the last item, so it mirrors with the strip.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // The strip stands on the leading edge in either direction: the layout mirrors it.
    auto* strip = new QFrame(row);
    strip->setFixedWidth(3);
    strip->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(colour.name()));
    layout->addWidget(strip);
    // The mark takes the row's height and stands level with the title's first line.
    const InsightSeverity severity = insight.severity;
    auto* icon = new LineMark(severityShape(severity), [severity](const AppTheme& t) { return severityColour(t, severity); }, row);
    icon->setObjectName(QStringLiteral("severity-") + enumName(insight.severity));
    layout->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 8, 0, 8);
    texts->setSpacing(2);
    const QString title = insightTitle(l.language(), insight);
    const QString detail = insightDetail(l.language(), insight);
    auto* titleLabel = new StyledLabel(title, [](const AppTheme& t) { return t.textTheme().bodyMedium; }, row);
    titleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    icon->standBeside(titleLabel);
    auto* detailLabel = new StyledLabel(detail, TextStyles::labelMedium(), row);
    detailLabel->setWordWrap(true);
    texts->addWidget(detailLabel);
    layout->addLayout(texts, 1);
    insightTexts_ << title + QStringLiteral(" | ") + detail;
    // A reminder needs a ledger to write to, so the button appears only for insights whose id has
    // the collections prefix and which also name a ledger.
    if (insight.id.startsWith(QStringLiteral("collections-")) && insight.ledgerId) {
        auto* ring = new ProgressRing(row);
        ring->setFixedSize(14, 14);
        // The ring keeps hidden until draftReminder shows it for the time the draft is being
        // prepared.
        ring->hide();
        layout->addWidget(ring, 0, Qt::AlignVCenter);
        auto* draft = new QPushButton(QStringLiteral("✉ ") + l.text("Draft reminder", "إنشاء مسودة تذكير"), row);
        draft->setObjectName(QStringLiteral("draftReminder"));
        draft->setProperty("variant", QStringLiteral("text"));
        draft->setAutoDefault(false);
        // Copied out because the insight belongs to the list in insights_, which a later answer
        // can replace before the button is pressed.
        const std::int64_t ledgerId = *insight.ledgerId;
        connect(draft, &QPushButton::clicked, this, [this, ledgerId, draft, ring] { draftReminder(ledgerId, draft, ring); });
        layout->addWidget(draft, 0, Qt::AlignVCenter);
        reminderButtons_ << draft;
    }
    layout->addSpacing(8);
    return row;
}

// Prepares the mail text in a database job, then opens it as a link. The button is disabled for
// the duration, and the test at the top turns away a second request while the first is under way.
void DashboardScreen::draftReminder(std::int64_t ledgerId, QPushButton* button, QWidget* ring) {
    if (!button->isEnabled()) return;
    // Captured by value into both answers. The two pointers remain usable there because button and
    // ring are children of the same row, and the job's answers are tied to the button.
    const auto setBusy = [this, button, ring](bool busy) {
        button->setEnabled(!busy);
        button->setText((busy ? QString() : QStringLiteral("✉ ")) + AppLocalizations::require(this).text("Draft reminder", "إنشاء مسودة تذكير"));
        ring->setVisible(busy);
    };
    setBusy(true);
    AppDatabase& db = scope_.database();
    const QString company = scope_.state().companyName.value_or(QString());
    const QDateTime now = scope_.clock()();
    // The row is the answer's context: a row rebuilt away meanwhile takes no answer.
    db.submit<QString>(
        button,
        [&db, company, ledgerId, now] {
            const CollectionsDraft draft = CollectionsDraftService::draftReminder(db, company, ledgerId, now, InsightsEngine::baseDecimalPlaces(db));
            return CollectionsDraftService::reminderMailUrl(draft);
        },
        [this, setBusy](QString url) {
            // The button is restored before the link is opened, so a failure in opening it still
            // leaves the row ready for another try.
            setBusy(false);
            try {
                // Strict mode makes QUrl reject a malformed link instead of repairing it, so the
                // service has to return a properly encoded one. Exceptions thrown while opening
                // are caught here and reported, so they do not escape into the code that delivered
                // the answer.
                openUrl_(QUrl(url, QUrl::StrictMode));
            } catch (...) {
                context_.uncaughtErrors().report(std::current_exception());
            }
        },
        [this, setBusy](std::exception_ptr error) {
            setBusy(false);
            context_.uncaughtErrors().report(error);
        });
}

void DashboardScreen::showExportSheet() {
    const std::optional<Currency> base = currencies_.isLoaded() ? baseCurrencyOf(*currencies_) : std::nullopt;
    // The button is already disabled in these cases; the test also protects the dereferences of
    // base and figures_ below.
    if (!base || !figures_.isLoaded()) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    // The figures the header held when Export was pressed; they are not read again.
    const BalanceSheetResult sheet = figures_->balanceSheet;
    const CashBankSummaryResult cash = figures_->cashBankMonth;
    const QString company = scope_.state().companyName.value_or(QString());
    const std::int64_t places = base->decimalPlaces;
    const Clock clock = scope_.clock();
    const bool english = l.isEnglish();
    // The toolbar keeps this function after showExportSheet has returned, so it captures copies
    // and no reference to the screen's state. Amounts, company and language are those of the
    // moment the dialog opened. The clock is called when the table is built, so the period line
    // carries the day of the export itself.
    auto buildTable = [sheet, cash, company, places, clock, english] {
        const auto text = [english](const char* en, const char* ar) { return QString::fromUtf8(english ? en : ar); };
        const auto value = [places](const BigInt& minor) { return Money(minor, places, QString()).format().trimmed(); };
        ReportTable table;
        table.language = english ? AppLanguage::english : AppLanguage::arabic;
        table.companyName = company;
        table.title = text("Dashboard Snapshot", "لمحة لوحة التحكم");
        table.periodText = text("As of ", "حتى ") + dateText(clock());
        table.headers = {text("Metric", "البند"), text("Value", "القيمة")};
        table.rows = {{text("Total Assets", "إجمالي الأصول"), value(sheet.totalAssetsMinor)},
                      {text("Liabilities + Equity", "الخصوم + حقوق الملكية"), value(sheet.totalLiabilitiesAndEquityMinor)},
                      {text("Net Profit", "صافي الربح"), value(sheet.currentProfitMinor)},
                      {text("Cash & Bank (closing)", "النقد والبنك (الرصيد الختامي)"), value(cash.totalClosingMinor)}};
        return table;
    };
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("exportSnapshotDialog"));
    // The dialog is a child of the screen, so without this each closed one would stay in memory
    // until the screen itself went.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setMaximumWidth(420);
    const QString title = l.text("Export Dashboard Snapshot", "تصدير لمحة لوحة التحكم");
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(14);
    layout->addWidget(new StyledLabel(title, TextStyles::heading(), dialog));
    layout->addWidget(new ReportExportToolbar(buildTable, exports_, dialog));
    // Returns at once, and the dialog stays open while the dashboard goes on receiving updates.
    // Those do not reach the table, because its figures were copied above.
    dialog->open();
}

// Builds the four cards. Called by rebuild once figures_ is loaded, which the dereference below
// depends on.
QWidget* DashboardScreen::snapshot(const Currency& base) {
    const AppLocalizations& l = AppLocalizations::require(this);
    const auto money = [&](const BigInt& minor) { return Money(minor, base.decimalPlaces, base.symbol); };
    const Figures& f = *figures_;
    auto* row = new QWidget(snapshot_->parentWidget());
    row->setObjectName(QStringLiteral("snapshotCards"));
    auto* layout = new WrapLayout(row, 12);
    // Adds a card and records it as title, amount and footer joined by bars. The footer arrives as
    // a finished label with the row as its parent, because its wording and colour differ between
    // cards, and is then moved into the card's frame.
    const auto addCard = [&](const QString& title, const BigInt& amount, bool colourBySign, StyledLabel* footer) {
        QFrame* box = card(row);
        box->setFixedWidth(220);
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(14, 12, 14, 12);
        inner->setSpacing(6);
        inner->addWidget(new StyledLabel(title, TextStyles::labelMedium(), box));
        inner->addWidget(new FigureText(money(amount), box, std::nullopt, colourBySign, true));
        footer->setParent(box);
        inner->addWidget(footer);
        layout->addWidget(box);
        snapshotTexts_ << QStringList{title, money(amount).format(), footer->text()}.join(QStringLiteral(" | "));
    };
    const auto muted = [&](const QString& text) { return new StyledLabel(text, TextStyles::labelSmall(), row); };
    addCard(l.text("Total Assets", "إجمالي الأصول"), f.balanceSheet.totalAssetsMinor, false, muted(l.text("As of today", "حتى اليوم")));
    addCard(l.text("Liabilities + Equity", "الخصوم + حقوق الملكية"), f.balanceSheet.totalLiabilitiesAndEquityMinor, false,
            muted(l.text("As of today", "حتى اليوم")));
    // A result of exactly zero counts as profit and gets the up arrow.
    const bool profit = f.balanceSheet.currentProfitMinor >= 0;
    addCard(l.text("Net Profit", "صافي الربح"), f.balanceSheet.currentProfitMinor, true,
            deltaTag(profit ? l.text("Profit", "ربح") : l.text("Loss", "خسارة"), profit, row));
    // Closing less opening for the current month. With an opening total of 2000 and a closing
    // total of 1500 the change is -500: the tag shows 500 without a sign, and the down arrow
    // carries the direction. A change of zero gets the neutral tag without an amount.
    const BigInt change = f.cashBankMonth.totalClosingMinor - f.cashBankMonth.totalOpeningMinor;
    // The amount stands in an isolate: written with a Latin code, it would otherwise turn the Arabic
    // line around, putting the arrow on the left and the words after the amount.
    const QString changeAmount = isolatedIn(l.language(), money(change < 0 ? BigInt(-change) : change).format());
    StyledLabel* changeTag = change == 0 ? deltaTag(l.text("No change this month", "لا تغيير هذا الشهر"), std::nullopt, row)
                                         : deltaTag(changeAmount + l.text(" this month", " هذا الشهر"), change > 0, row);
    addCard(l.text("Cash & Bank", "النقد والبنك"), f.cashBankMonth.totalClosingMinor, false, changeTag);
    return row;
}

// Builds the bar chart, or a message when there is nothing to draw. Called by rebuild once
// figures_ is loaded; the widget is replaced as a whole, so colours and reading direction are
// taken afresh each time.
QWidget* DashboardScreen::chart(const Currency& base) {
    const AppLocalizations& l = AppLocalizations::require(this);
    const AppTheme& theme = AppTheme::of(this);
    const std::vector<MonthlyIncomeExpenseRow>& months = figures_->months;
    QFrame* box = card(snapshot_->parentWidget());
    box->setFixedHeight(240);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(8, 8, 8, 8);
    // Also true for an empty list, so the code below has at least one month with a figure other
    // than zero to work with.
    const bool allZero = std::all_of(months.begin(), months.end(), [](const MonthlyIncomeExpenseRow& r) { return r.incomeMinor == 0 && r.expenseMinor == 0; });
    if (allZero) {
        const QString count = QString::number(months.size());
        auto* empty = new StyledLabel(l.text(QStringLiteral("No posted income or expense in the last %1 months.").arg(count),
                                             QStringLiteral("لا توجد إيرادات أو مصروفات مرحّلة خلال آخر %1 أشهر.").arg(count)),
                                      TextStyles::secondary(), box);
        empty->setObjectName(QStringLiteral("chartEmpty"));
        layout->addWidget(empty, 1, Qt::AlignCenter);
        return box;
    }
    // Turns minor units into whole currency units for the axis: with 2 decimal places the scale is
    // 100, and 12345 is drawn as 123.45. The hover handler multiplies by the same scale to get
    // back.
    const double scale = std::pow(10.0, static_cast<double>(base.decimalPlaces));
    auto* income = new QBarSet(l.text("Income", "الإيرادات"));
    auto* expense = new QBarSet(l.text("Expense", "المصروفات"));
    income->setColor(theme.semantic().success);
    income->setBorderColor(theme.semantic().success);
    expense->setColor(theme.semantic().danger);
    expense->setBorderColor(theme.semantic().danger);
    QStringList labels;
    double top = 0;
    double bottom = 0;
    // Time runs with the reading direction: in Arabic the oldest month stands at the right end. The
    // chart itself always counts its groups from the left, so the months go in newest first there.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // A copy, because the reversal must not disturb the months held in figures_, which later
    // rebuilds read again.
    std::vector<MonthlyIncomeExpenseRow> shown(months.begin(), months.end());
    if (rightToLeft) std::reverse(shown.begin(), shown.end());
    for (const MonthlyIncomeExpenseRow& row : shown) {
        const double in = row.incomeMinor.convert_to<double>() / scale;
        const double out = row.expenseMinor.convert_to<double>() / scale;
        *income << in;
        *expense << out;
        // Both limits start from 0, so the zero line stays within the range. A month with a
        // negative figure lowers the bottom and its bar hangs below that line.
        top = std::max({top, in, out});
        bottom = std::min({bottom, in, out});
        labels << shortMonthName(l.language(), row.monthStart.date().month());
    }
    // The axis tops at a fifth above the largest bar, with four grid steps up to that bar.
    const double axisTop = top > 0 ? 1.2 * top : 1.0;
    const double step = top > 0 ? top / 4 : 1.0;
    chartAxis_ = std::pair{axisTop, step};

    auto* series = new QBarSeries;
    // Within a month, and in the legend, income comes first in the reading direction too.
    series->append(rightToLeft ? expense : income);
    series->append(rightToLeft ? income : expense);
    // Slim bars, side by side within each month.
    series->setBarWidth(0.3);
    auto* chart = new QChart;
    // The chart takes ownership of the series and the axes, and the view below takes the chart, so
    // deleting the card releases them all. The order matters: a series can be attached to an axis
    // only after both have been added to the chart.
    chart->addSeries(series);
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->legend()->setLabelColor(theme.palette().color(QPalette::WindowText));
    auto* categories = new QBarCategoryAxis;
    categories->append(labels);
    categories->setGridLineVisible(false);
    categories->setLabelsColor(theme.palette().color(QPalette::WindowText));
    chart->addAxis(categories, Qt::AlignBottom);
    series->attachAxis(categories);
    auto* values = new QValueAxis;
    values->setRange(bottom, axisTop);
    // Dynamic ticks are counted from the anchor at 0 in steps of the interval, so a grid line
    // falls on zero even when the range starts below it. Fixed ticks would divide the whole range
    // evenly and could miss zero.
    values->setTickType(QValueAxis::TicksDynamic);
    values->setTickAnchor(0);
    values->setTickInterval(step);
    values->setLabelsVisible(false);
    values->setLineVisible(false);
    values->setGridLinePen(QPen(theme.scheme().outline, 0.5));
    chart->addAxis(values, rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    series->attachAxis(values);
    const QString symbol = base.symbol;
    const std::int64_t places = base.decimalPlaces;
    // Symbol, places and scale are captured by value, since base refers to a variable of rebuild
    // that is gone by the time the pointer moves over a bar. A false status means the pointer has
    // left the bar.
    connect(series, &QBarSeries::hovered, this, [symbol, places, scale](bool status, int index, QBarSet* set) {
        if (!status) return QToolTip::hideText();
        // Goes back from the drawn value to minor units. Rounding is needed because the product
        // can miss the whole number slightly: 1.1 times 100 comes out a little above 110, and
        // rounding restores 110.
        const BigInt minor(static_cast<long long>(std::llround(set->at(index) * scale)));
        QToolTip::showText(QCursor::pos(), set->label() + QLatin1Char('\n') + Money(minor, places, symbol).format());
    });
    auto* view = new QChartView(chart, box);
    view->setObjectName(QStringLiteral("incomeExpenseChart"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setStyleSheet(QStringLiteral("background: transparent"));
    // A picture to look at: its figures are in the tool tips and the reports, and a Tab stop on it
    // would take the focus with nothing to show or do.
    view->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(view, 1);
    return box;
}

// Lists the vouchers in the order the day book query returned them, one grid row each, and records
// each line for recentTexts. The grid lines up type, number, date and total across the rows, with
// the number column taking the spare width.
QWidget* DashboardScreen::recentActivity(const Currency& base) {
    const AppLocalizations& l = AppLocalizations::require(this);
    QFrame* box = card(snapshot_->parentWidget());
    auto* layout = new QGridLayout(box);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setHorizontalSpacing(16);
    layout->setColumnMinimumWidth(0, 90);
    layout->setColumnStretch(1, 1);
    const std::vector<DayBookEntry>& recent = figures_->recent;
    if (recent.empty()) {
        // Spans all four columns, so the message is not squeezed into the narrow type column.
        layout->addWidget(new StyledLabel(l.text("No posted vouchers yet.", "لا توجد مستندات مرحّلة بعد."), TextStyles::secondary(), box), 0, 0, 1, 4);
        return box;
    }
    int row = 0;
    for (const DayBookEntry& entry : recent) {
        const Money total(entry.totalMinor, base.decimalPlaces, base.symbol);
        const QString type = voucherTypeLabel(l.language(), entry.voucherType);
        layout->addWidget(new StyledLabel(type, TextStyles::secondary(), box), row, 0);
        layout->addWidget(new StyledLabel(entry.voucherNumber, TextStyles::body(), box), row, 1);
        layout->addWidget(new StyledLabel(dateText(entry.voucherDate), TextStyles::secondary(), box), row, 2);
        // At the right of the column in both languages: a figure reads left to right in Arabic
        // too, so totals of different lengths line up by their last digit only there.
        layout->addWidget(new FigureText(total, box), row, 3, Qt::AlignRight | Qt::AlignAbsolute);
        recentTexts_ << QStringList{type, entry.voucherNumber, dateText(entry.voucherDate), total.format()}.join(QStringLiteral(" | "));
        ++row;
    }
    return box;
}

bool DashboardScreen::event(QEvent* event) {
    // The widgets in the rebuilt regions hold translated text and theme colours fixed at creation,
    // so they are made again. The queries are not repeated, since the stored values do not depend
    // on language or theme. The event still goes on to QWidget afterwards.
    if (event->type() == kUiScopeChangedEvent) {
        retranslate();
        rebuild();
        dueShown_ = false;  // the tiles take the new language and theme
        rebuildDue();
        rebuildInsights();
    }
    return QWidget::event(event);
}

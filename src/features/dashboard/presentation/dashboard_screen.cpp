#include "features/dashboard/presentation/dashboard_screen.h"

#include "app/app_context.h"
#include "core/localization/accounting_labels.h"
#include "core/theme/app_theme.h"
#include "core/widgets/error_state.h"
#include "core/widgets/figure_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/screen_parts.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/db/app_database.h"
#include "data/db/books_revision.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/repositories/currency_repository.h"
#include "data/repositories/operator_repository.h"
#include "data/repositories/reports_repository.h"
#include "features/ledgers/presentation/chart_order.h"
#include "l10n/app_localizations.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRecentRows = 5;

QString dateText(const QDateTime& dateTime) { return dateTime.date().toString(QStringLiteral("yyyy-MM-dd")); }

QFrame* card(QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("dashboardCard"));
    box->setStyleSheet(QStringLiteral("QFrame#dashboardCard { border: 1px solid %1; border-radius: 8px; }")
                           .arg(AppTheme::of(parent).scheme().outline.name()));
    return box;
}

StyledLabel* sectionTitle(const QString& text, QWidget* parent) { return new StyledLabel(text, TextStyles::bodyStrong(), parent); }

// A small tag: up (favourable, success colour), down (danger colour) or neutral (muted).
StyledLabel* deltaTag(const QString& text, std::optional<bool> up, QWidget* parent) {
    const QString arrow = !up ? QString() : (*up ? QStringLiteral("▲ ") : QStringLiteral("▼ "));
    auto* tag = new StyledLabel(arrow + text, [up](const AppTheme& t) {
        const QColor colour = !up ? t.scheme().onSurfaceVariant : (*up ? t.semantic().success : t.semantic().danger);
        return t.textTheme().labelSmall.withColor(colour);
    }, parent);
    tag->setObjectName(QStringLiteral("deltaTag"));
    return tag;
}

}  // namespace

DashboardScreen::DashboardScreen(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("dashboardScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(14);
    greeting_ = new StyledLabel([](const AppTheme& t) { return t.textTheme().headlineSmall; }, content);
    greeting_->setObjectName(QStringLiteral("greeting"));
    layout->addWidget(greeting_);
    companyName_ = new StyledLabel(TextStyles::secondary(), content);
    layout->addWidget(companyName_);
    body_ = new QVBoxLayout;
    body_->setSpacing(14);
    layout->addLayout(body_);
    layout->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll);

    scope_.currencies().watchCurrencies(this, currencies_.onResult([this] { rebuild(); }), currencies_.onError([this] { rebuild(); }));
    scope_.operators().watchAllOperators(this, operators_.onResult([this] { rebuild(); }), operators_.onError([this] { rebuild(); }));
    connect(&scope_.booksRevision(), &BooksRevision::changed, this, [this] { recompute(); });
    recompute();
    rebuild();
}

DashboardScreen::~DashboardScreen() = default;

void DashboardScreen::recompute() {
    ReportsRepository& reports = scope_.reports();
    const Clock clock = scope_.clock();
    scope_.database().submit<Figures>(
        this,
        [&reports, clock] {
            const QDateTime now = clock();
            const QDateTime monthStart(QDate(now.date().year(), now.date().month(), 1), QTime(0, 0));
            // Only the rows shown are read from the day book, however long it is.
            return Figures{reports.balanceSheet(), reports.cashBankSummary(monthStart, now), reports.monthlyIncomeExpenseSummary(),
                           reports.dayBook(kRecentRows)};
        },
        figures_.onResult([this] { rebuild(); }), figures_.onError([this] { rebuild(); }));
}

QString DashboardScreen::greeting() const { return greeting_->text(); }
QStringList DashboardScreen::snapshotTexts() const { return snapshotTexts_; }
QStringList DashboardScreen::recentTexts() const { return recentTexts_; }

void DashboardScreen::rebuild() {
    const AppLocalizations& l = AppLocalizations::require(this);
    QString name;
    const std::optional<std::int64_t> signedIn = context_.operatorSession().operatorId();
    if (operators_.isLoaded() && signedIn) {
        for (const Operator& op : *operators_) {
            if (op.id == *signedIn) name = op.name;
        }
    }
    greeting_->setText(name.isEmpty() ? l.text("Dashboard", "لوحة التحكم") : l.text("Welcome back, ", "مرحباً بعودتك، ") + name);
    companyName_->setText(scope_.state().companyName.value_or(QString()));

    screen_parts::clear(body_);
    snapshotTexts_.clear();
    recentTexts_.clear();
    chartAxis_.reset();
    if (figures_.isLoaded()) shown_ = *figures_;

    QWidget* host = body_->parentWidget();
    body_->addWidget(sectionTitle(l.text("Financial snapshot", "لمحة مالية"), host));
    if (currencies_.error()) return body_->addWidget(new ErrorState(currencies_.error(), host));
    if (!currencies_.isLoaded()) return body_->addWidget(new ProgressRing(host), 0, Qt::AlignCenter);
    const std::optional<Currency> base = baseCurrencyOf(*currencies_);
    if (!base) {
        return body_->addWidget(new StyledLabel(l.text("No currencies configured yet", "لم يتم إعداد أي عملات بعد"), TextStyles::secondary(), host),
                                0, Qt::AlignCenter);
    }
    if (figures_.error()) return body_->addWidget(new ErrorState(figures_.error(), host));
    if (!figures_.isLoaded()) return body_->addWidget(new ProgressRing(host), 0, Qt::AlignCenter);
    body_->addWidget(snapshot(*base));
    body_->addWidget(sectionTitle(l.text("Income vs Expense", "الإيرادات مقابل المصروفات"), host));
    body_->addWidget(chart(*base));
    body_->addWidget(sectionTitle(l.text("Recent activity", "النشاط الأخير"), host));
    body_->addWidget(recentActivity(*base));
}

QWidget* DashboardScreen::snapshot(const Currency& base) {
    const AppLocalizations& l = AppLocalizations::require(this);
    const auto money = [&](const BigInt& minor) { return Money(minor, base.decimalPlaces, base.symbol); };
    const Figures& f = *figures_;
    auto* row = new QWidget(body_->parentWidget());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    const auto addCard = [&](const QString& title, const BigInt& amount, bool colourBySign, StyledLabel* footer) {
        QFrame* box = card(row);
        box->setMinimumWidth(220);
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(14, 12, 14, 12);
        inner->setSpacing(6);
        inner->addWidget(new StyledLabel(title, TextStyles::labelMedium(), box));
        inner->addWidget(new FigureText(money(amount), box, std::nullopt, colourBySign, true));
        footer->setParent(box);
        inner->addWidget(footer);
        layout->addWidget(box, 1);
        snapshotTexts_ << QStringList{title, money(amount).format(), footer->text()}.join(QStringLiteral(" | "));
    };
    const auto muted = [&](const QString& text) { return new StyledLabel(text, TextStyles::labelSmall(), row); };
    addCard(l.text("Total Assets", "إجمالي الأصول"), f.balanceSheet.totalAssetsMinor, false, muted(l.text("As of today", "حتى اليوم")));
    addCard(l.text("Liabilities + Equity", "الخصوم + حقوق الملكية"), f.balanceSheet.totalLiabilitiesAndEquityMinor, false,
            muted(l.text("As of today", "حتى اليوم")));
    const bool profit = f.balanceSheet.currentProfitMinor >= 0;
    addCard(l.text("Net Profit", "صافي الربح"), f.balanceSheet.currentProfitMinor, true,
            deltaTag(profit ? l.text("Profit", "ربح") : l.text("Loss", "خسارة"), profit, row));
    const BigInt change = f.cashBankMonth.totalClosingMinor - f.cashBankMonth.totalOpeningMinor;
    StyledLabel* changeTag = change == 0 ? deltaTag(l.text("No change this month", "لا تغيير هذا الشهر"), std::nullopt, row)
                                         : deltaTag(money(change < 0 ? BigInt(-change) : change).format() + l.text(" this month", " هذا الشهر"),
                                                    change > 0, row);
    addCard(l.text("Cash & Bank", "النقد والبنك"), f.cashBankMonth.totalClosingMinor, false, changeTag);
    return row;
}

QWidget* DashboardScreen::chart(const Currency& base) {
    const AppLocalizations& l = AppLocalizations::require(this);
    const AppTheme& theme = AppTheme::of(this);
    const std::vector<MonthlyIncomeExpenseRow>& months = figures_->months;
    QFrame* box = card(body_->parentWidget());
    box->setFixedHeight(240);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(8, 8, 8, 8);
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
    for (const MonthlyIncomeExpenseRow& row : months) {
        const double in = row.incomeMinor.convert_to<double>() / scale;
        const double out = row.expenseMinor.convert_to<double>() / scale;
        *income << in;
        *expense << out;
        top = std::max({top, in, out});
        bottom = std::min({bottom, in, out});
        labels << shortMonthName(l.language(), row.monthStart.date().month());
    }
    // The axis tops at a fifth above the largest bar, with four grid steps up to that bar.
    const double axisTop = top > 0 ? 1.2 * top : 1.0;
    const double step = top > 0 ? top / 4 : 1.0;
    chartAxis_ = std::pair{axisTop, step};

    auto* series = new QBarSeries;
    series->append(income);
    series->append(expense);
    // Slim bars, side by side within each month.
    series->setBarWidth(0.3);
    auto* chart = new QChart;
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
    values->setTickType(QValueAxis::TicksDynamic);
    values->setTickAnchor(0);
    values->setTickInterval(step);
    values->setLabelsVisible(false);
    values->setLineVisible(false);
    values->setGridLinePen(QPen(theme.scheme().outline, 0.5));
    chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    const QString symbol = base.symbol;
    const std::int64_t places = base.decimalPlaces;
    connect(series, &QBarSeries::hovered, this, [symbol, places, scale](bool status, int index, QBarSet* set) {
        if (!status) return QToolTip::hideText();
        const BigInt minor(static_cast<long long>(std::llround(set->at(index) * scale)));
        QToolTip::showText(QCursor::pos(), set->label() + QLatin1Char('\n') + Money(minor, places, symbol).format());
    });
    auto* view = new QChartView(chart, box);
    view->setObjectName(QStringLiteral("incomeExpenseChart"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setStyleSheet(QStringLiteral("background: transparent"));
    layout->addWidget(view, 1);
    return box;
}

QWidget* DashboardScreen::recentActivity(const Currency& base) {
    const AppLocalizations& l = AppLocalizations::require(this);
    QFrame* box = card(body_->parentWidget());
    auto* layout = new QGridLayout(box);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setHorizontalSpacing(16);
    layout->setColumnMinimumWidth(0, 90);
    layout->setColumnStretch(1, 1);
    const std::vector<DayBookEntry>& recent = figures_->recent;
    if (recent.empty()) {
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
        layout->addWidget(new FigureText(total, box), row, 3, Qt::AlignTrailing);
        recentTexts_ << QStringList{type, entry.voucherNumber, dateText(entry.voucherDate), total.format()}.join(QStringLiteral(" | "));
        ++row;
    }
    return box;
}

bool DashboardScreen::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) rebuild();
    return QWidget::event(event);
}

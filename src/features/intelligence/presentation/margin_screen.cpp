/*
 * Shows the gross margin of the year to date. watch() starts a ReportRecompute whose job calls
 * compute(), which runs four analyses and returns one Answer; that answer and the currency list
 * both lead to refresh(), which clears the body and builds it again. refresh() goes on to the
 * figures when both are loaded without error, a currency exists and the outcome is shown. As it
 * adds widgets it also writes their texts to lines_, productRows_ and customerRows_, so tests of
 * those lists see what the screen says. body_ has to exist before the first refresh(), which fills
 * it.
 */
#include "features/intelligence/presentation/margin_screen.h"

#include "app/app_context.h"
#include "core/theme/app_theme.h"
#include "core/widgets/card_box.h"
#include "core/widgets/error_state.h"
#include "core/widgets/figure_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/screen_parts.h"
#include "core/widgets/scrolled_column.h"
#include "core/widgets/ui_scope.h"
#include "core/widgets/wrap_layout.h"
#include "data/db/app_database.h"
#include "data/intelligence/exact_ratio.h"
#include "data/intelligence/intelligence_access_denied.h"
#include "data/intelligence/margin_engine.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/rbac/access_guard.h"
#include "data/repositories/currency_repository.h"
#include "features/intelligence/presentation/intelligence_widgets.h"
#include "features/reports/presentation/report_recompute.h"
#include "l10n/app_localizations.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <vector>

using namespace intelligence_ui;

namespace {

constexpr int kColumnWidth = 900;
constexpr int kStatWidth = 200;
// Amounts and percentages of a column line up on their last digit in either language.
constexpr Qt::Alignment kFigureColumn = Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter;

QString title(const AppLocalizations& l) { return l.text("Margin Intelligence", "ذكاء هوامش الربح"); }

QString cannotCalculate(const AppLocalizations& l) { return l.text("Cannot be calculated", "يتعذّر الحساب"); }

// Stands in for the cards and both tables when the company's revenue is zero, and for a single
// table whose list is empty.
QString nothingSold(const AppLocalizations& l) {
    return l.text("Nothing has been sold in this period, so there is no margin to report.",
                  "لم يُبَع شيء في هذه الفترة، فلا يوجد هامش لعرضه.");
}

// Tenths as "12.3%"; the sign stays with the number.
QString tenthsText(const BigInt& tenths) {
    // The sign is taken off before the digits are split: -5 gives 0 and 5, hence "-0.5%". Dividing
    // -5 itself would give a quotient of 0, which loses the sign, and a remainder of -5.
    const BigInt magnitude = abs(tenths);
    const QString number = QString::fromStdString(BigInt(magnitude / 10).str()) + u'.' + QString::fromStdString(BigInt(magnitude % 10).str());
    return (tenths < 0 ? QStringLiteral("-") : QString()) + number + u'%';
}

// The last category leaves the switch and takes the return below it, so there is a text on every
// path. Without a default branch a compiler can warn about a category added later; until it gets a
// case, it would be labelled as a purchase price increase.
QString leakLabel(const AppLocalizations& l, LeakageCategory category) {
    switch (category) {
    case LeakageCategory::belowCostSales: return l.text("Sold below cost", "بيع بأقل من التكلفة");
    case LeakageCategory::returns: return l.text("Returns", "المرتجعات");
    case LeakageCategory::purchasePriceIncrease: break;
    }
    return l.text("Purchase price increases", "ارتفاع أسعار الشراء");
}

// Built like leakLabel(): the kind that breaks out uses the final return, so a new kind without a
// case of its own would read as credit notes.
QString unmeasurableText(const AppLocalizations& l, UnmeasurableLeakage kind) {
    switch (kind) {
    case UnmeasurableLeakage::discounting:
        return l.text("Discounting: a discount is applied to the sale rate with no list price stored to compare against, so the amount discounted cannot be recovered.",
                      "الخصومات: يُطبق الخصم على سعر البيع دون سعر قائمة مخزن للمقارنة، لذا لا يمكن استرداد مبلغ الخصم.");
    case UnmeasurableLeakage::freeDeliveries:
        return l.text("Free deliveries: delivery is not tracked as a cost.", "التوصيل المجاني: التوصيل غير متتبَّع كتكلفة.");
    case UnmeasurableLeakage::expiredStock:
        return l.text("Expired stock: expiry dates are recorded on batches, but a write-off is not distinguished from any other stock adjustment.",
                      "المخزون منتهي الصلاحية: تواريخ الانتهاء مسجلة على الدفعات، لكن الشطب لا يُميَّز عن أي تسوية مخزون أخرى.");
    case UnmeasurableLeakage::overtime:
        return l.text("Overtime: payroll has no overtime component.", "العمل الإضافي: الرواتب لا تتضمن مكوّنًا للعمل الإضافي.");
    case UnmeasurableLeakage::creditNotes: break;
    }
    return l.text("Credit notes: counted under returns rather than separately, because a credit note is how a return is recorded here.",
                  "إشعارات الدائن: تُحسب ضمن المرتجعات لا بشكل منفصل، لأن إشعار الدائن هو طريقة تسجيل المرتجع هنا.");
}

// The analysis dimensions the books carry no record of, in their fixed order.
QStringList dimensionTexts(const AppLocalizations& l) {
    return {l.text("This app has no branch dimension.", "لا يحتوي هذا التطبيق على بُعد للفروع."),
            l.text("This app has no project dimension.", "لا يحتوي هذا التطبيق على بُعد للمشاريع."),
            l.text("Stock items are not grouped into categories.", "الأصناف المخزنية غير مجمعة في فئات."),
            l.text("Cost centres are recorded on ledger entries but not on inventory lines, so cost of goods sold cannot be attributed to one.",
                   "مراكز التكلفة مسجلة على قيود الحسابات لا على أسطر المخزون، لذا لا يمكن نسبة تكلفة البضاعة المباعة إلى أحدها."),
            l.text("A salesperson is recorded on the sale but not on the cost of what was sold, so only revenue could be attributed, not margin.",
                   "مندوب المبيعات مسجل على البيع لا على تكلفة ما بيع، لذا يمكن نسبة الإيراد فقط لا الهامش.")};
}

// An amount in hundredths of the currency's unit, whatever its own decimal places: the margin
// column is read as a plain figure beside the revenue.
Money hundredths(const BigInt& minor, const Currency& currency) {
    const std::int64_t places = currency.decimalPlaces;
    BigInt value = minor;
    if (places < 2) {
        // With no decimal places the loop runs twice: 12 becomes 1200 hundredths, which stands for
        // 12.00.
        for (std::int64_t i = places; i < 2; ++i) value *= 10;
    } else if (places > 2) {
        // With three places the loop runs once and the scale is 10: 12340 becomes 1234 hundredths,
        // which stands for 12.34.
        BigInt scale = 1;
        for (std::int64_t i = 2; i < places; ++i) scale *= 10;
        value = roundedRatio(minor, scale);
    }
    return Money(value, 2, QString());
}

// "-12.3%" keeps its sign before the number in either language: the label reads left to right,
// and sits at the start of the line of the screen's direction.
Qt::Alignment figureAlignment(QWidget* label, Qt::LayoutDirection screen, Qt::Alignment vertical) {
    // Once the label has a direction of its own, Qt can no longer tell from it which way the
    // screen reads. The side is therefore worked out from the screen's direction, and
    // AlignAbsolute keeps Qt from mirroring it.
    label->setLayoutDirection(Qt::LeftToRight);
    const bool right = screen == Qt::RightToLeft;
    return Qt::AlignAbsolute | (right ? Qt::AlignRight : Qt::AlignLeft) | vertical;
}

// A card of fixed width: the label in small type above the value.
QWidget* statCard(const QString& label, QWidget* value, QWidget* parent, Qt::Alignment valueAlignment = Qt::AlignLeading) {
    auto* card = new CardBox(parent);
    card->setFixedWidth(kStatWidth);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 10, 14, 12);
    layout->setSpacing(4);
    layout->addWidget(new StyledLabel(label, mutedSmall(), card));
    // The caller makes the value under another parent; from here on the card owns it and deletes
    // it.
    value->setParent(card);
    layout->addWidget(value, 0, valueAlignment);
    return card;
}

// The scroll area sizes its column by height for width, which one-line labels that give up their
// width answer too small; a table of one-line rows keeps the height its rows need.
void keepHeight(QWidget* table) {
    // Call this after the last row is added: the minimum is the layout's size hint at that moment
    // and does not grow with rows added later.
    table->setMinimumHeight(table->layout()->sizeHint().height());
    table->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

StyledLabel::StylePicker smallHeading() { return [](const AppTheme& t) { return t.textTheme().titleSmall; }; }

}  // namespace

MarginScreen::MarginScreen(AppContext& context, CompanyScope& scope, QWidget* parent) : QWidget(parent), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("marginScreen"));
    QWidget* column = addScrolledColumn(this, kColumnWidth, QMargins(24, 20, 24, 32), ColumnPlacement::start);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    // body_ is nested in the column's layout with a stretch below it, so refresh() can empty it
    // without losing the stretch, and short content stays at the top.
    body_ = new QVBoxLayout;
    body_->setSpacing(12);
    layout->addLayout(body_);
    layout->addStretch();
    const auto refreshCurrencies = [this] { refresh(); };
    // Errors go to refresh() as well, which puts them in place of the figures.
    scope_.currencies().watchCurrencies(this, currencies_.onResult(refreshCurrencies), currencies_.onError(refreshCurrencies));
    // What may be seen depends on the role of whoever is signed in.
    connect(&context_.operatorSession(), &OperatorSessionController::changed, this, [this] { watch(); });
    // Creates margin_, which refresh() reads, and starts the first computation.
    watch();
}

MarginScreen::~MarginScreen() = default;

// Both ends are in local time, so the local calendar decides the year. At UTC+3, 22:00 UTC on 31
// December is 01:00 on 1 January, and the period is the first hour of the new year.
std::pair<QDateTime, QDateTime> MarginScreen::periodTo(const QDateTime& now) {
    const QDateTime local = now.toLocalTime();
    return {QDateTime(QDate(local.date().year(), 1, 1), QTime(0, 0)), local};
}

// Uses no member of the screen, since it runs as a job for watch(). One role and one period go to
// all four calls, so the figures cover the same span. When one call throws, what the earlier ones
// gave is dropped, and the answer carries an outcome with empty data.
MarginScreen::Answer MarginScreen::compute(AppDatabase& db, OperatorRole role, const QDateTime& now) {
    const auto [from, to] = periodTo(now);
    try {
        MarginData data;
        data.company = MarginEngine::forCompany(db, role, from, to);
        data.products = MarginEngine::byProduct(db, role, from, to);
        data.customers = MarginEngine::byCustomer(db, role, from, to);
        data.leakage = MarginLeakageEngine::analyse(db, role, from, to);
        return {Outcome::shown, std::move(data)};
    } catch (const IntelligenceAccessDenied&) {
        // Handlers are tried in order, so the refusal stands before the general one and keeps its
        // own outcome, with its own sentence on the screen.
        return {Outcome::denied, {}};
    } catch (const std::exception&) {
        // A failed read of the books (a locked or damaged file) is said in one sentence.
        return {Outcome::unavailable, {}};
    }
}

QString MarginScreen::percentText(const AppLocalizations& l, const MarginResult& result) {
    const std::optional<BigInt> tenths = result.grossMarginTenthsOfPercent();
    // Words replace the number in two cases: there is no percentage at all, or there is one but
    // the data behind it is too thin to rely on. Otherwise 125 tenths read "12.5%".
    if (!tenths || result.confidence.level() == ConfidenceLevel::insufficientData) return cannotCalculate(l);
    return tenthsText(*tenths);
}

// Starts over with a new recompute object, at construction and whenever the operator session
// changes. The count of the old object is saved first, or computeCount() would fall back: after
// three runs of the old and one of the new it answers 4.
void MarginScreen::watch() {
    if (margin_) earlierComputes_ += margin_->recomputeCount();
    // On the first call margin_ is null, and deleting null does nothing.
    delete margin_;
    AppDatabase& db = scope_.database();
    const AccessGuard& guard = scope_.accessGuard();
    const Clock clock = scope_.clock();
    // The role and the time are read when the job runs, so a later recompute uses the role held
    // then and counts up to its own moment. The database and the guard are captured by reference
    // and must outlive the job; the clock is copied.
    margin_ = new ReportRecompute<Answer>(scope_, this, [&db, &guard, clock] { return compute(db, guard.role(), clock()); },
                                          [this] { refresh(); });
    margin_->start();
    // Takes the previous operator's figures off the screen at once, without waiting for the new
    // answer.
    refresh();
}

bool MarginScreen::isLoaded() const {
    // An error counts as an answer because the body shows it. A pending recompute does not, as
    // what is on the screen is about to be replaced.
    const bool answered = margin_ && (margin_->value().isLoaded() || margin_->value().error()) && !margin_->isPending();
    return answered && (currencies_.isLoaded() || currencies_.error());
}

int MarginScreen::computeCount() const { return earlierComputes_ + (margin_ ? margin_->recomputeCount() : 0); }

QString MarginScreen::errorText() const {
    // qobject_cast gives null for a null pointer, so the text is empty while no error view stands
    // in the body.
    const auto* view = qobject_cast<const ErrorState*>(errorView_);
    return view ? view->message() : QString();
}

// Puts the text in the layout and in lines_ in one step, which keeps both in the same order. The
// label is returned so that a caller can give it an object name.
StyledLabel* MarginScreen::addLine(const QString& text, StyledLabel::StylePicker style) {
    auto* label = new StyledLabel(text, std::move(style), body_->parentWidget());
    label->setWordWrap(true);
    body_->addWidget(label);
    lines_ << text;
    return label;
}

// The checks run in a fixed order, and each that applies puts its own content in the body and
// returns: errors, loading, no currency, refused role, failed read. The currencies and the answer
// are dereferenced only after the loading check, so that check has to stay ahead of them.
void MarginScreen::refresh() {
    const AppLocalizations& l = AppLocalizations::require(this);
    QWidget* host = body_->parentWidget();
    screen_parts::clear(body_);
    // The error view stood in the body just cleared, so the pointer is reset before errorText()
    // can use it again.
    errorView_ = nullptr;
    notice_.clear();
    lines_.clear();
    productRows_.clear();
    customerRows_.clear();
    const auto showNotice = [&](const QString& text) {
        // Kept for noticeText(); a notice is not entered in lines_, which stays empty in that
        // case.
        notice_ = text;
        body_->addSpacing(40);
        body_->addWidget(pageNotice(text, host));
    };
    const auto showError = [&](std::exception_ptr error) {
        errorView_ = new ErrorState(std::move(error), host);
        body_->addWidget(errorView_);
    };
    if (currencies_.error()) return showError(currencies_.error());
    const WatchedValue<Answer>& answer = margin_->value();
    if (answer.error()) return showError(answer.error());
    if (!currencies_.isLoaded() || !answer.isLoaded()) {
        body_->addSpacing(40);
        return body_->addWidget(new ProgressRing(host), 0, Qt::AlignCenter);
    }
    const std::optional<Currency> currency = displayCurrency(*currencies_);
    if (!currency) return showNotice(l.text("No currencies configured yet", "لم يتم إعداد أي عملات بعد"));
    if (answer->outcome == Outcome::denied) {
        return showNotice(l.text("Profitability is not visible to your role, so margin cannot be shown.",
                                 "الربحية غير متاحة لدورك، لذا لا يمكن عرض الهامش."));
    }
    if (answer->outcome == Outcome::unavailable) return showNotice(l.text("Cannot be calculated yet", "لا يمكن احتسابه بعد"));

    const MarginData& data = answer->data;
    addLine(title(l), TextStyles::heading());
    std::vector<QGridLayout*> grids;
    QWidget* leakTable = nullptr;
    // Without revenue the cards and both tables are left out and grids stays empty. The leakage
    // below is still shown, as it comes from an analysis of its own.
    if (data.company.revenueMinor.is_zero()) {
        addLine(nothingSold(l), TextStyles::secondary())->setObjectName(QStringLiteral("nothingSold"));
    } else {
        auto* cards = new QWidget(host);
        cards->setObjectName(QStringLiteral("marginCards"));
        auto* wrap = new WrapLayout(cards, 12);
        wrap->setEvenLines(true);
        // The four cards make a single entry of lines_, joined once all of them are built.
        QStringList cardTexts;
        const auto addMoneyCard = [&](const QString& label, const BigInt& minor) {
            const Money amount = intelligence_ui::money(minor, *currency);
            wrap->addWidget(statCard(label, new FigureText(amount, cards), cards));
            cardTexts << label + QStringLiteral(": ") + amount.format();
        };
        addMoneyCard(l.text("Revenue", "الإيرادات"), data.company.revenueMinor);
        addMoneyCard(l.text("Cost of goods sold", "تكلفة البضاعة المباعة"), data.company.costOfGoodsSoldMinor);
        addMoneyCard(l.text("Gross margin", "مجمل الربح"), data.company.grossMarginMinor());
        const std::optional<BigInt> tenths = data.company.grossMarginTenthsOfPercent();
        const QString percent = tenths ? tenthsText(*tenths) : cannotCalculate(l);
        // A percentage reads with the weight of the money cards beside it; the words shown when
        // it cannot be worked out stay running text.
        auto* percentLabel = new StyledLabel(percent, tenths ? StyledLabel::StylePicker([](const AppTheme& t) { return t.typography().figure; })
                                                             : TextStyles::body(),
                                             cards);
        const QString percentTitle = l.text("Margin %", "نسبة الهامش");
        // The number is forced left to right and needs an explicit side; the words keep the
        // leading alignment and follow the screen's direction.
        wrap->addWidget(statCard(percentTitle, percentLabel, cards, tenths ? figureAlignment(percentLabel, layoutDirection(), Qt::AlignVCenter) : Qt::AlignLeading));
        cardTexts << percentTitle + QStringLiteral(": ") + percent;
        // A row of cards is never squeezed below the height of one card.
        cards->setMinimumHeight(cards->findChild<CardBox*>()->sizeHint().height());
        body_->addWidget(cards);
        lines_ << cardTexts.join(QStringLiteral(" | "));
        // A braced list is evaluated from left to right, so the product table lands above the
        // customer table. An empty result gives a null grid, which is left out of the width pass
        // at the end.
        for (QGridLayout* grid : {addTable(l.text("By product", "حسب الصنف"), data.products, *currency, productRows_),
                                  addTable(l.text("By customer", "حسب العميل"), data.customers, *currency, customerRows_)}) {
            if (grid) grids.push_back(grid);
        }
    }

    body_->addSpacing(8);
    addLine(l.text("Measurable margin leakage", "تسرّب الهامش القابل للقياس"), smallHeading());
    if (data.leakage.leaks.isEmpty()) {
        addLine(l.text("No measurable leakage was found in this period.", "لم يُعثَر على تسرّب قابل للقياس في هذه الفترة."), TextStyles::body());
    } else {
        auto* table = new QWidget(host);
        leakTable = table;
        table->setObjectName(QStringLiteral("leakage"));
        auto* grid = new QGridLayout(table);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(18);
        grid->setVerticalSpacing(8);
        // The next free grid row, shared with addRow. Two leaks take rows 0 and 1, the rule takes
        // row 2 and the total row 3.
        int r = 0;
        const auto addRow = [&](const QString& label, const BigInt& minor, bool strong) {
            const Money amount = intelligence_ui::money(minor, *currency);
            grid->addWidget(new StyledLabel(label, strong ? TextStyles::bodyStrong() : TextStyles::body(), table), r, 0);
            std::optional<TextStyle> style;
            if (strong) {
                // This style is a copy of the theme's body type as it is now, unlike the pickers
                // given to labels, so it is renewed when refresh() builds the table again.
                TextStyle s = AppTheme::of(this).typography().body;
                s.weight = 700;
                style = s;
            }
            grid->addWidget(new FigureText(amount, table, style, false, strong, kFigureColumn), r, 1, kFigureColumn);
            lines_ << label + QStringLiteral(" | ") + amount.format();
            ++r;
        };
        for (const MarginLeak& leak : data.leakage.leaks) addRow(leakLabel(l, leak.category), leak.amountMinor, false);
        grid->addWidget(divider(table), r++, 0, 1, 2);
        addRow(l.text("Total measurable leakage", "إجمالي التسرّب القابل للقياس"), data.leakage.totalMinor(), true);
        // The label column takes the spare width, which pushes the amounts to the end of the line.
        grid->setColumnStretch(0, 1);
        keepHeight(table);
        body_->addWidget(table);
    }
    if (!data.leakage.unmeasurable.isEmpty()) {
        body_->addSpacing(8);
        addLine(l.text("Leakage categories that cannot be measured here", "فئات تسرّب لا يمكن قياسها هنا"), smallHeading());
        for (const UnmeasurableLeakage kind : data.leakage.unmeasurable) {
            addLine(QStringLiteral("• ") + unmeasurableText(l, kind), mutedSmall());
        }
    }
    body_->addSpacing(8);
    // These lines do not depend on the answer's data, so they also appear when nothing has been
    // sold.
    addLine(l.text("Dimensions this app cannot measure", "أبعاد لا يستطيع هذا التطبيق قياسها"), smallHeading());
    for (const QString& text : dimensionTexts(l)) addLine(QStringLiteral("• ") + text, mutedSmall());
    // The product and customer tables are separate grids: figures of one width give their columns
    // the same place in each, so their amounts line up.
    FigureText::lineUpIn(body_->parentWidget());
    // The percentages and the leakage amounts under them make one column at the tables' end, as
    // wide as its widest entry: their figures end together so the decimals line up, and the widest
    // reaches the end of the line in either language, the right edge in English and the left in
    // Arabic. A wider column would leave its spare room at the line's end in Arabic.
    int endWidth = 0;
    for (QGridLayout* grid : grids) {
        for (int r = 0; r < grid->rowCount(); ++r) {
            // itemAtPosition() gives null where a grid has no cell, so the test has to come before
            // the size hint.
            if (QLayoutItem* cell = grid->itemAtPosition(r, 3)) endWidth = std::max(endWidth, cell->sizeHint().width());
        }
    }
    if (leakTable) {
        for (FigureText* figure : leakTable->findChildren<FigureText*>()) {
            // The reset comes after lineUpIn(), whose pass over the body takes in these figures
            // too, and before the size hint is read, so the width measured is the one they are
            // left with.
            figure->setAlignedWidth(0);
            endWidth = std::max(endWidth, figure->sizeHint().width());
        }
        // The cast holds because the leakage table was given a QGridLayout when it was built
        // above.
        static_cast<QGridLayout*>(leakTable->layout())->setColumnMinimumWidth(1, endWidth);
    }
    // Both end columns get the larger width: if the percentages need 60 pixels and the leakage
    // amounts 95, each is at least 95 wide.
    for (QGridLayout* grid : grids) grid->setColumnMinimumWidth(3, endWidth);
}

// The heading is added even when there are no results; the null returned then tells refresh() that
// there is no grid to line up.
QGridLayout* MarginScreen::addTable(const QString& tableTitle, const QList<MarginResult>& results, const Currency& currency, QStringList& rows) {
    const AppLocalizations& l = AppLocalizations::require(this);
    body_->addSpacing(8);
    addLine(tableTitle, smallHeading());
    if (results.isEmpty()) {
        addLine(nothingSold(l), mutedSmall());
        return nullptr;
    }
    auto* table = new QWidget(body_->parentWidget());
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(8);
    // Nothing is sorted here, so the rows are the first ones of the list as given: 40 results show
    // 25 rows, 7 show 7.
    const int shown = std::min<int>(kTableRows, static_cast<int>(results.size()));
    for (int r = 0; r < shown; ++r) {
        const MarginResult& result = results[r];
        const Money revenue = intelligence_ui::money(result.revenueMinor, currency);
        // The revenue keeps the currency's own decimal places while the margin is brought to two.
        // With three places, 12340 minor units stand for 12.340 as revenue and 12.34 as margin.
        const Money margin = hundredths(result.grossMarginMinor(), currency);
        const QString percent = percentText(l, result);
        grid->addWidget(new ElidedLabel(result.label, TextStyles::body(), table), r, 0);
        // Figures given one width end at the right of it, so their decimals line up.
        grid->addWidget(new FigureText(revenue, table, std::nullopt, false, false, kFigureColumn), r, 1, kFigureColumn);
        grid->addWidget(new FigureText(margin, table, std::nullopt, true, false, kFigureColumn), r, 2, kFigureColumn);
        auto* percentLabel = new StyledLabel(percent, mutedSmall(), table);
        // Keeps a minus sign before the number on a screen that reads right to left; the absolute
        // alignment set next still ends the text at the right.
        percentLabel->setLayoutDirection(Qt::LeftToRight);
        percentLabel->setAlignment(kFigureColumn);
        grid->addWidget(percentLabel, r, 3);
        const QString row = result.label + QStringLiteral(" | ") + revenue.format() + QStringLiteral(" | ") + margin.formatNumberOnly() +
                            QStringLiteral(" | ") + percent;
        // The same string goes to the table's own list and to the body's, so productRows() or
        // customerRows() agrees with bodyLines().
        rows << row;
        lines_ << row;
    }
    grid->setColumnStretch(0, 1);
    keepHeight(table);
    body_->addWidget(table);
    return grid;
}

bool MarginScreen::event(QEvent* event) {
    // Texts are chosen when the body is built, so a change of scope builds it again from the
    // answer already held, without a new computation. The event still goes on to QWidget.
    if (event->type() == kUiScopeChangedEvent) refresh();
    return QWidget::event(event);
}

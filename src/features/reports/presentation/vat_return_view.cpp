/*
 * Shows the VAT return of a chosen month or quarter, with two amounts typed by the user and a list
 * of vouchers to review. A change of period or of the books goes through recompute, which drops
 * the old result, submits a new query and calls rebuild again when the answer or an error arrives.
 * The rebuild method empties block_ and draws it anew from currencies_ and result_, while the
 * pickers and the two typed fields outlive it. Typing goes through refreshNetVat alone, which
 * updates box 16 in place. The export reads the same result and the typed amounts at the moment it
 * is asked for.
 */
#include "features/reports/presentation/vat_return_view.h"

#include "app/app_context.h"
#include "core/export/report_export_service.h"
#include "core/localization/accounting_labels.h"
#include "core/localization/bidi_isolate.h"
#include "core/money/money.h"
#include "core/theme/app_theme.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/error_state.h"
#include "core/widgets/form_field.h"
#include "core/widgets/keyboard_row.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/screen_parts.h"
#include "core/widgets/scrolled_column.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/db/app_database.h"
#include "data/db/books_revision.h"
#include "data/providers/company_scope.h"
#include "data/repositories/currency_repository.h"
#include "data/repositories/vat_return/vat_return_repository.h"
#include "features/ledgers/presentation/chart_order.h"
#include "features/reports/presentation/report_view_parts.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int kColumnWidth = 1000;

QString dayText(const QDateTime& moment) { return moment.date().toString(QStringLiteral("yyyy-MM-dd")); }

// Returns a function of the theme rather than a finished style, so the style can be worked out
// again for another theme. Both arguments are captured by value, as the function outlives this
// call. Tabular figures give all digits the same width, which lines up amounts in a column.
StyledLabel::StylePicker weighted(int weight, bool figures) {
    return [weight, figures](const AppTheme& t) {
        TextStyle s = t.typography().body;
        s.weight = weight;
        s.tabularFigures = figures;
        return s;
    };
}

StyledLabel::StylePicker titleStyle() {
    return [](const AppTheme& t) { return t.textTheme().titleMedium; };
}

// Wraps another picker and changes its colour alone, so size and weight stay those of the base
// style.
StyledLabel::StylePicker warningStyle(StyledLabel::StylePicker base) {
    return [base](const AppTheme& t) { return base(t).withColor(t.semantic().warning); };
}

StyledLabel::StylePicker headerStyle() {
    return [](const AppTheme& t) {
        TextStyle s = t.textTheme().labelMedium;
        s.weight = 700;
        return s;
    };
}

// Trailing follows the layout direction: right in English, left in Arabic. Text that belongs to
// the reading flow uses this, while amounts use figureAligned.
StyledLabel* endAligned(StyledLabel* label) {
    label->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    return label;
}

// An amount, or the head of a column of amounts, at the right of its cell in both languages: a
// label left to itself would put an Arabic head at the left end of its cell (the end of its own
// text) and the amount under it at the right.
StyledLabel* figureAligned(StyledLabel* label) {
    label->setAlignment(report_parts::kFigureColumnAlignment | Qt::AlignVCenter);
    return label;
}

// Box 14 or 15: a signed amount typed from the tax authority's account.
QLineEdit* amountField(const QString& name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    // Typed amounts stand at the right like the amounts above them.
    field->setAlignment(report_parts::kFigureColumnAlignment | Qt::AlignVCenter);
    // This is a hint for on-screen keyboards and does not filter what is typed; typedAmount reads
    // the text as it stands.
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

}  // namespace

// The switch has no default, so a compiler can warn when a new field is left out. A value outside
// the enum falls through to an empty string. Box numbers are not part of the label; callers put
// them in front.
QString vatReturnFieldLabel(const AppLocalizations& l, VatReturnField field) {
    using F = VatReturnField;
    switch (field) {
    case F::standardRatedSales: return l.text("Standard rated sales", "المبيعات الخاضعة للنسبة الأساسية");
    case F::citizenHealthOrEducationSales:
        return l.text("Private healthcare and private education for citizens", "المبيعات للمواطنين (الخدمات الصحية الخاصة والتعليم الأهلي الخاص)");
    case F::zeroRatedDomesticSales: return l.text("Zero rated domestic sales", "المبيعات المحلية الخاضعة للنسبة الصفرية");
    case F::exports: return l.text("Exports", "الصادرات");
    case F::exemptSales: return l.text("Exempt sales", "المبيعات المعفاة");
    case F::standardRatedDomesticPurchases: return l.text("Standard rated domestic purchases", "المشتريات المحلية الخاضعة للنسبة الأساسية");
    case F::importsVatPaidAtCustoms: return l.text("Imports subject to VAT paid at customs", "الاستيرادات الخاضعة للضريبة والمدفوعة في الجمارك");
    case F::importsReverseCharge:
        return l.text("Imports subject to VAT accounted for through the reverse charge",
                      "الاستيرادات الخاضعة للضريبة التي تطبق عليها آلية الاحتساب العكسي");
    case F::zeroRatedPurchases: return l.text("Zero rated purchases", "المشتريات الخاضعة للنسبة الصفرية");
    case F::exemptPurchases: return l.text("Exempt purchases", "المشتريات المعفاة");
    }
    return {};
}

// Built like vatReturnFieldLabel: one case per reason and an empty string for a value outside the
// enum.
QString vatReviewReasonText(const AppLocalizations& l, VatReviewReason reason) {
    using R = VatReviewReason;
    switch (reason) {
    case R::notRecorded: return l.text("VAT treatment not recorded", "المعاملة الضريبية غير مسجّلة");
    case R::treatmentNotValidForSales: return l.text("A purchase-only treatment on a sale", "معاملة خاصة بالمشتريات على مستند مبيعات");
    case R::treatmentNotValidForPurchases: return l.text("A sales-only treatment on a purchase", "معاملة خاصة بالمبيعات على مستند مشتريات");
    case R::linesWithoutTreatment: return l.text("Some lines have no VAT treatment", "بعض السطور بلا معالجة ضريبية");
    case R::vatDoesNotMatchRate: return l.text("VAT does not match the amount at its rate", "الضريبة لا تطابق المبلغ بنسبته");
    }
    return {};
}

// The order of the steps counts. The pickers, block_ and both typed fields must exist before the
// first rebuild, which uses them without a null check, and fillPickers must run before recompute,
// since it can correct year_, from which the period is made.
VatReturnView::VatReturnView(AppContext& context, CompanyScope& scope, std::function<void(std::int64_t)> onOpenVoucher, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope), onOpenVoucher_(std::move(onOpenVoucher)) {
    setObjectName(QStringLiteral("vatReturnView"));
    exports_ = ReportExportService::toolbarExports(this);
    // The return of the month before today's, the quarter holding that month ready for a switch.
    const QDate previous = scope_.clock()().date().addMonths(-1);
    year_ = previous.year();
    month_ = previous.month();
    // Integer division groups the months by three: month 5 gives 4 / 3 + 1 = 2, and month 12 gives
    // 11 / 3 + 1 = 4. Opened in January, the view starts with December and the fourth quarter of
    // the year before.
    quarter_ = (month_ - 1) / 3 + 1;

    QWidget* column = addScrolledColumn(this, kColumnWidth, QMargins(24, 20, 24, 32), ColumnPlacement::start);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    // The picker's controls side by side; a narrow window wraps nothing away, as each keeps its width.
    auto* picker = new QHBoxLayout;
    picker->setSpacing(12);
    kinds_ = new QButtonGroup(this);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(4);
    for (const PeriodKind kind : {PeriodKind::monthly, PeriodKind::quarterly}) {
        auto* segment = new QPushButton(column);
        segment->setObjectName(kind == PeriodKind::monthly ? QStringLiteral("monthly") : QStringLiteral("quarterly"));
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        // The enum value serves as the button's id, so a click can be cast back to a PeriodKind
        // and a kind can find its button.
        kinds_->addButton(segment, static_cast<int>(kind));
        segments->addWidget(segment);
    }
    // The idClicked signal answers to clicks and not to setChecked, so setKind may check a button
    // itself without being called again.
    kinds_->button(static_cast<int>(kind_))->setChecked(true);
    connect(kinds_, &QButtonGroup::idClicked, this, [this](int id) { setKind(static_cast<PeriodKind>(id)); });
    picker->addLayout(segments);
    picker->setAlignment(segments, Qt::AlignBottom);

    yearBox_ = new ChoiceBox(column);
    yearBox_->setObjectName(QStringLiteral("vatReturnYear"));
    yearField_ = new FormField(yearBox_, column);
    picker->addWidget(yearField_);
    periodBox_ = new ChoiceBox(column);
    periodField_ = new FormField(periodBox_, column);
    periodField_->setFixedWidth(220);
    picker->addWidget(periodField_);
    picker->addStretch(1);
    layout->addLayout(picker);
    // Clearing and filling a combo box also emits this signal, with index -1 or with the first
    // item added. Without the filling_ test, fillPickers would overwrite year_ and start needless
    // queries.
    connect(yearBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_ || index < 0) return;
        year_ = yearBox_->itemData(index).toInt();
        recompute();
    });
    // The number goes to the member of the current kind and the other one is left alone. A month
    // picked in monthly view is thus still there after a visit to the quarters.
    connect(periodBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_ || index < 0) return;
        (kind_ == PeriodKind::monthly ? month_ : quarter_) = periodBox_->itemData(index).toInt();
        recompute();
    });

    // The part that rebuild empties and refills. The pickers stay outside it, because their own
    // signals lead to rebuild and they must not be destroyed while one of these is being handled.
    block_ = new QVBoxLayout;
    block_->setSpacing(10);
    layout->addLayout(block_);
    layout->addStretch();

    // Both fields belong to the view and stay hidden until rebuild places them in the grid.
    box14_ = amountField(QStringLiteral("box14"), this);
    box15_ = amountField(QStringLiteral("box15"), this);
    box14_->hide();
    box15_->hide();
    // A keystroke refreshes the net amount and does not rebuild, so the field being typed in keeps
    // its place, cursor and focus.
    for (QLineEdit* field : {box14_, box15_}) connect(field, &QLineEdit::textChanged, this, [this] { refreshNetVat(); });

    // A change of currencies redraws without a new query: the result holds minor units, which are
    // formatted again with the base currency at hand.
    scope_.currencies().watchCurrencies(this, currencies_.onResult([this] { rebuild(); }), currencies_.onError([this] { rebuild(); }));
    // A change of the books can alter the figures of the shown period, so here the query itself
    // runs again.
    connect(&scope_.booksRevision(), &BooksRevision::changed, this, [this] { recompute(); });
    fillPickers();
    recompute();
}

VatReturnView::~VatReturnView() = default;

// A failed query counts as loaded, since nothing more is pending for it. The currencies, in
// contrast, must have arrived with a value.
bool VatReturnView::isLoaded() const { return currencies_.isLoaded() && (result_.isLoaded() || result_.error()); }

// Only the number of the chosen kind is used; with quarterly chosen, month_ has no effect on the
// result.
VatPeriod VatReturnView::period() const {
    return kind_ == PeriodKind::monthly ? VatPeriod::month(year_, month_) : VatPeriod::quarter(year_, quarter_);
}

QPushButton* VatReturnView::monthlyButton() const { return qobject_cast<QPushButton*>(kinds_->button(static_cast<int>(PeriodKind::monthly))); }
QPushButton* VatReturnView::quarterlyButton() const {
    return qobject_cast<QPushButton*>(kinds_->button(static_cast<int>(PeriodKind::quarterly)));
}

// Each date is isolated separately and the joining words stay outside, so the digits of a date
// keep their order within Arabic text.
QString VatReturnView::periodText() const {
    const AppLocalizations& l = AppLocalizations::require(this);
    const VatPeriod p = period();
    const auto day = [&l](const QDateTime& moment) { return isolatedIn(l.language(), dayText(moment)); };
    return l.isEnglish() ? day(p.from()) + QStringLiteral(" to ") + day(p.to()) : QStringLiteral("من ") + day(p.from()) + QStringLiteral(" إلى ") + day(p.to());
}

QStringList VatReturnView::blockTexts() const { return blockTexts_; }
// Empty while netVat_ is null, which is the case whenever the grid is not drawn: while loading,
// after an error or without a base currency.
QString VatReturnView::netVatDueText() const { return netVat_ ? netVat_->text() : QString(); }
QList<QWidget*> VatReturnView::reviewRows() const { return reviewRows_; }

// The toolbar receives exports_ when rebuild creates it, so the block has to be drawn again for
// new ones to take effect.
void VatReturnView::setExports(ReportExportToolbar::Exports exports) {
    exports_ = std::move(exports);
    rebuild();
}

// A click on the segment already chosen ends at the first line and starts no query. Checking the
// button matters for calls from code; after a click it is checked already. The pickers are
// refilled because the second one changes between months and quarters.
void VatReturnView::setKind(PeriodKind kind) {
    if (kind == kind_) return;
    kind_ = kind;
    kinds_->button(static_cast<int>(kind))->setChecked(true);
    fillPickers();
    recompute();
}

// Fills both pickers from year_, month_ and quarter_, and sets the labels in the current language.
// It runs at the start, on a change of kind and on a change of the UI scope. While filling_ is set
// the handlers of the boxes do nothing, so the caller decides whether a recompute follows.
void VatReturnView::fillPickers() {
    const AppLocalizations& l = AppLocalizations::require(this);
    filling_ = true;
    const int thisYear = scope_.clock()().date().year();
    yearBox_->clear();
    // Five years ending with the current one: in 2025 the list runs from 2021 to 2025. The year is
    // kept as item data, which the handler reads back.
    for (int y = thisYear - 4; y <= thisYear; ++y) yearBox_->addItem(QString::number(y), y);
    const int yearIndex = yearBox_->findData(year_);
    // If year_ is not in the list, the last entry is selected, which is the current year. The
    // handler is muted here, so year_ has to be set to match by hand.
    yearBox_->setCurrentIndex(yearIndex >= 0 ? yearIndex : yearBox_->count() - 1);
    if (yearIndex < 0) year_ = thisYear;
    yearField_->setLabel(l.text("Year", "السنة"));

    periodBox_->clear();
    if (kind_ == PeriodKind::monthly) {
        // One box serves both kinds, and its object name changes with what it holds.
        periodBox_->setObjectName(QStringLiteral("vatReturnMonth"));
        periodField_->setLabel(l.text("Month", "الشهر"));
        for (int m = 1; m <= 12; ++m) periodBox_->addItem(longMonthName(l.language(), m), m);
        // Items start at 1 and indexes at 0, so May, month 5, is at index 4. The quarters below
        // work the same way.
        periodBox_->setCurrentIndex(month_ - 1);
    } else {
        periodBox_->setObjectName(QStringLiteral("vatReturnQuarter"));
        periodField_->setLabel(l.text("Quarter", "الربع"));
        for (int q = 1; q <= 4; ++q) {
            periodBox_->addItem(l.isEnglish() ? QStringLiteral("Q%1").arg(q) : QStringLiteral("الربع %1").arg(q), q);
        }
        periodBox_->setCurrentIndex(quarter_ - 1);
    }
    kinds_->button(static_cast<int>(PeriodKind::monthly))->setText(l.text("Monthly", "شهري"));
    kinds_->button(static_cast<int>(PeriodKind::quarterly))->setText(l.text("Quarterly", "ربع سنوي"));
    // The chosen segment filled, the other outlined.
    for (QAbstractButton* segment : kinds_->buttons()) {
        // Changing a property does not by itself make Qt apply the style sheet rules that select
        // on it; unpolishing and polishing the button does.
        segment->setProperty("variant", segment->isChecked() ? QString() : QStringLiteral("outlined"));
        segment->style()->unpolish(segment);
        segment->style()->polish(segment);
    }
    // Cleared last, once every change to the boxes has been made.
    filling_ = false;
}

// Starts the query for the current period. It is the path for a new year, month, quarter or kind,
// and for changed books.
void VatReturnView::recompute() {
    // A new context per computation: the answer for a period no longer shown never lands.
    delete computation_;
    // Parented to the view, so the context of a running query goes away together with the view.
    computation_ = new QObject(this);
    // The old result is dropped before the redraw, so figures of the former period do not stand
    // under the new period's dates; a progress ring shows until the answer comes.
    result_ = WatchedValue<VatReturnResult>();
    rebuild();
    // The period is copied into the query, which thus does not read year_ or month_ from the
    // worker while the user changes them.
    const VatPeriod shown = period();
    VatReturnRepository& returns = scope_.vatReturns();
    scope_.database().submit<VatReturnResult>(
        computation_, [&returns, shown] { return returns.vatReturn(shown); }, result_.onResult([this] { rebuild(); }),
        result_.onError([this] { rebuild(); }));
}

// Empty until the currencies have loaded, and also when none of them is the base. Callers take
// both cases as having no figures to show.
std::optional<Currency> VatReturnView::baseCurrency() const {
    return currencies_.isLoaded() ? baseCurrencyOf(*currencies_) : std::nullopt;
}

// Reads a typed field as minor units. An empty field or a missing base currency counts as 0, so
// box 16 can be worked out before anything is typed.
BigInt VatReturnView::typedAmount(const QLineEdit* field) const {
    const std::optional<Currency> base = baseCurrency();
    if (!base) return 0;
    QString text = field->text().trimmed();
    if (text.isEmpty()) return 0;
    // The sign is taken off and put back afterwards, so the parser sees the bare amount. With two
    // decimal places, "-12.50" is parsed as "12.50", giving 1250, and returned as -1250.
    const bool negative = text.startsWith(u'-');
    if (negative) text.remove(0, 1);
    const BigInt minor = Money::fromMajorUnitsText(text, base->symbol, base->decimalPlaces).minorUnits();
    return negative ? BigInt(-minor) : minor;
}

// Works out box 16 again from the result and both typed fields. It does nothing while there is no
// label, base currency or result, so it is harmless when a field changes outside the drawn grid.
void VatReturnView::refreshNetVat() {
    const std::optional<Currency> base = baseCurrency();
    if (!netVat_ || !base || !result_.isLoaded()) return;
    const BigInt net = result_->netVatDueMinor(typedAmount(box14_), typedAmount(box15_));
    netVat_->setText(Money(net, base->decimalPlaces, base->symbol).format());
    const AppLocalizations& l = AppLocalizations::require(this);
    // The entry in blockTexts_ is found by this prefix, so it must match, character for character,
    // the one that rebuild appends for box 16 in the same language.
    const QString prefix = QStringLiteral("16. ") + l.text("Net VAT due (or claimed)", "صافي الضريبة المستحقة (أو المطالب باستردادها)") +
                           QStringLiteral(" | ");
    for (QString& text : blockTexts_) {
        if (text.startsWith(prefix)) text = prefix + netVat_->text();
    }
}

// Draws the whole block anew: first it rescues what must survive, then it clears, then it shows
// either one message (error, loading, no currency) or the full return. The early exits leave
// netVat_ null and the typed fields hidden under the view.
void VatReturnView::rebuild() {
    // The typed boxes outlive each rebuild, so their texts stay when the period changes.
    const bool box14Focused = box14_->hasFocus();
    // Focus is noted before the fields are hidden, since hiding a widget takes its focus away.
    const bool box15Focused = box15_->hasFocus();
    // Called while the old toolbar still exists; arrive() is given its successor further down.
    exportFocus_.leave(this, this);
    for (QLineEdit* field : {box14_, box15_}) {
        // The fields sit inside the grid from the last draw. Moving them back to the view keeps
        // them from being destroyed with it when the block is cleared.
        field->hide();
        field->setParent(this);
    }
    screen_parts::clear(block_);
    blockTexts_.clear();
    reviewRows_.clear();
    // The label went with the block, and refreshNetVat relies on this null to know that.
    netVat_ = nullptr;

    const AppLocalizations& l = AppLocalizations::require(this);
    QWidget* host = block_->parentWidget();
    const auto centred = [&](QWidget* widget) { block_->addWidget(widget, 0, Qt::AlignCenter); };
    // The currencies come before the result, because without a base currency no figure can be
    // formatted.
    if (currencies_.error()) return block_->addWidget(new ErrorState(currencies_.error(), host));
    if (!currencies_.isLoaded()) return centred(new ProgressRing(host));
    const std::optional<Currency> base = baseCurrencyOf(*currencies_);
    if (!base) {
        auto* none = new StyledLabel(l.text("No currencies configured yet", "لم يتم إعداد أي عملات بعد"), TextStyles::secondary(), host);
        none->setObjectName(QStringLiteral("noCurrencies"));
        return centred(none);
    }
    if (result_.error()) return block_->addWidget(new ErrorState(result_.error(), host));
    if (!result_.isLoaded()) return centred(new ProgressRing(host));
    const VatReturnResult& r = *result_;
    const auto money = [&](const BigInt& minor) { return Money(minor, base->decimalPlaces, base->symbol).format(); };

    auto* titleBar = new QWidget(host);
    auto* titleRow = new QHBoxLayout(titleBar);
    titleRow->setContentsMargins(0, 0, 0, 0);
    auto* periodLine = new StyledLabel(periodText(), titleStyle(), titleBar);
    periodLine->setObjectName(QStringLiteral("periodLine"));
    titleRow->addWidget(periodLine, 1);
    // The toolbar gets a function and not a finished table, so amounts typed after this draw can
    // still be part of an export.
    auto* toolbar = new ReportExportToolbar([this] { return exportTable(); }, exports_, titleBar);
    titleRow->addWidget(toolbar);
    exportFocus_.arrive(this, toolbar);
    block_->addWidget(titleBar);
    blockTexts_ << periodLine->text();
    // Adds a wrapping line below what is there and records its text in blockTexts_. An object name
    // is given to those lines that must be found again.
    const auto note = [&](const QString& text, StyledLabel::StylePicker style, const QString& name = {}) {
        auto* label = new StyledLabel(text, std::move(style), host);
        label->setWordWrap(true);
        if (!name.isEmpty()) label->setObjectName(name);
        block_->addWidget(label);
        blockTexts_ << text;
        return label;
    };
    note(l.text("Fields 1 to 13 come from the posted vouchers. Check them against your records before filing on the ZATCA portal.",
                "البنود من 1 إلى 13 مأخوذة من المستندات المرحّلة. راجعها مقابل سجلاتك قبل تقديم الإقرار في بوابة الهيئة."),
         TextStyles::labelSmall());

    auto* boxes = new QFrame(host);
    auto* grid = new QGridLayout(boxes);
    grid->setContentsMargins(0, 4, 0, 4);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    // The label column gets a stretch of 4 and the three amount columns 2 each, so the labels take
    // 4 parts in 10.
    for (int c = 0; c < 4; ++c) grid->setColumnStretch(c, c == 0 ? 4 : 2);
    // Shared by the lambdas below, each of which fills the current row and moves on. The order of
    // the calls is therefore the order on screen.
    int row = 0;
    const auto header = [&](const QString& title) {
        grid->addWidget(new StyledLabel(title, headerStyle(), boxes), row, 0);
        const QStringList heads{l.text("Amount", "المبلغ"), l.text("Adjustments", "التعديلات"), l.text("VAT amount", "مبلغ الضريبة")};
        for (int c = 0; c < 3; ++c) grid->addWidget(figureAligned(new StyledLabel(heads[c], TextStyles::labelMedium(), boxes)), row, c + 1);
        blockTexts_ << (QStringList{title} + heads).join(QStringLiteral(" | "));
        ++row;
    };
    // One line of the return: a label and three amounts. The weight is applied to the whole row,
    // so totals stand out in every column. Its text is recorded with the cells joined by " | ".
    const auto figures = [&](const QString& label, const BigInt& amount, const BigInt& adjustment, const BigInt& vat, bool bold) {
        const StyledLabel::StylePicker style = weighted(bold ? 700 : 400, false);
        auto* name = new StyledLabel(label, style, boxes);
        name->setWordWrap(true);
        grid->addWidget(name, row, 0);
        const QStringList values{money(amount), money(adjustment), money(vat)};
        for (int c = 0; c < 3; ++c) grid->addWidget(figureAligned(new StyledLabel(values[c], weighted(bold ? 700 : 400, true), boxes)), row, c + 1);
        blockTexts_ << (QStringList{label} + values).join(QStringLiteral(" | "));
        ++row;
    };
    const auto boxLabel = [&](int number, const QString& text) { return QString::number(number) + QStringLiteral(". ") + text; };

    header(l.text("VAT on sales", "ضريبة القيمة المضافة على المبيعات"));
    for (const VatReturnLine& line : r.lines) {
        // The lines are walked twice, sales here and purchases below. Within each part they keep
        // the order of the result, and their box numbers come from boxOf and not from their
        // position.
        if (isSalesField(line.field)) {
            figures(boxLabel(boxOf(line.field), vatReturnFieldLabel(l, line.field)), line.amountMinor, line.adjustmentMinor, line.vatMinor, false);
        }
    }
    figures(boxLabel(6, l.text("Total sales", "إجمالي المبيعات")), r.totalSalesAmountMinor(), r.totalSalesAdjustmentMinor(),
            r.totalSalesVatMinor(), true);
    header(l.text("VAT on purchases", "ضريبة القيمة المضافة على المشتريات"));
    for (const VatReturnLine& line : r.lines) {
        if (!isSalesField(line.field)) {
            figures(boxLabel(boxOf(line.field), vatReturnFieldLabel(l, line.field)), line.amountMinor, line.adjustmentMinor, line.vatMinor, false);
        }
    }
    figures(boxLabel(12, l.text("Total purchases", "إجمالي المشتريات")), r.totalPurchasesAmountMinor(), r.totalPurchasesAdjustmentMinor(),
            r.totalPurchasesVatMinor(), true);

    auto* divider = new QFrame(boxes);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(AppTheme::of(this).scheme().outline.name(QColor::HexArgb)));
    // Takes a grid row of its own across all four columns, hence the step of row.
    grid->addWidget(divider, row++, 0, 1, 4);

    // For boxes 13 to 16, which have one value each: the label spans the first three columns and
    // the value stands under the VAT amounts.
    const auto wide = [&](const QString& label, QWidget* value, bool bold) {
        auto* name = new StyledLabel(label, weighted(bold ? 700 : 400, false), boxes);
        name->setWordWrap(true);
        grid->addWidget(name, row, 0, 1, 3);
        grid->addWidget(value, row, 3);
        ++row;
    };
    auto* due = figureAligned(new StyledLabel(money(r.totalVatDueMinor()), weighted(400, true), boxes));
    const QString box13 = boxLabel(13, l.text("Total VAT due for the current period", "إجمالي ضريبة القيمة المضافة المستحقة عن الفترة الحالية"));
    wide(box13, due, false);
    blockTexts_ << box13 + QStringLiteral(" | ") + due->text();
    // Puts a typed field into the grid with a hint below it. The holder becomes the field's
    // parent, which is why the next rebuild has to take the field out again. It was hidden at the
    // start of rebuild and must be shown explicitly.
    const auto typed = [&](QLineEdit* field) {
        auto* holder = new QWidget(boxes);
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        holderLayout->setSpacing(2);
        // Matches typedAmount, which reads an empty field as 0.
        field->setPlaceholderText(QStringLiteral("0"));
        holderLayout->addWidget(field);
        field->show();
        holderLayout->addWidget(endAligned(new StyledLabel(l.text("Enter from your ZATCA account", "أدخلها من حسابك لدى الهيئة"),
                                                          TextStyles::labelSmall(), holder)));
        return holder;
    };
    const QString box14 = boxLabel(14, l.text("Corrections from previous periods", "التصحيحات من الفترات السابقة"));
    wide(box14, typed(box14_), false);
    blockTexts_ << box14 + QStringLiteral(" | ") + box14_->text();
    const QString box15 = boxLabel(15, l.text("VAT credit carried forward from previous periods", "ضريبة القيمة المضافة المرحلة من الفترات السابقة"));
    wide(box15, typed(box15_), false);
    blockTexts_ << box15 + QStringLiteral(" | ") + box15_->text();
    // Created without text; refreshNetVat fills it in once the row is complete.
    netVat_ = figureAligned(new StyledLabel(weighted(700, true), boxes));
    netVat_->setObjectName(QStringLiteral("netVatDue"));
    wide(boxLabel(16, l.text("Net VAT due (or claimed)", "صافي الضريبة المستحقة (أو المطالب باستردادها)")), netVat_, true);
    // The entry ends after the separator for now. It must be in the list before refreshNetVat
    // runs, which looks it up by this beginning and adds the amount.
    blockTexts_ << boxLabel(16, l.text("Net VAT due (or claimed)", "صافي الضريبة المستحقة (أو المطالب باستردادها)")) + QStringLiteral(" | ");
    block_->addWidget(boxes);
    refreshNetVat();

    note(l.text("A negative amount is a credit, carried forward or claimed back.", "المبلغ السالب رصيد دائن يُرحَّل أو يُطالَب باسترداده."),
         TextStyles::labelSmall());
    // One amount other than zero is enough for the note, which then gives both.
    if (r.outOfScopeSalesMinor != 0 || r.outOfScopePurchasesMinor != 0) {
        const QString sales = money(r.outOfScopeSalesMinor);
        const QString purchases = money(r.outOfScopePurchasesMinor);
        note(l.text(QStringLiteral("Out of scope, not on the return: sales %1, purchases %2.").arg(sales, purchases),
                    QStringLiteral("خارج نطاق الضريبة وغير مدرجة في الإقرار: المبيعات %1، والمشتريات %2.").arg(sales, purchases)),
             TextStyles::labelMedium(), QStringLiteral("outOfScope"));
    }
    // Shown for a difference in either direction; a negative one appears with its sign in the same
    // sentence.
    if (r.unreconciledVatMinor() != 0) {
        const QString amount = money(r.unreconciledVatMinor());
        note(l.text(QStringLiteral("The VAT ledgers moved by %1 more than this return accounts for. VAT posted through a journal, typed without "
                                   "a VAT treatment, or on a voucher listed for review is not on the return.")
                        .arg(amount),
                    QStringLiteral("تحرّكت حسابات الضريبة بمقدار %1 زيادة على ما يشمله هذا الإقرار. الضريبة المرحّلة بقيد يومية، أو المُدخلة دون "
                                   "معاملة ضريبية، أو على مستند مدرج للمراجعة، غير مدرجة في الإقرار.")
                        .arg(amount)),
             warningStyle(TextStyles::labelMedium()), QStringLiteral("ledgerWarning"));
    }

    if (r.reviewItems.empty()) {
        note(l.text("Every sales and purchase voucher in this period has its VAT treatment recorded.",
                    "كل مستندات المبيعات والمشتريات في هذه الفترة مسجّلة بمعاملتها الضريبية."),
             TextStyles::labelMedium(), QStringLiteral("noReview"));
    } else {
        // A single voucher has a sentence of its own in both languages; from two on the number is
        // put in front, as in "3 vouchers need review before filing".
        const QString count = QString::number(r.reviewItems.size());
        note(r.reviewItems.size() == 1 ? l.text("1 voucher needs review before filing", "مستند واحد يحتاج إلى مراجعة قبل التقديم")
                                       : l.text(count + QStringLiteral(" vouchers need review before filing"),
                                                count + QStringLiteral(" مستندات تحتاج إلى مراجعة قبل التقديم")),
             warningStyle(titleStyle()), QStringLiteral("reviewHeading"));
        // Points in the reading direction: to the left in a right-to-left layout, otherwise to the
        // right.
        const QString chevron = layoutDirection() == Qt::RightToLeft ? QStringLiteral("‹") : QStringLiteral("›");
        for (const VatReviewItem& item : r.reviewItems) {
            auto* content = new QWidget(host);
            auto* contentLayout = new QHBoxLayout(content);
            contentLayout->setContentsMargins(10, 6, 10, 6);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            const QString title = voucherTypeLabel(l.language(), item.voucherType) + QLatin1Char(' ') + isolatedIn(l.language(), item.voucherNumber);
            const QString subtitle = item.voucherDate.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" · ") + vatReviewReasonText(l, item.reason);
            texts->addWidget(new StyledLabel(title, TextStyles::body(), content));
            texts->addWidget(new StyledLabel(subtitle, TextStyles::secondary(), content));
            contentLayout->addLayout(texts, 1);
            contentLayout->addWidget(new StyledLabel(chevron, TextStyles::secondary(), content));
            // The id is copied for the handler, which runs after this loop has ended and must not
            // refer to the item. The callback may be empty and is tested before the call.
            const std::int64_t id = item.voucherId;
            auto* reviewRow = new KeyboardRow(content, [this, id] { if (onOpenVoucher_) onOpenVoucher_(id); }, false, host);
            reviewRow->setObjectName(QStringLiteral("reviewRow"));
            block_->addWidget(reviewRow);
            reviewRows_ << reviewRow;
            blockTexts_ << title + QStringLiteral(" | ") + subtitle;
        }
    }
    // Comes last, as the field must be shown in its new place to take the focus back.
    if (box14Focused) box14_->setFocus();
    if (box15Focused) box15_->setFocus();
}

// Builds the table from the current state. Company, title, period and headings are filled in even
// without a result; the rows need both a base currency and a loaded result.
ReportTable VatReturnView::exportTable() const {
    const AppLocalizations& l = AppLocalizations::require(this);
    ReportTable table;
    table.language = l.language();
    table.companyName = scope_.state().companyName.value_or(QString());
    table.title = l.text("VAT Return", "إقرار ضريبة القيمة المضافة");
    table.periodText = periodText();
    table.headers = {l.text("Field", "البند"), l.text("Amount", "المبلغ"), l.text("Adjustments", "التعديلات"), l.text("VAT amount", "مبلغ الضريبة")};
    const std::optional<Currency> base = baseCurrency();
    if (!base || !result_.isLoaded()) return table;
    const VatReturnResult& r = *result_;
    const auto money = [&](const BigInt& minor) { return Money(minor, base->decimalPlaces, base->symbol).format(); };
    const auto box = [](int number, const QString& text) { return QString::number(number) + QStringLiteral(". ") + text; };
    // Sales go first and purchases second, each part closed by its total, so the rows follow the
    // order on screen.
    for (const bool sales : {true, false}) {
        for (const VatReturnLine& line : r.lines) {
            if (isSalesField(line.field) != sales) continue;
            table.rows.push_back({box(boxOf(line.field), vatReturnFieldLabel(l, line.field)), money(line.amountMinor), money(line.adjustmentMinor),
                                  money(line.vatMinor)});
        }
        if (sales) {
            table.rows.push_back({box(6, l.text("Total sales", "إجمالي المبيعات")), money(r.totalSalesAmountMinor()),
                                  money(r.totalSalesAdjustmentMinor()), money(r.totalSalesVatMinor())});
        } else {
            table.rows.push_back({box(12, l.text("Total purchases", "إجمالي المشتريات")), money(r.totalPurchasesAmountMinor()),
                                  money(r.totalPurchasesAdjustmentMinor()), money(r.totalPurchasesVatMinor())});
        }
    }
    // Read from the fields at this moment and used both for their own rows and for box 16, so the
    // exported net amount agrees with the two amounts above it.
    const BigInt corrections = typedAmount(box14_);
    const BigInt carried = typedAmount(box15_);
    // A row with one value, placed in the VAT amount column with the two before it left blank, as
    // the grid does on screen.
    const auto single = [&](const QString& label, const BigInt& value) { table.rows.push_back({label, QString(), QString(), money(value)}); };
    single(box(13, l.text("Total VAT due for the current period", "إجمالي ضريبة القيمة المضافة المستحقة عن الفترة الحالية")), r.totalVatDueMinor());
    single(box(14, l.text("Corrections from previous periods", "التصحيحات من الفترات السابقة")), corrections);
    single(box(15, l.text("VAT credit carried forward from previous periods", "ضريبة القيمة المضافة المرحلة من الفترات السابقة")), carried);
    single(box(16, l.text("Net VAT due (or claimed)", "صافي الضريبة المستحقة (أو المطالب باستردادها)")), r.netVatDueMinor(corrections, carried));
    return table;
}

bool VatReturnView::event(QEvent* event) {
    // Texts, month names and styles depend on the UI scope, so the pickers and the block are made
    // again. The result is still valid and no query is started.
    if (event->type() == kUiScopeChangedEvent) {
        fillPickers();
        rebuild();
    }
    return QWidget::event(event);
}

/*
 * Shows one scenario's cash forecast and reshapes it as the user moves three what-if sliders.
 * watchScenario() sets up a recompute whose answer lands in loaded_, and currency answers arrive
 * separately in currencies_. Either arrival calls refresh(), which picks a notice, an error, a
 * ring or the body. When the body is due, fillBody() runs the simulator over loaded_ and rebuilds
 * the figures, shortfall, comparison, assumptions and movements, noting each as text for the
 * accessors. Slider moves change values_ and go straight to refresh(), so they ask for no new
 * forecast. fillBody() relies on refresh() having checked the currency and the forecast first.
 */
#include "features/intelligence/presentation/cash_forecast_screen.h"

#include "app/app_context.h"
#include "core/localization/bidi_isolate.h"
#include "core/localization/engine_message_text.h"
#include "core/theme/app_theme.h"
#include "core/widgets/card_box.h"
#include "core/widgets/error_state.h"
#include "core/widgets/figure_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/screen_parts.h"
#include "core/widgets/scrolled_column.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "core/widgets/wrap_layout.h"
#include "data/db/app_database.h"
#include "data/intelligence/cash_forecast_engine.h"
#include "data/intelligence/intelligence_access_denied.h"
#include "data/intelligence/intelligence_permissions.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/rbac/access_guard.h"
#include "data/repositories/currency_repository.h"
#include "features/intelligence/presentation/intelligence_widgets.h"
#include "features/reports/presentation/report_recompute.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace intelligence_ui;

namespace {

constexpr int kColumnWidth = 920;
constexpr int kStatWidth = 200;
constexpr int kSliderLabelWidth = 280;

// Segment i stands for kScenarios[i], while scenarioButton() indexes the same buttons by the
// enum's own number. The order here must therefore follow the enum, or that lookup returns another
// scenario's segment.
constexpr std::array<ForecastScenario, 3> kScenarios{ForecastScenario::optimistic, ForecastScenario::expected,
                                                     ForecastScenario::conservative};

// The lowest and highest whole number a slider may take, both included.
struct SliderRange {
    int minimum;
    int maximum;
};
// Indexed by WhatIf, like values_ and the slider arrays: days of delay, receipts percent, payments
// percent. The percent limits of -50 and 50 become factors 0.5 and 1.5 in adjustments(), so a
// factor never reaches zero or turns negative.
constexpr std::array<SliderRange, 3> kRanges{SliderRange{0, 90}, SliderRange{-50, 50}, SliderRange{-50, 50}};

// The last scenario breaks out to the final return, so every path yields a label. With no default
// case, a compiler that checks switches can point out an enumerator added later.
QString scenarioLabel(const AppLocalizations& l, ForecastScenario scenario) {
    switch (scenario) {
    case ForecastScenario::optimistic: return l.text("Optimistic", "متفائل");
    case ForecastScenario::expected: return l.text("Expected", "متوقع");
    case ForecastScenario::conservative: break;
    }
    return l.text("Conservative", "متحفظ");
}

QString sliderLabel(const AppLocalizations& l, CashForecastScreen::WhatIf value) {
    switch (value) {
    case CashForecastScreen::WhatIf::delayDays: return l.text("Customers pay this many days later", "يتأخر العملاء بهذا العدد من الأيام");
    case CashForecastScreen::WhatIf::receiptsPercent: return l.text("Receipts change by %", "تغير المقبوضات ٪");
    case CashForecastScreen::WhatIf::paymentsPercent: break;
    }
    return l.text("Payments change by %", "تغير المدفوعات ٪");
}

// |(factor − 1) × 100| with no decimals.
QString percentOf(double factor) { return QString::number(std::llround(std::abs((factor - 1) * 100))); }

// Returns a layout that belongs to no widget yet; the caller has to install it. The label takes
// the spare width and the figure keeps its own size at the trailing edge, which changes sides with
// the layout direction.
QLayout* newRow(QWidget* parent, const QString& label, QWidget* figure, StyledLabel::StylePicker style) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new StyledLabel(label, std::move(style), parent), 1);
    row->addWidget(figure, 0, Qt::AlignTrailing | Qt::AlignVCenter);
    return row;
}

// The name given here is the object name, not the caption: the button stays without text until
// retranslate() sets it.
QPushButton* textButton(const QString& name, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setProperty("variant", QStringLiteral("text"));
    button->setAutoDefault(false);
    return button;
}

// A style sheet rule that matches on a property is not evaluated again when the property changes,
// so the button is unpolished and polished to pick up the new look. The early return spares that
// work on the many refreshes where nothing changed. A button that never had the property reads as
// an empty string, which equals the variant of the chosen segment.
void setVariant(QPushButton* button, const QString& variant) {
    if (button->property("variant").toString() == variant) return;
    button->setProperty("variant", variant);
    button->style()->unpolish(button);
    button->style()->polish(button);
}

}  // namespace

// Builds the fixed widgets once and leaves empty slots for the parts that fillBody() replaces.
// Captions are left to retranslate() and numbers to fillBody(), so the constructor ends by calling
// the steps that supply them.
CashForecastScreen::CashForecastScreen(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("cashForecastScreen"));
    column_ = addScrolledColumn(this, kColumnWidth, QMargins(24, 20, 24, 32), ColumnPlacement::start);
    auto* layout = new QVBoxLayout(column_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // Notices, errors and rings go in this slot, outside body_, so they stay visible while body_
    // is hidden.
    stateSlot_ = new QVBoxLayout;
    layout->addLayout(stateSlot_);

    body_ = new QWidget(column_);
    body_->setObjectName(QStringLiteral("forecastBody"));
    auto* body = new QVBoxLayout(body_);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(16);
    title_ = new StyledLabel([](const AppTheme& t) { return t.textTheme().titleLarge; }, body_);
    body->addWidget(title_);

    // One segment per scenario; exactly one is checked.
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    // Each segment is a stop of its own for Tab (no button group, whose buttons Tab would pass
    // over); the screen keeps exactly one checked.
    for (int i = 0; i < 3; ++i) {
        auto* segment = new QPushButton(body_);
        segment->setObjectName(QStringLiteral("scenario-") + enumName(kScenarios[i]));
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        // The signal is clicked and not toggled because setChecked() does not emit clicked.
        // chooseScenario() and fillBody() can then set the checked state without starting another
        // choice.
        connect(segment, &QPushButton::clicked, this, [this, i] { chooseScenario(kScenarios[i]); });
        segments->addWidget(segment, 1);
        scenarioButtons_[i] = segment;
    }
    body->addLayout(segments);

    statsSlot_ = new QVBoxLayout;
    body->addLayout(statsSlot_);
    shortfallSlot_ = new QVBoxLayout;
    body->addLayout(shortfallSlot_);

    auto* whatIf = new CardBox(body_);
    whatIf->setObjectName(QStringLiteral("whatIf"));
    auto* card = new QVBoxLayout(whatIf);
    card->setContentsMargins(16, 12, 16, 14);
    card->setSpacing(10);
    auto* header = new QHBoxLayout;
    whatIfTitle_ = new StyledLabel(TextStyles::bodyStrong(), whatIf);
    header->addWidget(whatIfTitle_, 1);
    reset_ = textButton(QStringLiteral("resetWhatIf"), whatIf);
    connect(reset_, &QPushButton::clicked, this, &CashForecastScreen::resetWhatIf);
    header->addWidget(reset_);
    card->addLayout(header);
    for (int i = 0; i < 3; ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        sliderLabels_[i] = new StyledLabel(TextStyles::body(), whatIf);
        sliderLabels_[i]->setFixedWidth(kSliderLabelWidth);
        sliderLabels_[i]->setWordWrap(true);
        row->addWidget(sliderLabels_[i]);
        auto* slider = new QSlider(Qt::Horizontal, whatIf);
        slider->setObjectName(QStringLiteral("whatIfSlider-%1").arg(i));
        slider->setRange(kRanges[i].minimum, kRanges[i].maximum);
        slider->setSingleStep(1);
        slider->setPageStep(10);
        slider->setTickInterval(kRanges[i].maximum - kRanges[i].minimum);
        slider->setFocusPolicy(Qt::StrongFocus);
        sliders_[i] = slider;
        sliderLabels_[i]->setBuddy(slider);
        row->addWidget(slider, 1);
        sliderValues_[i] = new StyledLabel(QStringLiteral("0"), TextStyles::bodyStrong(), whatIf);
        sliderValues_[i]->setObjectName(QStringLiteral("whatIfValue-%1").arg(i));
        // Fixed widths on both sides of the slider keep the three tracks aligned and stop a track
        // from changing length when its number goes from "0" to "-50".
        sliderValues_[i]->setFixedWidth(44);
        sliderValues_[i]->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        row->addWidget(sliderValues_[i]);
        card->addLayout(row);
        // The cast relies on i following the order of WhatIf: 0 is delayDays, 1 is receiptsPercent
        // and 2 is paymentsPercent. The loop's labels, ranges and values use the same index.
        connect(slider, &QSlider::valueChanged, this, [this, i](int number) { setWhatIf(static_cast<WhatIf>(i), number); });
    }
    comparisonSlot_ = new QVBoxLayout;
    comparisonSlot_->setSpacing(6);
    card->addLayout(comparisonSlot_);
    body->addWidget(whatIf);

    assumptionsHeading_ = new StyledLabel(TextStyles::bodyStrong(), body_);
    body->addWidget(assumptionsHeading_);
    assumptionsSlot_ = new QVBoxLayout;
    assumptionsSlot_->setSpacing(4);
    body->addLayout(assumptionsSlot_);
    movementsHeading_ = new StyledLabel(TextStyles::bodyStrong(), body_);
    body->addWidget(movementsHeading_);
    movementsSlot_ = new QVBoxLayout;
    movementsSlot_->setSpacing(2);
    body->addLayout(movementsSlot_);
    layout->addWidget(body_);
    layout->addStretch();
    body_->hide();

    // One callback serves both outcomes, because refresh() reads from currencies_ itself whether
    // it holds a result or an error.
    const auto refreshCurrencies = [this] { refresh(); };
    scope_.currencies().watchCurrencies(this, currencies_.onResult(refreshCurrencies), currencies_.onError(refreshCurrencies));
    // The role decides the gate: a change of operator asks again.
    connect(&context_.operatorSession(), &OperatorSessionController::changed, this, [this] { watchScenario(); });
    // The fixed captions come first, since refresh() does not set them. The closing refresh()
    // shows the right state at once, without waiting for an answer.
    retranslate();
    watchScenario();
    refresh();
}

CashForecastScreen::~CashForecastScreen() = default;

// Replaces the current watch with one for scenario_, both when the scenario changes and when the
// operator does. loaded_ is left alone here, so the earlier forecast can stay on screen until the
// new watch reports.
void CashForecastScreen::watchScenario() {
    // The old watch takes its counter with it, so its count is added up before the delete. Doing
    // this afterwards would read a destroyed object.
    if (forecastWatch_) earlierComputes_ += forecastWatch_->recomputeCount();
    delete forecastWatch_;
    AppDatabase& db = scope_.database();
    const AccessGuard& guard = scope_.accessGuard();
    // The clock and the scenario are copied into the computation, so a later change of scenario_
    // cannot alter what a running watch computes. The database and the guard are held by reference
    // and must outlive the watch.
    const Clock clock = scope_.clock();
    const ForecastScenario scenario = scenario_;
    forecastWatch_ = new ReportRecompute<Answer>(
        scope_, this,
        [&db, &guard, clock, scenario] {
            // The role is read inside the computation and not captured beforehand, so each
            // recompute is judged by the role held at that moment.
            const OperatorRole role = guard.role();
            // The gate comes first: a role without forecasting reads nothing.
            if (!IntelligencePermissions::can(role, FinancialCapability::forecasting)) return Answer{true, std::nullopt};
            try {
                return Answer{false, CashForecastEngine(db, clock).forecast(role, scenario)};
            } catch (const IntelligenceAccessDenied&) {
                // The engine can refuse by itself even after the check above has passed. That
                // refusal becomes the same denied answer, so the user reads the role notice and
                // not "Cannot be calculated yet".
                return Answer{true, std::nullopt};
            } catch (const std::exception&) {
                // Any failure of the forecast reads "Cannot be calculated yet".
                return Answer{false, std::nullopt};
            }
        },
        [this] {
            if (forecastWatch_->value().isLoaded()) {
                // A denied or failed computation still counts as loaded but carries no forecast,
                // so this assignment also clears an earlier forecast. refresh() then tells the two
                // apart by the denied flag.
                loaded_ = forecastWatch_->value()->forecast;
            } else {
                loaded_.reset();
            }
            refresh();
        });
    // Starting comes after the assignment because the callback reads forecastWatch_, which until
    // then would still hold the deleted watch's address.
    forecastWatch_->start();
}

// If the first scenario was computed twice and the present one once, this gives 2 + 1 = 3.
int CashForecastScreen::computeCount() const { return earlierComputes_ + (forecastWatch_ ? forecastWatch_->recomputeCount() : 0); }

// An error counts as an answer here, for the forecast and for the currencies alike, so a screen
// showing a failure or a refusal is loaded too. A pending recompute makes it false again even
// while an older value is still held.
bool CashForecastScreen::isLoaded() const {
    const bool answered = forecastWatch_ && (forecastWatch_->value().isLoaded() || forecastWatch_->value().error()) &&
                          !forecastWatch_->isPending();
    return answered && (currencies_.isLoaded() || currencies_.error());
}

QString CashForecastScreen::noticeText() const { return notice_; }

// Indexes by the enum's number, which holds as long as kScenarios keeps the enum's order.
QPushButton* CashForecastScreen::scenarioButton(ForecastScenario scenario) const {
    return scenarioButtons_[static_cast<std::size_t>(scenario)];
}

QSlider* CashForecastScreen::slider(WhatIf value) const { return sliders_[static_cast<std::size_t>(value)]; }

// The checked states are set before the early return on purpose. Clicking the segment already
// chosen makes Qt uncheck it, and without this loop no segment would be left checked. The what-if
// values are kept across scenarios.
void CashForecastScreen::chooseScenario(ForecastScenario scenario) {
    for (int i = 0; i < 3; ++i) scenarioButtons_[i]->setChecked(kScenarios[i] == scenario);
    if (scenario == scenario_) return;
    scenario_ = scenario;
    // The forecast shown stays until the chosen scenario's answers, so the keyboard keeps its place.
    watchScenario();
    refresh();
}

// The range is enforced here as well as by the slider, so a caller passing 120 days stores 90 and
// one passing -70 percent stores -50.
void CashForecastScreen::setWhatIf(WhatIf value, int number) {
    const auto index = static_cast<std::size_t>(value);
    values_[index] = std::clamp(number, kRanges[index].minimum, kRanges[index].maximum);
    refresh();
}

void CashForecastScreen::resetWhatIf() {
    // Focus has to be read before refresh(), because hiding the button takes the focus away and
    // the answer would then be false.
    const bool resetHadFocus = reset_->hasFocus();
    values_ = {0, 0, 0};
    refresh();
    // The Reset button hides once nothing is adjusted: the keyboard goes on to the first slider.
    if (resetHadFocus) sliders_[0]->setFocus(Qt::OtherFocusReason);
}

// A value of zero adds nothing, so an empty list means no what-if, and fillBody() then skips the
// simulator. Percentages become factors around 1: -20 gives 0.8 and 50 gives 1.5. The order of the
// list is also the order of the what-if bullets.
std::vector<ScenarioAdjustment> CashForecastScreen::adjustments() const {
    std::vector<ScenarioAdjustment> result;
    if (values_[0] != 0) result.emplace_back(PaymentDelayAdjustment{values_[0]});
    if (values_[1] != 0) result.emplace_back(InflowScaleAdjustment{values_[1] / 100.0 + 1});
    if (values_[2] != 0) result.emplace_back(OutflowScaleAdjustment{values_[2] / 100.0 + 1});
    return result;
}

// The sentence is derived from the adjustment alone, so the percentage is worked back from the
// factor. A value of 20 is stored as 1.2, and (1.2 - 1) × 100 falls just under 20 in floating
// point; percentOf() rounds, so the text says 20 and not 19. The sign is dropped there and
// expressed by "higher" or "lower".
QString CashForecastScreen::adjustmentText(AppLanguage language, const ScenarioAdjustment& adjustment) {
    const bool english = language == AppLanguage::english;
    if (const auto* delay = std::get_if<PaymentDelayAdjustment>(&adjustment)) {
        const QString days = QString::number(delay->days);
        return english ? QStringLiteral("Every customer pays ") + days + QStringLiteral(" days later than assumed.")
                       : QStringLiteral("كل عميل يدفع متأخرًا ") + days + QStringLiteral(" يومًا عما هو مفترض.");
    }
    if (const auto* inflow = std::get_if<InflowScaleAdjustment>(&adjustment)) {
        const QString p = percentOf(inflow->factor);
        if (inflow->factor >= 1) {
            return english ? QStringLiteral("Incoming receipts are ") + p + QStringLiteral("% higher.")
                           : QStringLiteral("المقبوضات الواردة أعلى بنسبة ") + p + QStringLiteral("%.");
        }
        return english ? QStringLiteral("Incoming receipts are ") + p + QStringLiteral("% lower.")
                       : QStringLiteral("المقبوضات الواردة أقل بنسبة ") + p + QStringLiteral("%.");
    }
    // Only the outflow kind is left at this point. A further kind added to the variant would make
    // std::get throw here until it gets a branch of its own.
    const double factor = std::get<OutflowScaleAdjustment>(adjustment).factor;
    const QString p = percentOf(factor);
    if (factor >= 1) {
        return english ? QStringLiteral("Outgoing payments are ") + p + QStringLiteral("% higher.")
                       : QStringLiteral("المدفوعات الصادرة أعلى بنسبة ") + p + QStringLiteral("%.");
    }
    return english ? QStringLiteral("Outgoing payments are ") + p + QStringLiteral("% lower.")
                   : QStringLiteral("المدفوعات الصادرة أقل بنسبة ") + p + QStringLiteral("%.");
}

// Covers just the captions that live as long as the screen. Texts built by refresh() and
// fillBody() need a refresh() afterwards to change language.
void CashForecastScreen::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    title_->setText(l.text("Cash Flow Forecast", "توقعات التدفق النقدي"));
    for (int i = 0; i < 3; ++i) scenarioButtons_[i]->setText(scenarioLabel(l, kScenarios[i]));
    whatIfTitle_->setText(l.text("What if…", "ماذا لو…"));
    reset_->setText(l.text("Reset", "إعادة تعيين"));
    for (int i = 0; i < 3; ++i) {
        sliderLabels_[i]->setText(sliderLabel(l, static_cast<WhatIf>(i)));
        // A slider has no text of its own, so a screen reader gets the caption beside it as its
        // name.
        sliders_[i]->setAccessibleName(sliderLabels_[i]->text());
    }
    assumptionsHeading_->setText(l.text("Assumptions", "الافتراضات"));
    movementsHeading_->setText(l.text("Movements", "الحركات"));
}

// The order of the checks decides which message wins. A refusal comes first, so a role without
// access sees it whatever the currencies did. Then come the currencies, without which no amount
// can be formatted, and last the forecast's error or absence. Each branch that shows something
// else returns, so body_ appears only when everything fillBody() needs is there.
void CashForecastScreen::refresh() {
    const AppLocalizations& l = AppLocalizations::require(this);
    screen_parts::clear(stateSlot_);
    notice_.clear();
    // A wrapped sentence takes the column's width, from its start; a ring keeps its own size.
    const auto showInstead = [this](QWidget* widget, Qt::Alignment alignment = {}) {
        body_->hide();
        stateSlot_->addSpacing(40);
        stateSlot_->addWidget(widget, 0, alignment);
    };
    // notice_ is set for sentences alone. Rings and error views leave it empty, and so
    // noticeText() is empty for them too.
    const auto showNotice = [this, &showInstead](const QString& text) {
        notice_ = text;
        showInstead(pageNotice(text, column_));
    };
    // The pointer is null until watchScenario() first runs, and the constructor begins watching
    // the currencies before that, so a refresh must cope without a watch.
    const WatchedValue<Answer>* answer = forecastWatch_ ? &forecastWatch_->value() : nullptr;
    if (answer && answer->isLoaded() && (*answer)->denied) {
        return showNotice(l.text("Cash Flow Forecast is not available to your role, because it estimates the company’s future cash.",
                                 "توقعات التدفق النقدي غير متاحة لدورك، لأنها تقدّر النقد المستقبلي للشركة."));
    }
    if (currencies_.error()) return showInstead(new ErrorState(currencies_.error(), column_));
    if (!currencies_.isLoaded()) return showInstead(new ProgressRing(column_), Qt::AlignCenter);
    // fillBody() dereferences displayCurrency() without a check of its own, so this test must stay
    // ahead of it.
    if (!displayCurrency(*currencies_)) return showNotice(l.text("No currencies configured yet", "لم يتم إعداد أي عملات بعد"));
    if (answer && answer->error()) return showInstead(new ErrorState(answer->error(), column_));
    const bool answered = answer && answer->isLoaded();
    // A forecast already held skips this block, which keeps the old scenario's body up while the
    // new one computes. With none held, a ring means the answer is still due, and the sentence
    // means an answer came without a forecast.
    if (!loaded_) {
        if (!answered) return showInstead(new ProgressRing(column_), Qt::AlignCenter);
        return showNotice(l.text("Cannot be calculated yet", "لا يمكن احتسابه بعد"));
    }
    body_->show();
    fillBody();
}

// Needs loaded_ and a display currency, both checked by refresh(). Each section clears its slot
// and its text list together before refilling them, so the accessors keep matching what is on
// screen.
void CashForecastScreen::fillBody() {
    const AppLocalizations& l = AppLocalizations::require(this);
    const AppLanguage language = l.language();
    const Currency currency = *displayCurrency(*currencies_);
    const auto amount = [&currency](const BigInt& minor) { return intelligence_ui::money(minor, currency); };

    const std::vector<ScenarioAdjustment> adjusted = adjustments();
    std::optional<ScenarioResult> result;
    // Every run starts from the untouched loaded_, so moves do not pile up: receipts set to 10 and
    // then to 20 give a factor of 1.2, not 1.1 × 1.2.
    if (!adjusted.empty()) result = ScenarioSimulator::run(adjusted, *loaded_);
    // A reference into result or loaded_, both of which outlive the sections below. Everything
    // read through it includes the what-if, while reads from loaded_ do not.
    const CashForecast& shown = result ? result->scenario : *loaded_;

    for (int i = 0; i < 3; ++i) {
        const bool chosen = kScenarios[i] == scenario_;
        scenarioButtons_[i]->setChecked(chosen);
        setVariant(scenarioButtons_[i], chosen ? QString() : QStringLiteral("outlined"));
        // Without the blocker, moving a slider back to 0 on Reset would emit valueChanged and run
        // setWhatIf(), refresh() and a second fillBody() inside this one.
        QSignalBlocker quiet(sliders_[i]);
        sliders_[i]->setValue(values_[i]);
        // "-20" keeps its sign in front when the line reads right to left.
        sliderValues_[i]->setText(isolatedIn(language, QString::number(values_[i])));
    }

    // The figures of the shown forecast, side by side as the width allows.
    screen_parts::clear(statsSlot_);
    stats_.clear();
    auto* statsHost = new QWidget(body_);
    statsHost->setObjectName(QStringLiteral("forecastFigures"));
    auto* wrap = new WrapLayout(statsHost, 12);
    const std::array<std::pair<QString, BigInt>, 6> figures{{
        {l.text("Cash today", "النقد اليوم"), shown.openingCashMinor},
        {l.text("In 7 days", "خلال ٧ أيام"), shown.closingAt(7)},
        {l.text("In 30 days", "خلال ٣٠ يوماً"), shown.closingAt(30)},
        {l.text("In 90 days", "خلال ٩٠ يوماً"), shown.closingAt(90)},
        {l.text("Expected in", "المتوقع دخوله"), shown.inflowsWithin()},
        {l.text("Expected out", "المتوقع خروجه"), shown.outflowsWithin()},
    }};
    for (const auto& [label, minor] : figures) {
        auto* stat = new CardBox(statsHost);
        stat->setFixedWidth(kStatWidth);
        auto* box = new QVBoxLayout(stat);
        box->setContentsMargins(14, 10, 14, 12);
        box->setSpacing(4);
        box->addWidget(new StyledLabel(label, TextStyles::secondary(), stat));
        box->addWidget(new FigureText(amount(minor), stat, std::nullopt, false, true));
        wrap->addWidget(stat);
        stats_ << label + QStringLiteral(" | ") + amount(minor).format();
    }
    statsSlot_->addWidget(statsHost);

    // The first projected day below zero, with the largest movements up to it.
    screen_parts::clear(shortfallSlot_);
    shortfall_.clear();
    shortfallMovements_.clear();
    // The floor is zero, and it is searched for in the shown forecast, so a what-if can make this
    // card appear or go away.
    if (const std::optional<CashShortfall> shortfall = shown.shortfall(BigInt(0))) {
        auto* card = new OutlinedCard([](const AppTheme& t) { return t.semantic().danger; }, body_);
        card->setObjectName(QStringLiteral("shortfall"));
        auto* box = new QVBoxLayout(card);
        box->setContentsMargins(16, 12, 16, 14);
        box->setSpacing(8);
        box->addWidget(new StyledLabel(l.text("Projected cash shortfall", "عجز نقدي متوقع"), [](const AppTheme& t) {
            TextStyle style = t.textTheme().titleSmall.withColor(t.semantic().danger);
            style.weight = 700;
            return style;
        }, card));
        // In Arabic the date and the amounts stand in their own isolates, so the date keeps its
        // year-month-day order and a minus sign stays before its amount.
        const QString date = isolatedIn(language, dayText(shortfall->date));
        const QString balance = isolatedIn(language, amount(shortfall->projectedBalanceMinor).format());
        const QString floor = isolatedIn(language, amount(shortfall->thresholdMinor).format());
        shortfall_ = l.text(QStringLiteral("On ") + date + QStringLiteral(" the projected balance is ") + balance + QStringLiteral(", below the ") +
                                floor + QStringLiteral(" floor."),
                            QStringLiteral("في ") + date + QStringLiteral(" يبلغ الرصيد المتوقع ") + balance +
                                QStringLiteral("، أي أقل من الحد الأدنى ") + floor + QStringLiteral("."));
        auto* sentence = new StyledLabel(shortfall_, TextStyles::body(), card);
        sentence->setWordWrap(true);
        box->addWidget(sentence);
        box->addWidget(new StyledLabel(l.text("Largest movements before then", "أكبر الحركات قبل ذلك التاريخ"), TextStyles::labelMedium(), card));
        for (const ForecastLine& line : shortfall->largestMovements) {
            auto* row = new QWidget(card);
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->setSpacing(12);
            rowLayout->addWidget(new ElidedLabel(line.label, TextStyles::body(), row), 1);
            rowLayout->addWidget(new FigureText(amount(line.amountMinor), row));
            box->addWidget(row);
            shortfallMovements_ << line.label + QStringLiteral(" | ") + amount(line.amountMinor).format();
        }
        shortfallSlot_->addWidget(card);
    }

    // The what-if's comparison at 30 days, only while something is adjusted.
    reset_->setVisible(result.has_value());
    screen_parts::clear(comparisonSlot_);
    comparison_.clear();
    if (result) {
        // The what-if card has no member of its own; it is reached as the parent that reset_ was
        // built with.
        QWidget* host = reset_->parentWidget();
        comparisonSlot_->addWidget(divider(host));
        const auto addRow = [&](const QString& label, QWidget* figure, StyledLabel::StylePicker style, const QString& figureText) {
            auto* row = new QWidget(host);
            row->setLayout(newRow(row, label, figure, std::move(style)));
            row->layout()->setContentsMargins(0, 0, 0, 0);
            // The figure was created under host before its row existed. It has to belong to the
            // row to be laid out in it and destroyed with it.
            figure->setParent(row);
            comparisonSlot_->addWidget(row);
            comparison_ << label + QStringLiteral(" | ") + figureText;
        };
        // The three figures end by their last digit on one line, at the right in either direction.
        constexpr Qt::Alignment figureEnd = Qt::AlignRight | Qt::AlignAbsolute;
        addRow(l.text("Baseline at 30 days", "الأساس عند 30 يومًا"),
               new FigureText(amount(result->baselineAt()), host, std::nullopt, false, false, figureEnd), TextStyles::body(),
               amount(result->baselineAt()).format());
        addRow(l.text("Scenario at 30 days", "السيناريو عند 30 يومًا"),
               new FigureText(amount(result->scenarioAt()), host, std::nullopt, false, false, figureEnd), TextStyles::body(),
               amount(result->scenarioAt()).format());
        const Money difference(result->differenceAt(), currency.decimalPlaces, QString());
        addRow(l.text("Difference at 30 days", "الفرق عند 30 يومًا"), new FigureText(difference, host, std::nullopt, true, true, figureEnd),
               TextStyles::bodyStrong(), difference.format());
        // Comes after the three rows are added, so that all three figures are already under host.
        FigureText::lineUpIn(host);
    }

    // What the figures rest on: the forecast's assumptions, the what-if, then the concerns.
    screen_parts::clear(assumptionsSlot_);
    assumptions_.clear();
    const auto addBullet = [&](const QString& sentence, bool concern) {
        const QString text = QStringLiteral("• ") + sentence;
        auto* bullet = new StyledLabel(text, concern ? StyledLabel::StylePicker([](const AppTheme& t) {
            return t.textTheme().bodyMedium.withColor(t.semantic().warning);
        }) : TextStyles::body(), body_);
        bullet->setWordWrap(true);
        assumptionsSlot_->addWidget(bullet);
        assumptions_ << text;
    };
    // The assumptions and concerns come from loaded_, the forecast before the what-if. The user's
    // own changes are described by the adjustment bullets between them.
    for (const EngineMessage& assumption : loaded_->assumptions) addBullet(engineMessageText(language, assumption), false);
    for (const ScenarioAdjustment& adjustment : adjusted) addBullet(adjustmentText(language, adjustment), false);
    for (const ConfidenceFactor& concern : loaded_->confidence.concerns()) {
        // A concern that carries no message has nothing to print and is passed over.
        if (concern.message) addBullet(engineMessageText(language, *concern.message), true);
    }

    // Every movement by date, earliest first.
    screen_parts::clear(movementsSlot_);
    movements_.clear();
    // With no movements, the explaining sentence becomes the one entry of movements_. The return
    // then leaves the whole function, so a section added below the movements would be skipped for
    // an empty forecast.
    if (shown.lines.isEmpty()) {
        const QString none = l.text("No open bills or recurring commitments fall in this window, so there is nothing to project.",
                                    "لا توجد فواتير مفتوحة أو التزامات متكررة ضمن هذه الفترة، فلا شيء لتوقعه.");
        auto* text = new StyledLabel(none, TextStyles::secondary(), body_);
        text->setWordWrap(true);
        movementsSlot_->addWidget(text);
        movements_ << none;
        return;
    }
    // A copy is sorted because shown is read-only. The stable sort keeps movements of the same day
    // in the order the forecast gave them.
    QList<ForecastLine> lines = shown.lines;
    std::stable_sort(lines.begin(), lines.end(), [](const ForecastLine& a, const ForecastLine& b) { return a.date < b.date; });
    const QString estimated = l.text("timing estimated", "توقيت تقديري");
    for (const ForecastLine& line : lines) {
        auto* row = new QWidget(body_);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 2, 0, 2);
        rowLayout->setSpacing(12);
        auto* date = new StyledLabel(dayText(line.date), TextStyles::secondary(), row);
        // A fixed width makes the labels of all rows start at the same place.
        date->setFixedWidth(96);
        rowLayout->addWidget(date);
        rowLayout->addWidget(new ElidedLabel(line.label, TextStyles::body(), row), 1);
        QString text = dayText(line.date) + QStringLiteral(" | ") + line.label;
        if (line.timingEstimated) {
            rowLayout->addWidget(new StyledLabel(estimated, mutedSmall(), row));
            text += QStringLiteral(" | ") + estimated;
        }
        rowLayout->addWidget(new FigureText(amount(line.amountMinor), row, std::nullopt, true));
        movementsSlot_->addWidget(row);
        movements_ << text + QStringLiteral(" | ") + amount(line.amountMinor).format();
    }
}

// A change of the window's surroundings needs both calls: the first renews the fixed captions, the
// second rebuilds the rest from the forecast already held, without computing it again. The event
// still goes on to QWidget.
bool CashForecastScreen::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) {
        retranslate();
        refresh();
    }
    return QWidget::event(event);
}

/*
 * Shows two sections, headline figures above and the review of expense accounts below, drawn from
 * three watched values: the currencies, the headlines and the review. A change of the books or of
 * the signed-in operator starts two database jobs again, and each answer or error rebuilds the
 * section that needs it. The rebuild steps start no work: they clear a section and draw whatever
 * the watched values hold at that moment, so they can run at any time and in any order. The cards
 * of the first section also set the greatest width of the second.
 */
#include "features/intelligence/presentation/command_centre_screen.h"

#include "app/app_context.h"
#include "core/widgets/card_box.h"
#include "core/widgets/error_state.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/screen_parts.h"
#include "core/widgets/scrolled_column.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "core/widgets/wrap_layout.h"
#include "data/db/app_database.h"
#include "data/db/books_revision.h"
#include "data/intelligence/financial_metrics_engine.h"
#include "data/intelligence/intelligence_access_denied.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/rbac/access_guard.h"
#include "data/repositories/currency_repository.h"
#include "features/intelligence/presentation/command_centre_cards.h"
#include "features/intelligence/presentation/intelligence_widgets.h"
#include "features/ledgers/presentation/chart_order.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kColumnWidth = 1140;
constexpr int kCardGap = 12;

// Takes the first currency flagged as base. An empty list, or one with no flag set, gives none,
// with no other currency put in its place.
std::optional<Currency> flaggedBase(const std::vector<Currency>& currencies) {
    for (const Currency& currency : currencies) {
        if (currency.isBaseCurrency) return currency;
    }
    return std::nullopt;
}

// Which detail button of the cards holds the focus, so that the same card's button takes it back
// after the cards are built again.
int focusedCard(const QList<MetricCard*>& cards) {
    for (int i = 0; i < cards.size(); ++i) {
        if (cards[i]->detailButton()->hasFocus()) return i;
    }
    return -1;
}

}  // namespace

CommandCentreScreen::CommandCentreScreen(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("commandCentreScreen"));
    QWidget* column = addScrolledColumn(this, kColumnWidth, QMargins(24, 20, 24, 32), ColumnPlacement::start);
    column_ = column;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    title_ = new StyledLabel(TextStyles::heading(), column);
    layout->addWidget(title_);
    todayHeading_ = new StyledLabel(TextStyles::bodyStrong(), column);
    layout->addWidget(todayHeading_);
    today_ = new QVBoxLayout;
    layout->addLayout(today_);
    layout->addSpacing(8);
    attentionHeading_ = new StyledLabel(TextStyles::bodyStrong(), column);
    layout->addWidget(attentionHeading_);
    // The review is only as wide as the card grid above it, and starts where the grid starts.
    auto* attentionRow = new QHBoxLayout;
    attentionBox_ = new QWidget(column);
    attention_ = new QVBoxLayout(attentionBox_);
    attention_->setContentsMargins(0, 0, 0, 0);
    // The stretch factor gives the box all the room up to its maximum width. What is left over
    // goes to the empty stretch after it, which keeps the box at the starting edge.
    attentionRow->addWidget(attentionBox_, 1);
    attentionRow->addStretch();
    layout->addLayout(attentionRow);
    layout->addStretch();
    // How many cards fit on a line depends on the width of the column, not of the screen, so it is
    // the column's resizing that is watched.
    column->installEventFilter(this);

    // Both sections show amounts, so a change of the currencies redraws both.
    const auto refresh = [this] {
        rebuildToday();
        rebuildReview();
    };
    scope_.currencies().watchCurrencies(this, currencies_.onResult(refresh), currencies_.onError(refresh));
    connect(&scope_.booksRevision(), &BooksRevision::changed, this, &CommandCentreScreen::recompute);
    // The figures and the review each depend on the role of whoever is signed in.
    connect(&context_.operatorSession(), &OperatorSessionController::changed, this, &CommandCentreScreen::recompute);
    retranslate();
    recompute();
    // Draws the present state once, so that a section without an answer has its progress ring.
    refresh();
}

bool CommandCentreScreen::isLoaded() const {
    // An error counts as an answer, so a failed load does not keep the screen waiting.
    const auto answered = [](const auto& watched) { return watched.isLoaded() || watched.error(); };
    return answered(currencies_) && answered(headlines_) && answered(review_);
}

// The two jobs are separate, so one can fail while the other still fills its section. The role is
// asked for inside each job, when it runs, and the clock is copied into it; the database and the
// guard are held by reference and must outlive the jobs.
void CommandCentreScreen::recompute() {
    AppDatabase& db = scope_.database();
    const AccessGuard& guard = scope_.accessGuard();
    const Clock clock = scope_.clock();
    // The guard answers viewer when nobody is signed in or the year is only open to look at.
    db.submit<std::vector<FinancialMetric>>(
        this, [&db, &guard, clock] { return FinancialMetricsEngine(db, clock).headlines(guard.role()); },
        headlines_.onResult([this] { rebuildToday(); }), headlines_.onError([this] { rebuildToday(); }));
    db.submit<std::optional<ControllerReview>>(
        this,
        [&db, &guard, clock]() -> std::optional<ControllerReview> {
            try {
                return FinancialController(db, clock).reviewExpenses(guard.role());
            } catch (const IntelligenceAccessDenied&) {
                // A refusal becomes an empty result, not an error, so that rebuildReview can show
                // its notice in place of an error. Other exceptions pass through.
                return std::nullopt;
            }
        },
        review_.onResult([this] { rebuildReview(); }), review_.onError([this] { rebuildReview(); }));
}

void CommandCentreScreen::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    title_->setText(l.text("Financial Command Centre", "مركز القيادة المالي"));
    todayHeading_->setText(l.text("Today", "اليوم"));
    attentionHeading_->setText(l.text("Needs attention", "يحتاج انتباهاً"));
}

// The first check that applies decides what is shown, and every early return leaves cards_ empty.
// The currency comes before the headlines because a card cannot be built without one.
void CommandCentreScreen::rebuildToday() {
    // Must be read before cards_ is emptied, as it asks the old buttons.
    const int focused = focusedCard(cards_);
    screen_parts::clear(today_);
    cards_.clear();
    todayMessage_.clear();
    QWidget* host = title_->parentWidget();
    const auto message = [&](QWidget* shown, const QString& text) {
        todayMessage_ = text;
        today_->addWidget(shown);
    };
    if (currencies_.error()) {
        auto* error = new ErrorState(currencies_.error(), host);
        return message(error, error->message());
    }
    if (!currencies_.isLoaded()) return today_->addWidget(new ProgressRing(host), 0, Qt::AlignCenter);
    const std::optional<Currency> currency = baseCurrencyOf(*currencies_);
    if (!currency) {
        const AppLocalizations& l = AppLocalizations::require(this);
        const QString text = l.text("No currencies configured yet", "لم يتم إعداد أي عملات بعد");
        return message(intelligence_ui::pageNotice(text, host), text);
    }
    if (headlines_.error()) {
        auto* error = new ErrorState(headlines_.error(), host);
        return message(error, error->message());
    }
    if (!headlines_.isLoaded()) return today_->addWidget(new ProgressRing(host), 0, Qt::AlignCenter);

    auto* row = new QWidget(host);
    row->setObjectName(QStringLiteral("metricCards"));
    auto* wrap = new WrapLayout(row, kCardGap);
    // A card with a figure is taller than one saying it cannot be calculated; a row stays level.
    wrap->setFillsLineHeight(true);
    for (const FinancialMetric& metric : *headlines_) {
        auto* card = new MetricCard(metric, *currency, row);
        wrap->addWidget(card);
        cards_ << card;
    }
    today_->addWidget(row);
    fitAttention();
    // There may be fewer cards than before: with the fifth focused (index 4) and three now shown,
    // index 2 takes the focus.
    if (focused >= 0 && !cards_.isEmpty()) cards_[std::min<int>(focused, cards_.size() - 1)]->detailButton()->setFocus();
}

void CommandCentreScreen::rebuildReview() {
    screen_parts::clear(attention_);
    // The section it pointed to has just been cleared away, so warnings() must not return it any
    // longer.
    warnings_ = nullptr;
    reviewMessage_.clear();
    QWidget* host = title_->parentWidget();
    if (review_.error()) {
        auto* error = new ErrorState(review_.error(), host);
        reviewMessage_ = error->message();
        return attention_->addWidget(error);
    }
    if (!review_.isLoaded()) return attention_->addWidget(new ProgressRing(host), 0, Qt::AlignCenter);
    // Two levels of "none" meet here: the watched value has answered, but the answer itself is
    // empty because the role was refused.
    if (!*review_) {
        const AppLocalizations& l = AppLocalizations::require(this);
        reviewMessage_ = l.text("These checks are shown to managers and owners only, because they review spending across the company.",
                                "تظهر هذه الفحوص للمدير والمالك فقط، لأنها تراجع الإنفاق على مستوى الشركة.");
        return attention_->addWidget(intelligence_ui::pageNotice(reviewMessage_, host));
    }
    // Amounts in the review take the currency flagged as base only, and plain figures until the
    // currencies are known.
    const std::optional<Currency> currency = currencies_.isLoaded() ? flaggedBase(*currencies_) : std::nullopt;
    warnings_ = new ExpenseWarnings(**review_, currency, scope_.clock()().date(), host);
    attention_->addWidget(warnings_);
}

void CommandCentreScreen::fitAttention() {
    // The grid's widest line holds as many whole cards as the column has room for.
    int width = QWIDGETSIZE_MAX;
    if (!cards_.isEmpty()) {
        // One gap is added to the column's width because the last card on a line has none after
        // it. At 1140 wide, 1152 / 280 gives 4 cards and a width of 4 * 268 + 3 * 12 = 1108; with
        // only three cards it is 828. The upper bound is at least 1 because the list is not empty
        // here.
        const int perLine = std::clamp((column_->width() + kCardGap) / (MetricCard::kWidth + kCardGap), 1, int(cards_.size()));
        width = perLine * MetricCard::kWidth + (perLine - 1) * kCardGap;
    }
    attentionBox_->setMaximumWidth(width);
}

bool CommandCentreScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == column_ && event->type() == QEvent::Resize) fitAttention();
    // The resize is only observed, and still reaches the column unless the base class filters it.
    return QWidget::eventFilter(watched, event);
}

bool CommandCentreScreen::event(QEvent* event) {
    // Texts are built into the widgets, so both sections are drawn again from the values already
    // held, without asking the database.
    if (event->type() == kUiScopeChangedEvent) {
        retranslate();
        rebuildToday();
        rebuildReview();
    }
    return QWidget::event(event);
}

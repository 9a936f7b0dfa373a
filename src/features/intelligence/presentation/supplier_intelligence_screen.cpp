/*
 * Builds a read-only page of supplier price rises and of supplier prices per stock item from three
 * inputs that arrive independently: the currencies, the price histories and the price alerts.
 * watch() makes a fresh pair of calculations whenever the operator changes, and their answers lead
 * to refresh(), which empties body_ and builds it again from what is held at that moment.
 * refresh() stops at the first obstacle, in the order error, still loading, no currency, refused
 * role, no purchases; otherwise it hands the alerts to alertCard() and the histories to
 * priceRow(). Those two also record the text they show, so they rely on refresh() having emptied
 * the lists first.
 */
#include "features/intelligence/presentation/supplier_intelligence_screen.h"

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
#include "data/db/app_database.h"
#include "data/intelligence/intelligence_access_denied.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/rbac/access_guard.h"
#include "data/repositories/currency_repository.h"
#include "features/intelligence/presentation/intelligence_widgets.h"
#include "features/reports/presentation/report_recompute.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

using namespace intelligence_ui;

namespace {

constexpr int kColumnWidth = 900;

QString title(const AppLocalizations& l) { return l.text("Supplier Intelligence", "ذكاء الموردين"); }

QString purchasesText(const AppLocalizations& l, int count) {
    return QString::number(count) + l.text(" purchase(s)", " عملية شراء");
}

// "+10.00%" from hundredths of a percent.
QString riseText(const BigInt& hundredths) {
    // The sign is taken off first and put back as text, because whole-number division would lose
    // it for a small fall: -5 gives magnitude 5, whole part 0 and remainder 5, padded to "05", so
    // the result is "-0.05%". Zero takes the plus sign and reads "+0.00%".
    const BigInt magnitude = abs(hundredths);
    const QString cents = QString::fromStdString(BigInt(magnitude % 100).str()).rightJustified(2, u'0');
    return (hundredths < 0 ? QStringLiteral("-") : QStringLiteral("+")) + QString::fromStdString(BigInt(magnitude / 100).str()) + u'.' +
           cents + u'%';
}

// A small label above a value; no label line when the label is empty.
QWidget* cell(const QString& label, QWidget* value, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    if (!label.isEmpty()) layout->addWidget(new StyledLabel(label, mutedSmall(), box));
    // The value leaves the parent it was created with and becomes a child of this box. alertCard()
    // relies on that: it reaches a cell's layout through the parentWidget() of the figure inside
    // it.
    value->setParent(box);
    layout->addWidget(value, 0, Qt::AlignLeading | Qt::AlignBottom);
    return box;
}

// Returns a picker rather than a finished style, so the weight is laid over the body style of
// whichever theme the picker is given.
StyledLabel::StylePicker semiBold() {
    return [](const AppTheme& t) {
        TextStyle s = t.typography().body;
        s.weight = 600;
        return s;
    };
}

}  // namespace

SupplierIntelligenceScreen::SupplierIntelligenceScreen(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("supplierIntelligenceScreen"));
    QWidget* column = addScrolledColumn(this, kColumnWidth, QMargins(24, 24, 24, 24), ColumnPlacement::start);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    // body_ sits inside the column's layout with a stretch after it. Clearing body_ therefore
    // leaves the stretch that keeps the content at the top, and body_->parentWidget() yields the
    // column, which refresh() and the card builders use as parent for new widgets.
    body_ = new QVBoxLayout;
    body_->setSpacing(12);
    layout->addLayout(body_);
    layout->addStretch();
    // One handler serves both results and errors, because refresh() asks currencies_ itself which
    // of the two it holds.
    const auto refreshCurrencies = [this] { refresh(); };
    scope_.currencies().watchCurrencies(this, currencies_.onResult(refreshCurrencies), currencies_.onError(refreshCurrencies));
    // What may be seen depends on the role of whoever is signed in.
    connect(&context_.operatorSession(), &OperatorSessionController::changed, this, [this] { watch(); });
    // The signal tells of later changes of operator, so the first pair of calculations has to be
    // started here.
    watch();
}

SupplierIntelligenceScreen::~SupplierIntelligenceScreen() = default;

// Replaces both calculations instead of running the old ones again, so that nothing worked out for
// the previous role remains held.
void SupplierIntelligenceScreen::watch() {
    // The count goes away with the object that keeps it, so it is added to the total before the
    // delete. After 3 runs, the next object's first run makes computeCount() return 4, not 1.
    if (histories_) earlierComputes_ += histories_->recomputeCount();
    delete histories_;
    delete alerts_;
    // The calculations capture both references and use them later, so scope_ has to outlive them.
    AppDatabase& db = scope_.database();
    const AccessGuard& guard = scope_.accessGuard();
    // The two are worked out apart: the alerts read the histories again themselves.
    histories_ = new ReportRecompute<Histories>(
        scope_, this,
        [&db, &guard]() -> Histories {
            // The role is read when the calculation runs, not when it is set up, so a rerun uses
            // the role the guard reports at that time.
            try {
                return SupplierIntelligence(db).priceHistory(guard.role());
            } catch (const IntelligenceAccessDenied&) {
                // A refusal is an ordinary answer here, not a failure: the empty optional makes
                // refresh() show the notice about the role, while any other exception leaves this
                // function uncaught.
                return std::nullopt;
            }
        },
        [this] { refresh(); });
    alerts_ = new ReportRecompute<Alerts>(
        scope_, this,
        [&db, &guard]() -> Alerts {
            try {
                return SupplierIntelligence(db).priceAlerts(guard.role());
            } catch (const IntelligenceAccessDenied&) {
                // When the histories are refused as well, refresh() returns before it looks at
                // this value.
                return std::nullopt;
            }
        },
        [this] { refresh(); });
    // Both objects exist before either is started, because refresh() may read both and the old
    // pointers were deleted above.
    histories_->start();
    alerts_->start();
    // Takes the previous operator's prices off the page at once instead of leaving them up until
    // the first new answer.
    refresh();
}

// True once all three inputs have answered, where an error counts as an answer. A calculation that
// holds a value but has another run pending does not count, so a caller that waits for this does
// not read figures about to be replaced.
bool SupplierIntelligenceScreen::isLoaded() const {
    const auto answered = [](const auto* recompute) {
        return recompute && (recompute->value().isLoaded() || recompute->value().error()) && !recompute->isPending();
    };
    return answered(histories_) && answered(alerts_) && (currencies_.isLoaded() || currencies_.error());
}

// Counts the runs of the histories across all operators so far; the runs of the alerts are not
// included.
int SupplierIntelligenceScreen::computeCount() const { return earlierComputes_ + (histories_ ? histories_->recomputeCount() : 0); }

QString SupplierIntelligenceScreen::errorText() const {
    // The cast gives null for a null pointer too, so the text is empty while no error is shown.
    const auto* view = qobject_cast<const ErrorState*>(errorView_);
    return view ? view->message() : QString();
}

void SupplierIntelligenceScreen::refresh() {
    const AppLocalizations& l = AppLocalizations::require(this);
    QWidget* host = body_->parentWidget();
    screen_parts::clear(body_);
    // The view it pointed to stood in the column that was just cleared, so errorText() must not
    // reach for it again.
    errorView_ = nullptr;
    notice_.clear();
    noAlertText_.clear();
    alertTexts_.clear();
    priceRows_.clear();
    const auto addTitle = [&] { body_->addWidget(new StyledLabel(title(l), TextStyles::heading(), host)); };
    const auto showNotice = [&](const QString& text, bool withTitle) {
        notice_ = text;
        if (withTitle) addTitle();
        body_->addSpacing(40);
        body_->addWidget(pageNotice(text, host));
    };
    const auto showError = [&](std::exception_ptr error) {
        auto* view = new ErrorState(std::move(error), host);
        body_->addWidget(view);
        return view;
    };
    // Errors are tested before the wait for loading, because an input that failed without ever
    // delivering a value would otherwise leave the ring turning.
    if (currencies_.error()) {
        errorView_ = showError(currencies_.error());
        return;
    }
    const WatchedValue<Histories>& histories = histories_->value();
    if (histories.error()) {
        errorView_ = showError(histories.error());
        return;
    }
    // The alerts are not waited for here. They get a ring of their own under their heading, so the
    // prices can be read as soon as the histories and currencies are in.
    if (!currencies_.isLoaded() || !histories.isLoaded()) {
        body_->addSpacing(40);
        return body_->addWidget(new ProgressRing(host), 0, Qt::AlignCenter);
    }
    // The amounts on the page are formatted in this one currency, so without it there is nothing
    // that could be shown as a price.
    const std::optional<Currency> currency = displayCurrency(*currencies_);
    if (!currency) return showNotice(l.text("No currencies configured yet", "لم يتم إعداد أي عملات بعد"), false);
    // The value has two layers: the outer one says whether an answer has come, the optional inside
    // whether the role may see it. The refusal must be tested before the list is asked whether it
    // is empty.
    if (!*histories) {
        return showNotice(l.text("Supplier Intelligence is not available to your role, because it shows supplier price history.",
                                 "ذكاء الموردين غير متاح لدورك، لأنه يعرض سجل أسعار الموردين."),
                          true);
    }
    if ((*histories)->isEmpty()) {
        return showNotice(l.text("No posted purchases with stock items yet, so there are no supplier prices to compare.",
                                 "لا توجد مشتريات مرحّلة تتضمن أصناف مخزون بعد، فلا توجد أسعار موردين للمقارنة."),
                          true);
    }

    addTitle();
    body_->addWidget(new StyledLabel(l.text("Price increases", "ارتفاعات الأسعار"), TextStyles::bodyStrong(), host));
    const WatchedValue<Alerts>& alerts = alerts_->value();
    // A failure of the alerts stays within this section and does not return, so errorText() can be
    // filled while priceRows() lists prices as well.
    if (alerts.error()) {
        errorView_ = showError(alerts.error());
    } else if (!alerts.isLoaded()) {
        body_->addWidget(new ProgressRing(host), 0, Qt::AlignCenter);
    } else if (!*alerts || (*alerts)->isEmpty()) {
        noAlertText_ = l.text("No material price increases found.", "لم يُعثر على ارتفاعات أسعار جوهرية.");
        auto* card = new CardBox(host);
        card->setObjectName(QStringLiteral("noPriceIncreases"));
        auto* inside = new QVBoxLayout(card);
        inside->setContentsMargins(16, 14, 16, 14);
        auto* text = new StyledLabel(noAlertText_, TextStyles::body(), card);
        text->setWordWrap(true);
        inside->addWidget(text);
        body_->addWidget(card);
    } else {
        for (const PriceAlert& alert : **alerts) body_->addWidget(alertCard(alert, *currency));
    }

    body_->addSpacing(8);
    body_->addWidget(new StyledLabel(l.text("All supplier prices", "كل أسعار الموردين"), TextStyles::bodyStrong(), host));
    // Rows keep the order in which the calculation delivered the histories; nothing is sorted
    // here.
    for (const SupplierItemPrice& history : **histories) body_->addWidget(priceRow(history, *currency));
}

// Builds the card and, in step with it, the list of texts that becomes one entry of alertTexts_.
// The alert's history needs at least one purchase, since latest() is dereferenced without a check.
// The caller puts the card into body_.
QWidget* SupplierIntelligenceScreen::alertCard(const PriceAlert& alert, const Currency& currency) {
    const AppLocalizations& l = AppLocalizations::require(this);
    const AppLanguage language = l.language();
    const SupplierItemPrice& history = alert.history;
    auto* card = new CardBox(body_->parentWidget());
    card->setObjectName(QStringLiteral("priceAlert"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    QStringList text;

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    // In English each name stands in its own isolate: two Arabic names joined by a dash would
    // otherwise trade places, and an Arabic item name would give the line its direction. An Arabic
    // line takes its right-to-left direction from that first name, so it keeps the names bare.
    const QString name = l.isEnglish() ? isolatedWhereRightToLeft(history.stockItemName) + QStringLiteral(" — ") +
                                             isolatedWhereRightToLeft(history.supplierName)
                                       : history.stockItemName + QStringLiteral(" — ") + history.supplierName;
    // The name takes the spare width and is the part that gets shortened, so the percentage beside
    // it keeps its full text.
    header->addWidget(new ElidedLabel(name, semiBold(), card), 1);
    const QString rise = riseText(alert.changeHundredthsOfPercent());
    auto* riseLabel = new StyledLabel(rise, [](const AppTheme& t) {
        TextStyle s = t.typography().body.withColor(t.semantic().danger);
        s.weight = 700;
        return s;
    }, card);
    riseLabel->setObjectName(QStringLiteral("rise"));
    // "+10.00%" reads left to right in either language.
    riseLabel->setLayoutDirection(Qt::LeftToRight);
    header->addWidget(riseLabel);
    layout->addLayout(header);
    text << name << rise;

    auto* cells = new QHBoxLayout;
    cells->setSpacing(32);
    // Adds the figure to the row and the same amount, formatted as text, to the card's record, so
    // the two cannot drift apart.
    const auto addMoney = [&](const QString& label, const BigInt& minor) {
        const Money amount = intelligence_ui::money(minor, currency);
        cells->addWidget(cell(label, new FigureText(amount, card), card));
        text << label + QStringLiteral(": ") + amount.format();
    };
    addMoney(l.text("Previous average", "المتوسط السابق"), history.roundedPriorWeightedAverageRate().value_or(BigInt(0)));
    addMoney(l.text("Latest rate", "آخر سعر"), history.latest()->rateMinor);
    const QString count = purchasesText(l, history.purchaseCount());
    // The count is laid out by its line's own glyphs (an Arabic fallback's included), so where its
    // baseline falls is known and can be set on the figures' baseline beside it.
    auto* countLabel = new StyledLabel(count, [](const AppTheme& t) {
        TextStyle s = t.typography().body;
        s.lineHeight = 1.0;
        return s;
    }, card);
    // Without a label the cell is shorter than the figures' cells, so its baseline has to be
    // matched to theirs below.
    QWidget* countCell = cell(QString(), countLabel, card);
    cells->addWidget(countCell);
    cells->addStretch();
    layout->addLayout(cells);
    // Both stand at the bottom of the row; the one whose baseline sits lower in its own box is
    // raised by the difference, so the count reads on one line with the rates in either language.
    countLabel->ensurePolished();
    QTextLayout line(count, countLabel->font());
    QTextOption option;
    // The text begins with digits, which have no strong direction, so isRightToLeft() goes by the
    // first letter after them: "3 عملية شراء" is laid out right to left.
    option.setTextDirection(count.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    line.setTextOption(option);
    line.beginLayout();
    const QTextLine laid = line.createLine();
    line.endLayout();
    // Distance from the count's baseline to the bottom of its label: the height less the half of
    // the spare line pitch that lies above the glyphs, less the ascent. With height 20, pitch 20,
    // ascent 13 and descent 4 the spare 3 halves to 1.5, rounds to 2, and 20 - 2 - 13 leaves 5.
    const qreal countBelow = countLabel->sizeHint().height() - std::round((countLabel->linePitch(laid.ascent() + laid.descent()) - laid.ascent() - laid.descent()) / 2) - laid.ascent();
    const QList<FigureText*> figures = card->findChildren<FigureText*>();
    if (!figures.isEmpty()) {
        const FigureText* figure = figures.front();
        const QFontMetricsF metrics(figure->baseStyle().font());
        // The same distance for a figure, taken as centred in its box: with height 24, font height
        // 18 and ascent 14 it is 24 - 3 - 14 = 7.
        const qreal figureBelow = figure->sizeHint().height() - (figure->sizeHint().height() - metrics.height()) / 2 - metrics.ascent();
        // The sign tells which side to lift. With the distances 5 and 7 it is -2, so the count
        // gets a bottom margin of 2; with 7 and 5 it is 2 and the figures are lifted instead.
        const int raise = static_cast<int>(std::lround(countBelow - figureBelow));
        if (raise > 0) {
            // Each figure's cell gets the same margin, so the rates stay level with one another
            // too.
            for (FigureText* shown : figures) shown->parentWidget()->layout()->setContentsMargins(0, 0, 0, raise);
        } else if (raise < 0) {
            countCell->layout()->setContentsMargins(0, 0, 0, -raise);
        }
    }
    text << count;

    for (const ConfidenceFactor& concern : alert.confidence.concerns()) {
        // A concern without a message has no sentence to show and leaves no gap in the card or in
        // its record.
        if (!concern.message) continue;
        const QString sentence = engineMessageText(language, *concern.message);
        auto* line = new StyledLabel(sentence, mutedSmall(), card);
        line->setWordWrap(true);
        layout->addWidget(line);
        text << sentence;
    }
    // None means there is no other supplier to compare with, and the card says so instead of
    // leaving the comparison out.
    const std::optional<SupplierItemPrice> cheapest = alert.cheapestAlternative();
    if (!cheapest) {
        const QString only = l.text("This item has only ever been bought from this supplier.", "لم يُشترَ هذا الصنف إلا من هذا المورد.");
        layout->addWidget(new StyledLabel(only, mutedSmall(), card));
        text << only;
    } else {
        const QString rate = intelligence_ui::money(cheapest->roundedWeightedAverageRate().value_or(BigInt(0)), currency).format();
        const QString lowest = l.text(QStringLiteral("Lowest past average: ") + cheapest->supplierName + QStringLiteral(" at ") + rate,
                                      QStringLiteral("أدنى متوسط سابق: ") + isolatedIn(AppLanguage::arabic, cheapest->supplierName) + QStringLiteral(" بسعر ") + rate);
        auto* lowestLabel = new StyledLabel(lowest, mutedSmall(), card);
        lowestLabel->setWordWrap(true);
        layout->addWidget(lowestLabel);
        const QString caution = l.text("Historical purchases only — this does not mean these suppliers can supply the item today.",
                                       "مشتريات سابقة فقط — هذا لا يعني أن هؤلاء الموردين قادرون على توريد الصنف اليوم.");
        // The theme's styles have no italic; the label draws this one line in italic itself.
        auto* cautionLabel = new StyledLabel(QStringLiteral("<i>") + caution.toHtmlEscaped() + QStringLiteral("</i>"), mutedSmall(), card);
        // The sentence was escaped before the tags were put round it, so only the italic tags act
        // as markup.
        cautionLabel->setTextFormat(Qt::RichText);
        cautionLabel->setObjectName(QStringLiteral("caution"));
        cautionLabel->setWordWrap(true);
        layout->addWidget(cautionLabel);
        // The record takes the plain sentence, not the marked-up string given to the label.
        text << lowest << caution;
    }
    // The order of the parts is name, rise, previous average, latest rate, count, concerns, and
    // then either the single-supplier sentence or the lowest average with its caution.
    alertTexts_ << text.join(QStringLiteral(" | "));
    return card;
}

// Builds one line of the price list and appends its text to priceRows_, so a call whose widget is
// not shown would still leave an entry there.
QWidget* SupplierIntelligenceScreen::priceRow(const SupplierItemPrice& history, const Currency& currency) {
    const AppLocalizations& l = AppLocalizations::require(this);
    auto* row = new QWidget(body_->parentWidget());
    row->setObjectName(QStringLiteral("priceRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(18);

    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(new ElidedLabel(history.stockItemName, TextStyles::body(), row));
    names->addWidget(new ElidedLabel(history.supplierName, mutedSmall(), row));
    // The stretches 2, 1 and 1 give the names about half of the width and the average and range
    // about a quarter each.
    layout->addLayout(names, 2);

    auto* average = new QVBoxLayout;
    average->setSpacing(2);
    const Money averageRate = intelligence_ui::money(history.roundedWeightedAverageRate().value_or(BigInt(0)), currency);
    // The averages of the rows line up on their last digit in either language.
    average->addWidget(new FigureText(averageRate, row), 0, Qt::AlignAbsolute | Qt::AlignRight);
    const QString count = purchasesText(l, history.purchaseCount());
    average->addWidget(new StyledLabel(count, mutedSmall(), row), 0, Qt::AlignAbsolute | Qt::AlignRight);
    layout->addLayout(average, 1);

    QString range;
    // The lowest and highest rates are dereferenced without a check, so they are asked for only
    // when there are purchases. Otherwise the range stays empty, though its label still holds the
    // third column in place.
    if (history.purchaseCount() > 0) {
        const QString lowest = intelligence_ui::money(*history.minimumRateMinor(), currency).format();
        const QString highest = intelligence_ui::money(*history.maximumRateMinor(), currency).format();
        range = l.text(QStringLiteral("Range ") + lowest + QStringLiteral(" to ") + highest,
                       QStringLiteral("النطاق من ") + lowest + QStringLiteral(" إلى ") + highest);
    }
    auto* rangeLabel = new StyledLabel(range, mutedSmall(), row);
    rangeLabel->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    layout->addWidget(rangeLabel, 1);
    priceRows_ << history.stockItemName + QStringLiteral(" | ") + history.supplierName + QStringLiteral(" | ") + averageRate.format() +
                      QStringLiteral(" | ") + count + QStringLiteral(" | ") + range;
    return row;
}

bool SupplierIntelligenceScreen::event(QEvent* event) {
    // Rebuilds from the results already held, which fetches the texts again without a new
    // calculation, so computeCount() does not change.
    if (event->type() == kUiScopeChangedEvent) refresh();
    return QWidget::event(event);
}

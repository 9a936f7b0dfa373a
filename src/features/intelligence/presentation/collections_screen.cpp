/*
 * Builds a scrolling page with a card for each customer that owes money, and a dialog that breaks
 * a priority down. Two reads feed it: the currencies, watched from the constructor on, and the
 * receivables, which watch() sets up again when the operator session changes. Both end in
 * refresh(), which throws the page body away and builds it anew as an error, a progress ring, a
 * notice or the cards. The lists of buttons, badges, scores and texts describe the body now
 * standing, so they are emptied and filled together with it. showPriorityDialog() works from its
 * arguments alone.
 */
#include "features/intelligence/presentation/collections_screen.h"

#include "app/app_context.h"
#include "core/localization/bidi_isolate.h"
#include "core/localization/engine_message_text.h"
#include "core/theme/app_theme.h"
#include "core/widgets/card_box.h"
#include "core/widgets/error_state.h"
#include "core/widgets/figure_text.h"
#include "core/widgets/literal_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/screen_parts.h"
#include "core/widgets/scrolled_column.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "core/widgets/wrap_layout.h"
#include "data/db/app_database.h"
#include "data/intelligence/collections_engine.h"
#include "data/intelligence/intelligence_access_denied.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/rbac/access_guard.h"
#include "data/repositories/currency_repository.h"
#include "features/intelligence/presentation/intelligence_widgets.h"
#include "features/reports/presentation/report_recompute.h"
#include "l10n/app_localizations.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

using namespace intelligence_ui;

namespace {

constexpr int kColumnWidth = 880;
// The payment score at which a sale to the customer warns, and below.
constexpr int kPoorScore = 49;
// The dialog lists at most this many bills. The on-account amount has a row of its own and does
// not count towards them.
constexpr int kBillsListed = 10;

// The most points each priority factor can give.
int highestPoints(const QString& key) {
    // The four maxima add up to 100 (35 + 30 + 20 + 15), the total against which the dialog shows
    // the priority, so changing one means changing another. They are for display: the points
    // themselves come with the customer. A key not listed here gives 0, and its row would end in
    // "of 0".
    if (key == QLatin1String("overdue_amount")) return 35;
    if (key == QLatin1String("age")) return 30;
    if (key == QLatin1String("payment_behaviour")) return 20;
    if (key == QLatin1String("limit_utilisation")) return 15;
    return 0;
}

// An unknown key is returned as it stands, so a new factor still gets a row, under its raw key,
// until it is named here and in highestPoints().
QString factorLabel(const AppLocalizations& l, const QString& key) {
    if (key == QLatin1String("overdue_amount")) return l.text("Overdue amount", "المبلغ المتأخر");
    if (key == QLatin1String("age")) return l.text("Age of oldest bill", "عمر أقدم فاتورة");
    if (key == QLatin1String("payment_behaviour")) return l.text("Payment behaviour", "سلوك السداد");
    if (key == QLatin1String("limit_utilisation")) return l.text("Credit limit used", "استخدام الحد الائتماني");
    return key;
}

// Each bound belongs to the stronger colour: 70 is danger and 69 warning, 40 is warning and 39
// muted. The result is a function of the theme and not a colour, so no colour is fixed at this
// point.
OutlinedCard::ColourPicker priorityColour(int priority) {
    if (priority >= 70) return [](const AppTheme& t) { return t.semantic().danger; };
    if (priority >= 40) return [](const AppTheme& t) { return t.semantic().warning; };
    // The outline colour itself is too faint for text; the badge takes the muted text colour.
    return [](const AppTheme& t) { return t.typography().secondary.color; };
}

// Unknown leaves the switch for the final return. With no default label, the compiler can warn
// when a trend is added and not handled here.
QString trendText(const AppLocalizations& l, PaymentTrend trend) {
    switch (trend) {
    case PaymentTrend::improving: return l.text("Improving", "يتحسّن");
    case PaymentTrend::stable: return l.text("Stable", "مستقر");
    case PaymentTrend::deteriorating: return l.text("Deteriorating", "يتراجع");
    case PaymentTrend::unknown: break;
    }
    return l.text("Not enough history", "السجل غير كافٍ");
}

// Stable and unknown share the muted colour, so on the card the words alone tell them apart.
StyledLabel::StylePicker trendStyle(PaymentTrend trend) {
    switch (trend) {
    case PaymentTrend::improving:
        return [](const AppTheme& t) { return t.textTheme().labelMedium.withColor(t.semantic().success); };
    case PaymentTrend::deteriorating:
        return [](const AppTheme& t) { return t.textTheme().labelMedium.withColor(t.semantic().danger); };
    case PaymentTrend::stable:
    case PaymentTrend::unknown: break;
    }
    return [](const AppTheme& t) { return t.textTheme().labelMedium.withColor(t.typography().secondary.color); };
}

// Shared by the card and the dialog, so the same amount carries the same name in both.
QString onAccountLabel(const AppLocalizations& l) { return l.text("On account / opening", "على الحساب / رصيد افتتاحي"); }

// A small label above a figure; no label line when the label is empty.
QWidget* stat(const QString& label, QWidget* figure, QWidget* parent) {
    // The figure arrives with another parent and is moved into the box, which owns it from then
    // on. Bottom alignment puts it at the foot of a box that is made taller than it needs, as can
    // happen to the trend, which has no label line.
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    if (!label.isEmpty()) layout->addWidget(new StyledLabel(label, mutedSmall(), box));
    figure->setParent(box);
    layout->addWidget(figure, 0, Qt::AlignLeading | Qt::AlignBottom);
    return box;
}

}  // namespace

CollectionsScreen::CollectionsScreen(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("collectionsScreen"));
    QWidget* column = addScrolledColumn(this, kColumnWidth, QMargins(24, 20, 24, 32), ColumnPlacement::start);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    title_ = new StyledLabel(TextStyles::heading(), column);
    layout->addWidget(title_);
    // Holds everything refresh() replaces. The title lies outside it and the stretch comes after
    // it, so the title outlives a rebuild and short content stays at the top.
    body_ = new QVBoxLayout;
    body_->setSpacing(12);
    layout->addLayout(body_);
    layout->addStretch();

    const auto refreshCurrencies = [this] { refresh(); };
    // A result and a failure lead to the same refresh(), which looks at currencies_ itself to see
    // which of them came.
    scope_.currencies().watchCurrencies(this, currencies_.onResult(refreshCurrencies), currencies_.onError(refreshCurrencies));
    // Another session can mean another role, and the role decides whether the receivables may be
    // read, so the read is set up from scratch and not just drawn again.
    connect(&context_.operatorSession(), &OperatorSessionController::changed, this, [this] { watch(); });
    title_->setText(AppLocalizations::require(this).text("Collections Intelligence", "ذكاء التحصيل"));
    watch();
}

CollectionsScreen::~CollectionsScreen() = default;

void CollectionsScreen::watch() {
    // The count lives in the reader and would go with it, so it is saved before the delete. After
    // 3 runs of the first reader and 2 of the second, computeCount() gives 5.
    if (receivables_) earlierComputes_ += receivables_->recomputeCount();
    // The old answer goes with the old reader, so what was read for one session is not drawn for
    // the next.
    delete receivables_;
    AppDatabase& db = scope_.database();
    const AccessGuard& guard = scope_.accessGuard();
    const Clock clock = scope_.clock();
    receivables_ = new ReportRecompute<Answer>(
        scope_, this,
        [&db, &guard, clock] {
            // The role is asked for inside the function, at each run, not when the reader is set
            // up. A refusal becomes an ordinary answer with denied set, which refresh() shows as a
            // notice; other exceptions leave the function and do not become an answer.
            try {
                return Answer{false, CollectionsEngine(db, clock).receivables(guard.role())};
            } catch (const IntelligenceAccessDenied&) {
                return Answer{true, {}};
            }
        },
        [this] { refresh(); });
    receivables_->start();
    // Redraws at once from the new reader, so the cards of the previous one do not stay up while
    // it works.
    refresh();
}

bool CollectionsScreen::isLoaded() const {
    // A failed read counts as answered. A repeat that is still pending counts as not answered,
    // even when an earlier value is there to show.
    const bool answered = receivables_ && (receivables_->value().isLoaded() || receivables_->value().error()) && !receivables_->isPending();
    return answered && (currencies_.isLoaded() || currencies_.error());
}

int CollectionsScreen::computeCount() const { return earlierComputes_ + (receivables_ ? receivables_->recomputeCount() : 0); }

QString CollectionsScreen::errorText() const {
    // errorView_ is null unless a read failed; the cast then gives null as well, and the text is
    // empty.
    const auto* view = qobject_cast<const ErrorState*>(errorView_);
    return view ? view->message() : QString();
}

void CollectionsScreen::refresh() {
    const AppLocalizations& l = AppLocalizations::require(this);
    QWidget* host = title_->parentWidget();
    const bool focusInCards = std::any_of(whyButtons_.begin(), whyButtons_.end(), [](QPushButton* b) { return b->hasFocus(); });
    // Looked up before the body is cleared, because the buttons go with it; the index is kept,
    // since the new cards have new buttons. With index 4 in focus and three cards left, the focus
    // goes to index 2, the last one. With no cards left it is not set.
    const int focusedCard = [&] {
        for (int i = 0; i < whyButtons_.size(); ++i) {
            if (whyButtons_[i]->hasFocus()) return i;
        }
        return -1;
    }();
    // The lists below point at widgets of the body being removed, so they have to be emptied along
    // with it.
    screen_parts::clear(body_);
    errorView_ = nullptr;
    notice_.clear();
    cardTexts_.clear();
    whyButtons_.clear();
    badges_.clear();
    scores_.clear();
    shown_.clear();
    const auto showNotice = [&](const QString& text) {
        notice_ = text;
        body_->addSpacing(40);
        body_->addWidget(pageNotice(text, host));
    };
    const auto showError = [&](std::exception_ptr error) {
        errorView_ = new ErrorState(std::move(error), host);
        body_->addWidget(errorView_);
    };
    // The order decides what shows when several conditions hold. Currencies come first, because no
    // amount can be formatted without one: a failed currency read hides the receivables' answer,
    // and a company with no currency gets its notice even while the receivables are still being
    // worked out. Each early return leaves shown_ and the card lists empty.
    if (currencies_.error()) return showError(currencies_.error());
    if (!currencies_.isLoaded()) return body_->addWidget(new ProgressRing(host), 0, Qt::AlignCenter);
    const std::optional<Currency> currency = displayCurrency(*currencies_);
    if (!currency) return showNotice(l.text("No currencies configured yet", "لم يتم إعداد أي عملات بعد"));
    const WatchedValue<Answer>& answer = receivables_->value();
    if (answer.error()) return showError(answer.error());
    if (!answer.isLoaded()) return body_->addWidget(new ProgressRing(host), 0, Qt::AlignCenter);
    // Checked before the empty list: a refusal has no customers either, and would otherwise read
    // as nobody owing money.
    if (answer->denied) {
        return showNotice(l.text("Collections Intelligence is not available to your role, because it shows customer payment behaviour.",
                                 "ذكاء التحصيل غير متاح لدورك، لأنه يعرض سلوك العملاء في السداد."));
    }
    if (answer->customers.isEmpty()) return showNotice(l.text("No customer has an open balance right now.", "لا يوجد عميل لديه رصيد مفتوح حالياً."));
    // Cards follow the order of the answer and nothing is sorted here, so index i means the same
    // customer in shown_, cardTexts_, badges_, scores_ and whyButtons_.
    shown_ = answer->customers;
    for (const CustomerCollections& customer : shown_) body_->addWidget(card(customer, *currency));
    // The keyboard stays on the card it was on when the list is read again.
    if (focusInCards && !whyButtons_.isEmpty()) whyButtons_[std::min<int>(focusedCard, whyButtons_.size() - 1)]->setFocus();
}

// Builds the card and, alongside it, the line that cardTexts() returns. Each figure goes into the
// layout and into text at the same point, so a new figure needs both.
QWidget* CollectionsScreen::card(const CustomerCollections& customer, const Currency& currency) {
    const AppLocalizations& l = AppLocalizations::require(this);
    auto* card = new CardBox(title_->parentWidget());
    card->setObjectName(QStringLiteral("customer-%1").arg(customer.customerLedgerId));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);
    QStringList text;

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    // The name takes the spare width and is cut short when it is too long, which leaves the badge
    // its full size at the end of the row.
    header->addWidget(new ElidedLabel(customer.customerName, TextStyles::bodyStrong(), card), 1);
    const QString badgeText = l.text("Priority", "الأولوية") + u' ' + QString::number(customer.priority);
    auto* badge = new OutlinedBadge(badgeText, priorityColour(customer.priority), card);
    badge->setObjectName(QStringLiteral("priority"));
    header->addWidget(badge);
    layout->addLayout(header);
    badges_ << badge;
    text << customer.customerName << badgeText;

    auto* figures = new QWidget(card);
    auto* wrap = new WrapLayout(figures, 24);
    // Takes an amount in minor units, shows it and records it, then returns the figure so that the
    // caller can name it. Without a style the figure keeps its default look.
    const auto addMoney = [&](const QString& label, const BigInt& minor, std::optional<TextStyle> style) {
        const Money amount = intelligence_ui::money(minor, currency);
        auto* figure = new FigureText(amount, card, std::move(style));
        wrap->addWidget(stat(label, figure, figures));
        text << label + QStringLiteral(": ") + amount.format();
        return figure;
    };
    addMoney(l.text("Outstanding", "المتبقي"), customer.outstandingMinor, std::nullopt);
    // Tested against zero and not for being positive, so a negative amount is shown as well.
    if (!customer.onAccountMinor.is_zero()) addMoney(onAccountLabel(l), customer.onAccountMinor, std::nullopt);
    // Money a customer is late with is bad news: it takes the danger colour, never the success
    // colour a plain sign rule would give a positive amount; nothing overdue keeps the text colour.
    const AppTheme& theme = AppTheme::of(this);
    std::optional<TextStyle> overdueStyle;
    if (customer.overdueMinor > 0) overdueStyle = theme.typography().figure.withColor(theme.semantic().danger);
    addMoney(l.text("Overdue", "المتأخر"), customer.overdueMinor, overdueStyle)->setObjectName(QStringLiteral("overdue"));
    // The test is on presence and not on the number: without an age there is no such figure, while
    // an age of 0 is shown as "0 days".
    if (customer.oldestAgeDays) {
        const QString label = l.text("Oldest", "الأقدم");
        // In Arabic the number comes first, on the right, and a negative age (nothing due yet)
        // keeps its minus sign before the number.
        const QString number = QString::number(*customer.oldestAgeDays);
        const QString days = l.isEnglish() ? number + QStringLiteral(" days")
                                           : rightToLeftPhrase(isolatedIn(l.language(), number) + QStringLiteral(" يوماً"));
        wrap->addWidget(stat(label, new StyledLabel(days, TextStyles::body(), card), figures));
        text << label + QStringLiteral(": ") + days;
    }
    // No score and a low score are different states: without one the label says so and is not
    // marked poor. With kPoorScore at 49, a score of 49 is poor and 50 is not.
    const std::optional<int> score = customer.score.paymentScore;
    const QString scoreText = score ? QString::number(*score) + QStringLiteral(" / 100") : l.text("Not scored yet", "لم تُحتسب بعد");
    const bool poor = score && *score <= kPoorScore;
    auto* scoreLabel = new StyledLabel(scoreText, [poor](const AppTheme& t) {
        TextStyle style = t.typography().body;
        style.weight = 600;
        return poor ? style.withColor(t.semantic().danger) : style;
    }, card);
    scoreLabel->setObjectName(QStringLiteral("paymentScore"));
    // "33 / 100" reads left to right in either language.
    if (score) scoreLabel->setLayoutDirection(Qt::LeftToRight);
    // Makes the verdict readable from outside without comparing colours.
    scoreLabel->setProperty("poor", poor);
    const QString scoreLabelText = l.text("Payment score", "درجة السداد");
    wrap->addWidget(stat(scoreLabelText, scoreLabel, figures));
    scores_ << scoreLabel;
    text << scoreLabelText + QStringLiteral(": ") + scoreText;
    const QString trend = trendText(l, customer.score.trend);
    auto* trendChip = new StyledLabel(trend, trendStyle(customer.score.trend), card);
    trendChip->setObjectName(QStringLiteral("trend"));
    // An empty label makes stat() leave the label line out.
    wrap->addWidget(stat(QString(), trendChip, figures));
    text << trend;
    layout->addWidget(figures);

    QString limitText;
    // The utilisation is a share of 1 and is not capped here: 0.456 reads 46% and 1.25 reads 125%.
    // No value gets a sentence of its own, so it cannot be mistaken for 0%.
    if (const std::optional<double> used = customer.limitUtilisation()) {
        const QString p = QString::number(std::llround(*used * 100));
        limitText = l.text(p + QStringLiteral("% of limit used"), QStringLiteral("استُخدم ") + p + QStringLiteral("٪ من الحد"));
    } else {
        limitText = l.text("No credit limit set", "لم يُحدد حد ائتماني");
    }
    auto* limit = new StyledLabel(limitText, mutedSmall(), card);
    limit->setObjectName(QStringLiteral("creditLimit"));
    layout->addWidget(limit);
    text << limitText;

    auto* why = new QPushButton(l.text("Why this priority", "سبب هذه الأولوية"), card);
    why->setObjectName(QStringLiteral("whyThisPriority"));
    why->setProperty("variant", QStringLiteral("text"));
    why->setAutoDefault(false);
    // Customer and currency are captured as copies, because the click comes long after this call
    // and shown_ is emptied at the next refresh().
    connect(why, &QPushButton::clicked, this, [this, customer, currency] { showPriorityDialog(customer, currency, this); });
    layout->addWidget(why, 0, Qt::AlignLeading);
    whyButtons_ << why;
    cardTexts_ << text.join(QStringLiteral(" | "));
    return card;
}

// Reads back the property that showPriorityDialog() sets; a dialog without it gives an empty list.
QStringList CollectionsScreen::dialogLines(const QDialog* dialog) { return dialog->property("lines").toStringList(); }

// Needs a parent, which supplies the language, theme, direction and screen. The call returns while
// the dialog is still open, and the dialog deletes itself on closing, so the returned pointer must
// not be used after that.
QDialog* CollectionsScreen::showPriorityDialog(const CustomerCollections& customer, const Currency& currency, QWidget* parent) {
    const AppLocalizations& l = AppLocalizations::require(parent);
    const AppLanguage language = l.language();
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("priorityDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const AppTheme& theme = AppTheme::of(parent);
    dialog->setPalette(theme.palette());
    dialog->setFont(theme.typography().body.font());
    // A dialog is a window of its own: it reads in the direction of the screen that opened it.
    dialog->setLayoutDirection(parent->layoutDirection());
    dialog->setWindowTitle(literal_text::windowTitle(customer.customerName));
    dialog->resize(460, 520);
    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(12);
    auto* heading = new StyledLabel(customer.customerName, [](const AppTheme& t) { return t.textTheme().titleMedium; }, dialog);
    heading->setWordWrap(true);
    outer->addWidget(heading);

    auto* scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    // Its rows are text alone: the area is a Tab stop of its own, drawn with the ring, so that the
    // keyboard can scroll it.
    scroll->setProperty("keyboardScrolled", true);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(8);
    // Mirrors the rows in the order they are added. addRow() and addSentence() fill both; a widget
    // put straight into the column, such as a divider, leaves no line unless one is added by hand.
    QStringList lines;
    // The label gets the spare width and is cut short when needed. The text is passed beside the
    // value because the value can be any widget.
    const auto addRow = [&](const QString& label, QWidget* value, const QString& valueText, StyledLabel::StylePicker style) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new ElidedLabel(label, std::move(style), content), 1);
        row->addWidget(value);
        column->addLayout(row);
        lines << label + QStringLiteral(" | ") + valueText;
    };
    const auto addText = [&](const QString& label, const QString& value, StyledLabel::StylePicker style) {
        addRow(label, new StyledLabel(value, style, content), value, style);
    };
    const auto addSentence = [&](const QString& sentence, StyledLabel::StylePicker style) {
        auto* line = new StyledLabel(sentence, std::move(style), content);
        line->setWordWrap(true);
        column->addWidget(line);
        lines << sentence;
    };

    // Sets the points against the factor's maximum, such as "28 of 35".
    for (const auto& [key, points] : customer.priorityFactors) {
        addText(factorLabel(l, key), QString::number(points) + l.text(" of ", " من ") + QString::number(highestPoints(key)), TextStyles::body());
    }
    column->addWidget(divider(content));
    const QString priority = QString::number(customer.priority) + QStringLiteral(" / 100");
    auto* priorityValue = new StyledLabel(priority, TextStyles::bodyStrong(), content);
    // "36 / 100" reads left to right in either language.
    priorityValue->setLayoutDirection(Qt::LeftToRight);
    addRow(l.text("Priority", "الأولوية"), priorityValue, priority, TextStyles::bodyStrong());
    // The on-time share is nested in this test, so it appears only together with an average. Both
    // are rounded to whole numbers: 12.5 days read 13, and a share of 0.876 reads 88%.
    if (customer.score.averageDaysLate) {
        const QString d = QString::number(std::llround(*customer.score.averageDaysLate));
        addSentence(l.text(QStringLiteral("Average ") + d + QStringLiteral(" days late"), QStringLiteral("متوسط التأخر ") + d + QStringLiteral(" يوماً")),
                    TextStyles::body());
        if (customer.score.onTimeShare) {
            const QString s = QString::number(std::llround(*customer.score.onTimeShare * 100));
            // A line that opens with the figure would carry the sign into the figure's own run, to its
            // right; in its own isolate the sign is read after the number, as in every other Arabic line.
            addSentence(l.text(s + QStringLiteral("% paid on time"), isolatedIn(l.language(), s) + QStringLiteral("٪ سُددت في موعدها")),
                        TextStyles::body());
        }
    }
    // A concern without a message has no sentence to show and is passed over.
    for (const ConfidenceFactor& concern : customer.score.confidence.concerns()) {
        if (concern.message) addSentence(engineMessageText(language, *concern.message), mutedSmall());
    }
    // The heading needs a bill or an on-account amount to stand over, so either one is enough to
    // bring it up.
    if (!customer.sources.isEmpty() || !customer.onAccountMinor.is_zero()) {
        column->addWidget(divider(content));
        auto* bills = new StyledLabel(l.text("Open bills", "الفواتير المفتوحة"), TextStyles::bodyStrong(), content);
        column->addWidget(bills);
        lines << bills->text();
        // Bills keep the order given; with 14 of them, the rows are the first 10.
        for (int i = 0; i < customer.sources.size() && i < kBillsListed; ++i) {
            const SourceReference& source = customer.sources[i];
            const Money amount = intelligence_ui::money(source.amountMinor, currency);
            addRow(source.label, new FigureText(amount, content), amount.format(), TextStyles::body());
        }
        if (!customer.onAccountMinor.is_zero()) {
            const Money amount = intelligence_ui::money(customer.onAccountMinor, currency);
            addRow(onAccountLabel(l), new FigureText(amount, content), amount.format(), TextStyles::body());
        }
    }
    column->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* close = new QPushButton(l.text("Close", "إغلاق"), dialog);
    close->setObjectName(QStringLiteral("close"));
    close->setAutoDefault(true);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    actions->addWidget(close);
    outer->addLayout(actions);
    // Tall enough to show every row above the Close button (Arabic lines stand taller than
    // English ones); only a list too long for the screen scrolls.
    const int width = dialog->width();
    // The width open to the rows: 460 less the two side margins of 24 leaves 412.
    const int contentWidth = width - outer->contentsMargins().left() - outer->contentsMargins().right();
    // Wrapped sentences grow taller as the width shrinks, so the height is asked for at this very
    // width when the layout can tell.
    const int needed = column->hasHeightForWidth() ? column->totalHeightForWidth(contentWidth) : column->totalSizeHint().height();
    const QScreen* screen = parent->screen();
    // Three quarters of the usable screen height, or 600 without a screen. On 1000 pixels that is
    // 750, and with 140 kept back for the rest of the dialog the scroll area asks for at most 610.
    const int tallest = screen ? screen->availableGeometry().height() * 3 / 4 : 600;
    scroll->setMinimumHeight(std::min(needed, tallest - 140));
    // Has to follow the minimum height set above, which enters into the layout's total. The larger
    // value wins, so short content does not shrink the dialog below its first height of 520.
    dialog->resize(width, std::max(dialog->height(), outer->hasHeightForWidth() ? outer->totalHeightForWidth(width) : outer->totalSizeHint().height()));
    dialog->setProperty("lines", lines);
    dialog->open();
    // The scroll area can hold the focus too; giving it to Close lets the keyboard close the
    // dialog straight away.
    close->setFocus(Qt::OtherFocusReason);
    return dialog;
}

// The title is outside the body and is set by hand. refresh() then rebuilds the rest from values
// already read, without a new computation, so computeCount() stays as it is.
bool CollectionsScreen::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) {
        title_->setText(AppLocalizations::require(this).text("Collections Intelligence", "ذكاء التحصيل"));
        refresh();
    }
    return QWidget::event(event);
}

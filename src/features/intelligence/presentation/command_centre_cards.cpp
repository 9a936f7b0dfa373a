/*
 * Turns finished analysis results into widgets: a card and a detail dialog for a metric, and a
 * column of tiles for unusual expenses. A constructor creates the labels its data calls for and
 * retranslate() fills them; a UI scope change calls it again, so the set of widgets stays fixed
 * while the words change. MetricCard keeps its metric and hands it on request to a
 * MetricDetailDialog, which writes its texts once. ExpenseWarnings makes an ExceptionTile for each
 * finding of a review, or one card with a sentence when it has none to show.
 */
#include "features/intelligence/presentation/command_centre_cards.h"

#include "core/localization/bidi_isolate.h"
#include "core/localization/engine_message_text.h"
#include "core/money/money.h"
#include "core/theme/app_theme.h"
#include "core/widgets/figure_text.h"
#include "core/widgets/keyboard_scrolled_area.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "l10n/app_localizations.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

QColor mutedColour(const AppTheme& theme) { return theme.typography().secondary.color; }

// Word wrap lets a long sentence grow downwards instead of widening what holds it.
StyledLabel* wrapped(const QString& text, StyledLabel::StylePicker style, QWidget* parent) {
    auto* label = new StyledLabel(text, std::move(style), parent);
    label->setWordWrap(true);
    return label;
}

// Fixed notation with a decimal point in either language: 12.34 gives "12.3" and 5 gives "5.0".
QString oneDecimal(double value) { return QString::number(value, 'f', 1); }

// A message's sentence as shown; in Arabic each date and figure already stands in its own
// isolate, so it keeps its written order (2025-07-20, not 20-07-2025).
QString shownSentence(const AppLocalizations& l, const EngineMessage& message) { return engineMessageText(l.language(), message); }

}  // namespace

// The card and the title of its dialog both take their name from here, so they agree. A key that
// has no name here is shown as it is.
QString metricLabel(const AppLocalizations& l, const QString& key) {
    if (key == QLatin1String("cash_position")) return l.text("Cash & Bank", "النقد والبنك");
    if (key == QLatin1String("receivables")) return l.text("Receivables", "الذمم المدينة");
    if (key == QLatin1String("payables")) return l.text("Payables", "الذمم الدائنة");
    if (key == QLatin1String("overdue_receivables")) return l.text("Outstanding Receivables", "الذمم المدينة القائمة");
    if (key == QLatin1String("overdue_payables")) return l.text("Outstanding Payables", "الذمم الدائنة القائمة");
    if (key == QLatin1String("net_profit")) return l.text("Net Profit", "صافي الربح");
    return key;
}

OutlinedTag::OutlinedTag(ColourPicker colour, QWidget* parent) : QWidget(parent), colour_(std::move(colour)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 8, 3);
    // The label's style calls back into this tag for the colour, so the text and the outline
    // cannot differ. colour_ has to be set before the label is made, which the initialiser list
    // sees to.
    label_ = new StyledLabel([this](const AppTheme& t) { return t.textTheme().labelSmall.withColor(colour_(t)); }, this);
    layout->addWidget(label_);
    // Fixed in both directions: the tag stays as large as its text and margins ask, however much
    // room the layout has.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void OutlinedTag::setText(const QString& text) { label_->setText(text); }
QString OutlinedTag::text() const { return label_->text(); }
QColor OutlinedTag::colour() const { return colour_(AppTheme::of(this)); }

void OutlinedTag::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour(), 1));
    p.setBrush(Qt::NoBrush);
    // A line one pixel wide is centred on its path, so the rectangle is drawn in by half a pixel
    // on each side. In a tag of 60 by 20 the path runs from 0.5 to 59.5 across and from 0.5 to
    // 19.5 down, which keeps the outline inside the widget and sharp.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

// The outline is painted by this class and not by a child widget, so a new theme reaches it
// through a repaint.
bool OutlinedTag::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) update();
    return QWidget::event(event);
}

// The colour function captures the level argument and not level_, because the base class is built
// before this class's own members.
ConfidenceChip::ConfidenceChip(ConfidenceLevel level, QWidget* parent)
    : OutlinedTag([level](const AppTheme& t) { return levelColour(t, level); }, parent), level_(level) {
    setObjectName(QStringLiteral("confidenceChip"));
    retranslate();
}

// High leaves the switch for the last return. Without a default label, the compiler can point out
// a level that is added later.
QString ConfidenceChip::levelText(const AppLocalizations& l, ConfidenceLevel level) {
    switch (level) {
    case ConfidenceLevel::insufficientData: return l.text("Not enough data", "بيانات غير كافية");
    case ConfidenceLevel::low: return l.text("Low", "منخفضة");
    case ConfidenceLevel::medium: return l.text("Medium", "متوسطة");
    case ConfidenceLevel::high: break;
    }
    return l.text("High", "عالية");
}

// Low and medium share the warning colour; the word in the chip tells them apart.
QColor ConfidenceChip::levelColour(const AppTheme& theme, ConfidenceLevel level) {
    switch (level) {
    case ConfidenceLevel::insufficientData: return mutedColour(theme);
    case ConfidenceLevel::low:
    case ConfidenceLevel::medium: return theme.semantic().warning;
    case ConfidenceLevel::high: break;
    }
    return theme.semantic().success;
}

void ConfidenceChip::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    setText(l.text("Confidence", "درجة الثقة") + QStringLiteral(": ") + levelText(l, level_));
}

// The new text is set first, then the base class asks for the repaint of the outline.
bool ConfidenceChip::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) retranslate();
    return OutlinedTag::event(event);
}

// Either value_ or unavailable_ is created, depending on whether the metric has a value, and the
// choice lasts as long as the card. cardText() and retranslate() rely on the other one being null.
// The body has to use the members, because the arguments have been moved from.
MetricCard::MetricCard(FinancialMetric metric, Currency currency, QWidget* parent)
    : CardBox(parent), metric_(std::move(metric)), currency_(std::move(currency)) {
    setObjectName(QStringLiteral("metric-") + metric_.key);
    // With the width fixed, a long title wraps, and cards side by side can differ in height alone.
    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 10);
    layout->setSpacing(8);
    title_ = new StyledLabel(TextStyles::labelMedium(), this);
    title_->setWordWrap(true);
    layout->addWidget(title_);
    if (metric_.isAvailable()) {
        // The amount is in minor units and takes its decimal places from the currency: 12345 with
        // two places is 123.45.
        value_ = new FigureText(Money(metric_.valueMinor, currency_.decimalPlaces, currency_.symbol), this, std::nullopt, true, true);
        layout->addWidget(value_);
    } else {
        unavailable_ = wrapped(QString(), TextStyles::secondary(), this);
        layout->addWidget(unavailable_);
    }
    // A card made taller by its row keeps the extra room above the confidence, so the confidence
    // and "How this was calculated" of cards side by side line up at their bottoms.
    layout->addStretch();
    // The chip sets its own text and follows language changes itself, which is why retranslate()
    // of the card does not touch it.
    chip_ = new ConfidenceChip(metric_.confidence.level(), this);
    layout->addWidget(chip_, 0, Qt::AlignLeading);
    detail_ = new QPushButton(this);
    detail_->setObjectName(QStringLiteral("howCalculated"));
    detail_->setProperty("variant", QStringLiteral("text"));
    detail_->setAutoDefault(false);
    connect(detail_, &QPushButton::clicked, this, &MetricCard::showDetail);
    layout->addWidget(detail_, 0, Qt::AlignLeading);
    retranslate();
}

// Reads the widgets and not the metric, so it gives the words and the figure as they stand on the
// card.
QString MetricCard::cardText() const {
    const QString value = value_ ? value_->displayedText() : unavailable_->text();
    return title_->text() + QStringLiteral(" | ") + value + QStringLiteral(" | ") + chip_->text();
}

void MetricCard::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    title_->setText(metricLabel(l, metric_.key));
    if (unavailable_) unavailable_->setText(l.text("Cannot be calculated yet", "لا يمكن احتسابه بعد"));
    detail_->setText(l.text("How this was calculated", "كيف احتُسب هذا"));
}

bool MetricCard::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) retranslate();
    return CardBox::event(event);
}

// Each click makes a new dialog, which deletes itself on closing. The card is its parent, so the
// dialog takes its language and direction from the card. open() returns at once, so nothing may
// rely on the dialog being finished here.
void MetricCard::showDetail() {
    auto* dialog = new MetricDetailDialog(metric_, currency_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// Needs a parent for the language and the direction. The texts are written into labels here and
// are not renewed, so an open dialog keeps the language it was opened in. concerns_ and sources_
// gather the lines shown.
MetricDetailDialog::MetricDetailDialog(const FinancialMetric& metric, const Currency& currency, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("metricDetailDialog"));
    const AppLocalizations& l = AppLocalizations::require(parent);
    const QString title = metricLabel(l, metric.key);
    setWindowTitle(title);
    setLayoutDirection(parent->layoutDirection());
    resize(520, 480);

    auto* layout = new QVBoxLayout(this);
    // The inner margin of the program's other dialogs. The sentences are text alone: the keyboard
    // scrolls them, and the ring that shows it lies in that margin, outside the column the title
    // and the sentences share.
    layout->setContentsMargins(QMargins(24, 22, 24, 18) - KeyboardScrolledArea::besideRing());
    auto* heading = new QVBoxLayout;
    // The dialog's margin was reduced by this same amount, so adding it back puts the title 24
    // from the side again. The button row does the same, while the scroll area goes without and so
    // has room for its ring.
    heading->setContentsMargins(KeyboardScrolledArea::besideRing());
    heading->addWidget(new StyledLabel(title, [](const AppTheme& t) { return t.textTheme().titleMedium; }, this));
    layout->addLayout(heading);
    auto* scroll = new KeyboardScrolledArea(this);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    // The sentences start on the title's margin: the dialog's own margin is the only one on the sides.
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(10);
    calculation_ = wrapped(shownSentence(l, metric.calculation), TextStyles::body(), content);
    calculation_->setObjectName(QStringLiteral("calculation"));
    column->addWidget(calculation_);

    // A concern that only repeats the calculation (a figure that cannot be worked out) is said once.
    for (const ConfidenceFactor& concern : metric.confidence.concerns()) {
        // The presence of a message is tested first, since the comparison reads through it.
        if (!concern.message || *concern.message == metric.calculation) continue;
        const QString sentence = shownSentence(l, *concern.message);
        concerns_ << sentence;
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new StyledLabel(QStringLiteral("ⓘ"), [](const AppTheme& t) { return t.typography().body.withColor(t.semantic().accent); },
                                       content),
                       0, Qt::AlignTop);
        row->addWidget(wrapped(sentence, TextStyles::secondary(), content), 1);
        column->addLayout(row);
    }

    // Without sources, the dividing line and the heading are left out as well.
    if (metric.sourceCount() > 0) {
        auto* divider = new QFrame(content);
        divider->setProperty("divider", true);
        column->addWidget(divider);
        // The heading gives the full sourceCount(), while the rows below it are those of
        // topSources().
        const QString count = QString::number(metric.sourceCount());
        sourcesHeading_ = l.text("View " + count + " source record(s)", "عرض " + count + " سجل مصدر");
        column->addWidget(new StyledLabel(sourcesHeading_, TextStyles::bodyStrong(), content));
        for (const SourceReference& source : metric.topSources()) {
            auto* row = new QHBoxLayout;
            row->setSpacing(12);
            auto* label = wrapped(source.label, TextStyles::body(), content);
            row->addWidget(label, 1);
            auto* amount = new FigureText(Money(source.amountMinor, currency.decimalPlaces, currency.symbol), content);
            row->addWidget(amount);
            column->addLayout(row);
            // The amount is taken from the figure widget, so the line holds it as displayed.
            sources_ << source.label + QStringLiteral(" | ") + amount->displayedText();
        }
    }
    column->addStretch();
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(KeyboardScrolledArea::besideRing());
    actions->addStretch();
    close_ = new QPushButton(l.text("Close", "إغلاق"), this);
    close_->setObjectName(QStringLiteral("closeMetricDetail"));
    close_->setAutoDefault(true);
    // As the default button, Close answers Enter even when the focus is on a widget that makes no
    // use of the key.
    close_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(close_);
    layout->addLayout(actions);
    // Keeps the first focus off the scroll area, which the keyboard can also reach and which was
    // added earlier.
    close_->setFocus();
}

QString MetricDetailDialog::calculationText() const { return calculation_->text(); }

// Lines that may turn out to be missing are created anyway, empty; retranslate() decides which are
// filled and shown. The order in which they are added is their order on the tile. The day is
// passed in and not read from the clock, so the month is judged by the caller's date.
ExceptionTile::ExceptionTile(FinancialException finding, std::optional<Currency> currency, QDate today, QWidget* parent)
    : CardBox(parent), finding_(std::move(finding)), currency_(std::move(currency)), today_(today) {
    setObjectName(QStringLiteral("exceptionTile"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    const ExceptionSeverity severity = finding_.severity;
    // Severity is captured by value, so the badge's colour does not depend on the tile's members.
    badge_ = new OutlinedTag([severity](const AppTheme& t) { return severityColour(t, severity); }, this);
    badge_->setObjectName(QStringLiteral("severityBadge"));
    head->addWidget(badge_, 0, Qt::AlignVCenter);
    // The ledger's name is data and not a translated word, so it is set once here and
    // retranslate() leaves it alone.
    title_ = new StyledLabel(finding_.ledgerName, [](const AppTheme& t) {
        TextStyle s = t.typography().body;
        s.weight = 600;
        return s;
    }, this);
    title_->setWordWrap(true);
    head->addWidget(title_, 1);
    layout->addLayout(head);
    month_ = wrapped(QString(), TextStyles::secondary(), this);
    layout->addWidget(month_);
    sentence_ = wrapped(QString(), TextStyles::body(), this);
    layout->addWidget(sentence_);
    method_ = wrapped(QString(), TextStyles::secondary(), this);
    layout->addWidget(method_);
    topSource_ = wrapped(QString(), TextStyles::secondary(), this);
    layout->addWidget(topSource_);
    chip_ = new ConfidenceChip(finding_.result.confidence.level(), this);
    layout->addWidget(chip_, 0, Qt::AlignLeading);
    retranslate();
}

// The English words overlap with those of ConfidenceChip::levelText(), but the Arabic ones differ
// in gender, because there they follow a feminine noun. The two lists cannot be merged.
QString ExceptionTile::severityLabel(const AppLocalizations& l, ExceptionSeverity severity) {
    switch (severity) {
    case ExceptionSeverity::info: return l.text("Info", "معلومة");
    case ExceptionSeverity::low: return l.text("Low", "منخفض");
    case ExceptionSeverity::medium: return l.text("Medium", "متوسط");
    case ExceptionSeverity::high: return l.text("High", "مرتفع");
    case ExceptionSeverity::critical: break;
    }
    return l.text("Critical", "حرج");
}

// Critical and high share the danger colour; the label tells them apart.
QColor ExceptionTile::severityColour(const AppTheme& theme, ExceptionSeverity severity) {
    switch (severity) {
    case ExceptionSeverity::critical:
    case ExceptionSeverity::high: return theme.semantic().danger;
    case ExceptionSeverity::medium: return theme.semantic().warning;
    case ExceptionSeverity::low:
    case ExceptionSeverity::info: break;
    }
    return theme.scheme().outline;
}

QString ExceptionTile::sentence(const AppLocalizations& l, const FinancialException& finding, const std::optional<Currency>& currency) {
    const BigInt average = finding.result.expectedMinor.value_or(BigInt(0));
    // In Arabic each figure stands in its own isolate, so a minus sign or a symbol keeps its side.
    const auto figure = [&](const QString& text) { return isolatedIn(l.language(), text); };
    // Without a currency the amount is still formatted, with two decimal places and no symbol:
    // 12345 gives 123.45.
    const QString averageText =
        figure(currency ? Money(average, currency->decimalPlaces, currency->symbol).format() : Money(average, 2, QString()).format());
    QString text;
    const std::optional<double> d = finding.result.deviationRatio;
    // The ratio is signed, with 1 standing for 100%: 0.256 reads "Up 25.6%", -0.1 reads "Down
    // 10.0%", and exactly 0 counts as up. The word carries the direction, so the minus sign is
    // dropped. Without a ratio the sentence gives the average alone.
    if (!d) {
        text = l.text("Compared with an average of " + averageText + ".", "مقارنة بمتوسط قدره " + averageText + ".");
    } else if (*d >= 0) {
        const QString p = figure(oneDecimal(*d * 100));
        text = l.text("Up " + p + "% against an average of " + averageText + ".", "ارتفاع بنسبة " + p + "% مقارنة بمتوسط قدره " + averageText + ".");
    } else {
        const QString p = figure(oneDecimal(std::abs(*d * 100)));
        text = l.text("Down " + p + "% against an average of " + averageText + ".", "انخفاض بنسبة " + p + "% مقارنة بمتوسط قدره " + averageText + ".");
    }
    // The distance is given without its sign: -2.34 and 2.34 both read 2.3.
    if (const std::optional<double> z = finding.result.zScore) {
        const QString size = figure(oneDecimal(std::abs(*z)));
        text += u' ' + l.text("That is " + size + " standard deviations from the average.", "أي بفارق " + size + " انحراف معياري عن المتوسط.");
    }
    return text;
}

// Fills the translated lines anew from the finding and hides those that come out empty, so that an
// unused line takes no room in the layout.
void ExceptionTile::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    badge_->setText(severityLabel(l, finding_.severity));
    const QDate month = finding_.period.date();
    // Year and month are both compared, so March of last year does not pass for this March.
    // Another month than today's is described as the last complete one, so the caller has to pass
    // findings of the current month or of the one just ended.
    const bool currentMonth = month.year() == today_.year() && month.month() == today_.month();
    // Year and month read in that order in Arabic too.
    const QString monthText =
        isolatedIn(l.language(), QString::number(month.year()) + u'-' + QStringLiteral("%1").arg(month.month(), 2, 10, QChar(u'0')));
    // The month is padded to two digits, so March 2025 reads 2025-03. For the current month the
    // line stays empty.
    month_->setText(currentMonth ? QString()
                                 : l.text("For the month " + monthText + ", the last complete one", "عن شهر " + monthText + "، آخر شهر مكتمل"));
    month_->setVisible(!currentMonth);
    sentence_->setText(sentence(l, finding_, currency_));
    QString method;
    // A finding without a method leaves the text empty, which hides the line below.
    if (finding_.result.method) {
        switch (*finding_.result.method) {
        case AnomalyMethod::percentageDeviation:
            method = l.text("Compared with the average of previous periods", "مقارنة بمتوسط الفترات السابقة");
            break;
        case AnomalyMethod::zScore: method = l.text("Statistical comparison against previous periods", "مقارنة إحصائية بالفترات السابقة"); break;
        case AnomalyMethod::interquartileRange:
            method = l.text("Compared against the typical range of previous periods", "مقارنة بالنطاق المعتاد للفترات السابقة");
            break;
        }
    }
    method_->setText(method);
    method_->setVisible(!method.isEmpty());
    QString top;
    // The sentence pairs the share with the first source, so that entry has to be the one the
    // share belongs to. A share of 0.625 reads 62.5%. The test for an empty list also has to come
    // before front(), which needs an element.
    const std::optional<double> share = finding_.concentrationOfTop();
    if (!finding_.sources.isEmpty() && share) {
        const QString label = isolatedIn(l.language(), finding_.sources.front().label);
        const QString percent = isolatedIn(l.language(), oneDecimal(*share * 100));
        top = l.text(label + " accounts for " + percent + "% of the total", "يمثل " + label + " نسبة " + percent + "٪ من الإجمالي");
    }
    topSource_->setText(top);
    topSource_->setVisible(!top.isEmpty());
}

// Goes by the text and not by visibility, because a child widget does not count as visible until
// its window is shown.
QStringList ExceptionTile::lines() const {
    QStringList shown{badge_->text() + QStringLiteral(" | ") + title_->text()};
    for (const StyledLabel* line : {month_, sentence_, method_, topSource_}) {
        if (!line->text().isEmpty()) shown << line->text();
    }
    shown << chip_->text();
    return shown;
}

bool ExceptionTile::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) retranslate();
    return CardBox::event(event);
}

// The review fixes the layout on construction. With accounts reviewed, there is a tile for each
// finding, or one card if there is no finding, followed by the count line. With none reviewed
// there is just the card, and the list of exceptions is not looked at.
ExpenseWarnings::ExpenseWarnings(ControllerReview review, std::optional<Currency> currency, QDate today, QWidget* parent)
    : QWidget(parent), review_(std::move(review)) {
    setObjectName(QStringLiteral("expenseWarnings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // Adds the single card and leaves its label in card_, still empty. The branches below call it
    // at most once, so no second card can replace the pointer.
    const auto cardWith = [this, layout] {
        auto* card = new CardBox(this);
        auto* inside = new QVBoxLayout(card);
        inside->setContentsMargins(16, 14, 16, 14);
        card_ = wrapped(QString(), TextStyles::body(), card);
        inside->addWidget(card_);
        layout->addWidget(card);
    };
    if (review_.accountsReviewed != 0) {
        for (const FinancialException& finding : review_.exceptions) {
            // The tile gets its own copy of the finding to work from and renews its own texts
            // later.
            auto* tile = new ExceptionTile(finding, currency, today, this);
            tiles_ << tile;
            layout->addWidget(tile);
        }
        if (tiles_.isEmpty()) cardWith();
        count_ = wrapped(QString(), TextStyles::labelSmall(), this);
        count_->setObjectName(QStringLiteral("reviewCount"));
        layout->addWidget(count_);
    } else {
        cardWith();
    }
    retranslate();
}

// Empty while tiles are shown, because no card was made then; countLine() is likewise empty when
// no account was reviewed.
QString ExpenseWarnings::cardText() const { return card_ ? card_->text() : QString(); }
QString ExpenseWarnings::countLine() const { return count_ ? count_->text() : QString(); }

void ExpenseWarnings::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    const QString r = QString::number(review_.accountsReviewed);
    const QString u = QString::number(review_.accountsNotAssessed);
    // With 12 reviewed and 3 not assessed, it reads "12 account(s) checked, 3 could not be
    // assessed yet."
    if (count_) count_->setText(l.text(r + " account(s) checked, " + u + " could not be assessed yet.", "تم فحص " + r + " حساب، و" + u + " تعذّر تقييمها بعد."));
    // Without the card the tiles speak for themselves, and there is nothing more to write.
    if (!card_) return;
    // The same test as in the constructor, so a card that exists although accounts were reviewed
    // means that no finding came up. Otherwise the text depends on whether there are expense
    // accounts: with 4 of them, all unassessed, it asks for more history, and with none it says
    // so.
    if (review_.accountsReviewed != 0) {
        card_->setText(l.text("Nothing needs attention right now.", "لا شيء يحتاج انتباهاً حالياً."));
    } else if (review_.expenseAccounts != 0) {
        card_->setText(l.text("Not enough history yet to assess " + u + " expense account(s). Post a few months of transactions and these checks start working.",
                              "لا يوجد سجل كافٍ بعد لتقييم " + u + " حساب مصروفات. رحّل معاملات بضعة أشهر وستبدأ هذه الفحوص بالعمل."));
    } else {
        card_->setText(l.text("There are no expense accounts to monitor yet.", "لا توجد حسابات مصروفات لمراقبتها بعد."));
    }
}

// Renews the card and the count line; the tiles react to the same kind of event in their own
// event().
bool ExpenseWarnings::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) retranslate();
    return QWidget::event(event);
}

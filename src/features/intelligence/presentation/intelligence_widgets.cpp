/*
 * Draws and formats small pieces shared by analysis screens. The two outlined widgets let their
 * base class paint first, then stroke a rounded border over the result, asking the colour picker
 * for its colour at each paint. The free functions turn stored values into what a screen shows:
 * minor units into Money, a moment into a day, a sentence into a wrapping label.
 */
#include "features/intelligence/presentation/intelligence_widgets.h"

#include "core/theme/app_theme.h"

#include <QPainter>

namespace intelligence_ui {

// The base currency wins wherever it stands in the list; if several are marked as base, the first
// of them is taken.
std::optional<Currency> displayCurrency(const std::vector<Currency>& currencies) {
    for (const Currency& currency : currencies) {
        if (currency.isBaseCurrency) return currency;
    }
    if (currencies.empty()) return std::nullopt;
    return currencies.front();
}

Money money(const BigInt& minorUnits, const Currency& currency) { return Money(minorUnits, currency.decimalPlaces, currency.symbol); }

// The change to local time comes before the date is taken: 23:30 UTC already belongs to the next
// day at UTC+3.
QString dayText(const QDateTime& moment) { return moment.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")); }

OutlinedCard::OutlinedCard(ColourPicker colour, QWidget* parent) : CardBox(parent), colour_(std::move(colour)) {}

void OutlinedCard::paintEvent(QPaintEvent* event) {
    CardBox::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour_(AppTheme::of(this)), 1.5));
    p.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so half of the 1.5 pen is taken off each side; otherwise
    // the widget's edge would clip the outer half.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
}

// The base is initialised before colour_, so its lambda copies the picker before the member moves
// from it.
OutlinedBadge::OutlinedBadge(const QString& text, OutlinedCard::ColourPicker colour, QWidget* parent)
    : StyledLabel(text, [colour](const AppTheme& t) { return t.textTheme().labelMedium.withColor(colour(t)); }, parent),
      colour_(std::move(colour)) {
    setContentsMargins(8, 2, 8, 2);
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void OutlinedBadge::paintEvent(QPaintEvent* event) {
    StyledLabel::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour_(AppTheme::of(this)), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

namespace {

class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(9); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // With the fixed height of 9 the line lies at 9 / 2 = 4, leaving four pixels clear above
        // and below.
        p.fillRect(QRect(0, height() / 2, width(), 1), AppTheme::of(this).scheme().outline);
    }
};

}  // namespace

QWidget* divider(QWidget* parent) { return new Divider(parent); }

StyledLabel::StylePicker mutedSmall() {
    return [](const AppTheme& t) { return t.textTheme().labelSmall.withColor(t.typography().secondary.color); };
}

StyledLabel* pageNotice(const QString& text, QWidget* parent) {
    auto* notice = new StyledLabel(text, TextStyles::secondary(), parent);
    notice->setObjectName(QStringLiteral("notice"));
    notice->setWordWrap(true);
    return notice;
}

}  // namespace intelligence_ui

#pragma once

#include "core/money/money.h"
#include "core/widgets/card_box.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/styled_label.h"
#include "data/db/tables/currencies_table.h"

#include <QColor>
#include <QDateTime>

#include <functional>
#include <optional>
#include <vector>

class AppTheme;

// Small pieces shared by the analysis screens of the cash forecast and collections tabs.
namespace intelligence_ui {

// The currency every amount of an analysis screen is shown in: the base currency, else the first
// one; none when the company has no currency.
std::optional<Currency> displayCurrency(const std::vector<Currency>& currencies);

Money money(const BigInt& minorUnits, const Currency& currency);

// A moment as its local calendar day, "2025-06-15".
QString dayText(const QDateTime& moment);

// A card whose border is drawn in a colour of the theme picked when painting (the danger colour
// for a warning card), so it follows a change of theme.
class OutlinedCard : public CardBox {
public:
    using ColourPicker = std::function<QColor(const AppTheme&)>;
    OutlinedCard(ColourPicker colour, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColourPicker colour_;
};

// A short text in a thin rounded box, text and border in one colour of the theme.
class OutlinedBadge : public StyledLabel {
public:
    OutlinedBadge(const QString& text, OutlinedCard::ColourPicker colour, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OutlinedCard::ColourPicker colour_;
};

// A thin horizontal rule in the theme's outline colour.
QWidget* divider(QWidget* parent);

// Small type in the muted colour of secondary text.
StyledLabel::StylePicker mutedSmall();

// A sentence in place of a screen's content, starting on the page margin where the content would
// and wrapping on narrow windows.
StyledLabel* pageNotice(const QString& text, QWidget* parent);

}  // namespace intelligence_ui

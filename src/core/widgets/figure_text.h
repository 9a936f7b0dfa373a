#pragma once

#include "core/money/money.h"
#include "core/theme/text_style.h"

#include <QWidget>

#include <optional>

// One amount, in the figure style with digits of equal width so that amounts in a column align
// digit by digit. Riyal amounts show the riyal sign as a picture before the number; every other
// currency shows its formatted text. With colour-by-sign a negative amount takes the danger
// colour and a positive one the success colour.
class FigureText : public QWidget {
    Q_OBJECT

public:
    FigureText(Money money, QWidget* parent, std::optional<TextStyle> style = std::nullopt, bool colorBySign = false,
               bool emphasize = false, Qt::Alignment textAlign = {});

    void setMoney(Money money);
    const Money& money() const { return money_; }
    // While set the figure takes the theme's danger colour, whatever its sign: a total that does
    // not balance.
    void setDanger(bool danger);

    // The least width the figure asks for. Figures of one report given the width of the widest end
    // on one line when right-aligned, even where a row gives them only what they ask for (at a
    // right-to-left row's left end). Zero leaves the figure as wide as its own text.
    void setAlignedWidth(int width);
    // Gives every figure shown under root the width of the widest there, so that right-aligned
    // figures line up by place in both languages. Run again whenever an amount changes.
    static void lineUpIn(QWidget* root);

    // What is drawn: whether the riyal picture leads, the text after it, its style and colour.
    bool drawsRiyalSign() const;
    QString displayedText() const;
    TextStyle baseStyle() const;
    QColor chosenColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // True for the symbols that stand for the Saudi riyal.
    static bool isRiyalSymbol(const QString& symbol);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    qreal fontSize() const;
    qreal signWidth() const;
    qreal textWidth(const QFont& font) const;

    Money money_;
    std::optional<TextStyle> style_;
    bool colorBySign_;
    bool emphasize_;
    Qt::Alignment textAlign_;
    int alignedWidth_ = 0;
    bool danger_ = false;
};

#pragma once

#include <QWidget>

// Cards laid out in a grid: one column, cards five times as wide as high, while the window is
// narrower than 480 pixels; otherwise two columns, cards 2.6 times as wide as high.
class CardGrid : public QWidget {
    Q_OBJECT

public:
    static constexpr int kNarrowWindow = 480;
    static constexpr int kSpacing = 12;

    explicit CardGrid(QWidget* parent);

    // Replaces the cards; the grid takes them over.
    void setCards(const QList<QWidget*>& cards);
    const QList<QWidget*>& cards() const { return cards_; }
    int columnCount() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSize cardSize(int width) const;
    void place();

    QList<QWidget*> cards_;
};

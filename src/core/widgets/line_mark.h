#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

class AppTheme;
class StyledLabel;

// A small mark drawn beside a text: a warning's triangle, an error's crossed ring, an information
// ring, a question ring, or the two-headed arrow that links two records. It is drawn at the size of
// the program's other marks rather than written as a character, which the text font lacks and a
// fallback font draws small, or high on the line. Beside a text it stands level with the middle of
// the text's first line, however the text wraps and wherever the row places the text: give it the
// row's height (no vertical alignment in the layout) and it draws itself at that line.
class LineMark : public QWidget {
    Q_OBJECT

public:
    enum class Shape { warning, critical, info, question, link };
    using ColourPicker = std::function<QColor(const AppTheme&)>;

    // The side of the square the mark is drawn in.
    static constexpr int kSide = 20;

    LineMark(Shape shape, ColourPicker colour, QWidget* parent);

    // The text whose first line the mark keeps level with.
    void standBeside(StyledLabel* text);

    Shape shape() const { return shape_; }
    // Where the mark is drawn, in the widget's own coordinates.
    QRect markRect() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Shape shape_;
    ColourPicker colour_;
    QPointer<StyledLabel> text_;
};

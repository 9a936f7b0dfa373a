#pragma once

#include "core/widgets/styled_label.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

// A wrapped text of the help centre (a topic's title or paragraph, a question, an answer) in a text
// style of the window's theme, restyled when the theme changes. It lays its text out once for a
// width and keeps that layout for painting and for the height: the layouts around it ask for the
// height of every wrapped text many times while they settle, and shaping a long paragraph, Arabic
// above all, is what opening a topic would otherwise spend its time on. Lines stand the style's
// line height apart, never closer than the glyphs need, and start on the window's leading side.
class HelpText : public QWidget {
    Q_OBJECT

public:
    HelpText(StyledLabel::StylePicker picker, QWidget* parent);
    HelpText(const QString& text, StyledLabel::StylePicker picker, QWidget* parent);
    ~HelpText() override;

    const QString& text() const { return text_; }
    void setText(const QString& text);
    void setStylePicker(StyledLabel::StylePicker picker);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Laid;
    void restyle();
    // Drops the kept layouts, after a change of text, font or direction.
    void forget();
    qreal linePitch(qreal natural) const;
    // The text laid out `width` pixels wide, kept for the next question about that width.
    const Laid& laidOut(qreal width) const;

    QString text_;
    StyledLabel::StylePicker picker_;
    TextStyle style_;
    QFont font_;
    mutable std::vector<std::unique_ptr<Laid>> kept_;
};

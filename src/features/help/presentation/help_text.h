#pragma once

#include "core/widgets/styled_label.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

// A wrapped text of the help centre (a topic's title or paragraph, a question, an answer) in a text
// style of the window's theme, restyled when the theme changes. It shapes its text once and keeps
// the glyphs, breaking the lines again only for a width it has not met, and remembers the sizes
// it worked out: the layouts around it ask for the height of every wrapped text many times while
// they settle, and shaping a long paragraph, Arabic above all, is what opening a topic would
// otherwise spend its time on. Lines stand the style's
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
    struct Shaped;
    void restyle();
    // Drops the shaped text, after a change of text, font or direction.
    void forget();
    qreal linePitch(qreal natural) const;
    // The shaped text with its lines broken `width` pixels wide.
    Shaped& brokenFor(qreal width) const;
    // The widest line and the height of the text broken `width` pixels wide.
    QSizeF sizeFor(qreal width) const;

    QString text_;
    StyledLabel::StylePicker picker_;
    TextStyle style_;
    QFont font_;
    mutable std::unique_ptr<Shaped> shaped_;
};

#pragma once

#include "core/widgets/kept_text_layouts.h"
#include "core/widgets/styled_label.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

// A wrapped text of the help centre (a topic's title or paragraph, a question, an answer) in a text
// style of the window's theme, restyled when the theme changes. The layouts around it ask for the
// height of every wrapped text at a dozen widths while they settle, and breaking the lines for a
// new width shapes the text again, Arabic above all: that is what opening a topic would otherwise
// spend its time on. So it remembers the size it worked out for each width, and keeps its lines
// broken, glyphs and all, for the latest widths; and what it worked out lasts beyond the widget,
// kept by the window, so that the next tab showing the same text finds it ready. Lines stand the style's line height
// apart, never closer than the glyphs need, and start on the window's leading side.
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

    // What the text's sizes and line breakings are kept under in the window's store: the text in
    // the widget's font, direction and line height.
    KeptTextLayouts::Key layoutKey() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();
    // Drops the shaped text, after a change of text, font or direction.
    void forget();
    qreal linePitch(qreal natural) const;
    // The text with its lines broken `width` pixels wide.
    const KeptTextLayouts::Breaking& brokenFor(qreal width) const;
    // The text's sizes and breakings in the widget's font and direction, kept from before when the
    // window met it lately.
    std::shared_ptr<KeptTextLayouts::Shaped> shapedText() const;
    // The widest line and the height of the text broken `width` pixels wide.
    QSizeF sizeFor(qreal width) const;

    QString text_;
    StyledLabel::StylePicker picker_;
    TextStyle style_;
    QFont font_;
    mutable std::shared_ptr<KeptTextLayouts::Shaped> shaped_;
};

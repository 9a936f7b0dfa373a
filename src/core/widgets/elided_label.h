#pragma once

#include "core/widgets/styled_label.h"

// A label that shows what fits of its one line and an ellipsis for the rest; it never asks for
// more width than it is given, so a long name gives way to what stands beside it.
class ElidedLabel : public StyledLabel {
public:
    ElidedLabel(const QString& text, StylePicker picker, QWidget* parent);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // The text as drawn at the label's present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the text was cut to for the last width and font it was cut for.
    struct Cut {
        QString text;
        QFont font;
        int width = -1;
        QString shown;
    };
    mutable Cut cut_;
    KeptLine line_;
};

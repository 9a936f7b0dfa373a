#pragma once

#include "core/widgets/styled_label.h"

// A sentence standing alone in the middle of an empty view (nothing to show yet, a step to take
// first): word-wrapped, centred, and asking for lines of a comfortable reading width, or one line
// when it is shorter. A plain wrapped label asks for a narrow column of a few lines instead, which
// leaves a short paragraph squeezed in the middle of a wide, blank screen.
class CentredSentence : public StyledLabel {
public:
    static constexpr int kReadingWidth = 560;

    CentredSentence(const QString& text, StylePicker picker, QWidget* parent);

    QSize sizeHint() const override;
};

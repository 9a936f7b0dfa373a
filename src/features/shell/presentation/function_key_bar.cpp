/*
 * Shows key hints as a row of chips inside a scroll area without visible scroll bars. setHints
 * stores the hints and rebuilds one HintChip for each, and a chip with an action runs it on a left
 * click. The row's layout ends in a stretch that stays for the bar's lifetime, and both setHints
 * and chip() count on it being the last item.
 */
#include "features/shell/presentation/function_key_bar.h"

#include "core/theme/app_theme.h"
#include "core/widgets/styled_label.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

namespace {

// One hint: the key in a small outlined box, then its label. A hint with an action reacts to clicks.
class HintChip : public QWidget {
public:
    HintChip(const FunctionKeyHint& hint, QWidget* parent) : QWidget(parent), action_(hint.action) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 0, 8, 0);
        layout->setSpacing(6);
        // Decided once, at construction: the key's colour and the hand cursor follow from it, so
        // changing a hint's action means building a new chip through setHints.
        const bool active = static_cast<bool>(action_);
        key_ = new StyledLabel(hint.keyText, [active](const AppTheme& t) {
            TextStyle style = t.textTheme().labelSmall;
            style.weight = 600;
            return style.withColor(active ? t.scheme().primary : t.scheme().onSurfaceVariant);
        }, this);
        key_->setContentsMargins(5, 1, 5, 1);
        key_->setObjectName(QStringLiteral("hintKey"));
        layout->addWidget(key_);
        layout->addWidget(new StyledLabel(hint.label, [](const AppTheme& t) { return t.textTheme().labelSmall; }, this));
        if (active) setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppTheme::of(this).scheme().outline, 1));
        // The half-pixel inset centres the one-pixel pen inside the label's edge: for a label 20
        // pixels wide the line runs from 0.5 to 19.5 and covers exactly those 20 pixels.
        p.drawRoundedRect(QRectF(key_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A release outside the chip does nothing, so a press can be abandoned by dragging away.
        if (action_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) action_();
    }

private:
    std::function<void()> action_;
    StyledLabel* key_;
};

}  // namespace

FunctionKeyBar::FunctionKeyBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("functionKeyBar"));
    setFixedHeight(kHeight);
    // The window's foot: the messenger's notices float above the hints, not over them.
    setProperty("keepsNoticesAbove", true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    row_ = new QWidget(scroll);
    row_->setAutoFillBackground(false);
    rowLayout_ = new QHBoxLayout(row_);
    rowLayout_->setContentsMargins(4, 0, 4, 0);
    rowLayout_->setSpacing(0);
    rowLayout_->addStretch();
    scroll->setWidget(row_);
    layout->addWidget(scroll);
}

void FunctionKeyBar::setHints(std::vector<FunctionKeyHint> hints) {
    hints_ = std::move(hints);
    // Stops at one item to spare the stretch. takeAt hands over the layout item but does not
    // delete its widget, so both are deleted here.
    while (rowLayout_->count() > 1) {
        QLayoutItem* item = rowLayout_->takeAt(0);
        delete item->widget();
        delete item;
    }
    for (std::size_t i = 0; i < hints_.size(); ++i) {
        rowLayout_->insertWidget(static_cast<int>(i), new HintChip(hints_[i], row_));
    }
}

QWidget* FunctionKeyBar::chip(int index) const {
    QLayoutItem* item = rowLayout_->itemAt(index);
    // With three hints the layout holds four items, and index 3 is the stretch, not a chip. A
    // negative index yields no item and so null.
    return index < static_cast<int>(hints_.size()) && item ? item->widget() : nullptr;
}

void FunctionKeyBar::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), AppTheme::of(this).scheme().surface); }

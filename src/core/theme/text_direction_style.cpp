#include "core/theme/text_direction_style.h"

#include "core/localization/bidi_isolate.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QWidget>

namespace {

// How far `field` lifts its text above the line the body face's own metrics give it: Qt centres
// the taller of the text's line and the face's, then sets the baseline at the face's ascent.
int liftOf(const QLineEdit& field) {
    const QString shown = field.displayText();
    if (shown.isEmpty()) return 0;
    QTextLayout layout(shown, field.font());
    QTextOption option;
    option.setTextDirection(field.layoutDirection());
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const int own = field.fontMetrics().height();
    const int line = std::max(own, qRound(layout.boundingRect().height()));
    if (line == own) return 0;
    QStyleOptionFrame frame;
    frame.initFrom(&field);
    frame.rect = field.rect();
    const QMargins margins = field.textMargins();
    const int height = field.style()->subElementRect(QStyle::SE_LineEditContents, &frame, &field).height() - margins.top() - margins.bottom();
    return (height - own + 1) / 2 - (height - line + 1) / 2;
}

}  // namespace

TextDirectionStyle::TextDirectionStyle() = default;

void TextDirectionStyle::install() {
    if (!dynamic_cast<TextDirectionStyle*>(QApplication::style())) QApplication::setStyle(new TextDirectionStyle);
}

void TextDirectionStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                                      const QString& text, QPalette::ColorRole textRole) const {
    // The painter paints the control itself (a grab or a repaint alike); anything else it paints
    // keeps the direction it was given.
    const auto* widget = dynamic_cast<const QWidget*>(painter->device());
    if (!widget || (flags & (Qt::TextForceLeftToRight | Qt::TextForceRightToLeft))) {
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
        return;
    }
    const Qt::LayoutDirection given = painter->layoutDirection();
    painter->setLayoutDirection(readingDirection(text, widget->layoutDirection()));
    QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
    painter->setLayoutDirection(given);
}

void TextDirectionStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (qobject_cast<QLineEdit*>(widget)) widget->installEventFilter(this);
}

void TextDirectionStyle::unpolish(QWidget* widget) {
    if (qobject_cast<QLineEdit*>(widget)) widget->removeEventFilter(this);
    QProxyStyle::unpolish(widget);
}

bool TextDirectionStyle::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint) {
        if (auto* field = qobject_cast<QLineEdit*>(watched)) {
            // The contents move down by the lift and keep their height, just before they are drawn,
            // so every change of text, face or size is met. A field whose margins were set
            // otherwise keeps them.
            const QMargins margins = field->textMargins();
            const int lift = liftOf(*field);
            const bool ours = margins.left() == 0 && margins.right() == 0 && margins.top() == -margins.bottom();
            if (ours && margins.top() != lift) field->setTextMargins(0, lift, 0, -lift);
        }
    }
    return QProxyStyle::eventFilter(watched, event);
}

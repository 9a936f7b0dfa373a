#include "core/theme/text_direction_style.h"

#include "core/localization/bidi_isolate.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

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

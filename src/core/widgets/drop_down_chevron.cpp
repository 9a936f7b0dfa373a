#include "core/widgets/drop_down_chevron.h"

#include "core/theme/app_theme.h"

#include <QPainter>
#include <QWidget>

void paintDropDownChevron(QPainter& painter, const QWidget& field) {
    const AppTheme& theme = AppTheme::of(&field);
    const QColor mark = theme.scheme().onSurfaceVariant;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(field.isEnabled() ? mark : withOpacity(mark, 0.4), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qreal x = field.layoutDirection() == Qt::RightToLeft ? kDropDownChevronInset : field.width() - kDropDownChevronInset;
    const qreal y = field.height() / 2.0;
    painter.drawPolyline(QPolygonF({{x - 4, y - 2}, {x, y + 2}, {x + 4, y - 2}}));
    painter.restore();
}

#include "features/shell/presentation/nav_icon.h"

#include "core/widgets/kept_picture.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

using Glyph = NavIconSpec::Glyph;

// Destinations without a colour of their own share a quiet slate.
const QColor kNeutral(0x6A, 0x7A, 0x9C);

QColor colorOf(WorkspaceTabType type) {
    switch (type) {
    case WorkspaceTabType::dashboard: return QColor(0x3B, 0x6E, 0xA5);
    case WorkspaceTabType::reports: return QColor(0xB5, 0x82, 0x2F);
    case WorkspaceTabType::ledgerList: return QColor(0x4F, 0x7A, 0x52);
    case WorkspaceTabType::inventory: return QColor(0xB0, 0x6A, 0x3C);
    case WorkspaceTabType::costCentres: return QColor(0x7A, 0x5E, 0xA8);
    case WorkspaceTabType::currencies: return QColor(0xC3, 0x9A, 0x2F);
    case WorkspaceTabType::sales: return QColor(0x3D, 0x81, 0x68);
    case WorkspaceTabType::purchase: return QColor(0xB0, 0x60, 0x3F);
    case WorkspaceTabType::payment: return QColor(0xC1, 0x55, 0x3F);
    case WorkspaceTabType::receipt: return QColor(0x4F, 0x8A, 0x4A);
    case WorkspaceTabType::journal: return QColor(0x5A, 0x6C, 0xB0);
    default: return kNeutral;
    }
}

Glyph glyphOf(WorkspaceTabType type) {
    if (voucherTypeOf(type)) return Glyph::voucher;
    switch (type) {
    case WorkspaceTabType::ledgerList:
    case WorkspaceTabType::help:
        return Glyph::book;
    case WorkspaceTabType::costCentres:
        return Glyph::pie;
    case WorkspaceTabType::currencies:
        return Glyph::coins;
    case WorkspaceTabType::pulse:
        return Glyph::pulse;
    case WorkspaceTabType::recurringVouchers:
        return Glyph::repeat;
    case WorkspaceTabType::dashboard:
        return Glyph::tiles;
    case WorkspaceTabType::reports:
    case WorkspaceTabType::budgets:
    case WorkspaceTabType::cashForecast:
    case WorkspaceTabType::marginIntelligence:
        return Glyph::chart;
    case WorkspaceTabType::inventory:
    case WorkspaceTabType::fixedAssets:
        return Glyph::box;
    case WorkspaceTabType::zatcaInvoicing:
    case WorkspaceTabType::approvals:
    case WorkspaceTabType::continuousAudit:
    case WorkspaceTabType::dataIntegrityAudit:
    case WorkspaceTabType::yearEndClosing:
        return Glyph::shield;
    case WorkspaceTabType::manageOperators:
    case WorkspaceTabType::hrPayroll:
    case WorkspaceTabType::collections:
    case WorkspaceTabType::supplierIntelligence:
        return Glyph::people;
    case WorkspaceTabType::backupRestore:
    case WorkspaceTabType::companyProfile:
    case WorkspaceTabType::dataImport:
    case WorkspaceTabType::bankReconciliation:
        return Glyph::gear;
    default:
        return Glyph::spark;
    }
}

}  // namespace

NavIconSpec navIconFor(WorkspaceTabType type) { return {glyphOf(type), colorOf(type)}; }
NavIconSpec switchCompanyIcon() { return {Glyph::switchCompany, QColor(0x6A, 0x7A, 0x9C)}; }
NavIconSpec switchUserIcon() { return {Glyph::switchUser, QColor(0x9C, 0x7A, 0x5E)}; }

ColoredNavIcon::ColoredNavIcon(NavIconSpec spec, int size, QWidget* parent) : QWidget(parent), spec_(std::move(spec)) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// A sidebar shows a few dozen icons of a dozen kinds, and stroking each one's marks afresh made
// showing the sidebar cost more than its text; each kind is drawn once per size into a picture
// kept in the pixmap cache.
void ColoredNavIcon::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    const QString key = QStringLiteral("navIcon:%1:%2:%3:%4")
                            .arg(static_cast<int>(spec_.glyph))
                            .arg(spec_.color.rgba())
                            .arg(width())
                            .arg(ratio);
    QPainter(this).drawPixmap(0, 0, keptPicture(key, size(), ratio, [this](QPainter& draw) { paintIcon(draw); }));
}

// Simple line marks on a tinted tile, drawn rather than taken from a font so that they look the
// same on every machine.
void ColoredNavIcon::paintIcon(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = width();
    QColor tile = spec_.color;
    tile.setAlphaF(0.16);
    QPainterPath back;
    back.addRoundedRect(QRectF(0, 0, s, s), s * 0.28, s * 0.28);
    p.fillPath(back, tile);
    p.setPen(QPen(spec_.color, qMax(1.2, s / 11.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const qreal m = s * 0.26;
    const QRectF r(m, m, s - 2 * m, s - 2 * m);
    switch (spec_.glyph) {
    case Glyph::voucher:
        p.drawRoundedRect(r.adjusted(r.width() * 0.1, 0, -r.width() * 0.1, 0), 1.5, 1.5);
        p.drawLine(QPointF(r.left() + r.width() * 0.3, r.top() + r.height() * 0.35),
                   QPointF(r.right() - r.width() * 0.3, r.top() + r.height() * 0.35));
        p.drawLine(QPointF(r.left() + r.width() * 0.3, r.top() + r.height() * 0.65),
                   QPointF(r.right() - r.width() * 0.3, r.top() + r.height() * 0.65));
        break;
    case Glyph::book:
        p.drawRect(r);
        p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
        break;
    case Glyph::chart:
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(QPointF(r.left() + r.width() * 0.2, r.bottom()), QPointF(r.left() + r.width() * 0.2, r.center().y()));
        p.drawLine(QPointF(r.center().x(), r.bottom()), QPointF(r.center().x(), r.top()));
        p.drawLine(QPointF(r.right() - r.width() * 0.2, r.bottom()),
                   QPointF(r.right() - r.width() * 0.2, r.top() + r.height() * 0.4));
        break;
    case Glyph::box:
        p.drawRect(r.adjusted(0, r.height() * 0.25, 0, 0));
        p.drawLine(QPointF(r.left(), r.top() + r.height() * 0.25), QPointF(r.center().x(), r.top()));
        p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.right(), r.top() + r.height() * 0.25));
        break;
    case Glyph::gear:
        p.drawEllipse(r.center(), r.width() * 0.22, r.width() * 0.22);
        p.drawEllipse(r.center(), r.width() * 0.5, r.width() * 0.5);
        break;
    case Glyph::shield: {
        QPainterPath shield;
        shield.moveTo(r.center().x(), r.top());
        shield.lineTo(r.right(), r.top() + r.height() * 0.2);
        shield.quadTo(r.right(), r.bottom() - r.height() * 0.15, r.center().x(), r.bottom());
        shield.quadTo(r.left(), r.bottom() - r.height() * 0.15, r.left(), r.top() + r.height() * 0.2);
        shield.closeSubpath();
        p.drawPath(shield);
        break;
    }
    case Glyph::people:
    case Glyph::switchUser:
        p.drawEllipse(QPointF(r.center().x(), r.top() + r.height() * 0.28), r.width() * 0.22, r.width() * 0.22);
        p.drawArc(QRectF(r.left(), r.top() + r.height() * 0.6, r.width(), r.height() * 0.8), 0, 180 * 16);
        break;
    case Glyph::switchCompany:
        p.drawRect(r.adjusted(r.width() * 0.15, r.height() * 0.1, -r.width() * 0.15, 0));
        p.drawLine(QPointF(r.center().x(), r.bottom()), QPointF(r.center().x(), r.bottom() - r.height() * 0.3));
        break;
    case Glyph::spark: {
        // A four-pointed star with sides curving in: two plain crossed strokes read as "add".
        const QPointF c = r.center();
        const qreal h = r.width() / 2;
        QPainterPath star;
        star.moveTo(c.x(), c.y() - h);
        star.quadTo(c.x() + h * 0.15, c.y() - h * 0.15, c.x() + h, c.y());
        star.quadTo(c.x() + h * 0.15, c.y() + h * 0.15, c.x(), c.y() + h);
        star.quadTo(c.x() - h * 0.15, c.y() + h * 0.15, c.x() - h, c.y());
        star.quadTo(c.x() - h * 0.15, c.y() - h * 0.15, c.x(), c.y() - h);
        p.drawPath(star);
        break;
    }
    case Glyph::coins: {
        // Two coins, one behind the other.
        const qreal radius = r.width() * 0.36;
        const QPointF back(r.left() + radius, r.top() + radius);
        p.drawArc(QRectF(back.x() - radius, back.y() - radius, 2 * radius, 2 * radius), 45 * 16, 225 * 16);
        p.drawEllipse(QPointF(r.right() - radius, r.bottom() - radius), radius, radius);
        break;
    }
    case Glyph::tiles: {
        // Four panels of a board.
        const qreal gap = r.width() * 0.16;
        const qreal side = (r.width() - gap) / 2;
        for (const QPointF& corner : {r.topLeft(), QPointF(r.left() + side + gap, r.top()), QPointF(r.left(), r.top() + side + gap),
                                      QPointF(r.left() + side + gap, r.top() + side + gap)}) {
            p.drawRoundedRect(QRectF(corner, QSizeF(side, side)), 1.2, 1.2);
        }
        break;
    }
    case Glyph::pie:
        // A whole split into shares, one drawn apart.
        p.drawArc(r, 90 * 16, 270 * 16);
        p.drawLine(r.center(), QPointF(r.center().x(), r.top()));
        p.drawLine(r.center(), QPointF(r.right(), r.center().y()));
        p.drawPie(r.translated(r.width() * 0.12, -r.height() * 0.12), 0, 90 * 16);
        break;
    case Glyph::pulse: {
        // A beat on a flat line.
        QPainterPath beat;
        beat.moveTo(r.left(), r.center().y());
        beat.lineTo(r.left() + r.width() * 0.3, r.center().y());
        beat.lineTo(r.left() + r.width() * 0.42, r.top());
        beat.lineTo(r.left() + r.width() * 0.58, r.bottom());
        beat.lineTo(r.left() + r.width() * 0.7, r.center().y());
        beat.lineTo(r.right(), r.center().y());
        p.drawPath(beat);
        break;
    }
    case Glyph::repeat: {
        // A circle that turns back on itself.
        p.drawArc(r, 60 * 16, 300 * 16);
        const QPointF end(r.center().x() + r.width() / 2 * 0.5, r.center().y() - r.height() / 2 * 0.866);
        p.drawLine(end, end + QPointF(-r.width() * 0.28, -r.height() * 0.02));
        p.drawLine(end, end + QPointF(-r.width() * 0.02, r.height() * 0.28));
        break;
    }
    }
}

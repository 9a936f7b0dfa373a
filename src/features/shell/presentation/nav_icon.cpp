#include "features/shell/presentation/nav_icon.h"

#include "core/widgets/kept_picture.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include <cmath>
#include <numbers>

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

// Every destination has a mark of its own: the sidebar lists them all at once, and a shape shared
// by two of them tells the reader nothing about either.
Glyph glyphOf(WorkspaceTabType type) {
    switch (type) {
    case WorkspaceTabType::journal: return Glyph::voucher;
    case WorkspaceTabType::payment: return Glyph::sheetUp;
    case WorkspaceTabType::receipt: return Glyph::sheetDown;
    case WorkspaceTabType::contra: return Glyph::sheetSwap;
    case WorkspaceTabType::creditNote: return Glyph::sheetMinus;
    case WorkspaceTabType::debitNote: return Glyph::sheetFolded;
    case WorkspaceTabType::deliveryNote: return Glyph::sheetOut;
    case WorkspaceTabType::receiptNote: return Glyph::sheetIn;
    case WorkspaceTabType::sales: return Glyph::tag;
    case WorkspaceTabType::purchase: return Glyph::bag;
    case WorkspaceTabType::salesOrder: return Glyph::clipboard;
    case WorkspaceTabType::purchaseOrder: return Glyph::cart;
    case WorkspaceTabType::ledgerList: return Glyph::book;
    case WorkspaceTabType::help: return Glyph::question;
    case WorkspaceTabType::costCentres: return Glyph::pie;
    case WorkspaceTabType::currencies: return Glyph::coins;
    case WorkspaceTabType::pulse: return Glyph::pulse;
    case WorkspaceTabType::recurringVouchers: return Glyph::repeat;
    case WorkspaceTabType::dashboard: return Glyph::tiles;
    case WorkspaceTabType::reports: return Glyph::chart;
    case WorkspaceTabType::budgets: return Glyph::wallet;
    case WorkspaceTabType::cashForecast: return Glyph::trend;
    case WorkspaceTabType::marginIntelligence: return Glyph::percent;
    case WorkspaceTabType::inventory: return Glyph::box;
    case WorkspaceTabType::fixedAssets: return Glyph::factory;
    case WorkspaceTabType::zatcaInvoicing: return Glyph::receiptCode;
    case WorkspaceTabType::approvals: return Glyph::approval;
    case WorkspaceTabType::continuousAudit: return Glyph::magnifier;
    case WorkspaceTabType::dataIntegrityAudit: return Glyph::shieldTick;
    case WorkspaceTabType::yearEndClosing: return Glyph::calendarLock;
    case WorkspaceTabType::manageOperators: return Glyph::people;
    case WorkspaceTabType::hrPayroll: return Glyph::badge;
    case WorkspaceTabType::collections: return Glyph::hourglass;
    case WorkspaceTabType::supplierIntelligence: return Glyph::truck;
    case WorkspaceTabType::backupRestore: return Glyph::archive;
    case WorkspaceTabType::companyProfile: return Glyph::gear;
    case WorkspaceTabType::bankReconciliation: return Glyph::bank;
    case WorkspaceTabType::dataImport: return Glyph::sheetImport;
    case WorkspaceTabType::commandCentre: return Glyph::gauge;
    default: return Glyph::spark;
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

// A sidebar shows a few dozen icons, and stroking each one's marks afresh made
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
    // A point at a fraction of the mark's box.
    const auto at = [&r](qreal fx, qreal fy) { return QPointF(r.left() + r.width() * fx, r.top() + r.height() * fy); };
    // A voucher's sheet; what is drawn on it tells one kind of voucher from another.
    const auto sheet = [&] { p.drawRoundedRect(r.adjusted(r.width() * 0.1, 0, -r.width() * 0.1, 0), 1.5, 1.5); };
    switch (spec_.glyph) {
    case Glyph::voucher:
        // A pen over written lines: entries made by hand. No sheet round them: at the sidebar's
        // size a sheet with a bar or two on it looks like every other voucher's sheet.
        p.drawLine(at(0.0, 0.1), at(0.7, 0.1));
        p.drawLine(at(0.0, 0.42), at(0.4, 0.42));
        p.drawLine(at(0.0, 0.74), at(0.12, 0.74));
        p.drawPolygon(QPolygonF{at(0.3, 1.0), at(0.36, 0.76), at(0.86, 0.26), at(1.04, 0.44), at(0.54, 0.94)});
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
    case Glyph::gear: {
        // A wheel with six teeth round a hub.
        const QPointF c = r.center();
        const qreal outer = r.width() * 0.55;
        const qreal inner = r.width() * 0.38;
        QPainterPath wheel;
        for (int i = 0; i < 24; ++i) {
            // Each tooth is two points out, then two in.
            const qreal angle = (i - 0.5) * std::numbers::pi / 12;
            const qreal radius = (i % 4 < 2) ? outer : inner;
            const QPointF point(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
            if (i == 0) wheel.moveTo(point);
            else wheel.lineTo(point);
        }
        wheel.closeSubpath();
        p.drawPath(wheel);
        p.drawEllipse(c, r.width() * 0.12, r.width() * 0.12);
        break;
    }
    case Glyph::shieldTick: {
        // A shield with a tick: the books checked and found sound.
        QPainterPath shield;
        shield.moveTo(r.center().x(), r.top());
        shield.lineTo(r.right(), r.top() + r.height() * 0.2);
        shield.quadTo(r.right(), r.bottom() - r.height() * 0.15, r.center().x(), r.bottom());
        shield.quadTo(r.left(), r.bottom() - r.height() * 0.15, r.left(), r.top() + r.height() * 0.2);
        shield.closeSubpath();
        p.drawPath(shield);
        p.drawPolyline(QPolygonF{at(0.3, 0.5), at(0.46, 0.66), at(0.72, 0.36)});
        break;
    }
    case Glyph::switchUser:
        p.drawEllipse(QPointF(r.center().x(), r.top() + r.height() * 0.28), r.width() * 0.22, r.width() * 0.22);
        p.drawArc(QRectF(r.left(), r.top() + r.height() * 0.6, r.width(), r.height() * 0.8), 0, 180 * 16);
        break;
    case Glyph::people:
        // Two people, one a step behind the other.
        p.drawEllipse(at(0.36, 0.3), r.width() * 0.18, r.width() * 0.18);
        p.drawArc(QRectF(at(0.0, 0.66), QSizeF(r.width() * 0.72, r.height() * 0.7)), 0, 180 * 16);
        p.drawArc(QRectF(at(0.6, 0.08), QSizeF(r.width() * 0.36, r.height() * 0.36)), -60 * 16, 240 * 16);
        p.drawArc(QRectF(at(0.62, 0.62), QSizeF(r.width() * 0.5, r.height() * 0.7)), 0, 90 * 16);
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
        // A beat on a flat line. The line runs low, so that the beat rises from it: run through the
        // middle, the line and a steep beat cross there like an "add" sign at the sidebar's size.
        p.drawPolyline(QPolygonF{at(-0.05, 0.9), at(0.24, 0.9), at(0.42, 0.0), at(0.6, 1.06), at(0.72, 0.9), at(1.05, 0.9)});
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
    case Glyph::question: {
        // A question mark in a ring.
        p.drawEllipse(r.adjusted(-r.width() * 0.1, -r.height() * 0.1, r.width() * 0.1, r.height() * 0.1));
        QPainterPath hook;
        hook.moveTo(at(0.32, 0.34));
        hook.cubicTo(at(0.32, 0.06), at(0.7, 0.06), at(0.68, 0.34));
        hook.quadTo(at(0.66, 0.48), at(0.5, 0.54));
        hook.lineTo(at(0.5, 0.62));
        p.drawPath(hook);
        p.drawPoint(at(0.5, 0.86));
        break;
    }
    case Glyph::wallet:
        // A wallet with its clasp: money set aside.
        p.drawRoundedRect(QRectF(at(0.0, 0.2), at(1.0, 1.0)), 1.5, 1.5);
        p.drawLine(at(0.1, 0.2), at(0.72, 0.0));
        p.drawLine(at(0.62, 0.6), at(1.0, 0.6));
        break;
    case Glyph::trend:
        // A line climbing to an arrow head: where the cash is going.
        p.drawPolyline(QPolygonF{at(0.0, 0.9), at(0.36, 0.52), at(0.58, 0.7), at(1.0, 0.16)});
        p.drawPolyline(QPolygonF{at(0.62, 0.14), at(1.0, 0.16), at(0.98, 0.52)});
        break;
    case Glyph::percent:
        p.drawLine(at(0.95, 0.05), at(0.05, 0.95));
        p.drawEllipse(at(0.2, 0.2), r.width() * 0.16, r.width() * 0.16);
        p.drawEllipse(at(0.8, 0.8), r.width() * 0.16, r.width() * 0.16);
        break;
    case Glyph::factory:
        // A works with a saw-tooth roof and a chimney: what the business owns and uses.
        p.drawPolygon(QPolygonF{at(0.0, 1.0), at(0.0, 0.45), at(0.33, 0.25), at(0.33, 0.45), at(0.66, 0.25),
                                at(0.66, 0.45), at(0.78, 0.45), at(0.78, 0.0), at(1.0, 0.0), at(1.0, 1.0)});
        break;
    case Glyph::receiptCode:
        // A receipt with a torn foot and a code square on it.
        p.drawPolygon(QPolygonF{at(0.1, 1.0), at(0.1, 0.0), at(0.9, 0.0), at(0.9, 1.0), at(0.7, 0.86), at(0.5, 1.0),
                                at(0.3, 0.86)});
        p.drawRect(QRectF(at(0.34, 0.24), at(0.66, 0.56)));
        break;
    case Glyph::approval:
        // A tick in a ring: the seal of a sign-off.
        p.drawEllipse(r.adjusted(-r.width() * 0.1, -r.height() * 0.1, r.width() * 0.1, r.height() * 0.1));
        p.drawPolyline(QPolygonF{at(0.24, 0.52), at(0.44, 0.72), at(0.78, 0.3)});
        break;
    case Glyph::magnifier:
        // A lens held over the books.
        p.drawEllipse(at(0.4, 0.4), r.width() * 0.38, r.width() * 0.38);
        p.drawLine(at(0.68, 0.68), at(1.0, 1.0));
        break;
    case Glyph::calendarLock:
        // A calendar page with a lock on it: a year closed.
        p.drawRoundedRect(QRectF(at(0.0, 0.1), at(1.0, 1.0)), 1.2, 1.2);
        p.drawLine(at(0.0, 0.34), at(1.0, 0.34));
        p.drawLine(at(0.28, 0.0), at(0.28, 0.18));
        p.drawLine(at(0.72, 0.0), at(0.72, 0.18));
        p.fillRect(QRectF(at(0.34, 0.62), at(0.66, 0.84)), spec_.color);
        p.drawArc(QRectF(at(0.4, 0.48), at(0.6, 0.74)), 0, 180 * 16);
        break;
    case Glyph::badge:
        // A staff card: a face beside lines of detail.
        p.drawRoundedRect(QRectF(at(-0.05, 0.12), at(1.05, 0.88)), 1.2, 1.2);
        p.drawEllipse(at(0.28, 0.44), r.width() * 0.12, r.width() * 0.12);
        p.drawLine(at(0.14, 0.7), at(0.42, 0.7));
        p.drawLine(at(0.58, 0.38), at(0.86, 0.38));
        p.drawLine(at(0.58, 0.62), at(0.8, 0.62));
        break;
    case Glyph::hourglass:
        // Sand running out: what falls due.
        p.drawLine(at(0.1, 0.0), at(0.9, 0.0));
        p.drawLine(at(0.1, 1.0), at(0.9, 1.0));
        p.drawPolyline(QPolygonF{at(0.2, 0.0), at(0.2, 0.12), at(0.8, 0.88), at(0.8, 1.0)});
        p.drawPolyline(QPolygonF{at(0.8, 0.0), at(0.8, 0.12), at(0.2, 0.88), at(0.2, 1.0)});
        break;
    case Glyph::truck:
        // A delivery truck: the goods that suppliers bring.
        p.drawRect(QRectF(at(-0.05, 0.15), at(0.6, 0.75)));
        p.drawPolyline(QPolygonF{at(0.6, 0.35), at(0.84, 0.35), at(1.05, 0.55), at(1.05, 0.75), at(0.6, 0.75)});
        p.drawEllipse(at(0.2, 0.88), r.width() * 0.11, r.width() * 0.11);
        p.drawEllipse(at(0.8, 0.88), r.width() * 0.11, r.width() * 0.11);
        break;
    case Glyph::archive:
        // An arrow down into a tray: the books put away safe.
        p.drawPolyline(QPolygonF{at(0.0, 0.6), at(0.0, 1.0), at(1.0, 1.0), at(1.0, 0.6)});
        p.drawLine(at(0.5, 0.0), at(0.5, 0.72));
        p.drawPolyline(QPolygonF{at(0.26, 0.48), at(0.5, 0.72), at(0.74, 0.48)});
        break;
    case Glyph::bank:
        // A bank: a roof on pillars.
        p.drawPolygon(QPolygonF{at(0.0, 0.3), at(0.5, 0.0), at(1.0, 0.3)});
        for (const qreal x : {0.15, 0.5, 0.85}) p.drawLine(at(x, 0.44), at(x, 0.82));
        p.drawLine(at(0.0, 1.0), at(1.0, 1.0));
        break;
    case Glyph::sheetImport:
        // An arrow into a grid of cells.
        p.drawRect(QRectF(at(0.3, 0.0), at(1.0, 1.0)));
        p.drawLine(at(0.3, 0.5), at(1.0, 0.5));
        p.drawLine(at(0.65, 0.0), at(0.65, 1.0));
        p.drawLine(at(-0.1, 0.5), at(0.45, 0.5));
        p.drawPolyline(QPolygonF{at(0.22, 0.28), at(0.45, 0.5), at(0.22, 0.72)});
        break;
    case Glyph::sheetUp:
        // Money going out. The slip is wider than a voucher's sheet so that the arrow's head has
        // room to spread from the stem's top and still stop short of its sides: a short head that
        // meets them reads as a cross bar, and the arrow as a dagger in a box.
        p.drawRoundedRect(r.adjusted(-r.width() * 0.12, 0, r.width() * 0.12, 0), 1.5, 1.5);
        p.drawLine(at(0.5, 0.84), at(0.5, 0.2));
        p.drawPolyline(QPolygonF{at(0.2, 0.54), at(0.5, 0.2), at(0.8, 0.54)});
        break;
    case Glyph::sheetDown:
        // Money coming in, drawn as money going out turned over.
        p.drawRoundedRect(r.adjusted(-r.width() * 0.12, 0, r.width() * 0.12, 0), 1.5, 1.5);
        p.drawLine(at(0.5, 0.16), at(0.5, 0.8));
        p.drawPolyline(QPolygonF{at(0.2, 0.46), at(0.5, 0.8), at(0.8, 0.46)});
        break;
    case Glyph::sheetSwap:
        // Money moved between the business's own accounts: two arrows passing each other, on no
        // sheet, so that the mark cannot be taken for another voucher's.
        p.drawLine(at(-0.05, 0.22), at(1.05, 0.22));
        p.drawPolyline(QPolygonF{at(0.72, -0.06), at(1.05, 0.22), at(0.72, 0.5)});
        p.drawLine(at(-0.05, 0.78), at(1.05, 0.78));
        p.drawPolyline(QPolygonF{at(0.28, 0.5), at(-0.05, 0.78), at(0.28, 1.06)});
        break;
    case Glyph::sheetMinus: {
        // A sale taken back: an arrow that turns round and heads back where it came from.
        QPainterPath back;
        back.moveTo(at(0.0, 0.3));
        back.lineTo(at(0.62, 0.3));
        back.cubicTo(at(1.12, 0.3), at(1.12, 0.96), at(0.62, 0.96));
        back.lineTo(at(0.3, 0.96));
        p.drawPath(back);
        p.drawPolyline(QPolygonF{at(0.3, 0.0), at(0.0, 0.3), at(0.3, 0.6)});
        break;
    }
    case Glyph::sheetFolded:
        // A sheet with a corner turned down.
        p.drawPolygon(QPolygonF{at(0.1, 0.0), at(0.6, 0.0), at(0.9, 0.3), at(0.9, 1.0), at(0.1, 1.0)});
        p.drawPolyline(QPolygonF{at(0.6, 0.0), at(0.6, 0.3), at(0.9, 0.3)});
        p.drawLine(at(0.3, 0.66), at(0.7, 0.66));
        break;
    case Glyph::sheetOut:
        // Goods leaving: an arrow out of the sheet's side.
        p.drawPolyline(QPolygonF{at(0.7, 0.3), at(0.7, 0.0), at(0.0, 0.0), at(0.0, 1.0), at(0.7, 1.0), at(0.7, 0.7)});
        p.drawLine(at(0.3, 0.5), at(1.05, 0.5));
        p.drawPolyline(QPolygonF{at(0.85, 0.3), at(1.05, 0.5), at(0.85, 0.7)});
        break;
    case Glyph::sheetIn:
        // Goods arriving: an arrow into the sheet's side.
        p.drawPolyline(QPolygonF{at(0.3, 0.3), at(0.3, 0.0), at(1.0, 0.0), at(1.0, 1.0), at(0.3, 1.0), at(0.3, 0.7)});
        p.drawLine(at(-0.05, 0.5), at(0.7, 0.5));
        p.drawPolyline(QPolygonF{at(0.5, 0.3), at(0.7, 0.5), at(0.5, 0.7)});
        break;
    case Glyph::tag:
        // A price tag.
        p.drawPolygon(QPolygonF{at(0.0, 0.5), at(0.5, 0.0), at(1.0, 0.0), at(1.0, 0.5), at(0.5, 1.0)});
        p.drawEllipse(at(0.76, 0.24), r.width() * 0.07, r.width() * 0.07);
        break;
    case Glyph::bag:
        // A shopping bag.
        p.drawRoundedRect(QRectF(at(0.05, 0.34), at(0.95, 1.0)), 1.2, 1.2);
        p.drawArc(QRectF(at(0.28, 0.0), at(0.72, 0.66)), 0, 180 * 16);
        break;
    case Glyph::clipboard:
        // An order on a clipboard.
        sheet();
        p.drawRect(QRectF(at(0.34, -0.06), at(0.66, 0.12)));
        p.drawLine(at(0.3, 0.42), at(0.7, 0.42));
        p.drawLine(at(0.3, 0.68), at(0.7, 0.68));
        break;
    case Glyph::gauge: {
        // A dial with its needle well over: the state of the business read at a glance. A ring of
        // short arms round a hollow middle reads as "add" at the sidebar's size.
        const QPointF hub = at(0.5, 0.78);
        const qreal radius = r.width() * 0.56;
        p.drawArc(QRectF(hub.x() - radius, hub.y() - radius, 2 * radius, 2 * radius), -20 * 16, 220 * 16);
        p.drawLine(hub, at(0.8, 0.36));
        p.drawEllipse(hub, r.width() * 0.06, r.width() * 0.06);
        break;
    }
    case Glyph::cart:
        // A cart for what is being ordered in.
        p.drawPolyline(QPolygonF{at(-0.05, 0.05), at(0.14, 0.05), at(0.3, 0.7), at(0.9, 0.7), at(1.02, 0.24), at(0.2, 0.24)});
        p.drawEllipse(at(0.36, 0.92), r.width() * 0.08, r.width() * 0.08);
        p.drawEllipse(at(0.84, 0.92), r.width() * 0.08, r.width() * 0.08);
        break;
    }
}

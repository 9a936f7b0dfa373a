/*
 * Draws the shell's line icons with a painter and fits search fields with two of them. shellIcon
 * describes a picture by a key and hands the drawing to keptPicture, so drawShellIcon need only
 * run when a picture is to be made. dressSearchField finds its own actions again by object name,
 * so that repeated calls change their pictures without adding buttons or connections.
 */
#include "features/shell/presentation/shell_icons.h"

#include "core/widgets/kept_picture.h"

#include <QAction>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace {

// Positions are fractions of size, with y growing downwards, so a mark keeps its shape at any
// size; only the pen keeps a fixed width of 1.6. Pen, brush, font and, for the pencil, the
// transform are left changed, so the painter should serve this one icon.
void drawShellIcon(QPainter& p, ShellIcon icon, const QColor& color, int size) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qreal s = size;
    // A square with a margin of 18 percent on each side: at size 18 it starts at 3.24 and is 11.52
    // wide.
    const QRectF box(s * 0.18, s * 0.18, s * 0.64, s * 0.64);
    switch (icon) {
    case ShellIcon::search:
        p.drawEllipse(QRectF(box.left(), box.top(), box.width() * 0.7, box.height() * 0.7));
        // The lens has a radius of 0.35 of the box, so its rim crosses the diagonal at about 0.6.
        // Starting the handle at 0.62 lets its round cap meet the rim without running into the
        // lens.
        p.drawLine(QPointF(box.left() + box.width() * 0.62, box.top() + box.height() * 0.62), box.bottomRight());
        break;
    case ShellIcon::translate: {
        QFont font;
        // Rounded because a pixel size is a whole number: at size 18, 7.56 becomes 8. The family
        // is the application's default font, which is why shellIcon adds the font to this icon's
        // key.
        font.setPixelSize(qRound(s * 0.42));
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(0, 0, s * 0.6, s * 0.6), Qt::AlignCenter, QStringLiteral("A"));
        p.drawText(QRectF(s * 0.4, s * 0.4, s * 0.6, s * 0.6), Qt::AlignCenter, QStringLiteral("ع"));
        break;
    }
    case ShellIcon::darkMode: {
        QPainterPath moon;
        moon.addEllipse(box);
        QPainterPath bite;
        // The same circle moved right and up, at size 18 by about 4.0 and 2.3. Subtracting it
        // leaves a crescent that is open towards the upper right.
        bite.addEllipse(box.translated(box.width() * 0.35, -box.height() * 0.2));
        p.setBrush(color);
        // The crescent is filled only; an outline would thicken its thin tips.
        p.setPen(Qt::NoPen);
        p.drawPath(moon.subtracted(bite));
        break;
    }
    case ShellIcon::lightMode: {
        const QPointF c = box.center();
        p.setBrush(color);
        p.drawEllipse(c, s * 0.15, s * 0.15);
        for (int i = 0; i < 8; ++i) {
            // Each ray starts again from the untouched transform, so the angles are 0, 45, 90 and
            // so on up to 315. Without the restore, both the shift to the centre and the turns
            // would add up.
            p.save();
            p.translate(c);
            p.rotate(45.0 * i);
            p.drawLine(QPointF(0, s * 0.25), QPointF(0, s * 0.36));
            p.restore();
        }
        break;
    }
    case ShellIcon::menu:
        for (qreal y : {0.3, 0.5, 0.7}) p.drawLine(QPointF(s * 0.2, s * y), QPointF(s * 0.8, s * y));
        break;
    case ShellIcon::logout:
        p.drawPolyline(QPolygonF{QPointF(s * 0.45, s * 0.2), QPointF(s * 0.2, s * 0.2), QPointF(s * 0.2, s * 0.8),
                                 QPointF(s * 0.45, s * 0.8)});
        p.drawLine(QPointF(s * 0.4, s * 0.5), QPointF(s * 0.82, s * 0.5));
        p.drawPolyline(QPolygonF{QPointF(s * 0.68, s * 0.36), QPointF(s * 0.82, s * 0.5), QPointF(s * 0.68, s * 0.64)});
        break;
    case ShellIcon::archive:
        // A box under its lid, with a handle: put away, not deleted.
        p.drawRoundedRect(QRectF(s * 0.16, s * 0.22, s * 0.68, s * 0.16), s * 0.03, s * 0.03);
        p.drawPolyline(QPolygonF{QPointF(s * 0.22, s * 0.38), QPointF(s * 0.22, s * 0.8), QPointF(s * 0.78, s * 0.8),
                                 QPointF(s * 0.78, s * 0.38)});
        p.drawLine(QPointF(s * 0.41, s * 0.52), QPointF(s * 0.59, s * 0.52));
        break;
    case ShellIcon::edit:
        // A pencil lying from the lower left corner to the upper right, its point down.
        p.translate(s * 0.5, s * 0.5);
        // A negative angle turns counter-clockwise on screen, which brings the pencil's point, at
        // negative x, to the lower left. At size 18 the point lands near (4.2, 13.8).
        p.rotate(-45.0);
        p.drawPolygon(QPolygonF{QPointF(-s * 0.38, 0), QPointF(-s * 0.22, -s * 0.09), QPointF(s * 0.36, -s * 0.09),
                                QPointF(s * 0.36, s * 0.09), QPointF(-s * 0.22, s * 0.09)});
        p.drawLine(QPointF(-s * 0.22, -s * 0.09), QPointF(-s * 0.22, s * 0.09));
        p.drawLine(QPointF(s * 0.22, -s * 0.09), QPointF(s * 0.22, s * 0.09));
        break;
    case ShellIcon::deactivate:
        // A ring struck through: no longer in use.
        p.drawEllipse(box);
        // An offset of 0.35 both ways is about 0.495 of the box along the diagonal, so the stroke
        // ends right at the ring, whose radius is 0.5.
        p.drawLine(QPointF(box.center().x() + box.width() * 0.35, box.center().y() - box.height() * 0.35),
                   QPointF(box.center().x() - box.width() * 0.35, box.center().y() + box.height() * 0.35));
        break;
    case ShellIcon::file:
        // A sheet with its top corner folded over.
        p.drawPolygon(QPolygonF{QPointF(s * 0.24, s * 0.14), QPointF(s * 0.56, s * 0.14), QPointF(s * 0.76, s * 0.34),
                                QPointF(s * 0.76, s * 0.86), QPointF(s * 0.24, s * 0.86)});
        p.drawPolyline(QPolygonF{QPointF(s * 0.56, s * 0.14), QPointF(s * 0.56, s * 0.34), QPointF(s * 0.76, s * 0.34)});
        break;
    case ShellIcon::download:
        // An arrow down into a tray.
        p.drawLine(QPointF(s * 0.5, s * 0.14), QPointF(s * 0.5, s * 0.62));
        p.drawPolyline(QPolygonF{QPointF(s * 0.3, s * 0.44), QPointF(s * 0.5, s * 0.64), QPointF(s * 0.7, s * 0.44)});
        p.drawPolyline(QPolygonF{QPointF(s * 0.18, s * 0.66), QPointF(s * 0.18, s * 0.84), QPointF(s * 0.82, s * 0.84),
                                 QPointF(s * 0.82, s * 0.66)});
        break;
    case ShellIcon::history: {
        // A clock face whose rim turns back on itself, the head of the turn at its open end: what
        // happened before.
        const QRectF face(s * 0.16, s * 0.16, s * 0.68, s * 0.68);
        // Angles are in sixteenths of a degree, and a negative span runs clockwise. The arc goes
        // from 150 degrees at the upper left round to 210 at the lower left, leaving a gap of 60
        // degrees on the left.
        p.drawArc(face, 150 * 16, -300 * 16);
        // The point where the arc begins, at 150 degrees. The sine is subtracted because y grows
        // downwards: at size 18 this gives about (3.7, 5.9). It must follow the arc's start angle,
        // or the arrow head comes loose from the rim.
        const QPointF end(face.center().x() + face.width() / 2 * std::cos(150 * M_PI / 180),
                          face.center().y() - face.height() / 2 * std::sin(150 * M_PI / 180));
        p.drawPolyline(QPolygonF{end + QPointF(-s * 0.02, -s * 0.17), end, end + QPointF(s * 0.16, -s * 0.04)});
        p.drawPolyline(QPolygonF{QPointF(face.center().x(), face.top() + face.height() * 0.26), face.center(),
                                 QPointF(face.center().x() + face.width() * 0.2, face.center().y() + face.height() * 0.12)});
        break;
    }
    case ShellIcon::remove:
        // A bin under its lid.
        p.drawLine(QPointF(s * 0.16, s * 0.26), QPointF(s * 0.84, s * 0.26));
        p.drawPolyline(QPolygonF{QPointF(s * 0.4, s * 0.26), QPointF(s * 0.4, s * 0.14), QPointF(s * 0.6, s * 0.14),
                                 QPointF(s * 0.6, s * 0.26)});
        p.drawPolyline(QPolygonF{QPointF(s * 0.25, s * 0.26), QPointF(s * 0.3, s * 0.86), QPointF(s * 0.7, s * 0.86),
                                 QPointF(s * 0.75, s * 0.26)});
        p.drawLine(QPointF(s * 0.43, s * 0.42), QPointF(s * 0.43, s * 0.7));
        p.drawLine(QPointF(s * 0.57, s * 0.42), QPointF(s * 0.57, s * 0.7));
        break;
    case ShellIcon::clear:
        // A cross, the mark of emptying a field.
        p.drawLine(QPointF(s * 0.3, s * 0.3), QPointF(s * 0.7, s * 0.7));
        p.drawLine(QPointF(s * 0.7, s * 0.3), QPointF(s * 0.3, s * 0.7));
        break;
    }
}

}  // namespace

QIcon shellIcon(ShellIcon icon, const QColor& color, int size) {
    // Every screen asks for the same few icons in the theme's colours: each is drawn once.
    QString key = QStringLiteral("shellIcon|%1|%2|%3").arg(static_cast<int>(icon)).arg(color.rgba(), 8, 16).arg(size);
    // This is the only icon drawn with text, so it alone depends on the default font. With the
    // font in the key, a change of font asks for a new picture instead of the old letters.
    if (icon == ShellIcon::translate) key += u'|' + QFont().key();
    return QIcon(keptPicture(key, QSize(size, size), 2.0, [&](QPainter& p) { drawShellIcon(p, icon, color, size); }));
}

void dressSearchField(QLineEdit* field, const QColor& color) {
    // The name set at creation is what a later call looks for; a different name in either place
    // would add a second mark at each theme change.
    auto* mark = field->findChild<QAction*>(QStringLiteral("searchMark"), Qt::FindDirectChildrenOnly);
    if (!mark) {
        mark = field->addAction(QIcon(), QLineEdit::LeadingPosition);
        mark->setObjectName(QStringLiteral("searchMark"));
    }
    mark->setIcon(shellIcon(ShellIcon::search, color));
    auto* clear = field->findChild<QAction*>(QStringLiteral("clearField"), Qt::FindDirectChildrenOnly);
    if (!clear) {
        clear = field->addAction(QIcon(), QLineEdit::TrailingPosition);
        clear->setObjectName(QStringLiteral("clearField"));
        // textChanged reports only later changes, so a field that already holds text needs its
        // first state set here. Both connections are made in this branch, so they exist once per
        // field.
        clear->setVisible(!field->text().isEmpty());
        QObject::connect(field, &QLineEdit::textChanged, clear, [clear](const QString& text) { clear->setVisible(!text.isEmpty()); });
        QObject::connect(clear, &QAction::triggered, field, [field] {
            field->clear();
            // clear() emits textChanged, which hides the button, but not textEdited, which the
            // toolkit keeps for the user's edits. It is sent by hand so that listeners to typing
            // also hear of the emptying.
            emit field->textEdited(QString());
        });
    }
    clear->setIcon(shellIcon(ShellIcon::clear, color));
}

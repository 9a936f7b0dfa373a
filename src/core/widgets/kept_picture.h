#pragma once

#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QSize>
#include <QString>

// A small drawing that many widgets show alike (a tab's close cross, a navigation icon, a rounded
// box's corners): drawn once into a transparent picture kept in Qt's pixmap cache under `key`,
// which must name everything the drawing depends on. `paint` draws onto the new picture.
template <typename Paint>
QPixmap keptPicture(const QString& key, QSize size, qreal ratio, Paint&& paint) {
    QPixmap picture;
    if (QPixmapCache::find(key, &picture)) return picture;
    picture = QPixmap(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter draw(&picture);
    paint(draw);
    draw.end();
    QPixmapCache::insert(key, picture);
    return picture;
}

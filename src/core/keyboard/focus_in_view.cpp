#include "core/keyboard/focus_in_view.h"

#include <QApplication>
#include <QScrollArea>

#include <algorithm>

KeepsFocusInView::KeepsFocusInView(QObject* owner) : QObject(owner) {
    connect(qApp, &QApplication::focusChanged, this, [](QWidget*, QWidget* now) {
        if (now) bringIntoView(now);
    });
}

void KeepsFocusInView::install(QObject* owner) { new KeepsFocusInView(owner); }

void KeepsFocusInView::bringIntoView(QWidget* control) {
    // The nearest area first, so that an outer one scrolls to where the inner one has put it.
    for (QWidget* w = control; w && !w->isWindow(); w = w->parentWidget()) {
        QWidget* viewport = w->parentWidget();
        auto* area = viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
        if (!area || area->viewport() != viewport || area->widget() != w) continue;
        const QRect place(control->mapTo(w, QPoint(0, 0)), control->size());
        const QRect shown(-w->pos(), viewport->size());
        const bool fits = place.width() <= shown.width() && place.height() <= shown.height();
        // Larger than the view and partly in it: the user already sees it, and moving it would only
        // move what they were looking at.
        if (fits ? shown.contains(place) : shown.intersects(place)) continue;
        // As Tab within the area shows it: with some room around it where the view has that room.
        area->ensureWidgetVisible(control);
        const QRect nowShown(-w->pos(), viewport->size());
        if (!fits || nowShown.contains(place)) continue;
        // That shows only a text field's cursor: the whole field is shown. The margins reach a
        // pixel past each edge, since the centre of an even size lies half a pixel short of it.
        const QPoint centre = place.center();
        area->ensureVisible(centre.x(), centre.y(), place.width() / 2 + 1, place.height() / 2 + 1);
    }
}

#include "core/keyboard/focus_keeper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMoveEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <utility>

namespace {

constexpr int kLayoutPasses = 3;

// The scroll area whose view shows `w` directly, if any.
QScrollArea* areaShowing(QWidget* w) {
    QWidget* viewport = w->parentWidget();
    auto* area = viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
    return area && area->viewport() == viewport && area->widget() == w ? area : nullptr;
}

}  // namespace

FocusKeeper::FocusKeeper(QObject* owner) : QObject(owner) {
    connect(qApp, &QApplication::focusChanged, this, &FocusKeeper::onFocusChanged);
    qApp->installEventFilter(this);
}

void FocusKeeper::install(QObject* owner) { new FocusKeeper(owner); }

void FocusKeeper::onFocusChanged(QWidget* old, QWidget* now) {
    auto* button = qobject_cast<QAbstractButton*>(old);
    const bool isPushOrTool = qobject_cast<QPushButton*>(old) || qobject_cast<QToolButton*>(old);
    if (isPushOrTool && !button->isEnabled() && button->isVisible() && !disabling_) {
        // Disabled while it had the focus: the toolkit is moving the focus on, and is about to
        // scroll to where it went. Where the views stood is kept, to be put back once the button
        // has been told it is disabled.
        disabling_ = button;
        scrolled_.clear();
        // The toolkit tells the button at once; should it not, nothing waits on it past this turn.
        QTimer::singleShot(0, this, [this] {
            disabling_ = nullptr;
            scrolled_.clear();
        });
        for (QWidget* w = button; w && !w->isWindow(); w = w->parentWidget()) {
            if (QScrollArea* area = areaShowing(w)) scrolled_.insert(area, {area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()});
        }
        return;
    }
    if (disabling_) return;
    // A focus moved on meanwhile (a screen's own handler, say) is left to where it went.
    if (!now || now != QApplication::focusWidget()) return;
    bringIntoView(now);
    // A control given the focus as its row is made is not yet laid out where it will stand.
    showOnceLaidOut(now);
}

void FocusKeeper::showOnceLaidOut(QWidget* control) {
    toShow_ = control;
    if (showPending_) return;
    showPending_ = true;
    QTimer::singleShot(0, this, [this] {
        showPending_ = false;
        QWidget* control = std::exchange(toShow_, nullptr);
        if (!control || control != QApplication::focusWidget()) return;
        // Each layout that changes asks its parent's in an event of its own: a few passes settle a
        // control in a scroll area inside a screen.
        for (int pass = 0; pass < kLayoutPasses; ++pass) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        bringIntoView(control);
    });
}

void FocusKeeper::followMove(QWidget* moved, const QMoveEvent& move) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || moved->isWindow() || (moved != focus && !moved->isAncestorOf(focus))) return;
    // Only a move inside the content of the nearest scroll area: scrolling moves the content
    // itself, and where the user scrolls to is theirs.
    QScrollArea* area = areaShowing(moved) ? nullptr : [&]() -> QScrollArea* {
        for (QWidget* w = moved->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
            if (QScrollArea* showing = areaShowing(w)) return showing;
        }
        return nullptr;
    }();
    if (!area) return;
    const QRect view = area->viewport()->rect();
    const QRect place(focus->mapTo(area->viewport(), QPoint(0, 0)), focus->size());
    // In view before the layout moved it (a message shown above it, a row made before it), out of
    // it now: shown again once the layouts have settled.
    if (view.contains(place.translated(move.oldPos() - move.pos())) && !view.contains(place)) showOnceLaidOut(focus);
}

bool FocusKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Move && watched->isWidgetType()) {
        followMove(static_cast<QWidget*>(watched), *static_cast<QMoveEvent*>(event));
        return false;
    }
    if (event->type() != QEvent::EnabledChange || !watched->isWidgetType()) return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button) return false;
    if (button == disabling_ && !button->isEnabled()) {
        // The toolkit has moved the focus on and scrolled to it: the focus waits on the button's
        // row instead, and the views go back to where they stood.
        disabling_ = nullptr;
        QWidget* row = button->parentWidget();
        if (row && !row->isWindow() && button->window()->isActiveWindow()) {
            row->setFocus(Qt::OtherFocusReason);
            if (!waiting_.contains(button)) connect(button, &QObject::destroyed, this, [this, button] { waiting_.remove(button); });
            waiting_.insert(button, row);
        }
        for (auto it = scrolled_.cbegin(); it != scrolled_.cend(); ++it) {
            it.key()->horizontalScrollBar()->setValue(it.value().x());
            it.key()->verticalScrollBar()->setValue(it.value().y());
        }
        scrolled_.clear();
        return false;
    }
    if (button->isEnabled() && waiting_.contains(button)) {
        const QPointer<QWidget> row = waiting_.take(button);
        // Back, where nothing else has taken the focus meanwhile.
        if (row && row->hasFocus() && button->isVisible()) button->setFocus(Qt::OtherFocusReason);
    }
    return false;
}

void FocusKeeper::bringIntoView(QWidget* control) {
    // The nearest area first, so that an outer one scrolls to where the inner one has put it.
    for (QWidget* w = control; w && !w->isWindow(); w = w->parentWidget()) {
        QScrollArea* area = areaShowing(w);
        if (!area) continue;
        QWidget* viewport = area->viewport();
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

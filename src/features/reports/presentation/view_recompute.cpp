#include "features/reports/presentation/view_recompute.h"

#include "data/db/books_revision.h"

#include <QEvent>
#include <QWidget>

ViewRecompute::ViewRecompute(QWidget* view, BooksRevision& revision, std::function<void()> recompute)
    : QObject(view), view_(view), recompute_(std::move(recompute)) {
    view_->installEventFilter(this);
    connect(&revision, &BooksRevision::changed, this, [this] {
        if (view_->isVisible()) {
            run();
        } else {
            stale_ = true;
        }
    });
    run();
}

bool ViewRecompute::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::Show && stale_) run();
    return QObject::eventFilter(watched, event);
}

void ViewRecompute::run() {
    stale_ = false;
    ++count_;
    recompute_();
}

/*
 * Decides when a report query runs, with three flags: stale_ holds a request for a hidden view,
 * running_ marks a query in flight, and again_ lets finished() start one more.
 */
#include "features/reports/presentation/report_recompute.h"

#include "data/db/books_revision.h"

#include <QEvent>
#include <QWidget>

ReportRecomputeBase::ReportRecomputeBase(CompanyScope& scope, QWidget* view) : QObject(view), scope_(scope), view_(view) {
    view->installEventFilter(this);
    connect(&scope_.booksRevision(), &BooksRevision::changed, this, [this] { request(); });
}

void ReportRecomputeBase::start() { request(); }

bool ReportRecomputeBase::viewVisible() const { return view_ && view_->isVisible(); }

void ReportRecomputeBase::request() {
    // Visibility is tested before running_, so a change that reaches a hidden view during a run is
    // kept in stale_, not again_.
    if (!viewVisible()) {
        stale_ = true;
        return;
    }
    if (running_) {
        again_ = true;
        return;
    }
    stale_ = false;
    running_ = true;
    ++count_;
    run();
}

void ReportRecomputeBase::finished() {
    running_ = false;
    if (again_) {
        again_ = false;
        request();
    }
}

bool ReportRecomputeBase::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::Show && stale_) request();
    return QObject::eventFilter(watched, event);
}

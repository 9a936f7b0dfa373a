#include "features/reports/presentation/view_recompute.h"

ViewRecompute::ViewRecompute(QWidget* view, CompanyScope& scope, std::function<void()> recompute)
    : ReportRecomputeBase(scope, view), recompute_(std::move(recompute)) {
    start();
}

void ViewRecompute::run() {
    // The view starts its own read and keeps its figures until the answer is complete.
    recompute_();
    finished();
}

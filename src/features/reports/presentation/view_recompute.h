#pragma once

#include "features/reports/presentation/report_recompute.h"

#include <functional>

// Keeps a view that reads its own figures in step with the books, by the same rule as a report
// query: `recompute` runs once at the start, once per committed change while the view is on screen,
// and for a view hidden when the books changed, once when it is shown again.
class ViewRecompute : public ReportRecomputeBase {
    Q_OBJECT

public:
    ViewRecompute(QWidget* view, CompanyScope& scope, std::function<void()> recompute);

    // How many times the recompute has run, the first one included.
    int count() const { return recomputeCount(); }
    // Whether a change is waiting for the view to be shown.
    bool isStale() const { return isPending(); }

protected:
    void run() override;

private:
    std::function<void()> recompute_;
};

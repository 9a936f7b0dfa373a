#pragma once

#include "core/widgets/watched_value.h"
#include "data/db/app_database.h"
#include "data/providers/company_scope.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Keeps one report's figures in step with the books. Each committed change of the open company
// file asks for one recompute while the view is visible; changes that land while a recompute is
// running are folded into a single further one, and a hidden view only notes that it is stale and
// recomputes when it is shown again. The figures on screen are replaced only by a complete new
// answer, so a view never shows a half-updated statement: until the answer arrives it keeps the
// figures it had.
class ReportRecomputeBase : public QObject {
    Q_OBJECT

public:
    ReportRecomputeBase(CompanyScope& scope, QWidget* view);

    // Starts the first computation (now when the view is visible, else when it is shown).
    void start();
    // How many computations were started since the view was built.
    int recomputeCount() const { return count_; }
    // Whether a computation is running or waiting for the view to be shown.
    bool isPending() const { return running_ || stale_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Starts the query; the subclass calls `finished` when its answer has been delivered.
    virtual void run() = 0;
    void finished();

    CompanyScope& scope_;

private:
    void request();
    bool viewVisible() const;

    QPointer<QWidget> view_;
    int count_ = 0;
    bool running_ = false;
    bool again_ = false;
    bool stale_ = false;
};

// A report query of the open company recomputed as above. `query` runs on the database's worker
// and must read only through what it captured (a repository of the scope); `onChange` runs on the
// interface thread after every new answer or error.
template <class T>
class ReportRecompute : public ReportRecomputeBase {
public:
    ReportRecompute(CompanyScope& scope, QWidget* view, std::function<T()> query, std::function<void()> onChange)
        : ReportRecomputeBase(scope, view), query_(std::move(query)), onChange_(std::move(onChange)) {}

    const WatchedValue<T>& value() const { return value_; }

protected:
    void run() override {
        scope_.database().submit<T>(this, query_, value_.onResult([this] { deliver(); }), value_.onError([this] { deliver(); }));
    }

private:
    void deliver() {
        onChange_();
        finished();
    }

    std::function<T()> query_;
    std::function<void()> onChange_;
    WatchedValue<T> value_;
};

#pragma once

#include <QObject>

#include <functional>

class BooksRevision;
class QWidget;

// Keeps a report view in step with the books: the view's recompute runs once at the start, once
// per committed change while the view is on screen, and for a view that was hidden when the books
// changed, once when it is shown again (however many changes it missed).
class ViewRecompute : public QObject {
    Q_OBJECT

public:
    ViewRecompute(QWidget* view, BooksRevision& revision, std::function<void()> recompute);

    // How many times the recompute has run, the first one included.
    int count() const { return count_; }
    // Whether a change is waiting for the view to be shown.
    bool isStale() const { return stale_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void run();

    QWidget* view_;
    std::function<void()> recompute_;
    bool stale_ = false;
    int count_ = 0;
};

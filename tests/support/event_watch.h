#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <functional>
#include <utility>

// Counts the events of one type a widget gets (a paint, a resize) and those at which it stands in
// a state the test calls broken: a frame a user at a real window sees, or a length that cuts a
// list's scroll offset short, though the next turn of the event loop mends the state itself.
class EventWatch : public QObject {
public:
    EventWatch(QWidget* watched, QEvent::Type type, std::function<bool()> whole) : type_(type), whole_(std::move(whole)) {
        watched->installEventFilter(this);
    }

    int seen() const { return seen_; }
    int broken() const { return broken_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_) {
            ++seen_;
            if (!whole_()) ++broken_;
        }
        return false;
    }

private:
    QEvent::Type type_;
    std::function<bool()> whole_;
    int seen_ = 0;
    int broken_ = 0;
};

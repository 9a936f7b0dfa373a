/*
 * Links widgets to the scope above them. A lookup climbs the parent chain to the nearest widget
 * that is also a scope, and a change notice goes to a root and its descendants, where event
 * filters turn it into calls of the followers.
 */
#include "core/widgets/ui_scope.h"

#include "core/widgets/kept_text_layouts.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace {

// Watches a widget for the scope's change notice and calls its follower.
class ScopeFollower : public QObject {
public:
    ScopeFollower(QWidget* widget, std::function<void()> follow) : QObject(widget), follow_(std::move(follow)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == kUiScopeChangedEvent) follow_();
        // The notice is passed on, so the widget and its other filters still see it.
        return false;
    }

private:
    std::function<void()> follow_;
};

}  // namespace

UiScope::UiScope() : keptTextLayouts_(std::make_unique<KeptTextLayouts>()) {}

UiScope::~UiScope() = default;

const UiScope* UiScope::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const auto* scope = dynamic_cast<const UiScope*>(w)) return scope;
    }
    return nullptr;
}

void notifyUiScopeChanged(QWidget* root) {
    QList<QPointer<QWidget>> targets{root};
    for (QWidget* child : root->findChildren<QWidget*>()) targets.append(child);
    // The guarded pointers turn null if a handler deletes a widget still waiting in the list.
    for (const QPointer<QWidget>& target : targets) {
        if (!target) continue;
        QEvent event(kUiScopeChangedEvent);
        QCoreApplication::sendEvent(target, &event);
    }
}

void followUiScope(QWidget* widget, std::function<void()> follow) {
    follow();
    // Parented to the widget, the follower is deleted with it.
    new ScopeFollower(widget, std::move(follow));
}

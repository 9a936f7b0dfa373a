#include "core/widgets/ui_scope.h"

#include "core/widgets/kept_text_layouts.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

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
    for (const QPointer<QWidget>& target : targets) {
        if (!target) continue;
        QEvent event(kUiScopeChangedEvent);
        QCoreApplication::sendEvent(target, &event);
    }
}

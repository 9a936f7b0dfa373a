#pragma once

#include <QEvent>

#include <functional>
#include <memory>

class AppLocalizations;
class AppMessenger;
class AppTheme;
class KeptTextLayouts;
class QWidget;

// What a window hands down to every widget inside it: the theme, the catalogue of the language in
// force, the window's one messenger and the text layouts its widgets keep. Widgets find it by
// walking up their parents, the way a screen asks its surroundings rather than a process-wide
// object.
class UiScope {
public:
    UiScope();
    virtual ~UiScope();

    virtual const AppTheme& theme() const = 0;
    virtual const AppLocalizations& localizations() const = 0;
    // The window's messenger, or none while the window has none.
    virtual AppMessenger* messenger() const = 0;
    // What the window's texts worked out about their lines, kept for the next widget showing the
    // same text and released with the window. A store of results, so reachable from a const scope.
    KeptTextLayouts& keptTextLayouts() const { return *keptTextLayouts_; }

    // The scope of the nearest widget at or above `widget` that provides one.
    static const UiScope* of(const QWidget* widget);

private:
    std::unique_ptr<KeptTextLayouts> keptTextLayouts_;
};

// Sent by a scope to every widget inside it after the theme or the language changed, so that
// widgets that draw or word themselves can follow.
inline const QEvent::Type kUiScopeChangedEvent = static_cast<QEvent::Type>(QEvent::User + 401);

// Sends the change notice to `root` and every widget below it.
void notifyUiScopeChanged(QWidget* root);

// Calls `follow` now and again each time `widget` is told of a change of its window's theme or
// language: for what a widget takes once from the theme, such as a style sheet's colours, and must
// take again when the theme changes while it is shown.
void followUiScope(QWidget* widget, std::function<void()> follow);

#pragma once

#include "core/theme/app_theme.h"
#include "core/widgets/ui_scope.h"
#include "l10n/app_localizations.h"

#include <QPointer>
#include <QSize>
#include <QVariantAnimation>
#include <QWidget>

class AppContext;
class CompanyScope;

// The one window. What fills it follows from two values alone: the company gate shows the
// gateway until a company fiscal year is open, the operator gate the sign-in until an operator
// has signed in, and then the shell. It carries the theme, the language (with the layout
// direction and the title) and the window's messenger down to every screen.
class KelvaroApp : public QWidget, public UiScope {
    Q_OBJECT

public:
    enum class Page { gateway, login, shell };

    static constexpr int kThemeChangeMs = 200;
    static constexpr QSize kUsualSize{1280, 800};
    static constexpr QSize kMinimumSize{360, 480};

    explicit KelvaroApp(AppContext& context);
    ~KelvaroApp() override;

    const AppTheme& theme() const override { return theme_; }
    const AppLocalizations& localizations() const override { return localizations_; }
    AppMessenger* messenger() const override { return messenger_; }

    // Shows the window on the screen it opens on, whole: at its usual size where that screen's
    // available area holds it, otherwise maximised within that area.
    void showOnItsScreen();

    Page page() const { return page_; }
    QWidget* currentScreen() const { return screen_; }

private:
    void applyLocale();
    void applyTheme(bool animate);
    void paintTheme(const AppTheme& theme);
    void refreshGates();
    QWidget* buildScreen(Page page, CompanyScope* scope);

    AppContext& context_;
    AppTheme theme_;
    AppTheme themeFrom_;
    AppTheme themeTo_;
    QVariantAnimation themeChange_;
    AppLocalizations localizations_;
    AppMessenger* messenger_;
    QWidget* content_;
    QPointer<QWidget> screen_;
    Page page_ = Page::gateway;
    QPointer<CompanyScope> screenScope_;
};

#pragma once

#include "core/keyboard/enter_presses_buttons.h"
#include "core/keyboard/focus_keeper.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_messenger.h"
#include "core/widgets/ui_scope.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>
#include <QWidget>

#include <memory>

// A window scope for testing one widget on its own: a theme, a language and a messenger, and the
// keys of the program's own window (Enter presses the focused button, the focus is kept in view).
class TestUiScope : public QWidget, public UiScope {
public:
    explicit TestUiScope(AppTheme theme = AppTheme::light(), const QLocale& locale = QLocale(QLocale::English))
        : theme_(std::move(theme)), localizations_(lookupAppLocalizations(locale)) {
        messenger_ = new AppMessenger(this);
        EnterPressesButtons::install(this);
        FocusKeeper::install(this);
        resize(640, 480);
    }

    const AppTheme& theme() const override { return theme_; }
    const AppLocalizations& localizations() const override { return localizations_; }
    AppMessenger* messenger() const override { return messenger_; }

    // A window dressed as the application's in `theme` and the direction of `locale`'s language,
    // with an empty margin-free column for the widget under test.
    static std::unique_ptr<TestUiScope> dressed(AppTheme theme, const QLocale& locale, QSize size) {
        auto window = std::make_unique<TestUiScope>(std::move(theme), locale);
        window->resize(size);
        if (locale.language() == QLocale::Arabic) window->setLayoutDirection(Qt::RightToLeft);
        window->setPalette(window->theme().palette());
        window->setStyleSheet(window->theme().styleSheet());
        window->setAutoFillBackground(true);
        (new QVBoxLayout(window.get()))->setContentsMargins(0, 0, 0, 0);
        return window;
    }

    void setLanguage(const QLocale& locale) {
        localizations_ = lookupAppLocalizations(locale);
        notifyUiScopeChanged(this);
    }

private:
    AppTheme theme_;
    AppLocalizations localizations_;
    AppMessenger* messenger_;
};

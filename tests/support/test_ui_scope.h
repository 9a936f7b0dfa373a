#pragma once

#include "core/theme/app_theme.h"
#include "core/widgets/app_messenger.h"
#include "core/widgets/ui_scope.h"
#include "l10n/app_localizations.h"

#include <QWidget>

// A window scope for testing one widget on its own: a theme, a language and a messenger.
class TestUiScope : public QWidget, public UiScope {
public:
    explicit TestUiScope(AppTheme theme = AppTheme::light(), const QLocale& locale = QLocale(QLocale::English))
        : theme_(std::move(theme)), localizations_(lookupAppLocalizations(locale)) {
        messenger_ = new AppMessenger(this);
        resize(640, 480);
    }

    const AppTheme& theme() const override { return theme_; }
    const AppLocalizations& localizations() const override { return localizations_; }
    AppMessenger* messenger() const override { return messenger_; }

    void setLanguage(const QLocale& locale) {
        localizations_ = lookupAppLocalizations(locale);
        notifyUiScopeChanged(this);
    }

private:
    AppTheme theme_;
    AppLocalizations localizations_;
    AppMessenger* messenger_;
};

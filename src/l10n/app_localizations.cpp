#include "l10n/app_localizations.h"

#include "core/widgets/ui_scope.h"

#include <stdexcept>

AppLocalizations lookupAppLocalizations(const QLocale& locale) {
    switch (locale.language()) {
    case QLocale::English:
        return AppLocalizations(QStringLiteral("en"), AppLanguage::english);
    case QLocale::Arabic:
        return AppLocalizations(QStringLiteral("ar"), AppLanguage::arabic);
    default:
        throw std::invalid_argument(
            QStringLiteral("No catalogue for the locale \"%1\"").arg(locale.name()).toStdString());
    }
}

const AppLocalizations* AppLocalizations::of(const QWidget* widget) {
    const UiScope* scope = UiScope::of(widget);
    return scope ? &scope->localizations() : nullptr;
}

const AppLocalizations& AppLocalizations::require(const QWidget* widget) {
    const AppLocalizations* found = of(widget);
    if (!found) throw std::logic_error("A screen was built outside the window's localization scope");
    return *found;
}

QString leftToRightRun(const QString& text) {
    // A left-to-right mark before the run: its digits then count as European digits, and the
    // separators between them keep them together.
    return QChar(0x200E) + text;
}

QString dateRangeText(const QString& firstDay, const QString& lastDay) {
    const QChar leftToRight(0x200E);
    const QChar rightToLeft(0x200F);
    // Each date is closed by a left-to-right mark and the dash is held between right-to-left
    // marks, so the two dates never merge into one left-to-right run.
    return leftToRight + firstDay + leftToRight + rightToLeft + QStringLiteral(" – ") + rightToLeft + leftToRight + lastDay +
           leftToRight;
}

/*
 * Turns a stray exception into a log line and then, if the window can show one, a notice. Logging
 * comes first and needs no window, so the error is recorded even when the display step returns
 * early.
 */
#include "core/widgets/uncaught_error_notice.h"

#include "core/errors/friendly_error_message.h"
#include "core/widgets/app_messenger.h"
#include "l10n/app_localizations.h"

#include <QDebug>

namespace {

QString describe(std::exception_ptr error) {
    if (!error) return QStringLiteral("(no error)");
    try {
        // An exception pointer cannot be read directly, so it is thrown again here to reach its
        // text.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("(an error that is not an exception)");
    }
}

}  // namespace

void UncaughtErrorNotice::report(std::exception_ptr error) const {
    qWarning().noquote() << "Uncaught error:" << describe(error);
    showUncaughtError(window_, error);
}

std::function<void(std::exception_ptr)> UncaughtErrorNotice::handler() const {
    // The callback captures `this`, so the notice object must outlive every copy of it.
    return [this](std::exception_ptr error) { report(error); };
}

void UncaughtErrorNotice::showUncaughtError(const QWidget* window, std::exception_ptr error) {
    if (!window) return;
    AppMessenger* messenger = AppMessenger::of(window);
    const AppLocalizations* localizations = AppLocalizations::of(window);
    if (!messenger || !localizations) return;
    messenger->hideCurrent();
    messenger->showMessage(friendlyErrorMessage(localizations->language(), error));
}

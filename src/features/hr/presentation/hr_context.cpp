#include "features/hr/presentation/hr_context.h"

#include "core/errors/friendly_error_message.h"
#include "core/widgets/app_messenger.h"
#include "l10n/app_localizations.h"

#include <QLabel>

namespace hr_ui {

QString errorSentence(const QWidget* widget, std::exception_ptr error) {
    return friendlyErrorMessage(AppLocalizations::require(widget).language(), error);
}

void showMessage(QWidget* label, const QString& text) {
    if (auto* l = qobject_cast<QLabel*>(label)) l->setText(text);
    label->setVisible(!text.isEmpty());
}

void snack(const QWidget* widget, const QString& text) {
    if (AppMessenger* messenger = AppMessenger::of(widget)) messenger->showMessage(text);
}

}  // namespace hr_ui

/*
 * Joins the message and the authority's texts into the one line `what()` returns, and keeps each
 * part separately for the accessors.
 */
#include "data/repositories/zatca/zatca_onboarding_exception.h"

namespace {

// With the message "Stopped" and the texts "A" and "B" this gives "ZatcaOnboardingException:
// Stopped [A; B]"; with no texts the brackets are left out.
QString describe(const QString& message, const QStringList& authorityMessages) {
    QString text = QStringLiteral("ZatcaOnboardingException: ") + message;
    if (!authorityMessages.isEmpty()) text += QStringLiteral(" [%1]").arg(authorityMessages.join(QStringLiteral("; ")));
    return text;
}

}  // namespace

// The base class is initialised before the members, so `describe` reads `message` and
// `authorityMessages` while they still hold their text; the moves come after it.
ZatcaOnboardingException::ZatcaOnboardingException(QString message, ZatcaOnboardingFailure failure,
                                                   QList<ZatcaCsrProblem> problems,
                                                   std::optional<ZatcaComplianceDocument> document,
                                                   std::optional<ZatcaApiEnvironment> environment,
                                                   QStringList authorityMessages, std::optional<ZatcaApiException> cause)
    : std::runtime_error(describe(message, authorityMessages).toStdString()),
      message_(std::move(message)),
      failure_(failure),
      problems_(std::move(problems)),
      document_(document),
      environment_(environment),
      authorityMessages_(std::move(authorityMessages)),
      cause_(std::move(cause)) {}

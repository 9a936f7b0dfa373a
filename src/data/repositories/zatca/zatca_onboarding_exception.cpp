#include "data/repositories/zatca/zatca_onboarding_exception.h"

namespace {

QString describe(const QString& message, const QStringList& authorityMessages) {
    QString text = QStringLiteral("ZatcaOnboardingException: ") + message;
    if (!authorityMessages.isEmpty()) text += QStringLiteral(" [%1]").arg(authorityMessages.join(QStringLiteral("; ")));
    return text;
}

}  // namespace

ZatcaOnboardingException::ZatcaOnboardingException(QString message, ZatcaOnboardingFailure failure, Details details)
    : std::runtime_error(describe(message, details.authorityMessages).toStdString()),
      message_(std::move(message)),
      failure_(failure),
      details_(std::move(details)) {}

#pragma once

#include "data/db/sql/enum_traits.h"
#include "data/repositories/zatca/zatca_api_environment.h"
#include "data/repositories/zatca/zatca_api_exception.h"
#include "data/repositories/zatca/zatca_compliance_document.h"
#include "data/repositories/zatca/zatca_csr_problem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <stdexcept>
#include <string_view>

enum class ZatcaOnboardingFailure {
    otherEnvironment, notStarted, badOtp, detailsInvalid, complianceCertificateRefused,
    complianceCertificateIncomplete, complianceCheckIncomplete, complianceCheckRefused, productionCertificateRefused
};

template <>
struct EnumTraits<ZatcaOnboardingFailure> {
    static constexpr std::string_view typeName = "ZatcaOnboardingFailure";
    static constexpr auto names = std::to_array<std::string_view>({
        "otherEnvironment", "notStarted", "badOtp", "detailsInvalid", "complianceCertificateRefused",
        "complianceCertificateIncomplete", "complianceCheckIncomplete", "complianceCheckRefused",
        "productionCertificateRefused"});
};

// Onboarding with the tax authority stopped. Which fields are filled depends on the failure:
// the problems for `detailsInvalid`, the document for the compliance-check failures, the
// environment already onboarded for `otherEnvironment`.
class ZatcaOnboardingException : public std::runtime_error {
public:
    struct Details {
        QList<ZatcaCsrProblem> problems;
        std::optional<ZatcaComplianceDocument> document;
        std::optional<ZatcaApiEnvironment> environment;
        QStringList authorityMessages;
        std::optional<ZatcaApiException> cause;
    };

    ZatcaOnboardingException(QString message, ZatcaOnboardingFailure failure, Details details = {});

    const QString& message() const { return message_; }
    ZatcaOnboardingFailure failure() const { return failure_; }
    const QList<ZatcaCsrProblem>& problems() const { return details_.problems; }
    const std::optional<ZatcaComplianceDocument>& document() const { return details_.document; }
    const std::optional<ZatcaApiEnvironment>& environment() const { return details_.environment; }
    const QStringList& authorityMessages() const { return details_.authorityMessages; }
    const std::optional<ZatcaApiException>& cause() const { return details_.cause; }

private:
    QString message_;
    ZatcaOnboardingFailure failure_;
    Details details_;
};

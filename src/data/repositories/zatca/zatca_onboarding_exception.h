/*
 * Carries a stopped onboarding to whoever catches it: a failure kind to branch on, with optional
 * details that the thrower supplies. Everything is set in the constructor and the accessors only
 * read, so the details stay the same however far the exception travels. `what()` gives one joined
 * line, while the accessors give its parts and the data behind them.
 */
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
    // The names stand in the enumerators' order, so `badOtp`, value 2, is `names[2]`; a new
    // failure has to go in at the same position in both lists.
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
    // The details are positional: to pass authority texts, a caller must also write out the
    // problems, document and environment before them, empty where they do not apply.
    ZatcaOnboardingException(QString message, ZatcaOnboardingFailure failure, QList<ZatcaCsrProblem> problems = {},
                             std::optional<ZatcaComplianceDocument> document = std::nullopt,
                             std::optional<ZatcaApiEnvironment> environment = std::nullopt,
                             QStringList authorityMessages = {}, std::optional<ZatcaApiException> cause = std::nullopt);

    // The bare message, without the class prefix and the bracketed authority texts found in
    // `what()`.
    const QString& message() const { return message_; }
    ZatcaOnboardingFailure failure() const { return failure_; }
    const QList<ZatcaCsrProblem>& problems() const { return problems_; }
    const std::optional<ZatcaComplianceDocument>& document() const { return document_; }
    const std::optional<ZatcaApiEnvironment>& environment() const { return environment_; }
    // The texts the authority returned, shown to the user after the sentence for the failure.
    const QStringList& authorityMessages() const { return authorityMessages_; }
    // Held by value, so it can still be read after the handler that caught the gateway's exception
    // has ended.
    const std::optional<ZatcaApiException>& cause() const { return cause_; }

private:
    QString message_;
    ZatcaOnboardingFailure failure_;
    QList<ZatcaCsrProblem> problems_;
    std::optional<ZatcaComplianceDocument> document_;
    std::optional<ZatcaApiEnvironment> environment_;
    QStringList authorityMessages_;
    std::optional<ZatcaApiException> cause_;
};

/*
 * Builds the two e-invoicing exceptions with and without their optional parts and compares what()
 * word for word, so a change in punctuation or order fails here.
 */
#include "data/repositories/zatca/zatca_onboarding_exception.h"

#include <gtest/gtest.h>

namespace {

// The developer texts of the e-invoicing failures: logs and debugging read them, users never do.
TEST(ZatcaExceptionsTest, TextFormsCarryTheAuthoritysMessages) {
    const ZatcaApiException withStatus(ZatcaApiFailure::invalidRequest, 400, {"E1", "E2"}, "Reporting failed");
    EXPECT_STREQ(withStatus.what(), "ZatcaApiException(invalidRequest, HTTP 400): Reporting failed [E1; E2]");
    // With no HTTP status the text shows "-" in its place, and an empty message list drops the
    // brackets altogether.
    const ZatcaApiException unreachable(ZatcaApiFailure::unreachable, std::nullopt, {}, "Timed out");
    EXPECT_STREQ(unreachable.what(), "ZatcaApiException(unreachable, HTTP -): Timed out");

    const ZatcaOnboardingException onboarding("Compliance check failed", ZatcaOnboardingFailure::complianceCheckRefused, {},
                                              ZatcaComplianceDocument{true, ZatcaDocumentType::debitNote}, std::nullopt,
                                              {"Invalid hash"}, withStatus);
    // Only the onboarding failure's own message is printed; E1 and E2 of the cause stay out and
    // are reached through cause().
    EXPECT_STREQ(onboarding.what(), "ZatcaOnboardingException: Compliance check failed [Invalid hash]");
    ASSERT_TRUE(onboarding.cause().has_value());
    EXPECT_EQ(onboarding.cause()->failure(), ZatcaApiFailure::invalidRequest);
    EXPECT_STREQ(ZatcaOnboardingException("Not started", ZatcaOnboardingFailure::notStarted).what(),
                 "ZatcaOnboardingException: Not started");
}

}  // namespace

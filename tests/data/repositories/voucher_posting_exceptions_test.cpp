/*
 * Checks the exact what() text of the posting and permission exceptions. Each is thrown and caught
 * as std::exception, so the test also relies on their deriving from it.
 */
#include "data/rbac/permission_denied_exception.h"
#include "data/repositories/voucher_posting_exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The time of day is set on purpose: the expected texts show dates alone, so it must be dropped.
QDateTime day(int year, int month, int dayOfMonth) { return QDateTime(QDate(year, month, dayOfMonth), QTime(10, 30)); }

// The developer texts of the posting refusals: logs and debugging read them, users never do.
TEST(VoucherPostingExceptionsTest, TextFormsNameTheirData) {
    struct TextCase {
        // The exceptions have different types, so each case stores a function that throws its own
        // rather than a shared value.
        std::function<void()> raise;
        std::string text;
    };
    // The first difference lies beyond 64 bits and must be printed in full, without rounding or
    // wrapping. The stock refusal carries quantities, but its text names just the reason.
    const std::vector<TextCase> cases = {
        {[] { throw UnbalancedVoucherException(BigInt("-18446744073709551617")); },
         "Voucher entries do not balance: difference of -18446744073709551617 minor units"},
        {[] { throw ReservedVoucherNumberException("rev-12"); },
         "Voucher numbers starting with REV- are reserved for reversals: rev-12"},
        {[] { throw VoucherNumberRequiredException(); }, "A voucher needs a number"},
        {[] { throw DuplicateVoucherNumberException(VoucherType::creditNote, "CN-0004"); },
         "The number CN-0004 is already used by another creditNote voucher"},
        {[] { throw VoucherDateOutsideFiscalYearException(day(2025, 8, 1), {day(2024, 7, 1), day(2025, 6, 30)}); },
         "The voucher date 2025-08-01 is outside the fiscal year 2024-07-01 to 2025-06-30"},
        {[] { throw BillAllocationRefusedException("INV-7", BigInt(1000), BigInt(-1500)); },
         "Bill INV-7 has 1000 open, so -1500 cannot be set against it"},
        {[] { throw StockLineRefusedException(StockLineRefusal::notEnoughStock, {{BigInt(5), BigInt(0)}}); },
         "Stock lines refused: notEnoughStock"},
        {[] { throw PermissionDeniedException(GuardedAction::manageEInvoiceOnboarding, OperatorRole::accountant); },
         "This operator's role (accountant) is not permitted: manageEInvoiceOnboarding"},
    };
    for (const auto& c : cases) {
        try {
            c.raise();
            // Reached when the function returns normally; without it such a case would pass
            // unnoticed.
            ADD_FAILURE() << "nothing thrown for " << c.text;
        } catch (const std::exception& error) {
            EXPECT_EQ(error.what(), c.text);
        }
    }
}

}  // namespace

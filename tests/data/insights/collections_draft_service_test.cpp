#include "data/insights/collections_draft_service.h"

#include "data/repositories/books_fixture.h"

#include <gtest/gtest.h>

namespace {

class CollectionsDraftServiceTest : public ::testing::Test {
protected:
    // Posted sales to the customer on the given days of 2025 (day 0 is 1 January).
    void salesOn(std::initializer_list<int> days, VoucherStatus status = VoucherStatus::posted) {
        for (const int day : days) {
            books.rawVoucher(VoucherType::sales, QStringLiteral("S-%1").arg(++numbers), BooksFixture::day(day),
                             {{books.customer, 1000}, {books.sales, -1000}}, status);
        }
    }

    BooksFixture books;
    int numbers = 0;
};

TEST_F(CollectionsDraftServiceTest, ClassifiesByTheAverageGapBetweenPostedVouchers) {
    EXPECT_EQ(CollectionsDraftService::classifyPaymentHabit(books.db(), books.customer), PaymentHabit::notClassifiable);
    salesOn({0});
    salesOn({5, 200}, VoucherStatus::draft);  // drafts never count
    EXPECT_EQ(CollectionsDraftService::classifyPaymentHabit(books.db(), books.customer), PaymentHabit::notClassifiable);
    salesOn({30});
    EXPECT_EQ(CollectionsDraftService::classifyPaymentHabit(books.db(), books.customer), PaymentHabit::prompt);  // 30
    salesOn({92});
    EXPECT_EQ(CollectionsDraftService::classifyPaymentHabit(books.db(), books.customer), PaymentHabit::occasionallyLate);  // 46
    salesOn({215});
    EXPECT_EQ(CollectionsDraftService::classifyPaymentHabit(books.db(), books.customer), PaymentHabit::chronicallyLate);  // 215/3 = 71.7
}

TEST_F(CollectionsDraftServiceTest, WordsTheDraftByHabitAndEncodesItAsAMailAddress) {
    const auto draft = [&](std::optional<std::int64_t> days, std::int64_t places) {
        return CollectionsDraftService::draftFollowUp(books.db(), QStringLiteral("Acme & Sons"), days, books.customer,
                                                      QStringLiteral("Customer A"), 123456, places);
    };
    EXPECT_EQ(draft(std::nullopt, 2),
              (CollectionsDraft{"Friendly reminder: balance with Acme & Sons",
                                "Dear Customer A,\n\nJust a friendly reminder of an outstanding balance of 1234.56. We appreciate your "
                                "business and wanted to check in — please reach out if there's anything we can help with.\n\nRegards,\nAcme & Sons"}));
    // Three decimal places are divided by a thousand, not by a hundred.
    salesOn({0, 45});
    EXPECT_EQ(draft(12, 3).body,
              "Dear Customer A,\n\nWe wanted to follow up on an outstanding balance of 123.456, last active 12 days ago. Please let us know if "
              "you have any questions, or if there's anything we can do to help arrange payment.\n\nRegards,\nAcme & Sons");
    salesOn({200});
    EXPECT_EQ(draft(std::nullopt, 2).subject, "Final notice: overdue balance with Acme & Sons");
    EXPECT_TRUE(draft(std::nullopt, 2).body.contains("no activity recorded in some time."));

    EXPECT_EQ(CollectionsDraftService::reminderMailUrl({"Hi? A&B", "Line 1\nit's (5*2)! ~ok"}),
              "mailto:?subject=Hi%3F%20A%26B&body=Line%201%0Ait's%20(5*2)!%20~ok");
}

}  // namespace

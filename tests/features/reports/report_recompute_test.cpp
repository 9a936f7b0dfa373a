#include "features/reports/presentation/report_recompute.h"
#include "features/reports/presentation/trial_balance_view.h"

#include "report_views_fixture.h"

namespace {

class ReportRecomputeTest : public ReportViewsFixture {};

}  // namespace

TEST_F(ReportRecomputeTest, OneRecomputePerCommitWhileShownAndOneOnShowingAfterChanges) {
    post(cash_, capital_, 100000);
    auto* tb = show<TrialBalanceView>(false, false, TrialBalanceView::DrillToLedger());
    EXPECT_EQ(tb->recomputeCount(), 1);
    const auto totals = [&] { return tb->rowTexts().value(tb->rowTexts().size() - 1); };
    EXPECT_EQ(totals(), "Total | " + money(100000) + " | " + money(100000));

    // Each posting, one at a time: one recompute each, and the new figures in place.
    for (int i = 1; i <= 3; ++i) {
        post(cash_, sales_, 10000);
        ASSERT_TRUE(QTest::qWaitFor([&] { return tb->recomputeCount() == 1 + i; }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return totals() == "Total | " + money(100000 + 10000 * i) + " | " + money(100000 + 10000 * i); }, 5000));
    }
    EXPECT_EQ(tb->recomputeCount(), 4);

    // Three commits in a burst: the one already running and one more for everything after it.
    post(cash_, sales_, 1000);
    post(cash_, sales_, 1000);
    post(cash_, sales_, 1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return totals() == "Total | " + money(133000) + " | " + money(133000); }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(tb->recomputeCount(), 6);

    // A hidden view only notes the change; shown again it recomputes once.
    tb->hide();
    post(cash_, sales_, 500);
    post(cash_, sales_, 500);
    QTest::qWait(100);
    EXPECT_EQ(tb->recomputeCount(), 6);
    EXPECT_EQ(totals(), "Total | " + money(133000) + " | " + money(133000)) << "the last figures stay until new ones arrive";
    tb->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return totals() == "Total | " + money(134000) + " | " + money(134000); }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(tb->recomputeCount(), 7);
}

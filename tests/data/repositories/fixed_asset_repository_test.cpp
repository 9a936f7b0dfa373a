/*
 * Checks fixed asset depreciation from end to end: a van is created, the clock and the signed-in
 * operator are set on the shared books, and a run is posted and compared with the vouchers,
 * entries, posting rows and ledger balances it leaves. The amount due is what has accrued up to
 * books.now less what already counts as posted, so the tests move the clock, reverse a run or
 * write vouchers directly to shift either side. Refusals are compared by outcome name, together
 * with row counts that show nothing was written. The last test covers creating and disposing of
 * assets, with their audit rows.
 */
#include "data/repositories/fixed_asset_repository.h"

#include "data/repositories/asset_books.h"
#include "data/repositories/voucher_posting_exceptions.h"

#include <gtest/gtest.h>

namespace {

// googletest builds a new fixture object for each test, so clock, operator and rows set through
// books do not carry over from one test to the next.
class FixedAssetRepositoryTest : public ::testing::Test {
protected:
    // 3,650.00 over 5 years from 1 January 2025: 2.00 a whole day.
    std::int64_t van(const QString& name = QStringLiteral("Van")) {
        // 365000 over 5 years is 73000 a year, or 200 for each of 365 days. The expected amounts
        // in the depreciation tests rest on this rate, so changing the cost, the life or the
        // acquisition date here means working them out again.
        return books.assets.create(NewFixedAsset{.name = name,
                                                 .assetLedgerId = books.equipment,
                                                 .depreciationExpenseLedgerId = books.depreciation,
                                                 .accumulatedDepreciationLedgerId = books.accumulated,
                                                 .acquisitionDate = QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
                                                 .acquisitionCostMinor = 365000,
                                                 .depreciationMethod = DepreciationMethod::straightLine,
                                                 .usefulLifeYears = 5});
    }

    // Posts for whoever is signed in at the moment of the call, so a test changes the operator by
    // assigning books.signedIn first. With nobody signed in the operator id passed is 0.
    std::int64_t post(std::int64_t assetId) { return books.assets.postDepreciation(assetId, books.currency, books.signedIn.value_or(0)); }

    Voucher voucher(std::int64_t id) { return books.db().vouchers().selectSingle(QStringLiteral("WHERE id = ?"), {id}); }

    AssetBooks books;
};

// One asset goes through four steps in order, and each step starts from what the earlier ones left
// in the books. Reordering or removing a step changes the amounts expected of those after it.
TEST_F(FixedAssetRepositoryTest, EachRunPostsWhatAccruedSinceTheLastAndAReversedRunIsPostedAgain) {
    const std::int64_t id = van();
    const QString key = QStringLiteral("DEPR-%1-").arg(id);
    struct Step {
        const char* name;
        QDateTime now;
        bool reverseLast;
        std::string outcome;
        const char* number;      // of the voucher posted, after the key
        std::int64_t amount;     // debited to depreciation
        std::int64_t cumulative; // on the posting row
    };
    // 89 whole days to 31 March 10:00 are 178.00; 119 to 30 April are 238.00.
    const Step steps[] = {
        {"first run", QDateTime(QDate(2025, 3, 31), QTime(10, 0)), false, "ok", "2025-03-31", 17800, 17800},
        {"same day, nothing new", QDateTime(QDate(2025, 3, 31), QTime(15, 0)), false, "noNewDepreciation", "", 0, 0},
        {"same day after reversing the first", QDateTime(QDate(2025, 3, 31), QTime(16, 0)), true, "ok", "2025-03-31-2", 17800, 17800},
        {"a month later", QDateTime(QDate(2025, 4, 30), QTime(10, 0)), false, "ok", "2025-04-30", 6000, 23800},
    };
    // The voucher of the latest successful run. A refused step leaves it alone, so the third step
    // reverses the first run although the second step came in between.
    std::int64_t last = 0;
    int reversals = 0;
    for (const Step& step : steps) {
        books.now = step.now;
        // The reversal has to come before the amount due is read: at 15:00 the same day nothing
        // was due, and once the first run is reversed the full 17800 is due again.
        if (step.reverseLast) books.vouchers.reverseVoucher(books.manager, last, books.now, QStringLiteral("REV-%1").arg(++reversals));
        // Read before posting, so the same figure is checked twice: as the amount announced here
        // and as the amount debited below. In the last step it is 23800 accrued less 17800 posted,
        // which is 6000.
        EXPECT_EQ(books.assets.depreciationDue(id), step.amount) << step.name;
        std::int64_t posted = 0;
        EXPECT_EQ(AssetBooks::outcomeOf([&] { posted = post(id); }), step.outcome) << step.name;
        if (step.outcome != "ok") continue;
        last = posted;
        const Voucher row = voucher(posted);
        // The reversed voucher keeps its number, so the second run dated 31 March gets the suffix
        // -2.
        EXPECT_EQ(row.voucherNumber, key + QLatin1String(step.number)) << step.name;
        EXPECT_EQ(row.voucherDate, step.now) << step.name;
        EXPECT_EQ(row.narration, QStringLiteral("Depreciation — Van")) << step.name;
        // Ordering by id fixes which entry comes first: the debit to depreciation, then the equal
        // credit to accumulated depreciation, stored as a negative amount.
        const auto entries = books.db().voucherEntries().select(QStringLiteral("WHERE voucher_id = ? ORDER BY id"), {posted});
        ASSERT_EQ(entries.size(), 2u) << step.name;
        EXPECT_EQ(entries[0].ledgerId, books.depreciation);
        EXPECT_EQ(entries[0].amountMinor, step.amount) << step.name;
        EXPECT_EQ(entries[1].ledgerId, books.accumulated);
        EXPECT_EQ(entries[1].amountMinor, -step.amount) << step.name;
        const auto posting = books.assets.lastPosting(id);
        // ASSERT rather than EXPECT, because the lines below dereference the optional.
        ASSERT_TRUE(posting) << step.name;
        EXPECT_EQ(posting->voucherId, posted);
        // The running total leaves out a reversed run: after the repost it is 17800 and not 35600,
        // and the April run brings it to 23800.
        EXPECT_EQ(posting->cumulativeDepreciationMinor, step.cumulative) << step.name;
    }
    // 17800 posted, 17800 reversed, 17800 posted again and 6000 in April leave 23800, a credit on
    // one ledger and a debit on the other.
    EXPECT_EQ(books.balanceOf(books.accumulated), -23800);
    EXPECT_EQ(books.balanceOf(books.depreciation), 23800);
    // Three runs succeeded, and the posting row of the reversed one is still listed.
    EXPECT_EQ(books.assets.postingsFor(id).size(), 3u);
    EXPECT_EQ(books.assets.depreciationDue(id), 0);
}

TEST_F(FixedAssetRepositoryTest, RefusalsLeaveTheBooksUnchanged) {
    const std::int64_t disposed = van(QStringLiteral("Old van"));
    books.assets.dispose(disposed, QDateTime(QDate(2025, 3, 1), QTime(0, 0)));
    const std::int64_t id = van();
    // Taken after the setup, so that only vouchers written by the refused runs below could make a
    // difference.
    const auto vouchersBefore = books.count("vouchers");

    EXPECT_EQ(AssetBooks::outcomeOf([&] { post(disposed); }), "assetDisposed");
    // The 59 days up to the disposal on 1 March would come to 11800, but a disposed asset has
    // nothing due.
    EXPECT_EQ(books.assets.depreciationDue(disposed), 0);

    books.signedIn = books.viewer;
    EXPECT_EQ(AssetBooks::outcomeOf([&] { post(id); }), "denied");

    // Outside the open year the gate refuses by date.
    books.signedIn = books.manager;
    books.now = QDateTime(QDate(2026, 1, 5), QTime(9, 0));
    EXPECT_THROW(post(id), VoucherDateOutsideFiscalYearException);

    EXPECT_EQ(books.count("vouchers"), vouchersBefore);
    EXPECT_EQ(books.count("asset_depreciation_postings"), 0);
}

TEST_F(FixedAssetRepositoryTest, OnlyTheAssetsOwnExactKeyCountsAsPosted) {
    const std::int64_t id = van();
    // Another asset's key that begins with the same digits, a key in lower case, a voucher of
    // another type and a draft: none of them is this asset's depreciation.
    books.rawVoucher(VoucherType::journal, QStringLiteral("DEPR-%1%1-2025-01-31").arg(id), books.day(30), {{books.depreciation, 500}, {books.accumulated, -500}});
    // The four decoys carry different amounts, so a wrong match can be told from the result:
    // counting this one would leave 17100 due instead of 17800, counting the payment would leave
    // 16900.
    books.rawVoucher(VoucherType::journal, QStringLiteral("depr-%1-2025-01-31").arg(id), books.day(30), {{books.depreciation, 700}, {books.accumulated, -700}});
    books.rawVoucher(VoucherType::payment, QStringLiteral("DEPR-%1-2025-02-01").arg(id), books.day(31), {{books.depreciation, 900}, {books.accumulated, -900}});
    books.rawVoucher(VoucherType::journal, QStringLiteral("DEPR-%1-2025-02-02").arg(id), books.day(32), {{books.depreciation, 1100}, {books.accumulated, -1100}},
                     VoucherStatus::draft);
    EXPECT_EQ(books.assets.depreciationDue(id), 17800);
    // One that is: written straight into the books, it is taken off what the next run posts.
    books.rawVoucher(VoucherType::journal, QStringLiteral("DEPR-%1-2025-02-03").arg(id), books.day(33), {{books.depreciation, 1300}, {books.accumulated, -1300}});
    EXPECT_EQ(books.assets.depreciationDue(id), 16500);

    // Depreciation brought forward from an earlier year counts as posted too.
    books.db().customStatement(QStringLiteral("UPDATE fixed_assets SET depreciation_brought_forward_minor = 10000 WHERE id = ?"), {id});
    // 17800 accrued, less the 1300 written directly and the 10000 brought forward, leaves 6500 to
    // post.
    const std::int64_t posted = post(id);
    EXPECT_EQ(books.db().voucherEntries().selectOne(QStringLiteral("WHERE voucher_id = ? AND ledger_id = ?"), {posted, books.depreciation})->amountMinor,
              6500);
}

TEST_F(FixedAssetRepositoryTest, AHeldRunBlocksFurtherRunsOfThatAssetOnly) {
    // Asset ids 1 and 11 share a leading digit; the key's trailing hyphen keeps them apart.
    std::vector<std::int64_t> ids;
    // The ids are used as literals below, so the two assertions after the loop stop the test if
    // numbering does not run from 1 to 11.
    for (int i = 0; i < 11; ++i) ids.push_back(van(QStringLiteral("Van %1").arg(i + 1)));
    ASSERT_EQ(ids.front(), 1);
    ASSERT_EQ(ids.back(), 11);
    // A threshold of 1 minor unit for journals, so that a run of any of these vans needs approval.
    books.db().approvalThresholds().insert(ApprovalThresholdsCompanion::insert(VoucherType::journal, 1));

    EXPECT_EQ(AssetBooks::outcomeOf([&] { post(1); }), "held");
    EXPECT_EQ(books.count("approval_requests"), 1);
    EXPECT_EQ(books.count("asset_depreciation_postings"), 0);
    // The second attempt is refused because of the waiting request and does not add one: after van
    // 11 is held as well there are two requests, one for each asset.
    EXPECT_EQ(AssetBooks::outcomeOf([&] { post(1); }), "depreciationAwaitingApproval");
    EXPECT_EQ(AssetBooks::outcomeOf([&] { post(11); }), "held");
    EXPECT_EQ(books.count("approval_requests"), 2);
    // A held run exists only as a request, with neither a voucher nor a posting row.
    EXPECT_EQ(books.count("vouchers"), 0);
}

TEST_F(FixedAssetRepositoryTest, CreateAndDisposeAreGuardedRefusedAndAudited) {
    NewFixedAsset input{.name = QStringLiteral("Press"),
                        .assetLedgerId = books.equipment,
                        .depreciationExpenseLedgerId = books.depreciation,
                        .accumulatedDepreciationLedgerId = books.accumulated,
                        .acquisitionDate = QDateTime(QDate(2025, 2, 1), QTime(8, 30)),
                        .acquisitionCostMinor = 500000,
                        .salvageValueMinor = 1000};
    struct Case {
        const char* name;
        DepreciationMethod method;
        std::optional<std::int64_t> life;
        std::optional<double> rate;
        std::optional<std::int64_t> signedIn;
        std::string outcome;
    };
    // The two denied cases have valid input, so the operator is the only ground for refusal. The
    // first case passes a rate of 20 to show that a rate does not stand in for the missing life.
    const Case cases[] = {
        {"straight line without a life", DepreciationMethod::straightLine, std::nullopt, 20.0, books.manager, "straightLineNeedsLife"},
        {"straight line with a life of 0", DepreciationMethod::straightLine, 0, std::nullopt, books.manager, "straightLineNeedsLife"},
        {"written down without a rate", DepreciationMethod::writtenDownValue, 5, std::nullopt, books.manager, "writtenDownNeedsRate"},
        {"written down at 0 %", DepreciationMethod::writtenDownValue, std::nullopt, 0.0, books.manager, "writtenDownNeedsRate"},
        {"a viewer", DepreciationMethod::straightLine, 5, std::nullopt, books.viewer, "denied"},
        {"nobody signed in", DepreciationMethod::straightLine, 5, std::nullopt, std::nullopt, "denied"},
        {"an accountant", DepreciationMethod::writtenDownValue, std::nullopt, 15.0, books.accountant, "ok"},
    };
    for (const Case& c : cases) {
        books.signedIn = c.signedIn;
        // The input is shared by the cases, so method, life and rate are all assigned each time
        // and nothing is left over from the case before.
        input.depreciationMethod = c.method;
        input.usefulLifeYears = c.life;
        input.depreciationRatePercent = c.rate;
        const auto before = books.count("fixed_assets");
        EXPECT_EQ(AssetBooks::outcomeOf([&] { books.assets.create(input); }), c.outcome) << c.name;
        EXPECT_EQ(books.count("fixed_assets"), before + (c.outcome == "ok" ? 1 : 0)) << c.name;
    }
    // Only the last case created an asset, so the first in the list is the accountant's.
    const FixedAsset stored = books.assets.all().front();
    EXPECT_EQ(stored.salvageValueMinor, 1000);
    EXPECT_EQ(stored.depreciationRatePercent, 15.0);
    EXPECT_FALSE(stored.usefulLifeYears);
    EXPECT_EQ(books.lastAudit()["depreciationMethod"], "writtenDownValue");
    EXPECT_EQ(books.lastAudit()["acquisitionCostMinor"], "500000");

    books.signedIn = books.viewer;
    EXPECT_EQ(AssetBooks::outcomeOf([&] { books.assets.dispose(stored.id, books.now); }), "denied");
    EXPECT_FALSE(books.assets.all().front().disposalDate);
    books.signedIn = books.accountant;
    books.assets.dispose(stored.id, books.now);
    EXPECT_EQ(books.assets.all().front().disposalDate, books.now);
    // The audit row keeps the date as ISO text with milliseconds, so the comparison has to use the
    // same format.
    EXPECT_EQ(books.lastAudit()["disposalDate"], books.now.toString(Qt::ISODateWithMs).toStdString());
}

}  // namespace

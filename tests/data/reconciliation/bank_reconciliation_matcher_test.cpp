/*
 * Runs the bank matcher on small made-up sets of vouchers and statement lines and compares the
 * outcome with a one-line text form. candidatesOf and linesOf turn short rows into the matcher's
 * own types, and described turns its result back into text, so a case shows tier, lines, vouchers
 * and leftovers together. Passes run in the order exact reference, close date with equal amount,
 * then splits, and what one pass takes is gone for the next. Later tests check the parts by
 * themselves: amounts shared out in a split, counts per tier, the subset search, reference forms
 * and line keys.
 */
#include "data/reconciliation/bank_reconciliation_matcher.h"

#include "data/db/sql/enum_traits.h"

#include <gtest/gtest.h>

namespace {

// Days are offsets from 1 March 2025, so the gap between a voucher and a line is a plain
// subtraction: day(60) is 30 April.
QDate day(int n) { return QDate(2025, 3, 1).addDays(n); }

struct Voucher {
    std::int64_t id;
    int day;
    // Signed minor units: money out is negative, so a withdrawal of -50000 cannot meet a deposit
    // of 50000.
    std::int64_t amount;
    const char* number = "";
};

struct Line {
    int day;
    std::int64_t amount;
    const char* reference = nullptr;
};

std::vector<LedgerCandidate> candidatesOf(const std::vector<Voucher>& vouchers) {
    std::vector<LedgerCandidate> candidates;
    for (const Voucher& v : vouchers) {
        const QString number = QString::fromUtf8(v.number);
        candidates.push_back(LedgerCandidate{v.id, number, day(v.day), v.amount,
                                             BankReconciliationMatcher::referenceTokensFor(std::nullopt, number)});
    }
    return candidates;
}

std::vector<BankStatementLine> linesOf(const std::vector<Line>& given) {
    std::vector<BankStatementLine> lines;
    for (const Line& l : given) {
        BankStatementLine line;
        line.date = day(l.day);
        line.description = QStringLiteral("line");
        line.amountMinor = l.amount;
        if (l.reference) line.reference = QString::fromUtf8(l.reference);
        lines.push_back(line);
    }
    return lines;
}

QString tierName(MatchTier tier) {
    switch (tier) {
        case MatchTier::exactReference: return QStringLiteral("exact");
        case MatchTier::highConfidence: return QStringLiteral("high");
        case MatchTier::split: return QStringLiteral("split");
        case MatchTier::unmatched: return QStringLiteral("unmatched");
        case MatchTier::recorded: return QStringLiteral("recorded");
    }
    return {};
}

// Each match as "tier line,line>voucher,voucher", then the left-over vouchers after "|".
QString described(const BankReconciliationResult& result) {
    QStringList parts;
    for (const ReconciliationMatch& match : result.matches) {
        QStringList lines;
        QStringList vouchers;
        for (const std::size_t index : match.statementIndexes) lines << QString::number(index);
        for (const LedgerCandidate& c : match.candidates) vouchers << QString::number(c.voucherId);
        // Lines appear as zero-based positions and vouchers as ids: "split 0,1>1" means the first
        // two lines together pay voucher 1.
        parts << tierName(match.tier) + u' ' + lines.join(u',') + u'>' + vouchers.join(u',');
    }
    QStringList left;
    for (const LedgerCandidate& c : result.unmatchedCandidates) left << QString::number(c.voucherId);
    return parts.join(QStringLiteral("; ")) + QStringLiteral(" | ") + left.join(u',');
}

struct PassCase {
    const char* name;
    std::vector<Voucher> vouchers;
    std::vector<Line> lines;
    const char* expected;
};

TEST(BankReconciliationMatcherTest, EachPassPlacesWhatItShouldInItsOrder) {
    const std::vector<PassCase> cases = {
        {"a shared cheque number 60 days apart", {{1, 0, -452100, "004521"}}, {{60, -452100, "CHQ 004521"}}, "exact 0>1 | "},
        {"a shared cheque number 91 days apart", {{1, 0, -452100, "004521"}}, {{91, -452100, "CHQ 004521"}}, "unmatched 0> | 1"},
        {"a reference beats a nearer voucher of the same amount",
         {{1, 10, -5000, "PAY-0001"}, {2, 0, -5000, "7781"}},
         {{10, -5000, "Cheque No. 7781"}},
         "exact 0>2 | 1"},
        {"the nearer of two same-amount vouchers", {{1, 12, 9000}, {2, 13, 9000}}, {{10, 9000}}, "high 0>1 | 2"},
        {"equally near: the earlier voucher date", {{1, 12, 9000}, {2, 8, 9000}}, {{10, 9000}}, "high 0>2 | 1"},
        {"equally near on one day: the lower id", {{2, 12, 9000}, {1, 12, 9000}}, {{10, 9000}}, "high 0>1 | 2"},
        {"four days apart is not high confidence", {{1, 14, 9000}}, {{10, 9000}}, "unmatched 0> | 1"},
        {"money in never matches money out", {{1, 10, -50000}}, {{10, 50000}}, "unmatched 0> | 1"},
        {"one deposit paying three receipts, nearest first", {{1, 1, 40000}, {2, 2, 35000}, {3, 3, 25000}}, {{5, 100000}}, "split 0>3,2,1 | "},
        {"the nearer of two equal receipts joins the split",
         {{1, 1, 60000}, {2, 0, 40000}, {3, 4, 40000}},
         {{5, 100000}},
         "split 0>3,1 | 2"},
        {"equally near equal receipts: the earlier in voucher order",
         {{1, 5, 60000}, {2, 3, 40000}, {3, 7, 40000}},
         {{5, 100000}},
         "split 0>1,2 | 3"},
        {"two withdrawals paying one voucher", {{1, 3, -50000}}, {{2, -30000}, {4, -20000}}, "split 0,1>1 | "},
        {"five vouchers of one fifth each are too many", {{1, 1, 10000}, {2, 1, 10000}, {3, 2, 10000}, {4, 2, 10000}, {5, 3, 10000}},
         {{3, 50000}}, "unmatched 0> | 1,2,3,4,5"},
        {"a split looks no further than a week", {{1, 0, 40000}, {2, 18, 60000}}, {{10, 100000}}, "unmatched 0> | 1,2"},
        {"two equal lines: the first takes the one voucher", {{1, 10, 700}}, {{10, 700}, {10, 700}}, "high 0>1; unmatched 1> | "},
        {"an earlier pass keeps what a later pass would take",
         {{1, 0, 30000}, {2, 1, 20000}},
         {{1, 20000}, {2, 50000}},
         "high 0>2; unmatched 1> | 1"},
    };
    for (const PassCase& c : cases) {
        const BankReconciliationResult result =
            BankReconciliationMatcher::matchAgainst(candidatesOf(c.vouchers), {}, linesOf(c.lines));
        EXPECT_EQ(described(result), QString::fromUtf8(c.expected)) << c.name;
    }
}

TEST(BankReconciliationMatcherTest, ASplitOfSeveralLinesGivesTheLastLineWhatTheOthersLeft) {
    const BankReconciliationResult result = BankReconciliationMatcher::matchAgainst(
        candidatesOf({{7, 3, -50000}}), {}, linesOf({{2, -30000}, {4, -20000}}));
    ASSERT_EQ(result.matches.size(), 1u);
    const ReconciliationMatch& split = result.matches.front();
    EXPECT_EQ(split.statementTotalMinor(), BigInt(-50000));
    EXPECT_EQ(split.appliedAmountsFor(0), (AppliedAmounts{{7, BigInt(-30000)}}));
    EXPECT_EQ(split.appliedAmountsFor(1), (AppliedAmounts{{7, BigInt(-50000) - BigInt(-30000)}}));

    const BankReconciliationResult oneLine = BankReconciliationMatcher::matchAgainst(
        candidatesOf({{1, 1, 40000}, {2, 2, 35000}, {3, 3, 25000}}), {}, linesOf({{5, 100000}}));
    EXPECT_EQ(oneLine.matches.front().appliedAmountsFor(0),
              (AppliedAmounts{{3, BigInt(25000)}, {2, BigInt(35000)}, {1, BigInt(40000)}}));
    const BankReconciliationResult unmatched = BankReconciliationMatcher::matchAgainst({}, {}, linesOf({{5, 100000}}));
    EXPECT_TRUE(unmatched.matches.front().appliedAmountsFor(0).empty());
}

TEST(BankReconciliationMatcherTest, TheResultCountsEachTierAndPassesSkippedRowsThrough) {
    const std::vector<SkippedStatementRow> skipped{{4, SkipReason::unreadableDate}};
    const BankReconciliationResult result = BankReconciliationMatcher::matchAgainst(
        candidatesOf({{1, 0, -452100, "004521"}, {2, 10, 9000}, {3, 3, -50000}, {4, 30, 123}}), skipped,
        linesOf({{20, -452100, "004521"}, {11, 9000}, {2, -30000}, {4, -20000}, {9, -2500}}));
    // Counts matches and not lines: the split covers two lines but adds one, so four placed lines
    // give 3.
    EXPECT_EQ(result.matchedCount(), 3u);
    EXPECT_EQ(result.autoAcceptable().size(), 2u);
    EXPECT_EQ(result.ofTier(MatchTier::split).size(), 1u);
    EXPECT_EQ(result.unmatchedStatementCount(), 1u);
    EXPECT_EQ(result.skippedRows, skipped);
    EXPECT_EQ(described(result), QStringLiteral("exact 0>1; high 1>2; split 2,3>3; unmatched 4> | 4"));
}

TEST(BankReconciliationMatcherTest, SubsetsAreTriedBySizeThenInLexicographicOrder) {
    struct SubsetCase {
        const char* name;
        std::vector<std::int64_t> amounts;
        std::int64_t target;
        std::optional<std::vector<std::size_t>> expected;
    };
    std::vector<std::int64_t> thirteen(12, 1000);
    // The 7 sits at index 12, past the twelve amounts that are searched, so 1007 = 1000 + 7 is not
    // found.
    thirteen.push_back(7);
    // For 1, 2, 3, 4 and target 5 both 1 + 4 and 2 + 3 fit, and indexes 0,3 come before 1,2. For
    // target 6 the pair 2 + 4 wins over the triple 1 + 2 + 3, because smaller sizes are tried
    // first. Sizes run from two to four.
    const std::vector<SubsetCase> cases = {
        {"the first pair in index order", {1, 2, 3, 4}, 5, std::vector<std::size_t>{0, 3}},
        {"a pair before a triple", {1, 2, 3, 4}, 6, std::vector<std::size_t>{1, 3}},
        {"a triple when no pair adds up", {1, 2, 4, 8}, 7, std::vector<std::size_t>{0, 1, 2}},
        {"all four", {1, 2, 4, 8}, 15, std::vector<std::size_t>{0, 1, 2, 3}},
        {"never a single amount", {5, 1, 2}, 5, std::nullopt},
        {"never five", {1, 1, 1, 1, 1}, 5, std::nullopt},
        {"nothing past the twelfth", thirteen, 1007, std::nullopt},
        {"signs count", {-300, -200, 500}, -500, std::vector<std::size_t>{0, 1}},
    };
    for (const SubsetCase& c : cases) {
        std::vector<BigInt> amounts(c.amounts.begin(), c.amounts.end());
        EXPECT_EQ(BankReconciliationMatcher::indicesSummingTo(amounts, c.target), c.expected) << c.name;
    }
    // Amounts beyond what machine integers could add up still find their subset.
    const BigInt huge = BigInt(1) << 70;
    EXPECT_EQ(BankReconciliationMatcher::indicesSummingTo({huge, 1, huge}, huge * 2), (std::vector<std::size_t>{0, 2}));
}

TEST(BankReconciliationMatcherTest, ReferencesReadInTheirComparableForms) {
    struct ReferenceCase {
        const char* text;
        std::set<QString> expected;
    };
    // Text is upper-cased and stripped of spaces and punctuation, then given again without its
    // leading marker word. Too short a remainder is dropped: 12 is, AB12 is kept. "Refund 5000"
    // keeps its one form, since its opening letters are not a marker there.
    const std::vector<ReferenceCase> cases = {
        {"CHQ 004521", {"CHQ004521", "004521"}},
        {"Cheque No. 12", {"CHEQUENO12"}},
        {"ref: ab-12", {"REFAB12", "AB12"}},
        {"Reference number #INV/2025/7", {"REFERENCENUMBERINV20257", "INV20257"}},
        {"Refund 5000", {"REFUND5000"}},
        {"12", {}},
        {"شيك رقم 4521", {"4521"}},
        {"  chk.  998877", {"CHK998877", "998877"}},
    };
    for (const ReferenceCase& c : cases) {
        EXPECT_EQ(BankReconciliationMatcher::referenceVariants(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
    // The number is taken whole, while the free texts give only what follows a marker, so words
    // such as Supplier make no token.
    EXPECT_EQ(BankReconciliationMatcher::referenceTokensFor(QStringLiteral("Paid by cheque no 004521 to Supplier"),
                                                            QStringLiteral("PAY-0007"), QStringLiteral("ref 88123")),
              (std::set<QString>{"PAY0007", "004521", "88123"}));
    // No marker in the text and a number too short to compare leave an empty set, so such a
    // voucher cannot match by reference.
    EXPECT_EQ(BankReconciliationMatcher::referenceTokensFor(QStringLiteral("Rent for March"), QStringLiteral("7")), std::set<QString>{});
}

TEST(BankReconciliationMatcherTest, LineKeysUseUnpaddedDatesAndTheSignedAmount) {
    // Month 3 and day 7 stay without leading zeros, and a bar inside the description is kept as it
    // is; padding the date would give the same line another key.
    EXPECT_EQ(BankReconciliationMatcher::lineKey(QDate(2025, 3, 7), QStringLiteral("Fee | March"), BigInt(-2500), 2),
              QStringLiteral("2025-3-7|Fee | March|-2500|2"));
}

}  // namespace

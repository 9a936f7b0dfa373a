/*
 * Checks the search for purchases that may be the same supplier invoice booked twice. Each test
 * writes purchases into a fresh company, then asks DuplicateInvoiceDetector about a new invoice
 * given by amount, date, number and supplier. A match carries signals whose weights add up to a
 * risk, and matches come back with the highest risk first. Other tests change the books between
 * two checks, by reversal, update or rollback, to show that the answer follows them. A randomised
 * test compares the writable connection with a read-only one on the same file.
 */
#include "data/intelligence/duplicate_invoice_detector.h"

#include "intelligence_books.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using Books = IntelligenceBooks;

// The keys keep the order of the signals, so comparing them also pins that order: supplier,
// reference, amount, date. Qt defines the plain word signals as a macro, which is why the field
// can't be spelled that way.
QStringList keysOf(const DuplicateInvoiceMatch& match) {
    QStringList keys;
    for (const DuplicateSignal& signal : match.signals_) keys << signal.key;
    return keys;
}

TEST(DuplicateInvoiceDetectorTest, SignalsAddUpToTheRisk) {
    struct Case {
        const char* name;
        bool otherSupplier;
        const char* earlierNumber;
        int daysEarlier;
        bool earlierHasStock;
        std::int64_t newAmount;
        QStringList keys;  // empty: not reported
        int risk;
    };
    // The weights follow from the rows: same supplier 20, identical number 50, normalised number
    // 35, same amount 25, same date 10, close date 5. The first row adds up to 105 and is held at
    // 100. A purchase from another supplier needs a matching number: the last row shares amount
    // and date, worth 35, and is still not reported. For the same supplier, one more signal beside
    // the supplier is enough.
    const std::vector<Case> cases = {
        {"same supplier, number, amount and date", false, "INV-001", 0, true, 250000,
         {"same_supplier", "exact_reference", "same_amount", "same_date"}, 100},
        {"another supplier, number differing in case and punctuation, same amount", true, "inv 001", 30, true, 250000,
         {"normalised_reference", "same_amount"}, 60},
        {"another supplier, normalised number only", true, "inv 001", 30, true, 1, {"normalised_reference"}, 35},
        {"another supplier, identical number on the same day", true, "INV-001", 0, true, 1, {"exact_reference", "same_date"}, 60},
        {"same supplier, another number, same date", false, "INV-777", 0, true, 1, {"same_supplier", "same_date"}, 30},
        {"same supplier, another number, 7 days apart", false, "INV-777", 7, true, 1, {"same_supplier", "close_date"}, 25},
        {"same supplier alone is not reported", false, "INV-777", 8, true, 1, {}, 0},
        {"the amount sign does not count", false, "INV-777", 30, true, -250000, {"same_supplier", "same_amount"}, 45},
        {"no stock lines, no amount signal", false, "INV-001", 30, false, 250000, {"same_supplier", "exact_reference"}, 70},
        {"another supplier, another number", true, "INV-002", 0, true, 250000, {}, 0},
    };
    for (const auto& c : cases) {
        Books books;
        const auto supplier = books.supplier(QStringLiteral("Gulf Supplies"));
        const auto other = books.supplier(QStringLiteral("Desert Traders"));
        const auto earlier = books.purchase(c.otherSupplier ? other : supplier, QString::fromUtf8(c.earlierNumber),
                                            Books::day(100 - c.daysEarlier), 250000, c.earlierHasStock);
        const auto matches = DuplicateInvoiceDetector::check(books.db(), c.newAmount, Books::day(100, 16),
                                                             QStringLiteral("INV-001"), supplier);
        if (c.keys.isEmpty()) {
            EXPECT_TRUE(matches.isEmpty()) << c.name;
            // Nothing was matched, so the checks below, which read the first match, have to be
            // skipped.
            continue;
        }
        ASSERT_EQ(matches.size(), 1) << c.name;
        EXPECT_EQ(matches[0].matchedVoucherId, earlier) << c.name;
        EXPECT_EQ(keysOf(matches[0]), c.keys) << c.name;
        EXPECT_EQ(matches[0].riskScore(), c.risk) << c.name;
        // 60 is the lowest risk that counts as likely, and two rows land exactly on it.
        EXPECT_EQ(matches[0].isLikely(), c.risk >= 60) << c.name;
    }
}

TEST(DuplicateInvoiceDetectorTest, ExplanationsQuoteTheReferences) {
    Books books;
    const auto supplier = books.supplier(QStringLiteral("Gulf Supplies"));
    books.purchase(supplier, QStringLiteral("inv/001"), Books::day(97), 100);
    books.purchase(supplier, QStringLiteral("INV-001"), Books::day(10), 100);
    // The amount 5 differs from both purchases' 100, so just supplier, number and date can add to
    // the risk.
    const auto matches = DuplicateInvoiceDetector::check(books.db(), 5, Books::day(100), QStringLiteral("INV-001"), supplier);
    ASSERT_EQ(matches.size(), 2);
    // Highest risk first: the identical number (70) before the normalised one with a close date (60).
    EXPECT_EQ(matches[0].signals_[1].explanation, QStringLiteral("Identical invoice reference \"INV-001\"."));
    EXPECT_EQ(matches[1].signals_[1].explanation,
              QStringLiteral("Reference \"inv/001\" matches once punctuation and case are ignored."));
    EXPECT_EQ(matches[1].signals_[2], (DuplicateSignal{QStringLiteral("close_date"), QStringLiteral("Dated 3 day(s) apart."), 5}));
    EXPECT_EQ(matches[0].signals_[0], (DuplicateSignal{QStringLiteral("same_supplier"), QStringLiteral("Same supplier."), 20}));
}

TEST(DuplicateInvoiceDetectorTest, OnlyPostedPurchasesInsideHalfAYearAreCandidates) {
    Books books;
    const auto supplier = books.supplier(QStringLiteral("Gulf Supplies"));
    const QDateTime at = Books::day(200);
    const qint64 window = DuplicateInvoiceDetector::windowSeconds;
    // Both ends of the window belong to it: a purchase exactly windowSeconds away is found, and
    // one a second further out is not.
    const auto before = books.purchase(supplier, QStringLiteral("A"), at.addSecs(-window), 1);
    const auto after = books.purchase(supplier, QStringLiteral("A"), at.addSecs(window), 1);
    books.purchase(supplier, QStringLiteral("A"), at.addSecs(-window - 1), 1);
    books.purchase(supplier, QStringLiteral("A"), at.addSecs(window + 1), 1);
    books.purchase(supplier, QStringLiteral("A"), at, 1, true, VoucherStatus::draft);
    books.purchase(supplier, QStringLiteral("A"), at, 1, true, VoucherStatus::cancelled);
    // Same number, date and party as the new invoice, so the voucher type is what keeps it out.
    const auto payment = books.voucher(VoucherType::payment, QStringLiteral("A"), at, supplier);
    books.entry(payment, supplier, 1);
    books.entry(payment, books.cash, -1);

    QList<std::int64_t> found;
    for (const auto& match : DuplicateInvoiceDetector::check(books.db(), 0, at, QStringLiteral("A"), supplier)) {
        found << match.matchedVoucherId;
    }
    // Both matches score 70, supplier plus identical number, so the expected order also fixes how
    // a tie comes out: the earlier purchase first.
    EXPECT_EQ(found, (QList<std::int64_t>{before, after}));
}

TEST(DuplicateInvoiceDetectorTest, AReversedPurchaseIsNoLongerADuplicate) {
    // The same supplier invoice booked twice on one day is caught; once the first booking is
    // reversed, neither it nor its reversal counts, for the same supplier or another one. (A
    // purchase with stock lines cannot be reversed, so the amount is no signal here.)
    for (const bool otherSupplier : {false, true}) {
        Books books;
        const auto supplier = books.supplier(QStringLiteral("Gulf Supplies"));
        const auto party = otherSupplier ? books.supplier(QStringLiteral("Desert Traders")) : supplier;
        const auto first = books.purchase(party, QStringLiteral("INV-9"), Books::day(50), 120000, false);
        // The same question is asked before and after the reversal, so a changed answer can come
        // from the books alone.
        const auto check = [&] {
            return DuplicateInvoiceDetector::check(books.db(), 120000, Books::day(50, 16), QStringLiteral("INV-9"), supplier);
        };
        const auto before = check();
        ASSERT_EQ(before.size(), 1);
        EXPECT_EQ(before[0].matchedVoucherId, first);
        // With another supplier the risk is 50 for the number and 10 for the date, exactly the 60
        // needed; with the same supplier it is 80.
        EXPECT_TRUE(before[0].isLikely());

        books.reverse(first, Books::day(51));
        EXPECT_TRUE(check().isEmpty()) << (otherSupplier ? "another supplier" : "same supplier");
    }
}

TEST(DuplicateInvoiceDetectorTest, ReversalsOfOtherVouchersLeaveTheMatchStanding) {
    Books books;
    const auto supplier = books.supplier(QStringLiteral("Gulf Supplies"));
    const auto kept = books.purchase(supplier, QStringLiteral("INV-5"), Books::day(40), 100, false);
    // INV-6 is from the same supplier and a day away, so it would be reported at 20 + 5 if its
    // reversal didn't remove it. The single match expected below therefore checks both that INV-6
    // is gone and that INV-5 stays.
    books.reverse(books.purchase(supplier, QStringLiteral("INV-6"), Books::day(41), 100, false), Books::day(42));
    const auto matches = DuplicateInvoiceDetector::check(books.db(), 100, Books::day(40), QStringLiteral("INV-5"), supplier);
    ASSERT_EQ(matches.size(), 1);
    EXPECT_EQ(matches[0].matchedVoucherId, kept);
}

TEST(DuplicateInvoiceDetectorTest, AnotherSuppliersInvoiceCountsAnywhereInTheWindow) {
    Books books;
    const auto supplier = books.supplier(QStringLiteral("Gulf Supplies"));
    const auto other = books.supplier(QStringLiteral("Desert Traders"));
    // Exactly on the edge of the window. Both numbers here normalise to INV3 like the new one, so
    // the date alone separates this purchase from the next.
    const auto inside = books.purchase(other, QStringLiteral("inv 3"), Books::day(100).addSecs(-DuplicateInvoiceDetector::windowSeconds), 500);
    books.purchase(other, QStringLiteral("INV/3"), Books::day(100).addSecs(DuplicateInvoiceDetector::windowSeconds + 1), 500);
    const auto matches = DuplicateInvoiceDetector::check(books.db(), 500, Books::day(100), QStringLiteral("INV-3"), supplier);
    ASSERT_EQ(matches.size(), 1);
    EXPECT_EQ(matches[0].matchedVoucherId, inside);
    EXPECT_EQ(keysOf(matches[0]), (QStringList{"normalised_reference", "same_amount"}));
}

TEST(DuplicateInvoiceDetectorTest, NumbersAreFollowedAsTheBooksChange) {
    Books books;
    const auto supplier = books.supplier(QStringLiteral("Gulf Supplies"));
    const auto other = books.supplier(QStringLiteral("Desert Traders"));
    const auto check = [&](const QString& number) {
        QList<std::int64_t> ids;
        // Amount, date and supplier stay fixed and the purchases come from the other supplier, so
        // a match depends on the number.
        for (const auto& match : DuplicateInvoiceDetector::check(books.db(), 0, Books::day(50), number, supplier)) {
            ids << match.matchedVoucherId;
        }
        return ids;
    };
    EXPECT_TRUE(check(QStringLiteral("A-1")).isEmpty());

    // Written after the first look: still found.
    const auto later = books.purchase(other, QStringLiteral("a1"), Books::day(40), 10);
    EXPECT_EQ(check(QStringLiteral("A-1")), QList<std::int64_t>{later});

    // A draft renumbered and then posted is found by its new number only.
    const auto draft = books.purchase(other, QStringLiteral("B-1"), Books::day(40), 10, true, VoucherStatus::draft);
    EXPECT_TRUE(check(QStringLiteral("B-1")).isEmpty());
    // Plain SQL changes number and status together, past the insert helpers, so the detector has
    // to notice an update to a row as well as new rows.
    books.db().customStatement(QStringLiteral("UPDATE vouchers SET voucher_number = ?, status = ? WHERE id = ?"),
                               {QStringLiteral("C-1"), enumName(VoucherStatus::posted), draft});
    EXPECT_TRUE(check(QStringLiteral("B-1")).isEmpty());
    EXPECT_EQ(check(QStringLiteral("C-1")), QList<std::int64_t>{draft});

    // What a rolled-back transaction wrote is forgotten with it.
    try {
        books.db().transaction([&] {
            books.purchase(other, QStringLiteral("D-1"), Books::day(40), 10);
            // Checking inside the transaction matters: the detector has now seen D-1 and must drop
            // it again when the transaction is undone.
            EXPECT_EQ(check(QStringLiteral("D-1")).size(), 1);
            // Leaving the transaction by an exception is what rolls it back; the handler outside
            // swallows it so the test can go on.
            throw std::runtime_error("roll back");
        });
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(check(QStringLiteral("D-1")).isEmpty());
    // A purchase booked after the rollback must still be picked up, so forgetting D-1 may not stop
    // the detector from following new rows.
    const auto again = books.purchase(other, QStringLiteral("E-1"), Books::day(40), 10);
    EXPECT_EQ(check(QStringLiteral("E-1")), QList<std::int64_t>{again});
}

// The writable connection finds candidates through its lookup tables (a supplier's purchases by
// date and by stock amount); a read-only one reads every purchase of the supplier in the window.
// Both must report the same matches, whatever the books hold and however they grew.
TEST(DuplicateInvoiceDetectorTest, LookupsFindExactlyWhatReadingEverySupplierPurchaseFinds) {
    Books books;
    // The fixed seed repeats the same books with one toolchain. The standard leaves open both how
    // the distribution maps its numbers and the order in which function arguments are evaluated,
    // so another compiler may draw different ones.
    std::mt19937 random(17);
    const auto pick = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const std::vector<std::int64_t> suppliers = {books.supplier(QStringLiteral("A")), books.supplier(QStringLiteral("B")),
                                                 books.supplier(QStringLiteral("C"))};
    // Purchases draw from the first three amounts. The negative one is reached just by second
    // stock lines and by probes, which exercises sums that shrink and the rule that the sign
    // doesn't count.
    const std::vector<std::int64_t> amounts = {100, 200, 300, -200};
    const auto numberOf = [&](int n) {
        // Both spellings normalise alike, inv 7 and INV-7 to INV7, so the probes meet identical
        // numbers as well as merely normalised ones.
        return pick(3) == 0 ? QStringLiteral("inv %1").arg(n) : QStringLiteral("INV-%1").arg(n);
    };
    std::vector<std::int64_t> written;
    const auto write = [&](int count) {
        for (int i = 0; i < count; ++i) {
            // One purchase in ten falls to each special kind: 0 has no supplier, 1 no stock line,
            // 2 is a draft, 3 gets a second stock line and 4 reverses an earlier purchase. The
            // rest are ordinary.
            const int kind = pick(10);
            const std::optional<std::int64_t> party = kind == 0 ? std::nullopt : std::optional(suppliers[pick(3)]);
            const auto id = books.purchase(party, numberOf(pick(40)), Books::day(pick(360), 8 + pick(10)), amounts[pick(3)],
                                           kind != 1, kind == 2 ? VoucherStatus::draft : VoucherStatus::posted);
            // A second stock line now and then, so the stock amount is a sum.
            if (kind == 3) books.stockLine(id, amounts[pick(4)]);
            // The new id joins the list after this line, so a purchase is never picked to reverse
            // itself. The empty check also keeps pick from being called with 0, which would ask
            // for a range from 0 to −1.
            if (kind == 4 && !written.empty()) books.reverse(written[static_cast<std::size_t>(pick(static_cast<int>(written.size())))], Books::day(pick(360)));
            written.push_back(id);
        }
    };
    // Opened on the same file before any purchase is written, so it has to see what the other
    // connection commits later.
    auto readOnly = AppDatabase::forFile(books.company().folders(), QFileInfo(books.db().filePath()).completeBaseName(), true);
    qsizetype likelyCount = 0;
    qsizetype unlikelyCount = 0;
    const auto compare = [&](int probes) {
        for (int i = 0; i < probes; ++i) {
            const std::int64_t supplier = suppliers[pick(3)];
            // One probe in five has no amount. Some of the others are doubled: 400 is no single
            // line's amount, but two lines of 200 add up to it.
            const BigInt amount = pick(5) == 0 ? BigInt(0) : BigInt(amounts[pick(4)] * (pick(4) == 0 ? 2 : 1));
            const QDateTime date = Books::day(pick(360), 8 + pick(10));
            const QString number = numberOf(pick(40));
            const auto expected = DuplicateInvoiceDetector::check(*readOnly, amount, date, number, supplier);
            const auto found = DuplicateInvoiceDetector::check(books.db(), amount, date, number, supplier);
            // A failed assertion leaves just this lambda, not the whole test, and it compiles here
            // because the lambda returns nothing. It also guards the indexing below.
            ASSERT_EQ(found.size(), expected.size()) << number.toStdString();
            for (qsizetype m = 0; m < found.size(); ++m) {
                EXPECT_EQ(found[m].matchedVoucherId, expected[m].matchedVoucherId);
                EXPECT_EQ(keysOf(found[m]), keysOf(expected[m]));
            }
            // Those a posting warns about: the likely ones, in the same order, on either connection.
            QList<std::int64_t> likely;
            // The expected likely list is filtered from the full read-only result, so
            // likelyMatches must agree with check on the threshold as well as on the order.
            for (const auto& m : expected) {
                if (m.isLikely()) likely << m.matchedVoucherId;
            }
            for (AppDatabase* db : {readOnly.get(), &books.db()}) {
                QList<std::int64_t> onlyLikely;
                for (const auto& m : DuplicateInvoiceDetector::likelyMatches(*db, amount, date, number, supplier)) onlyLikely << m.matchedVoucherId;
                EXPECT_EQ(onlyLikely, likely) << number.toStdString();
            }
            likelyCount += likely.size();
            unlikelyCount += expected.size() - likely.size();
        }
    };
    write(300);
    compare(80);
    // Written after the lookups were built, and a stock line added to a purchase already read.
    write(150);
    // Booked without a stock line, so it has no amount yet. The probe that follows makes the
    // detector read the books in this state before the line is added.
    const auto late = books.purchase(suppliers[0], QStringLiteral("LATE-1"), Books::day(200), 100, false);
    compare(1);
    books.stockLine(late, 100);
    // The number matches nothing and the date is 30 days off, so the late purchase can be reported
    // just as same supplier plus same amount, 20 + 25. If the added line went unnoticed, the
    // supplier alone would not be enough.
    const auto lateMatches = DuplicateInvoiceDetector::check(books.db(), 100, Books::day(230), QStringLiteral("X-9"), suppliers[0]);
    EXPECT_TRUE(std::any_of(lateMatches.cbegin(), lateMatches.cend(), [&](const DuplicateInvoiceMatch& m) {
        return m.matchedVoucherId == late && keysOf(m).contains(QStringLiteral("same_amount"));
    }));
    compare(80);
    // The probes met both kinds of match.
    EXPECT_GT(likelyCount, 10);
    // Without these minimums the comparisons could pass on probes that found nothing.
    EXPECT_GT(unlikelyCount, 10);
}

TEST(DuplicateInvoiceDetectorTest, NormalisingKeepsOnlyLatinLettersAndDigits) {
    EXPECT_EQ(DuplicateInvoiceDetector::normaliseReference(QStringLiteral("inv 001")), QStringLiteral("INV001"));
    EXPECT_EQ(DuplicateInvoiceDetector::normaliseReference(QStringLiteral("Inv-001/b")), QStringLiteral("INV001B"));
    // Arabic letters and Arabic-Indic digits are dropped too, so two such references that differ
    // only in those characters normalise to the same text.
    EXPECT_EQ(DuplicateInvoiceDetector::normaliseReference(QString::fromUtf8("فاتورة ١٢٣ A7")), QStringLiteral("A7"));
    EXPECT_EQ(DuplicateInvoiceDetector::normaliseReference(QStringLiteral("--/")), QString());

    // References made only of punctuation all normalise to nothing and so match one another.
    Books books;
    const auto supplier = books.supplier(QStringLiteral("Gulf Supplies"));
    const auto other = books.supplier(QStringLiteral("Desert Traders"));
    books.purchase(other, QStringLiteral("#"), Books::day(99), 1);
    // The two marks differ, so this is a normalised match and not an identical one: 35 plus 5 for
    // one day apart, reported but below the likely limit.
    const auto matches = DuplicateInvoiceDetector::check(books.db(), 0, Books::day(100), QStringLiteral("-"), supplier);
    ASSERT_EQ(matches.size(), 1);
    EXPECT_EQ(keysOf(matches[0]), (QStringList{"normalised_reference", "close_date"}));
}

}  // namespace

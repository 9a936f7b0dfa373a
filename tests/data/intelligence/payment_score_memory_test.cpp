/*
 * Drives one customer's books through random sales, receipts, reversals and direct due date edits,
 * and after each step compares two credit warnings for the same sale. One comes from the
 * long-lived `checks` object that the posting repository shares, the other from a
 * CollectionsEngine built anew for each question. Both are reduced to the same JSON text, so a
 * remembered score that has gone stale shows up as a difference at the step that caused it.
 */
#include "data/intelligence/collections_engine.h"
#include "data/intelligence/commercial_warning_checks.h"
#include "data/repositories/books_fixture.h"
#include "data/repositories/voucher_repository.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <random>

namespace {

// The gate, the repositories and the fresh check all take this as their clock, so the two warnings
// cannot differ by the time of asking. The random dates stop at day 180, before it.
const QDateTime kToday = BooksFixture::day(200);

// The posting gate's credit check keeps each customer's payment score between postings. Whatever
// changes the settled bills, through the gate or behind its back, its warning must stay the one a
// fresh credit check over the whole history gives.
class PaymentScoreMemoryTest : public ::testing::Test {
protected:
    PaymentScoreMemoryTest() {
        auto profile = PartyTaxProfilesCompanion::insert(books.customer);
        profile.creditPeriodDays = std::optional<std::int64_t>(10);
        profile.creditLimitMinor = std::optional<BigInt>(BigInt(6000));
        books.db().partyTaxProfiles().insert(profile);
    }

    // What the fresh check says a sale of `amount` warns of, written as the gate's warning details.
    std::optional<std::string> freshWarning(const BigInt& amount) {
        // The keys and the number formats must match the gate's overrideDetails, since the results
        // are compared as dumped text. A missing limit or score is written as JSON null, not left
        // out.
        const CreditCheck check = CollectionsEngine(books.db(), [] { return kToday; }).checkCredit(books.customer, amount, OperatorRole::accountant);
        if (!check.shouldWarn()) return std::nullopt;
        const CreditLimitWarning w = CreditLimitWarning::from(check);
        Json details = Json::object();
        details["customerLedgerId"] = books.customer;
        details["exposureMinor"] = w.potentialExposureMinor.str();
        details["creditLimitMinor"] = w.creditLimitMinor ? Json(w.creditLimitMinor->str()) : Json();
        details["paymentScore"] = w.paymentScore ? Json(*w.paymentScore) : Json();
        return details.dump();
    }

    // Asks the same object that `repo` consults, so whatever it remembered in earlier steps is put
    // to the test.
    std::optional<std::string> gateWarning(const BigInt& amount) {
        const auto warning = checks->creditWarning(books.db(), books.customer, amount, OperatorRole::accountant);
        if (!warning) return std::nullopt;
        return warning->overrideDetails.dump();
    }

    // The customer's bills still open, with what is open of each.
    std::vector<std::pair<std::int64_t, BigInt>> openBills() {
        std::vector<std::pair<std::int64_t, BigInt>> open;
        // Allocations are fetched as joined text and added up as BigInt. A receipt's allocation is
        // negative, so a bill of 1000 with "-501" has 499 open; a bill without allocations gives
        // NULL and stays whole.
        for (const auto& row : books.db().customSelect(
                 QStringLiteral("SELECT b.id, b.original_amount_minor, (SELECT group_concat(a.allocated_amount_minor) FROM bill_allocations a "
                                "WHERE a.bill_reference_id = b.id) FROM bill_references b WHERE b.ledger_id = ? ORDER BY b.id"),
                 {books.customer})) {
            BigInt amount = ColumnTraits<BigInt>::read(row.at(1));
            if (!row.at(2).isNull()) {
                for (const QString& part : row.at(2).text().split(u',')) amount += BigInt(part.toStdString());
            }
            // Settled bills are left out, so a receipt always has something to pay.
            if (amount > 0) open.emplace_back(row.at(0).integer(), amount);
        }
        return open;
    }

    // Declaration order matters: `repo` is initialised from both `books` and `checks`.
    BooksFixture books;
    std::shared_ptr<CommercialWarningChecks> checks = std::make_shared<CommercialWarningChecks>([] { return kToday; });
    VoucherRepository repo{books.db(), BooksFixture::year2025(), nullptr, [] { return kToday; }, checks};
};

}  // namespace

TEST_F(PaymentScoreMemoryTest, TheRememberedScoreWarnsAsAFreshCheckOnRandomBooks) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> days(0, 180);
    std::uniform_int_distribution<int> amounts(100, 2000);
    std::vector<std::int64_t> receipts;
    // A second connection to the same database file. Its gate is not given `checks`, so what it
    // posts reaches the remembered score only through the database.
    auto other = AppDatabase::forFile(books.company().folders(), QFileInfo(books.db().filePath()).completeBaseName());
    VoucherRepository otherGate(*other, BooksFixture::year2025(), nullptr, [] { return kToday; });
    int number = 0;
    int warned = 0;
    int quiet = 0;

    for (int step = 0; step < 80; ++step) {
        const QString voucherNumber = QStringLiteral("PS-%1").arg(++number);
        const QDateTime date = BooksFixture::day(days(random));
        // 0 to 2 post a sale, 3 and 4 a receipt here, 6 a receipt through the other connection, 5
        // a reversal, and 7 moves a due date, as does 5 while no receipt is left. With no open
        // bill every kind becomes a sale, so the later branches can pick from `open`.
        const int kind = static_cast<int>(random() % 8);
        const auto open = openBills();
        if (kind < 3 || open.empty()) {
            const std::int64_t amount = amounts(random);
            repo.postVoucher(NewVoucher{.voucherType = VoucherType::sales, .voucherNumber = voucherNumber, .voucherDate = date,
                                        .lines = {books.line(books.customer, amount), books.line(books.sales, -amount)},
                                        .operatorId = books.accountant, .acknowledgeDuplicateWarning = true,
                                        .acknowledgeCreditWarning = true});
        } else if (kind < 5 || kind == 6) {
            // A receipt settling one open bill, whole or in part; some come from another connection.
            const auto& [bill, amount] = open[random() % open.size()];
            // About one receipt in three is partial: 51 of 100, for instance. Even for an open
            // amount of 1 this gives 1, never more than is open.
            const BigInt paid = random() % 3 == 0 ? BigInt(amount / 2 + 1) : amount;
            NewVoucher v{.voucherType = VoucherType::receipt, .voucherNumber = voucherNumber, .voucherDate = date,
                         .lines = {VoucherLineInput{.ledgerId = books.cash, .amountMinor = paid, .currencyId = books.currency},
                                   VoucherLineInput{.ledgerId = books.customer, .amountMinor = -paid, .currencyId = books.currency}},
                         .operatorId = books.accountant, .acknowledgeDuplicateWarning = true};
            v.lines[1].billAllocations = {{bill, -paid}};
            receipts.push_back(kind == 6 ? otherGate.postVoucher(v) : repo.postVoucher(v));
        } else if (kind == 5 && !receipts.empty()) {
            // A payment undone by its reversal: the bill it settled is open again.
            const std::int64_t receipt = receipts[random() % receipts.size()];
            // Dropped from the list so that no receipt is picked for reversal twice.
            std::erase(receipts, receipt);
            repo.reverseVoucher(books.accountant, receipt, kToday, QStringLiteral("REV-") + voucherNumber);
        } else {
            // A bill's due date moved behind the gate's back.
            books.db().customStatement(QStringLiteral("UPDATE bill_references SET due_date = ? WHERE id = ?"),
                                       {dateTimeToUnixSeconds(date), open[random() % open.size()].first});
        }
        // A small and a large sale probe both sides of the 6000 limit: with 4000 already owed, 10
        // stays under it and 3000 goes past. Asking after every step also gives the gate a score
        // to remember before the next change.
        for (const BigInt& amount : {BigInt(10), BigInt(3000)}) {
            const auto expected = freshWarning(amount);
            ASSERT_EQ(gateWarning(amount), expected) << "step " << step << ", sale of " << amount;
            (expected ? warned : quiet) += 1;
        }
    }
    // Both answers were exercised.
    EXPECT_GT(warned, 10);
    // The 80 steps make 160 comparisons; these floors keep the test from passing on books that
    // always warn or never do.
    EXPECT_GT(quiet, 10);
}

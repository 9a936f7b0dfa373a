/*
 * Checks that a reports repository which remembers the day book between calls still gives what a
 * new repository reads from the tables, and that it reads no more rows than it needs. One
 * long-lived `reports` object is asked for the list after a series of writes; its read counters,
 * compared before and after, tell whether it followed the added rows or read the whole book again.
 * The writes go through the voucher gate, straight into the tables and through a second
 * connection. They build on one another, so the steps must run in the order listed.
 */
#include "data/repositories/books_fixture.h"
#include "data/repositories/reports_repository.h"
#include "data/repositories/voucher_repository.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>

namespace {

// The clock given to the gate and the reports stands still at day 200. The vouchers in these tests
// are all dated before it.
const QDateTime kToday = BooksFixture::day(200);

// The day book is kept in memory between calls and follows what is posted. Whatever is written,
// through the posting gate or behind its back, by this connection or another, the remembered list
// must stay exactly what a fresh read gives; and a posting must be followed by reading what it
// added, not the whole book again.
class DayBookMemoryTest : public ::testing::Test {
protected:
    // Thirty vouchers of two lines make 90 rows, against 3 for one further journal. They fall on
    // ten dates with three vouchers each: numbers 0, 10 and 20 share a date and differ in the
    // second argument, 8, 9 and 10.
    DayBookMemoryTest() {
        // A book large enough that reading it whole is plainly more than following one posting.
        for (int i = 0; i < 30; ++i) journal(QStringLiteral("J-%1").arg(i), BooksFixture::day(i % 10, 8 + i % 3), 100 + i);
    }

    // Posts a balanced pair through the gate, the amount to purchases and its negative to cash,
    // and returns the voucher's id. Called inside an outer transaction, as the rollback step does,
    // it is undone along with it.
    std::int64_t journal(const QString& number, const QDateTime& date, std::int64_t amount) {
        return gate.postVoucher(NewVoucher{.voucherType = VoucherType::journal, .voucherNumber = number, .voucherDate = date,
                                           .narration = QStringLiteral("Note %1").arg(number),
                                           .lines = {books.line(books.purchases, amount), books.line(books.cash, -amount)},
                                           .operatorId = books.accountant, .acknowledgeDuplicateWarning = true});
    }

    // What a reader without any memory gives: a new repository's first read, and the paged read,
    // which sums each voucher's lines on its own.
    void expectFreshEquals(const std::vector<DayBookEntry>& remembered) {
        ReportsRepository fresh(books.db(), [] { return kToday; });
        EXPECT_EQ(remembered, fresh.dayBook());
        // The largest 32-bit limit makes one page hold the whole book, so the paged list can be
        // compared with the complete one entry by entry.
        EXPECT_EQ(remembered, fresh.dayBook(std::numeric_limits<std::int32_t>::max()));
    }

    // `books` comes first because the gate and the reports are built on its database. `reports` is
    // the object whose memory is under test and must last for the whole test; a new one would
    // begin with nothing remembered.
    BooksFixture books;
    VoucherRepository gate{books.db(), BooksFixture::year2025(), nullptr, [] { return kToday; }};
    ReportsRepository reports{books.db(), [] { return kToday; }};
};

}  // namespace

TEST_F(DayBookMemoryTest, TheRememberedDayBookStaysAFreshReadThroughEveryKindOfWrite) {
    auto& db = books.db();
    std::int64_t draft = 0;
    std::int64_t bare = 0;
    // Opens a second database object on the same file. What it writes reaches the file without
    // passing through the first connection.
    const auto other = [&] {
        return AppDatabase::forFile(books.company().folders(), QFileInfo(db.filePath()).completeBaseName());
    };
    // `readsWhole` states the cost the next call may have. It is false where a step merely adds
    // vouchers or lines, and true where it changes an existing row, adds a brought-forward item,
    // rolls back, or lets another connection write.
    struct Step {
        const char* name;
        std::function<void()> write;
        bool readsWhole;
    };
    // Later steps use rows from earlier ones: the reversal needs the draft already posted, and
    // both the brought-forward item and the late lines belong to the voucher kept in `bare`.
    const Step steps[] = {
        {"a journal through the gate", [&] { journal(QStringLiteral("A-1"), BooksFixture::day(150), 500); }, false},
        {"a voucher dated before most of the book", [&] { journal(QStringLiteral("A-2"), BooksFixture::day(2, 9), 70); }, false},
        {"two vouchers of one date and time, after one already there",
         [&] {
             journal(QStringLiteral("A-3"), BooksFixture::day(4, 8), 11);
             journal(QStringLiteral("A-4"), BooksFixture::day(4, 8), 12);
         },
         false},
        {"a draft and a cancelled voucher, with lines",
         [&] {
             draft = books.rawVoucher(VoucherType::payment, QStringLiteral("D-1"), BooksFixture::day(5), {{books.supplier, 40}, {books.cash, -40}},
                                      VoucherStatus::draft);
             books.rawVoucher(VoucherType::receipt, QStringLiteral("C-1"), BooksFixture::day(6), {{books.cash, 9}, {books.customer, -9}},
                              VoucherStatus::cancelled);
         },
         false},
        {"the draft posted",
         [&] { db.customStatement(QStringLiteral("UPDATE vouchers SET status = 'posted' WHERE id = ?"), {draft}); }, true},
        {"a reversal through the gate",
         [&] { gate.reverseVoucher(books.accountant, draft, BooksFixture::day(160), QStringLiteral("REV-D-1")); }, false},
        {"a posted voucher without lines", [&] { bare = books.rawVoucher(VoucherType::contra, QStringLiteral("B-1"), BooksFixture::day(1)); },
         false},
        {"a brought-forward item for it",
         [&] {
             db.customStatement(QStringLiteral("INSERT INTO brought_forward_bank_items (voucher_id, ledger_id, amount_minor) VALUES (?, ?, ?)"),
                                {bare, books.bank, -2500});
         },
         true},
        {"twenty vouchers written at once, spread over the year",
         [&] {
             // Twenty vouchers of two lines commit together and must cost 60 rows, not a full
             // read. Multiplying by 37 and taking the remainder by 190 scatters the dates, for
             // example 0, 37, 74 up to 185 and then 32, so the entries have to be placed all
             // through the list.
             db.transaction([&] {
                 for (int i = 0; i < 20; ++i) {
                     books.rawVoucher(VoucherType::journal, QStringLiteral("M-%1").arg(i), BooksFixture::day((i * 37) % 190, 8 + i % 2),
                                      {{books.cash, 10 + i}, {books.sales, -(10 + i)}});
                 }
             });
         },
         false},
        {"a voucher with only a credit line",
         [&] { books.rawVoucher(VoucherType::journal, QStringLiteral("N-1"), BooksFixture::day(7), {{books.cash, -3}}); }, false},
        {"lines added later to the voucher without lines",
         [&] {
             // No voucher is added here, only two lines to one already remembered. The follow-up
             // must read 2 rows and correct the existing entry.
             db.voucherEntries().insert(VoucherEntriesCompanion::insert(bare, books.bank, 800, books.currency));
             db.voucherEntries().insert(VoucherEntriesCompanion::insert(bare, books.cash, -800, books.currency));
         },
         false},
        {"a posting rolled back",
         [&] {
             EXPECT_THROW(db.transaction([&] {
                 journal(QStringLiteral("R-1"), BooksFixture::day(8), 33);
                 throw std::runtime_error("undone");
             }),
                          std::runtime_error);
         },
         true},
        {"a journal after the rollback", [&] { journal(QStringLiteral("A-5"), BooksFixture::day(170), 44); }, false},
        {"a voucher posted by another connection",
         [&] {
             auto second = other();
             VoucherRepository(*second, BooksFixture::year2025(), nullptr, [] { return kToday; })
                 .postVoucher(NewVoucher{.voucherType = VoucherType::sales, .voucherNumber = QStringLiteral("O-1"),
                                         .voucherDate = BooksFixture::day(3),
                                         .lines = {books.line(books.customer, 90), books.line(books.sales, -90)},
                                         .operatorId = books.accountant, .acknowledgeDuplicateWarning = true});
         },
         true},
        {"the connection opened again after another one wrote",
         [&] {
             // The write happens while the first connection is closed, so the reopened one cannot
             // have watched it. A list remembered from before the closing would lack the new
             // voucher.
             db.onWorker([&] { db.connection().close(); });
             other()->vouchers().insert(VouchersCompanion::insert(VoucherType::journal, QStringLiteral("O-2"), BooksFixture::day(9), VoucherStatus::posted));
             db.onWorker([&] { db.connection().open(db.filePath()); });
         },
         true},
        {"a voucher after the reopening",
         [&] { books.rawVoucher(VoucherType::journal, QStringLiteral("A-6"), BooksFixture::day(3, 8), {{books.cash, 55}, {books.sales, -55}}); },
         false},
    };

    // This first call fills the memory; without it the first step would be charged with a whole
    // read.
    expectFreshEquals(reports.dayBook());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The counters only grow, so a step is judged by differences. `reports.dayBook()` is
        // called once between the two readings; the comparison with fresh reads uses repositories
        // of its own and must not move these counters. A single journal gives 1 voucher + 2 lines
        // = 3 rows.
        const DayBookMemory::Reads before = reports.dayBookReads();
        const std::int64_t vouchersBefore = books.count("vouchers");
        const std::int64_t linesBefore = books.count("voucher_entries");
        step.write();
        const std::vector<DayBookEntry> remembered = reports.dayBook();
        expectFreshEquals(remembered);
        const DayBookMemory::Reads after = reports.dayBookReads();
        EXPECT_EQ(after.whole - before.whole, step.readsWhole ? 1 : 0);
        if (!step.readsWhole) {
            // Only the rows the step added were read.
            EXPECT_EQ(after.rows - before.rows, books.count("vouchers") - vouchersBefore + books.count("voucher_entries") - linesBefore);
        }
    }
}

TEST_F(DayBookMemoryTest, ARepeatedCallWithNothingWrittenReadsNothing) {
    const std::vector<DayBookEntry> first = reports.dayBook();
    const DayBookMemory::Reads before = reports.dayBookReads();
    EXPECT_EQ(reports.dayBook(), first);
    EXPECT_EQ(reports.dayBookReads().whole, before.whole);
    EXPECT_EQ(reports.dayBookReads().rows, before.rows);
}

// Of one voucher date, the voucher written later comes first, whether the list was read whole or
// followed posting by posting; the newest date comes first.
TEST_F(DayBookMemoryTest, VouchersOfOneDateListTheLaterWrittenFirst) {
    // Called for its effect: it fills the memory before the postings, so the first list in the
    // loop is one that was followed, while the new repository's list is read whole. Both must
    // agree on the order.
    reports.dayBook();
    const QDateTime same = BooksFixture::day(120, 9);
    const std::int64_t first = journal(QStringLiteral("T-1"), same, 10);
    const std::int64_t second = journal(QStringLiteral("T-2"), same, 20);
    const std::int64_t newest = journal(QStringLiteral("T-3"), BooksFixture::day(121), 30);
    for (const std::vector<DayBookEntry>& list : {reports.dayBook(), ReportsRepository(books.db()).dayBook()}) {
        ASSERT_GE(list.size(), 3u);
        EXPECT_EQ(list[0].voucherId, newest);
        EXPECT_EQ(list[1].voucherId, second);
        EXPECT_EQ(list[2].voucherId, first);
        // The voucher holds +20 and -20. Its total is one side of the entry, not their sum of 0
        // nor 40.
        EXPECT_EQ(list[1].totalMinor, 20);
    }
}

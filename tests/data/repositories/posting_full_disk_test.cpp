#include "data/integrity/integrity_books.h"
#include "data/repositories/voucher_key_index.h"
#include "data/repositories/voucher_posting_exceptions.h"
#include "support/filling_disk.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int kNoLimit = 1073741823;

void limitPages(AppDatabase& db, const char* schema, bool atCurrentSize) {
    const QString s = QString::fromLatin1(schema);
    const std::int64_t pages =
        atCurrentSize ? db.customSelect(QStringLiteral("PRAGMA %1.page_count").arg(s)).front().at(0).integer() : kNoLimit;
    db.customSelect(QStringLiteral("PRAGMA %1.max_page_count = %2").arg(s).arg(pages));
}

// The disk fills during a posting, at the moment each case names. Whatever the posting was told
// (posted, or an error) is what the books hold when the file is opened again, and trying again
// then behaves as the books say: a posting that failed goes through, one that was posted is
// refused as a number already used, by the lookup tables too. The lookup file beside the books
// is a copy: its failure never makes a posting fail.
TEST(PostingFullDiskTest, APostingIsReportedPostedExactlyWhenTheBooksHoldItWhicheverFileFills) {
    struct Case {
        const char* name;
        std::function<void(FillingDisk&, AppDatabase&)> fill;
        std::function<void(FillingDisk&, AppDatabase&)> makeRoom;
        bool posted;
    };
    const Case cases[] = {
        {"the lookup file's log fills as the posting commits",
         [](FillingDisk& disk, AppDatabase&) { disk.fill(QStringLiteral(".lookup-wal")); },
         [](FillingDisk& disk, AppDatabase&) { disk.makeRoom(); }, true},
        {"the books' log fills as the posting commits",
         [](FillingDisk& disk, AppDatabase&) { disk.fill(QStringLiteral(".sqlite-wal")); },
         [](FillingDisk& disk, AppDatabase&) { disk.makeRoom(); }, false},
        {"the books may grow no more",
         [](FillingDisk&, AppDatabase& db) { limitPages(db, "main", true); },
         [](FillingDisk&, AppDatabase& db) { limitPages(db, "main", false); }, false},
        {"the lookup file may grow no more",
         [](FillingDisk&, AppDatabase& db) { limitPages(db, "lookup", true); },
         [](FillingDisk&, AppDatabase& db) { limitPages(db, "lookup", false); }, true},
    };
    FillingDisk disk;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntegrityBooks books;
        // Drafts written by another program: the lookup tables read them during the next posting,
        // which needs new pages of the lookup file.
        books.rawSql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                     "INSERT INTO vouchers (sync_uuid, voucher_type, voucher_number, voucher_date, status) "
                     "SELECT 'draft-' || i, 'journal', 'DRAFT-' || i, 1736000000, 'draft' FROM n");
        // A narration longer than a page: the posting needs new pages of the books too.
        const QString narration = QStringLiteral("Paid in cash. ").repeated(400);
        const auto payment = [&](const char* number) {
            VoucherLineInput paid = books.books.line(books.books.cash, -100);
            paid.lineOrder = 1;
            return books.gate.postVoucher(NewVoucher{.voucherType = VoucherType::payment, .voucherNumber = QString::fromLatin1(number),
                                                     .voucherDate = BooksFixture::day(9), .narration = narration,
                                                     .lines = {books.books.line(books.expenses, 100), paid},
                                                     .operatorId = books.books.owner, .acknowledgeDuplicateWarning = true,
                                                     .acknowledgeCreditWarning = true, .acknowledgeDuplicateInvoiceWarning = true});
        };
        c.fill(disk, books.db());
        bool told = false;
        try {
            payment("PAY-0002");
            told = true;
        } catch (const std::exception& error) {
            SCOPED_TRACE(error.what());
        }
        c.makeRoom(disk, books.db());
        EXPECT_EQ(told, c.posted);

        const QString name = QFileInfo(books.books.company().filePath()).completeBaseName();
        {
            const auto reopened = AppDatabase::forFile(books.books.company().folders(), name);
            const bool held = !reopened->customSelect(QStringLiteral("SELECT 1 FROM vouchers WHERE voucher_number = 'PAY-0002'")).empty();
            EXPECT_EQ(held, told);
            EXPECT_EQ(reopened->customSelect(QStringLiteral("PRAGMA integrity_check")).front().at(0).text(), QStringLiteral("ok"));
            EXPECT_EQ(VoucherKeyIndex::isNumberTaken(*reopened, VoucherType::payment, QStringLiteral("pay-0002")), held);
        }
        if (told) {
            EXPECT_THROW(payment("PAY-0002"), DuplicateVoucherNumberException);
        } else {
            EXPECT_NO_THROW(payment("PAY-0002"));
        }
        EXPECT_NO_THROW(payment("PAY-0003"));
        EXPECT_EQ(books.db().customSelect(QStringLiteral("SELECT count(*) FROM vouchers WHERE voucher_number IN ('PAY-0002', 'PAY-0003')"))
                      .front().at(0).integer(),
                  2);
        const auto reopened = AppDatabase::forFile(books.books.company().folders(), name);
        EXPECT_TRUE(VoucherKeyIndex::isNumberTaken(*reopened, VoucherType::payment, QStringLiteral("pay-0003")));
    }
    EXPECT_GT(disk.refusedWrites(), 0);
}

}  // namespace

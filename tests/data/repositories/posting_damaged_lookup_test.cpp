/*
 * Damages the lookup file in four ways while the company is closed, then opens the company again
 * and posts a payment. Each case starts from new books, asks for a number once while the lookup is
 * intact, empties the lookup's log, closes, applies its damage and reopens. The posting must
 * succeed, and number checks must then agree with the books for an old, a new and an unused
 * number. The sqlite3 command-line tool inspects the file from outside, both to prove the damage
 * and to confirm the repair.
 */
#include "data/integrity/integrity_books.h"
#include "data/repositories/voucher_key_index.h"
#include "support/external_tool.h"
#include "support/page_noise.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// Overwrites page `page` (counted from 1) of `path` with random bytes; the file's header, on page 1,
// is left alone.
void overwritePage(const QString& path, std::int64_t page) {
    // Text that is no number converts to 0, so this also stops a root page that could not be read.
    // A failed ASSERT returns from this helper only; the test itself runs on.
    ASSERT_GT(page, 1);
    const ToolResult size = runTool(QStringLiteral("sqlite3"), {path, QStringLiteral("PRAGMA page_size")});
    const std::int64_t pageSize = size.out.trimmed().toLongLong();
    ASSERT_GT(pageSize, 0);
    overwritePageWithNoise(path, page, pageSize);
}

// Hits the root page of the table's b-tree, as listed in sqlite_master, because every read of the
// table starts there; a page picked at random might be unused and change nothing.
void damageTable(const QString& lookup, const char* table) {
    const ToolResult root = runTool(QStringLiteral("sqlite3"), {lookup, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '%1'")
                                                                            .arg(QLatin1String(table))});
    ASSERT_EQ(root.exitCode, 0) << root.err.toStdString();
    overwritePage(lookup, root.out.trimmed().toLongLong());
    const ToolResult check = runTool(QStringLiteral("sqlite3"), {lookup, QStringLiteral("PRAGMA quick_check")});
    // Both streams are joined because the tool may report damage as a result or as an error.
    ASSERT_NE((check.out + check.err).trimmed(), QByteArray("ok")) << "the lookup file must really be damaged";
}

// The lookup file beside the books is a copy of what they hold. One SQLite cannot read, whatever
// the shape, is built again from the books: the next posting goes through, and the number lookups
// answer from the books as they are.
TEST(PostingDamagedLookupTest, ALookupFileSqliteCannotReadIsBuiltAgainAndThePostingGoesOn) {
    struct Case {
        const char* name;
        std::function<void(const QString& lookup)> damage;
        bool fileSound;  // whether a sound lookup file is found beside the books afterwards
    };
    const Case cases[] = {
        {"a page of the entries' lookup overwritten", [](const QString& lookup) { damageTable(lookup, "entry_key_index"); }, true},
        {"a page of the vouchers' lookup overwritten", [](const QString& lookup) { damageTable(lookup, "voucher_key_index"); }, true},
        {"not a database", [](const QString& lookup) {
             // The file keeps its name but begins with x bytes instead of the SQLite header, so it
             // is not recognised as a database at all.
             QFile file(lookup);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write(QByteArray(8192, 'x'));
         }, true},
        {"a folder in its place", [](const QString& lookup) {
             // A folder cannot be created while a file holds the name, so the database and its log
             // files go first.
             for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(lookup + QString::fromLatin1(suffix));
             ASSERT_TRUE(QDir().mkpath(lookup));
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntegrityBooks books;
        const QString path = books.books.company().filePath();
        const QString lookup = AppDatabase::lookupFilePath(path);
        ASSERT_TRUE(VoucherKeyIndex::isNumberTaken(books.db(), VoucherType::payment, QStringLiteral("pay-0001")));
        // Moves every logged page into the lookup file and empties the log. Otherwise intact
        // copies in the log could be read in place of the damaged pages, and the damage would go
        // unnoticed.
        books.db().customSelect(QStringLiteral("PRAGMA lookup.wal_checkpoint(TRUNCATE)"));
        books.db().close();
        c.damage(lookup);

        // The next opening of the company, and a posting there.
        const auto db = AppDatabase::forFile(books.books.company().folders(), QFileInfo(path).completeBaseName());
        // The checks belong to the books object, so the shared pointer gets a deleter that does
        // nothing; books is declared earlier and outlives the gate.
        VoucherRepository gate(*db, BooksFixture::year2025(), nullptr, [] { return IntegrityBooks::now(); },
                               std::shared_ptr<const CommercialPostingChecks>(&books.checks, [](const CommercialPostingChecks*) {}));
        VoucherLineInput paid = books.books.line(books.books.cash, -100);
        paid.lineOrder = 1;
        EXPECT_NO_THROW(gate.postVoucher(NewVoucher{.voucherType = VoucherType::payment, .voucherNumber = QStringLiteral("PAY-0002"),
                                                    .voucherDate = BooksFixture::day(9), .lines = {books.books.line(books.expenses, 100), paid},
                                                    .operatorId = books.books.owner, .acknowledgeDuplicateWarning = true,
                                                    .acknowledgeCreditWarning = true, .acknowledgeDuplicateInvoiceWarning = true}));
        // The first number was posted before the damage, so the rebuilt lookup can only have it
        // from the books; the second comes from the posting just made. Both are asked for in lower
        // case though PAY-0002 was stored in capitals.
        for (const char* number : {"pay-0001", "pay-0002"}) {
            EXPECT_TRUE(VoucherKeyIndex::isNumberTaken(*db, VoucherType::payment, QString::fromLatin1(number))) << number;
        }
        // Guards against a lookup that calls every number taken.
        EXPECT_FALSE(VoucherKeyIndex::isNumberTaken(*db, VoucherType::payment, QStringLiteral("pay-0003")));
        db->close();
        // Where a folder took the file's place there is no database file to check, so only the
        // answers above count.
        if (c.fileSound) {
            const ToolResult check = runTool(QStringLiteral("sqlite3"), {lookup, QStringLiteral("PRAGMA quick_check")});
            EXPECT_EQ(check.out.trimmed(), QByteArray("ok")) << check.err.toStdString();
        }
    }
}

}  // namespace

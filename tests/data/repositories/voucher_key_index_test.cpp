/*
 * Checks the lookup tables that tell whether a voucher number is taken and which posted vouchers
 * hold an entry of a given ledger and amount. These tables are derived from the books and kept
 * outside the company file, so they can fall behind it. The tests therefore change the books by
 * many routes, such as a second connection, a rollback, plain SQL, a deletion or a restored
 * backup, and expect the next question to be answered from the books as they now stand. Query
 * plans are checked too, so that the lookups keep using their indexes.
 */
#include "data/repositories/voucher_key_index.h"

#include "data/repositories/books_fixture.h"
#include "data/repositories/voucher_lookup_store.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <random>

namespace {

class VoucherKeyIndexTest : public ::testing::Test {
protected:
    // EXPLAIN QUERY PLAN describes how SQLite would run the statement without running it. The
    // steps are joined into one string so that a single search covers the whole plan.
    QString plan(const QString& sql, const SqlParams& params) {
        QStringList details;
        for (const auto& row : books.db().customSelect(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params)) {
            details << row.value(QStringLiteral("detail")).text();
        }
        return details.join(u'|');
    }

    // Asks for journal numbers only; the same number on another voucher type would not count here.
    bool taken(const char* key) { return VoucherKeyIndex::isNumberTaken(books.db(), VoucherType::journal, QString::fromUtf8(key)); }

    BooksFixture books;
};

TEST_F(VoucherKeyIndexTest, FollowsOtherConnectionsRollbacksAndChangedDrafts) {
    // This first question is asked while the number is still free, so what is written next has to
    // be noticed by tables that already exist.
    EXPECT_FALSE(taken("journal-0001"));

    // Written by a second connection to the same file after the index was built.
    {
        // completeBaseName drops the folder and the last extension, leaving the company name that
        // forFile expects.
        auto other = AppDatabase::forFile(books.company().folders(), QFileInfo(books.db().filePath()).completeBaseName());
        // The stored number has capitals and a trailing space, yet it must be found as
        // "journal-0001": the key ignores letter case and outer spaces.
        const std::int64_t id = other->vouchers().insert(
            VouchersCompanion::insert(VoucherType::journal, QStringLiteral("JOURNAL-0001 "), BooksFixture::day(2), VoucherStatus::posted));
        other->voucherEntries().insert(VoucherEntriesCompanion::insert(id, books.cash, 77, books.currency));
    }
    EXPECT_TRUE(taken("journal-0001"));
    // The dates from 0 to the largest 64-bit value leave the window open, so only ledger and
    // amount decide.
    EXPECT_EQ(VoucherKeyIndex::postedVouchersWithEntry(books.db(), books.cash, 77, 0, std::numeric_limits<std::int64_t>::max()).size(), 1u);

    // What the index learned inside a transaction goes with it when the transaction rolls back.
    EXPECT_THROW(books.db().transaction([&] {
        books.rawVoucher(VoucherType::journal, QStringLiteral("JOURNAL-0002"), BooksFixture::day(2), {{books.cash, 88}});
        // Inside the transaction the unfinished voucher already counts, which means the lookup
        // tables have taken it in and must lose it again on rollback.
        EXPECT_TRUE(taken("journal-0002"));
        throw std::runtime_error("undo");
    }), std::runtime_error);
    EXPECT_FALSE(taken("journal-0002"));
    // The rollback frees the row id, so this voucher can receive the one JOURNAL-0002 had. Tables
    // that still remembered that id would take the new row for one they already know, and miss its
    // number and amount.
    const std::int64_t reused = books.rawVoucher(VoucherType::journal, QStringLiteral("JOURNAL-0003"), BooksFixture::day(2), {{books.cash, 99}});
    EXPECT_TRUE(taken("journal-0003"));
    EXPECT_EQ(VoucherKeyIndex::postedVouchersWithEntry(books.db(), books.cash, 99, 0, std::numeric_limits<std::int64_t>::max()),
              std::vector<std::int64_t>{reused});
    // The amount 88 belonged to the undone voucher and must not be found under the id it may have
    // shared.
    EXPECT_TRUE(VoucherKeyIndex::postedVouchersWithEntry(books.db(), books.cash, 88, 0, std::numeric_limits<std::int64_t>::max()).empty());

    const auto everWith = [&](std::int64_t ledger, std::int64_t amount) {
        return VoucherKeyIndex::postedVouchersWithEntry(books.db(), ledger, amount, 0, std::numeric_limits<std::int64_t>::max());
    };
    const std::int64_t draft = books.rawVoucher(VoucherType::journal, QStringLiteral("J-DRAFT"), BooksFixture::day(2), {{books.bank, 5}},
                                                VoucherStatus::draft);
    // A draft already holds its number, although its entries do not count as posted.
    EXPECT_TRUE(taken("j-draft"));
    EXPECT_TRUE(everWith(books.bank, 5).empty()) << "a draft is not posted";
    // Neither this update nor the next adds a row, so looking just for ids above the highest known
    // one would miss both. Amount, number and status must all be seen as changed: 5 is no longer
    // found, 6 is, and the old number is free again.
    books.db().customStatement(QStringLiteral("UPDATE voucher_entries SET amount_minor = 6 WHERE voucher_id = ?"), {draft});
    books.db().customStatement(QStringLiteral("UPDATE vouchers SET voucher_number = 'J-RENAMED', status = 'posted' WHERE id = ?"), {draft});
    EXPECT_FALSE(taken("j-draft"));
    EXPECT_TRUE(taken("j-renamed"));
    EXPECT_EQ(everWith(books.bank, 6), std::vector<std::int64_t>{draft});
    EXPECT_TRUE(everWith(books.bank, 5).empty());

    const std::int64_t gone = books.rawVoucher(VoucherType::journal, QStringLiteral("J-GONE"), BooksFixture::day(2), {{books.bank, 7}},
                                               VoucherStatus::draft);
    EXPECT_TRUE(taken("j-gone"));
    // The entries go first because they refer to the voucher.
    books.db().voucherEntries().deleteWhere(QStringLiteral("WHERE voucher_id = ?"), {gone});
    books.db().vouchers().deleteWhere(QStringLiteral("WHERE id = ?"), {gone});
    EXPECT_FALSE(taken("j-gone"));
    // The answer alone could hide leftovers, so the entry table is counted directly. count(*)
    // yields a row even when nothing matches, which makes front() valid here.
    EXPECT_EQ(books.db().customSelect(QStringLiteral("SELECT count(*) FROM lookup.entry_key_index WHERE voucher_id = ?"), {gone}).front().at(0).integer(),
              0);
}

TEST_F(VoucherKeyIndexTest, EntryLookupsAgreeWithTheFileOnAReadOnlyConnection) {
    // A fixed seed repeats the same amounts from run to run, so a failure can be reproduced.
    std::mt19937 random(3);
    const std::int64_t ledgers[] = {books.cash, books.bank, books.sales};
    // Each voucher puts an amount from 1 to 5 and its negative on the same ledger, so it balances
    // and both signs can be searched. The ledgers take turns, and the vouchers whose index divides
    // by seven are drafts, which the posted lookup has to leave out.
    for (int i = 0; i < 300; ++i) {
        const std::int64_t amount = std::uniform_int_distribution<int>(1, 5)(random);
        const std::int64_t ledger = ledgers[i % 3];
        const VoucherStatus status = i % 7 == 0 ? VoucherStatus::draft : VoucherStatus::posted;
        books.rawVoucher(VoucherType::journal, QStringLiteral("N%1").arg(i), BooksFixture::day(i % 20, i % 24), {{ledger, amount}, {ledger, -amount}},
                         status);
    }
    // The last argument opens the file for reading only, so this connection cannot write to the
    // books.
    auto readOnly = AppDatabase::forFile(books.company().folders(), QFileInfo(books.db().filePath()).completeBaseName(), true);
    for (const std::int64_t ledger : ledgers) {
        // The range includes 0, which no entry has, so both connections must agree on an empty
        // result as well. The window from day 5 to day 9 cuts through the twenty days in use, so
        // the date filter matters too.
        for (std::int64_t amount = -5; amount <= 5; ++amount) {
            const std::int64_t from = BooksFixture::day(5).toSecsSinceEpoch();
            const std::int64_t to = BooksFixture::day(9).toSecsSinceEpoch();
            EXPECT_EQ(VoucherKeyIndex::postedVouchersWithEntry(books.db(), ledger, amount, from, to),
                      VoucherKeyIndex::postedVouchersWithEntry(*readOnly, ledger, amount, from, to));
        }
    }
    // N7 is one of the drafts, since 7 divides by seven, and was stored with a capital letter. Its
    // number still counts as taken on the read-only connection.
    EXPECT_TRUE(VoucherKeyIndex::isNumberTaken(*readOnly, VoucherType::journal, QStringLiteral("n7")));
}

TEST_F(VoucherKeyIndexTest, IsNotPartOfTheFileAndItsLookupsUseIndexes) {
    books.rawVoucher(VoucherType::journal, QStringLiteral("JOURNAL-0001"), BooksFixture::day(2));
    QSet<QString> notified;
    // Connected after the voucher is written, so that what is collected can come only from the
    // lookup that follows. Listeners to this signal would otherwise reload because somebody asked
    // a question.
    QObject::connect(&books.db(), &Database::tablesUpdated, [&](const QSet<QString>& tables) { notified += tables; });
    EXPECT_TRUE(taken("journal-0001"));
    EXPECT_TRUE(notified.isEmpty()) << "a lookup must not look like a change of the books";
    // main.sqlite_master lists what the company file itself contains; the lookup tables belong to
    // another schema and must not appear in it.
    EXPECT_TRUE(books.db().customSelect(QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE name LIKE '%key_index%' OR name LIKE 'purchase_reference%' OR name LIKE 'lookup%'")).empty());

    // Each case pairs a statement with fragments its plan must contain. In these statements a plus
    // sign before a column keeps SQLite from picking an index for that column, and CROSS JOIN
    // fixes which table is read first, so the plan does not depend on the planner's estimates for
    // those choices.
    const struct {
        const char* sql;
        SqlParams params;
        std::vector<const char*> expected;
    } cases[] = {
        {"SELECT 1 FROM lookup.voucher_key_index WHERE voucher_type = ? AND number_key = ? LIMIT 1",
         {QStringLiteral("journal"), QStringLiteral("x")},
         {"USING COVERING INDEX voucher_key_index_number (voucher_type=? AND number_key=?)"}},
        {"SELECT 1 FROM lookup.voucher_key_index WHERE reversal_of_voucher_id = ? AND status = ? LIMIT 1",
         {1, QStringLiteral("posted")},
         {"USING INDEX voucher_key_index_reversed (reversal_of_voucher_id=?)"}},
        {"SELECT id FROM main.vouchers WHERE id > (SELECT coalesce(max(id), 0) FROM lookup.voucher_key_index)",
         {},
         {"SEARCH main.vouchers USING INTEGER PRIMARY KEY (rowid>?)"}},
        {"SELECT id FROM main.voucher_entries WHERE id > (SELECT coalesce(max(id), 0) FROM lookup.entry_key_index)",
         {},
         {"SEARCH main.voucher_entries USING INTEGER PRIMARY KEY (rowid>?)"}},
        {"SELECT DISTINCT k.voucher_id FROM lookup.entry_key_index k CROSS JOIN main.vouchers v ON v.id = k.voucher_id "
         "WHERE k.ledger_id = ? AND k.amount_minor = ? AND v.status = ? AND v.voucher_date BETWEEN ? AND ? ORDER BY k.voucher_id",
         {1, 1, QStringLiteral("posted"), 0, 1},
         {"SEARCH k USING INDEX entry_key_index_amount (ledger_id=? AND amount_minor=?)", "SEARCH v USING INTEGER PRIMARY KEY (rowid=?)"}},
        {"SELECT DISTINCT v.id FROM vouchers v CROSS JOIN voucher_entries e ON e.voucher_id = v.id "
         "WHERE +e.ledger_id = ? AND +e.amount_minor = ? AND v.status = ? AND v.voucher_date BETWEEN ? AND ? ORDER BY v.id",
         {1, 1, QStringLiteral("posted"), 0, 1},
         {"INDEX idx_vouchers_status_date (status=? AND voucher_date>? AND voucher_date<?)",
          "SEARCH e USING COVERING INDEX idx_voucher_entries_voucher_lines (voucher_id=?)"}},
        {"SELECT id FROM lookup.purchase_reference_index WHERE party_ledger_id = ? AND voucher_date BETWEEN ? AND ?",
         {1, 0, 1},
         {"INDEX purchase_reference_index_party_date (party_ledger_id=? AND voucher_date>? AND voucher_date<?)"}},
        {"SELECT id FROM lookup.purchase_reference_index INDEXED BY purchase_reference_index_party_total WHERE party_ledger_id = ? "
         "AND stock_total = ? AND voucher_date BETWEEN ? AND ?",
         {1, QStringLiteral("100"), 0, 1},
         {"USING INDEX purchase_reference_index_party_total (party_ledger_id=? AND stock_total=?)"}},
        // A supplier's candidate purchases, read by id with their entries by voucher, however many
        // vouchers lie in the window or however many entries the supplier has.
        {"SELECT v.id, v.voucher_number, v.voucher_date, v.party_ledger_id FROM vouchers v WHERE v.party_ledger_id = ?1 "
         "AND +v.status = ?2 AND v.voucher_type = ?3 AND +v.voucher_date BETWEEN ?4 AND ?5 AND EXISTS (SELECT 1 FROM voucher_entries e "
         "WHERE e.voucher_id = v.id AND +e.ledger_id = ?1) AND v.id IN (?, ?)",
         {1, QStringLiteral("posted"), QStringLiteral("purchase"), 0, 1, 1, 2},
         {"SEARCH v USING INTEGER PRIMARY KEY (rowid=?)", "SEARCH e USING COVERING INDEX idx_voucher_entries_voucher_lines (voucher_id=?)"}},
        {"SELECT voucher_id, amount_minor FROM voucher_inventory_lines WHERE voucher_id IN (?, ?)",
         {1, 2},
         {"SEARCH voucher_inventory_lines USING INDEX idx_voucher_inventory_lines_voucher (voucher_id=?)"}},
        {"SELECT id FROM lookup.purchase_reference_index WHERE reference_key = ? ORDER BY id",
         {QStringLiteral("INV1")},
         {"USING COVERING INDEX purchase_reference_index_key (reference_key=?)"}},
    };
    for (const auto& c : cases) {
        const QString found = plan(QString::fromUtf8(c.sql), c.params);
        for (const char* expected : c.expected) EXPECT_TRUE(found.contains(QString::fromUtf8(expected))) << found.toStdString();
        // SCAN in a plan means walking through a whole table or index, so the cost would grow with
        // the books. One such step fails the case even when the expected fragments are present.
        EXPECT_FALSE(found.contains(QStringLiteral("SCAN"))) << found.toStdString();
    }
}

// The lookup tables are kept in a file beside the company file: a later session reads only what
// was written since, and tables that no longer belong to the company file are built again.
TEST_F(VoucherKeyIndexTest, ALaterSessionKeepsTheLookupFileOnlyWhileItStillBelongsToTheBooks) {
    // Name and path are read while the connection is open; the sessions below need them after it
    // is closed.
    const QString name = QFileInfo(books.db().filePath()).completeBaseName();
    const QString lookupFile = AppDatabase::lookupFilePath(books.db().filePath());
    for (int i = 1; i <= 5; ++i) books.rawVoucher(VoucherType::journal, QStringLiteral("J-%1").arg(i), BooksFixture::day(i), {{books.cash, i}});
    // Asking is what fills the lookup file, so its existence is checked afterwards.
    EXPECT_TRUE(taken("j-5"));
    EXPECT_TRUE(QFileInfo::exists(lookupFile));
    // The fixture's own connection is closed so that the blocks below are separate sessions and
    // the company file can be replaced between them.
    books.db().close();

    // A copy of the books as they are now, as a backup would hold them.
    const QString backup = books.company().filePath() + QStringLiteral(".backup");
    {
        auto db = AppDatabase::forFile(books.company().folders(), name);
        // VACUUM INTO writes the current content to a new database file. It holds J-1 to J-5 and
        // nothing that is added later.
        db->customSelect(QStringLiteral("VACUUM INTO ?"), {backup});
    }

    // A row only the lookup file holds shows that a later session answers from it without reading the books again.
    const auto plant = [&] {
        auto db = AppDatabase::forFile(books.company().folders(), name);
        // The question comes first so that the tables are up to date before the row is added. The
        // id -1 leaves the highest known id unchanged, so the planted row does not disturb finding
        // new vouchers, and OR REPLACE lets the helper run twice.
        EXPECT_TRUE(VoucherKeyIndex::isNumberTaken(*db, VoucherType::journal, QStringLiteral("j-1")));
        db->customStatement(QStringLiteral("INSERT OR REPLACE INTO lookup.voucher_key_index (id, voucher_type, number_key, status, is_reversal) "
                                           "VALUES (-1, 'journal', 'planted', 'posted', 0)"));
    };
    plant();
    {
        auto db = AppDatabase::forFile(books.company().folders(), name);
        db->vouchers().insert(VouchersCompanion::insert(VoucherType::journal, QStringLiteral("J-6"), BooksFixture::day(6), VoucherStatus::posted));
        // Finding both shows the two halves of a later session: the stored tables were kept, as
        // the planted key proves, and the voucher written since was added to them.
        EXPECT_TRUE(VoucherKeyIndex::isNumberTaken(*db, VoucherType::journal, QStringLiteral("planted")));
        EXPECT_TRUE(VoucherKeyIndex::isNumberTaken(*db, VoucherType::journal, QStringLiteral("j-6")));
    }
    // Planted once more so that the lookup file surely holds the row when the books beneath it are
    // exchanged.
    plant();

    // The books put back to the backup: J-6 is gone, so the lookup file is built again.
    QFile::remove(books.company().filePath());
    // The -wal and -shm files belong to the database just removed. Left in place, they could be
    // applied to the restored copy.
    for (const char* suffix : {"-wal", "-shm"}) QFile::remove(books.company().filePath() + QString::fromUtf8(suffix));
    // QFile::copy does not overwrite, which is why the old file had to be removed first.
    ASSERT_TRUE(QFile::copy(backup, books.company().filePath()));
    {
        auto db = AppDatabase::forFile(books.company().folders(), name);
        // The planted key is gone, so the tables were built from the books again rather than
        // carried on from the later state.
        EXPECT_FALSE(VoucherKeyIndex::isNumberTaken(*db, VoucherType::journal, QStringLiteral("planted")));
        EXPECT_FALSE(VoucherKeyIndex::isNumberTaken(*db, VoucherType::journal, QStringLiteral("j-6")));
        EXPECT_TRUE(VoucherKeyIndex::isNumberTaken(*db, VoucherType::journal, QStringLiteral("j-5")));
        // Another voucher under J-6's id is not mistaken for it.
        db->vouchers().insert(VouchersCompanion::insert(VoucherType::journal, QStringLiteral("J-7"), BooksFixture::day(7), VoucherStatus::posted));
        EXPECT_TRUE(VoucherKeyIndex::isNumberTaken(*db, VoucherType::journal, QStringLiteral("j-7")));
    }

    // A damaged lookup file is made anew.
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(lookupFile + QString::fromUtf8(suffix));
    {
        QFile damaged(lookupFile);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        // Bytes that do not begin with SQLite's file header cannot be read as a database.
        damaged.write(QByteArray(8192, 'x'));
    }
    {
        auto db = AppDatabase::forFile(books.company().folders(), name);
        EXPECT_TRUE(VoucherKeyIndex::isNumberTaken(*db, VoucherType::journal, QStringLiteral("j-7")));
        // catchUp names the schema that holds the tables: "lookup" for the file beside the books,
        // "temp" for the connection's temporary tables. Here it shows that the damaged file was
        // replaced and is in use.
        EXPECT_EQ(VoucherLookupStore::catchUp(*db), QStringLiteral("lookup"));
    }

    // A lookup file that cannot be opened leaves the answers to the connection's own temporary tables.
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(lookupFile + QString::fromUtf8(suffix));
    // A folder standing at that path cannot be opened as a database file.
    ASSERT_TRUE(QDir().mkpath(lookupFile));
    {
        auto db = AppDatabase::forFile(books.company().folders(), name);
        EXPECT_TRUE(VoucherKeyIndex::isNumberTaken(*db, VoucherType::journal, QStringLiteral("j-7")));
        EXPECT_FALSE(VoucherKeyIndex::isNumberTaken(*db, VoucherType::journal, QStringLiteral("j-6")));
        EXPECT_EQ(VoucherLookupStore::catchUp(*db), QStringLiteral("temp"));
    }
    // Gives the fixture an open connection again after the close above.
    books.company().reopen();
}

}  // namespace

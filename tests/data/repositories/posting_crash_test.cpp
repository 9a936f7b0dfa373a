#include "data/inventory/stock_quantity_cache.h"
#include "data/repositories/audit_compliance_repository.h"
#include "data/repositories/books_fixture.h"
#include "data/repositories/voucher_lookup_store.h"
#include "data/repositories/voucher_repository.h"
#include "support/child_lines.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>

namespace {

// A whole number from the environment, or `fallback` when unset.
int fromEnvironment(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

// Kills a child process that posts one voucher after another at random moments, and checks after
// each kill that the file holds every acknowledged voucher, no part of any voucher that did not
// commit, and an unbroken audit chain.
//
// The normal run is short. A soak sets KELVARO_CRASH_ROUNDS (kills, 6 by default) and
// KELVARO_CRASH_POSTINGS (each round is then killed at a random moment within that many
// postings); bench/crash_soak runs it and prints one line per round.
class PostingCrashTest : public ::testing::Test {
protected:
    PostingCrashTest() {
        books.rawStock(VoucherType::purchase, BooksFixture::day(0, 0), books.widget, books.mainStore, 1000000);
        StockQuantityCache::refresh(books.db(), {books.widget});
    }

    // Starts the child at `firstNumber`, waits for a few acknowledgements, kills it at a random
    // moment and gives the numbers it acknowledged.
    std::set<QString> runAndKill(int firstNumber, int postings, std::mt19937& random) {
        QProcess child;
        child.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/kelvaro_posting_child"));
        child.setArguments({books.company().folders().documents, books.company().folders().temporary, fileName(),
                            QString::number(firstNumber)});
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        EXPECT_TRUE(child.waitForStarted(10000));

        std::set<QString> acknowledged;
        ChildLines lines(child);
        const auto readAcks = [&] {
            lines.read([&](const QList<QByteArray>& parts) {
                if (parts.size() == 3 && parts[0] == "posted") acknowledged.insert(QString::fromUtf8(parts[1]));
            });
        };
        // A soak lets the child post up to `postings` vouchers and kills it at a random moment among
        // them: after a random count of acknowledgements and then a random fraction of a posting.
        const std::size_t wanted = postings > 0 ? static_cast<std::size_t>(std::uniform_int_distribution<int>(1, postings)(random)) : 8;
        while (acknowledged.size() < wanted && child.state() == QProcess::Running) {
            child.waitForReadyRead(10000);
            readAcks();
        }
        if (postings > 0) {
            QThread::usleep(std::uniform_int_distribution<unsigned long>(0, 3000)(random));
        } else {
            QThread::msleep(std::uniform_int_distribution<int>(0, 250)(random));
        }
        child.kill();
        child.waitForFinished(10000);
        readAcks();
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << "the child must still have been posting when it was killed";
        return acknowledged;
    }

    QString fileName() { return QFileInfo(books.company().filePath()).completeBaseName(); }

    std::int64_t scalar(AppDatabase& db, const char* sql, const SqlParams& params = {}) {
        return db.customSelect(QString::fromUtf8(sql), params).front().at(0).integer();
    }

    BooksFixture books;
};

TEST_F(PostingCrashTest, AKilledPostingLeavesNeitherAPartialVoucherNorALostOneNorABrokenChain) {
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    const int rounds = fromEnvironment("KELVARO_CRASH_ROUNDS", 6);
    const int postings = fromEnvironment("KELVARO_CRASH_POSTINGS", 0);
    std::set<QString> acknowledged;
    int nextNumber = 1;
    int failuresBefore = 0;
    for (int round = 0; round < rounds; ++round) {
        const std::set<QString> acked = runAndKill(nextNumber, postings, random);
        acknowledged.insert(acked.begin(), acked.end());
        QElapsedTimer checking;
        checking.start();

        auto db = AppDatabase::forFile(books.company().folders(), fileName());
        SCOPED_TRACE(QStringLiteral("round %1").arg(round).toStdString());
        EXPECT_EQ(db->customSelect(QStringLiteral("PRAGMA integrity_check")).front().at(0).text(), "ok");

        std::set<QString> stored;
        for (const auto& row : db->customSelect(QStringLiteral("SELECT voucher_number FROM vouchers WHERE voucher_number NOT LIKE 'STOCK-%'"))) {
            stored.insert(row.at(0).text());
        }
        for (const QString& number : acknowledged) EXPECT_TRUE(stored.contains(number)) << "lost: " << number.toStdString();
        const auto posted = static_cast<int>(stored.size());
        EXPECT_GE(posted, static_cast<int>(acknowledged.size()));

        // Every voucher is whole: balanced entries, its stock line and bill, one audit row, one outbox row.
        EXPECT_EQ(scalar(*db, "SELECT count(*) FROM vouchers v WHERE NOT EXISTS (SELECT 1 FROM voucher_entries e WHERE e.voucher_id = v.id) "
                              "AND v.voucher_number NOT LIKE 'STOCK-%'"),
                  0);
        EXPECT_EQ(scalar(*db, "SELECT count(*) FROM (SELECT voucher_id FROM voucher_entries GROUP BY voucher_id HAVING sum(amount_minor) <> 0)"), 0);
        EXPECT_EQ(scalar(*db, "SELECT count(*) FROM vouchers WHERE voucher_type IN ('sales', 'purchase') AND voucher_number NOT LIKE 'STOCK-%' "
                              "AND (SELECT count(*) FROM voucher_inventory_lines l WHERE l.voucher_id = vouchers.id) <> 1"),
                  0);
        // Bills are counted per voucher in one pass: the file has no index on a bill's voucher.
        EXPECT_EQ(scalar(*db, "SELECT count(*) FROM vouchers LEFT JOIN (SELECT voucher_id, count(*) AS bills FROM bill_references "
                              "GROUP BY voucher_id) b ON b.voucher_id = vouchers.id WHERE voucher_type IN ('sales', 'purchase') "
                              "AND voucher_number NOT LIKE 'STOCK-%' AND coalesce(b.bills, 0) <> 1"),
                  0);
        EXPECT_EQ(scalar(*db, "SELECT count(*) FROM vouchers WHERE voucher_type = 'receipt' "
                              "AND (SELECT count(*) FROM bill_allocations a WHERE a.voucher_id = vouchers.id) <> 1"),
                  0);
        EXPECT_EQ(scalar(*db, "SELECT count(*) FROM audit_compliance_log WHERE action = 'post'"), posted);
        EXPECT_EQ(scalar(*db, "SELECT count(DISTINCT entity_id) FROM audit_compliance_log WHERE action = 'post'"), posted);
        EXPECT_EQ(scalar(*db, "SELECT count(*) FROM delta_sync_queue q JOIN vouchers v ON v.sync_uuid = q.entity_sync_uuid"), posted);
        EXPECT_EQ(scalar(*db, "SELECT count(*) FROM delta_sync_queue"), posted);
        EXPECT_TRUE(AuditComplianceRepository(*db).verifyChainIntegrity());

        // Balances, counters and the stock cache moved exactly with what was written.
        VoucherRepository repo(*db, std::nullopt);
        for (const auto& row : db->customSelect(QStringLiteral("SELECT id, current_balance_minor FROM ledgers"))) {
            EXPECT_EQ(repo.reconcileLedgerBalance(row.at(0).integer()), BigInt(row.at(1).integer())) << "ledger " << row.at(0).integer();
        }
        const auto onHand = StockQuantityCache::onHand(*db, {books.widget, books.gadget});
        for (const std::int64_t item : {books.widget, books.gadget}) {
            EXPECT_EQ(db->stockItems().selectSingle(QStringLiteral("WHERE id = ?"), {item}).currentQtyMinor, onHand.at(item));
        }
        const auto journalCounter = db->voucherNumberSequences().selectOne(QStringLiteral("WHERE voucher_type = 'journal'"));
        if (posted >= 4) {
            ASSERT_TRUE(journalCounter);
            EXPECT_EQ(journalCounter->nextNumber,
                      scalar(*db, "SELECT max(CAST(substr(voucher_number, 9) AS INTEGER)) FROM vouchers WHERE voucher_type = 'journal'") + 1);
        }

        // The lookup file the child kept beside the books agrees with them after the kill.
        EXPECT_EQ(VoucherLookupStore::catchUp(*db), QStringLiteral("lookup"));
        EXPECT_EQ(scalar(*db, "SELECT count(*) FROM main.vouchers v WHERE NOT EXISTS (SELECT 1 FROM lookup.voucher_key_index k "
                              "WHERE k.id = v.id AND k.number_key = lower(trim(v.voucher_number)) AND k.status = v.status)"),
                  0);
        EXPECT_EQ(scalar(*db, "SELECT count(*) FROM lookup.voucher_key_index"), scalar(*db, "SELECT count(*) FROM main.vouchers"));
        EXPECT_EQ(scalar(*db, "SELECT count(*) FROM main.voucher_entries e WHERE NOT EXISTS (SELECT 1 FROM lookup.entry_key_index k "
                              "WHERE k.id = e.id AND k.voucher_id = e.voucher_id AND k.ledger_id = e.ledger_id AND k.amount_minor = e.amount_minor)"),
                  0);
        EXPECT_EQ(scalar(*db, "SELECT count(*) FROM lookup.entry_key_index"), scalar(*db, "SELECT count(*) FROM main.voucher_entries"));
        EXPECT_EQ(scalar(*db, "SELECT count(*) FROM lookup.purchase_reference_index"),
                  scalar(*db, "SELECT count(*) FROM main.vouchers WHERE voucher_type = 'purchase'"));
        db->close();
        nextNumber = posted + 1;

        const int failures = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        std::printf("round %d/%d: killed after %zu acknowledged postings (%zu in all), %d vouchers stored, checked in %.1f s: %s\n",
                    round + 1, rounds, acked.size(), acknowledged.size(), posted, static_cast<double>(checking.elapsed()) / 1000.0,
                    failures == failuresBefore ? "ok" : "FAILED");
        std::fflush(stdout);
        failuresBefore = failures;
    }
    std::printf("seed %u\n", seed);
    EXPECT_GT(acknowledged.size(), 40u);
}

}  // namespace

#include "data/insights/insights_engine.h"

#include "data/insights/collections_draft_service.h"
#include "data/repositories/books_fixture.h"

#include <gtest/gtest.h>

namespace {

// Now is 2025-06-15 10:00; day n of the fixture is n days after 1 January 2025.
const QDateTime kNow(QDate(2025, 6, 15), QTime(10, 0));

class InsightsEngineTest : public ::testing::Test {
protected:
    std::int64_t debtor(const char* name, std::int64_t balance, bool billWise = true) {
        const std::int64_t id = books.ledger(name, group("Assets"), billWise);
        setBalance(id, balance);
        return id;
    }
    std::int64_t group(const char* name) {
        return books.db().customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = ?"), {name}).front().at(0).integer();
    }
    void setBalance(std::int64_t ledger, std::int64_t balance) {
        books.db().customStatement(QStringLiteral("UPDATE ledgers SET current_balance_minor = ? WHERE id = ?"), {balance, ledger});
    }
    // A posted sale to the ledger `daysAgo` days before now.
    void saleDaysAgo(std::int64_t ledger, int daysAgo, VoucherStatus status = VoucherStatus::posted) {
        books.rawVoucher(VoucherType::sales, QStringLiteral("S-%1").arg(++numbers), kNow.addDays(-daysAgo), {{ledger, 100}, {books.sales, -100}},
                         status);
    }
    std::vector<Insight> feed(OperatorRole role = OperatorRole::viewer) { return InsightsEngine::evaluateAll(books.db(), role, kNow); }
    static QStringList ids(const std::vector<Insight>& insights) {
        QStringList list;
        for (const Insight& i : insights) list << i.id;
        return list;
    }

    BooksFixture books;
    int numbers = 0;
};

}  // namespace

TEST_F(InsightsEngineTest, CollectionsListQuietDebtorsWithTheirDaysAndBalance) {
    // Quiet for exactly 60 days, with 1,234.56 owed: possible overdue, 60 days, 1235 (halves up).
    const std::int64_t noor = debtor("Noor", 123456);
    saleDaysAgo(noor, 60);
    saleDaysAgo(noor, 10, VoucherStatus::draft);  // drafts are no activity
    // Owed since opening, never posted to this year.
    const std::int64_t basma = debtor("Basma", 5050);
    // Posted 44 days ago: not quiet yet.
    const std::int64_t recent = debtor("Zaid", 90000);
    saleDaysAgo(recent, 44);
    // A party by its tax profile though not bill-wise; a plain asset ledger that is neither is no debtor.
    const std::int64_t profiled = debtor("Huda", 1000, false);
    books.db().partyTaxProfiles().insert(PartyTaxProfilesCompanion::insert(profiled));
    debtor("Prepaid rent", 70000, false);
    // A cash ledger and a debtor owing nothing are never listed.
    setBalance(books.cash, 500000);
    debtor("Settled", 0);

    const std::vector<Insight> insights = feed();
    ASSERT_EQ(ids(insights), QStringList({QStringLiteral("collections-%1").arg(noor), QStringLiteral("collections-%1").arg(profiled),
                                          QStringLiteral("collections-%1").arg(basma)}))
        << "by name from the end of the alphabet";
    const Insight& n = insights[0];
    EXPECT_EQ(n.kind, InsightKind::possibleOverdue);
    EXPECT_EQ(n.severity, InsightSeverity::info);
    EXPECT_EQ(n.ledgerId, noor);
    EXPECT_EQ(n.ledgerName, "Noor");
    EXPECT_EQ(n.args, (QMap<QString, QString>{{"ledger", "Noor"}, {"days", "60"}, {"amount", "1235"}}));
    const Insight& b = insights[2];
    EXPECT_EQ(b.kind, InsightKind::possibleOverdueSinceOpening);
    EXPECT_EQ(b.args, (QMap<QString, QString>{{"ledger", "Basma"}, {"amount", "51"}})) << "no days without a posting";
    // Every role sees the collections alerts.
    for (const OperatorRole role : {OperatorRole::accountant, OperatorRole::manager, OperatorRole::owner}) EXPECT_EQ(ids(feed(role)), ids(insights));
}

TEST_F(InsightsEngineTest, CollectionsKeepTheFiveLastNamesAndAmountsFollowTheBaseCurrencysPlaces) {
    for (const char* name : {"A", "B", "C", "D", "E", "F", "G"}) debtor(name, 150);
    QStringList names;
    for (const Insight& insight : feed()) names << insight.arg("ledger");
    EXPECT_EQ(names, QStringList({"G", "F", "E", "D", "C"}));

    // A currency of three places: 150 minor units are 0.150, shown as 0; 2500 as 3 (halves away from zero).
    books.db().customStatement(QStringLiteral("UPDATE currencies SET decimal_places = 3"));
    EXPECT_EQ(feed().front().arg("amount"), "0");
    struct Case {
        std::int64_t minor;
        std::int64_t places;
        const char* text;
    };
    for (const Case& c : {Case{123456, 2, "1235"}, Case{123449, 2, "1234"}, Case{-150, 2, "-2"}, Case{2500, 3, "3"}, Case{7, 0, "7"}}) {
        EXPECT_EQ(InsightsEngine::wholeMajorUnits(c.minor, c.places), c.text) << c.minor << " " << c.places;
    }
}

TEST_F(InsightsEngineTest, TheReminderDraftReadsTheLedgersLastPostingAndBalance) {
    const std::int64_t noor = debtor("Noor", 123456);
    CollectionsDraft draft = CollectionsDraftService::draftReminder(books.db(), QStringLiteral("Acme"), noor, kNow, 2);
    EXPECT_EQ(draft.subject, "Friendly reminder: balance with Acme") << "no posting: the habit cannot be classified";
    EXPECT_NE(draft.body.indexOf("outstanding balance of 1234.56."), -1);
    // Two sales 55 days apart: occasionally late, last active 50 days ago.
    saleDaysAgo(noor, 105);
    saleDaysAgo(noor, 50);
    draft = CollectionsDraftService::draftReminder(books.db(), QStringLiteral("Acme"), noor, kNow, 2);
    EXPECT_EQ(draft.subject, "Reminder: outstanding balance with Acme");
    EXPECT_NE(draft.body.indexOf("last active 50 days ago"), -1);
    EXPECT_THROW(CollectionsDraftService::draftReminder(books.db(), QStringLiteral("Acme"), 99999, kNow, 2), std::exception);
}

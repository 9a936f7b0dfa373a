/*
 * Runs the currency and cost-centre repositories against a real company database and compares the
 * stored rows, the audit rows and the refusals with what is expected. The fixture seeds the
 * accounts and signs in an accountant; the guard both repositories share asks for the signed-in
 * operator at call time, so a test changes user by assigning `signedIn`. Writes go through the
 * repositories, while many checks read the tables directly through `db`, so that a repository is
 * not judged by its own reads alone. The audit log is read in writing order, which lets the tests
 * address its rows by position.
 */
#include "data/repositories/currency_repository.h"

#include "data/db/seed/default_chart_of_accounts.h"
#include "data/rbac/permission_denied_exception.h"
#include "data/repositories/cost_centre_repository.h"
#include "support/test_company.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Currencies, their rates and cost centres: the small masters written one statement at a time.
class SmallMastersTest : public ::testing::Test {
protected:
    // The accounts are seeded before the operator is added, and both go in without leaving an
    // audit row. The tests rely on that: their first repository write is `logged[0]`. Seeding also
    // puts in one currency, which is why a test that creates USD counts two currencies afterwards.
    SmallMastersTest() {
        seedDefaultChartOfAccountsIfEmpty(db, 2, QStringLiteral("SAR"), QStringLiteral("SR"));
        OperatorsCompanion row = OperatorsCompanion::insert(QStringLiteral("Amal"), QStringLiteral("x"), QStringLiteral("y"));
        row.role = OperatorRole::accountant;
        accountant = db.operators().insert(row);
        signedIn = accountant;
    }

    // Members are built in this order: the company before the reference into it, and the guard
    // before the two repositories that take it. The constructor body runs last, so `accountant`
    // has its real value after the 0 given here. An empty `signedIn` means that nobody is signed
    // in.
    TestCompany company;
    AppDatabase& db = company.db();
    std::optional<std::int64_t> signedIn;
    AccessGuard guard{db, [this] { return signedIn; }};
    CurrencyRepository currencies{db, guard};
    CostCentreRepository costCentres{db, guard};
    std::int64_t accountant = 0;

    std::vector<AuditComplianceLogData> audits() { return db.auditComplianceLog().select(QStringLiteral("ORDER BY id")); }
    static QDateTime at(int month, int day, QTime time = QTime(0, 0)) { return QDateTime(QDate(2025, month, day), time); }
};

// The rate in force is the latest one of that currency dated at or before the instant; when there
// is none, the currency's earliest rate stands in. Noon on 1 July therefore gives 3.76, from
// 09:00, and 15 February gives 3.70, from 1 March.
TEST_F(SmallMastersTest, PicksTheRateInForceAtAnInstant) {
    const std::int64_t usd = currencies.createCurrency(2, QStringLiteral("USD"), QStringLiteral("$"));
    const std::int64_t eur = currencies.createCurrency(2, QStringLiteral("EUR"), QStringLiteral("€"));
    currencies.createExchangeRate(usd, at(3, 1), 3.70);
    currencies.createExchangeRate(usd, at(6, 1), 3.75);
    // Two rates on one day: the morning one holds until the afternoon one is recorded.
    currencies.createExchangeRate(usd, at(7, 1, QTime(9, 0)), 3.76);
    currencies.createExchangeRate(usd, at(7, 1, QTime(15, 30)), 3.77);
    // The euro rate lies between the two dollar rates of that day. A lookup that forgot to filter
    // by currency would give 4.10 for dollars at noon instead of 3.76.
    currencies.createExchangeRate(eur, at(7, 1, QTime(10, 0)), 4.10);

    struct Case {
        QDateTime asOf;
        std::optional<double> rate;
    };
    const Case cases[] = {
        {at(4, 15), 3.70},                      // the latest before
        {at(6, 1), 3.75},                       // stored at that very second
        {at(5, 31, QTime(23, 59, 59)), 3.70},   // one second before
        {at(2, 15), 3.70},                      // before every rate: the earliest
        {at(7, 1), 3.75},                       // midnight of a day whose rates come later that day
        {at(7, 1, QTime(12, 0)), 3.76},
        {at(7, 1, QTime(15, 30)), 3.77},
        {at(12, 31), 3.77},
    };
    for (const Case& c : cases) EXPECT_EQ(currencies.rateToBaseAsOf(usd, c.asOf), c.rate) << c.asOf.toString(Qt::ISODate).toStdString();
    // The only euro rate is from 10:00, after the midnight asked for, so this passes through the
    // fallback to the earliest rate.
    EXPECT_EQ(currencies.rateToBaseAsOf(eur, at(7, 1)), 4.10);
    EXPECT_EQ(currencies.rateToBaseAsOf(1, at(7, 1)), std::nullopt);  // the base currency has none

    // By time the list runs 3.77 (15:30), 4.10 (10:00), 3.76 (09:00), 3.75 and 3.70, so the euro
    // rate comes second, between two dollar rates.
    const auto listed = currencies.exchangeRates();
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_EQ(listed[0].rateToBase, 3.77);  // all currencies together, newest first
    EXPECT_EQ(listed[1].currencyId, eur);
    EXPECT_EQ(listed.back().rateToBase, 3.70);
}

TEST_F(SmallMastersTest, WritesCurrenciesAndRatesWithTheirAuditRows) {
    const std::int64_t usd = currencies.createCurrency(3, QStringLiteral("USD"), QStringLiteral("$"));
    currencies.updateSymbol(usd, QStringLiteral("US$"));
    // The time carries 120 milliseconds so that the snapshot below shows they are kept, not cut to
    // the second.
    const std::int64_t rate = currencies.createExchangeRate(usd, QDateTime(QDate(2025, 4, 1), QTime(14, 5, 9, 120)), 3.75);

    const Currency stored = db.currencies().selectSingle(QStringLiteral("WHERE id = ?"), {usd});
    EXPECT_EQ(stored.symbol, "US$");
    EXPECT_EQ(stored.isoCode, "USD");
    EXPECT_EQ(stored.decimalPlaces, 3);
    EXPECT_FALSE(stored.isBaseCurrency);

    const auto logged = audits();
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_EQ(logged[0].entityType, "currency");
    // Snapshots are compared as exact text, so key order and the absence of spaces are part of
    // what is checked, not just the values. The update's snapshot further down holds the changed
    // field alone.
    EXPECT_EQ(logged[0].canonicalSnapshotJson, R"({"decimalPlaces":3,"isoCode":"USD","symbol":"$"})");
    EXPECT_EQ(logged[1].action, "update_symbol");
    EXPECT_EQ(logged[1].canonicalSnapshotJson, R"({"symbol":"US$"})");
    EXPECT_EQ(logged[2].entityType, "exchange_rate");
    EXPECT_EQ(logged[2].entityId, rate);
    EXPECT_EQ(logged[2].canonicalSnapshotJson,
              QStringLiteral(R"({"currencyId":%1,"rateDate":"2025-04-01T14:05:09.120","rateToBase":3.75})").arg(usd));

    // A code already present, or not three characters long, is refused by the table.
    EXPECT_ANY_THROW(currencies.createCurrency(2, QStringLiteral("USD"), QStringLiteral("$")));
    EXPECT_ANY_THROW(currencies.createCurrency(2, QStringLiteral("US"), QStringLiteral("$")));
    // The two refused inserts must not leave an audit row behind: the count stays at the three
    // rows of the successful writes.
    EXPECT_EQ(audits().size(), 3u);

    signedIn = std::nullopt;
    EXPECT_THROW(currencies.createCurrency(2, QStringLiteral("EUR"), QStringLiteral("€")), PermissionDeniedException);
    EXPECT_THROW(currencies.updateSymbol(usd, QStringLiteral("X")), PermissionDeniedException);
    EXPECT_THROW(currencies.createExchangeRate(usd, QDateTime::currentDateTime(), 1.0), PermissionDeniedException);
    EXPECT_EQ(db.currencies().select().size(), 2u);
    EXPECT_EQ(db.exchangeRates().select().size(), 1u);
}

// A change and its audit row must stand or fall together. The trigger's ABORT undoes just the
// audit insert and leaves a surrounding transaction open, so a row already written in it
// disappears only if the repository lets the error roll the whole transaction back.
TEST_F(SmallMastersTest, AWriteWhoseAuditRowFailsLeavesNothing) {
    const std::int64_t usd = currencies.createCurrency(2, QStringLiteral("USD"), QStringLiteral("$"));
    const std::int64_t centre = costCentres.create(QStringLiteral("Riyadh"), std::nullopt);
    // Every audit append now fails, as a full disk or a damaged file would make it.
    db.customStatement(QStringLiteral("CREATE TEMP TRIGGER refuse_audit BEFORE INSERT ON main.audit_compliance_log "
                                      "BEGIN SELECT RAISE(ABORT, 'audit refused'); END"));
    // Flattens the three tables into one list of strings, in id order, so that a single comparison
    // notices an added row, a changed symbol or a switched-off cost centre. An active "Riyadh"
    // reads "Riyadh+" and an inactive one "Riyadh-".
    const auto state = [&] {
        QStringList rows;
        for (const Currency& c : db.currencies().select(QStringLiteral("ORDER BY id"))) rows << c.isoCode + c.symbol;
        for (const ExchangeRate& r : db.exchangeRates().select(QStringLiteral("ORDER BY id"))) rows << QString::number(r.rateToBase);
        for (const CostCentre& c : db.costCentres().select(QStringLiteral("ORDER BY id")))
            rows << c.name + (c.isActive ? QStringLiteral("+") : QStringLiteral("-"));
        return rows;
    };
    const QStringList before = state();
    const std::size_t audited = audits().size();

    const std::pair<const char*, std::function<void()>> writes[] = {
        {"new currency", [&] { currencies.createCurrency(2, QStringLiteral("EUR"), QStringLiteral("€")); }},
        {"new symbol", [&] { currencies.updateSymbol(usd, QStringLiteral("US$")); }},
        {"new rate", [&] { currencies.createExchangeRate(usd, at(4, 1), 3.75); }},
        {"new cost centre", [&] { costCentres.create(QStringLiteral("Jeddah"), centre); }},
        {"cost centre switched off", [&] { costCentres.setActive(centre, false); }},
    };
    // The writes run one after another against the same `before`. That works because none may
    // leave a trace; a leftover from one would also fail the comparisons after it.
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        EXPECT_ANY_THROW(write());
        EXPECT_EQ(state(), before);
        EXPECT_EQ(audits().size(), audited);
    }

    // A retry once the audit works again writes one row, not two.
    db.customStatement(QStringLiteral("DROP TRIGGER temp.refuse_audit"));
    costCentres.create(QStringLiteral("Jeddah"), centre);
    EXPECT_EQ(db.costCentres().select(QStringLiteral("WHERE name = 'Jeddah'")).size(), 1u);
}

// Names sort by character code, not by alphabet or by place in the tree: B (0x42) and Z (0x5A)
// come before a (0x61), and the Arabic letters come last. "Beta" thus stands first although its
// parent is "Zeta", and the inactive "Zeta" stays in the list.
TEST_F(SmallMastersTest, CostCentresFormAFlatListByCharacterCode) {
    const std::int64_t zeta = costCentres.create(QStringLiteral("Zeta"), std::nullopt);
    const std::int64_t alpha = costCentres.create(QStringLiteral("alpha"), zeta);
    const std::int64_t twin = costCentres.create(QStringLiteral("alpha"), std::nullopt);
    costCentres.create(QStringLiteral("فرع"), std::nullopt);
    costCentres.setActive(zeta, false);
    const std::int64_t child = costCentres.create(QStringLiteral("Beta"), zeta);

    const auto listed = costCentres.all();
    QStringList names;
    for (const CostCentre& c : listed) names << c.name;
    EXPECT_EQ(names, QStringList({"Beta", "Zeta", "alpha", "alpha", "فرع"}));
    // The iterator is dereferenced without a test for the end, so the id asked for must be in
    // `listed`. The row comes back as a copy.
    const auto find = [&](std::int64_t id) { return *std::find_if(listed.begin(), listed.end(), [id](auto& c) { return c.id == id; }); };
    EXPECT_FALSE(find(zeta).isActive);
    EXPECT_TRUE(find(alpha).isActive);  // deactivating a parent leaves its children
    EXPECT_TRUE(find(child).isActive);  // a child under an inactive parent starts active
    EXPECT_EQ(find(alpha).parentCostCentreId, zeta);
    EXPECT_FALSE(find(twin).parentCostCentreId);

    const auto logged = audits();
    EXPECT_EQ(logged[0].entityType, "cost_centre");
    EXPECT_EQ(logged[0].canonicalSnapshotJson, R"({"name":"Zeta","parentCostCentreId":null})");
    EXPECT_EQ(logged[1].canonicalSnapshotJson, QStringLiteral(R"({"name":"alpha","parentCostCentreId":%1})").arg(zeta));
    // Four cost centres were created before the switch-off, taking positions 0 to 3, so the
    // `set_active` row is at 4. "Beta" was created after it.
    EXPECT_EQ(logged[4].action, "set_active");
    EXPECT_EQ(logged[4].canonicalSnapshotJson, R"({"isActive":false})");

    OperatorsCompanion row = OperatorsCompanion::insert(QStringLiteral("Vera"), QStringLiteral("x"), QStringLiteral("y"));
    row.role = OperatorRole::viewer;
    // The viewer goes straight into the operators table, which adds no audit row. The final count
    // can therefore equal `logged.size()` exactly and shows that both refused writes logged
    // nothing.
    signedIn = db.operators().insert(row);
    EXPECT_THROW(costCentres.create(QStringLiteral("X"), std::nullopt), PermissionDeniedException);
    EXPECT_THROW(costCentres.setActive(zeta, true), PermissionDeniedException);
    EXPECT_EQ(costCentres.all().size(), 5u);
    EXPECT_EQ(audits().size(), logged.size());
}

}  // namespace

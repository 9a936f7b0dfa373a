/*
 * Checks that the default seed fills a company file once and otherwise leaves it alone. The
 * fixture opens a database in temporary folders; each test calls the seed with decimal places, ISO
 * code and symbol, then reads currencies and ledger groups back through the table layer. The
 * currencies alone decide whether a file counts as empty: one that holds a currency but no groups
 * still gets none.
 */
#include "data/db/seed/default_chart_of_accounts.h"

#include "data/db/app_database.h"
#include "data/db/sql/sql_errors.h"
#include "support/temp_folders.h"

#include <gtest/gtest.h>

namespace {

class DefaultChartOfAccountsTest : public ::testing::Test {
protected:
    DefaultChartOfAccountsTest() : db_(AppDatabase::forFile(folders_.folders(), QStringLiteral("company_3b2a1c0d"))) {}

    AppDatabase& db() { return *db_; }

    struct Group {
        std::int64_t id;
        QString name;
        LedgerNature nature;
        bool operator==(const Group&) const = default;
    };

    // Checks here what the seeded groups have in common, so the tests compare only id, name and
    // nature. A UUID in hyphenated form without braces has 36 characters.
    std::vector<Group> groups() {
        std::vector<Group> found;
        for (const LedgerGroup& g : db().ledgerGroups().select(QStringLiteral("ORDER BY id"))) {
            EXPECT_TRUE(g.isSystemDefault);
            EXPECT_FALSE(g.parentGroupId || g.isCurrent || g.isCashOrBank);
            EXPECT_EQ(g.syncUuid.size(), 36);
            found.push_back({g.id, g.name, g.natureType});
        }
        return found;
    }

    // Must stay before db_: the constructor opens the database in these folders, and members are
    // destroyed in reverse order, so the database goes first.
    TempFolders folders_;
    std::unique_ptr<AppDatabase> db_;
};

TEST_F(DefaultChartOfAccountsTest, ANewFileGetsItsBaseCurrencyAndOneSystemGroupPerNatureOnce) {
    seedDefaultChartOfAccountsIfEmpty(db(), 2, QStringLiteral("SAR"), QStringLiteral("SR"));
    // Other values than the first call, so a second seeding would show as a KWD row or as further
    // groups.
    seedDefaultChartOfAccountsIfEmpty(db(), 3, QStringLiteral("KWD"), QStringLiteral("KD"));

    EXPECT_EQ(db().currencies().select(), (std::vector<Currency>{{1, "SAR", "SR", 2, true}}));
    EXPECT_EQ(groups(), (std::vector<Group>{{1, "Assets", LedgerNature::asset},
                                           {2, "Liabilities", LedgerNature::liability},
                                           {3, "Income", LedgerNature::income},
                                           {4, "Expenses", LedgerNature::expense},
                                           {5, "Equity", LedgerNature::equity}}));
}

TEST_F(DefaultChartOfAccountsTest, AFileWithAnyCurrencyIsLeftAsItIs) {
    // Decimal places and the base flag are left absent; the 2 and false expected below are the
    // column defaults.
    auto euro = CurrenciesCompanion::insert(QStringLiteral("EUR"), QStringLiteral("€"));
    db().currencies().insert(euro);

    seedDefaultChartOfAccountsIfEmpty(db(), 2, QStringLiteral("SAR"), QStringLiteral("SR"));

    EXPECT_EQ(db().currencies().select(), (std::vector<Currency>{{1, "EUR", "€", 2, false}}));
    EXPECT_TRUE(db().ledgerGroups().select().empty());
}

TEST_F(DefaultChartOfAccountsTest, ARefusedOrFailingSeedWritesNothing) {
    for (const char* code : {"SA", "SARS"}) {
        EXPECT_THROW(seedDefaultChartOfAccountsIfEmpty(db(), 2, QString::fromLatin1(code), QStringLiteral("SR")),
                     InvalidDataException)
            << code;
    }
    EXPECT_TRUE(db().currencies().select().empty());
    EXPECT_TRUE(db().ledgerGroups().select().empty());

    // A group insert that fails after the currency went in takes the currency with it.
    db().customStatement(QStringLiteral("CREATE TRIGGER refuse_groups BEFORE INSERT ON ledger_groups "
                                        "BEGIN SELECT RAISE (ABORT, 'no groups here'); END"));
    EXPECT_THROW(seedDefaultChartOfAccountsIfEmpty(db(), 2, QStringLiteral("SAR"), QStringLiteral("SR")), SqliteException);
    EXPECT_TRUE(db().currencies().select().empty());
}

}  // namespace

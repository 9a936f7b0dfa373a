/*
 * Tests the typed layer between row structs and SQLite. Companions carry the values of a write,
 * where a field can be absent; a table's declaration writes its CREATE statement, checks a
 * companion before any SQL runs and maps result rows back into structs. Where the stored form
 * matters, the tests look at it with a plain select. The declaration, row reader and row form
 * tests need no database at all.
 */
#include "data/db/sql/sql_errors.h"
#include "support/test_company.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

class TableLayerTest : public ::testing::Test {
protected:
    AppDatabase& db() { return company_.db(); }

    // Returns the row id, which ledgers and exchange rates need for their currency reference. The
    // base flag is left absent, so the column default 0 applies.
    std::int64_t insertBaseCurrency() {
        auto currency = CurrenciesCompanion::insert(QStringLiteral("SAR"), QStringLiteral("SR"));
        currency.decimalPlaces = std::int64_t{2};
        return db().currencies().insert(currency);
    }

    TestCompany company_;
};

TEST(TableDeclarationTest, CreateStatementsFollowTheDeclarations) {
    struct Case {
        QString actual;
        QString expected;
    };
    // The texts are compared exactly, so column order, quoting and spacing count. Boolean columns
    // carry a CHECK on 0 and 1, nullable columns say NULL, and created_at takes its default from
    // SQLite as whole seconds.
    const Case cases[] = {
        {CostCentresTable::declaration().createStatement(),
         R"(CREATE TABLE IF NOT EXISTS "cost_centres" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL, )"
         R"("parent_cost_centre_id" INTEGER NULL REFERENCES cost_centres (id), "is_active" INTEGER NOT NULL DEFAULT 1 CHECK ("is_active" IN (0, 1)));)"},
        {CurrenciesTable::declaration().createStatement(),
         R"(CREATE TABLE IF NOT EXISTS "currencies" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "iso_code" TEXT NOT NULL UNIQUE, )"
         R"("symbol" TEXT NOT NULL, "decimal_places" INTEGER NOT NULL DEFAULT 2, "is_base_currency" INTEGER NOT NULL DEFAULT 0 )"
         R"(CHECK ("is_base_currency" IN (0, 1)));)"},
        {VoucherEntriesTable::declaration().createStatement(),
         R"(CREATE TABLE IF NOT EXISTS "voucher_entries" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, )"
         R"("voucher_id" INTEGER NOT NULL REFERENCES vouchers (id), "ledger_id" INTEGER NOT NULL REFERENCES ledgers (id), )"
         R"("amount_minor" INTEGER NOT NULL, "currency_id" INTEGER NOT NULL REFERENCES currencies (id), )"
         R"("exchange_rate_snapshot" REAL NOT NULL DEFAULT 1.0, "narration" TEXT NULL, "line_order" INTEGER NOT NULL DEFAULT 0, )"
         R"("cost_centre_id" INTEGER NULL REFERENCES cost_centres (id), "vat_role" TEXT NULL, "vat_treatment" TEXT NULL, )"
         R"("vat_rate_percent" REAL NULL);)"},
        {LedgersTable::declaration().createStatement(),
         R"(CREATE TABLE IF NOT EXISTS "ledgers" ("sync_uuid" TEXT NOT NULL UNIQUE, "id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, )"
         R"("name" TEXT NOT NULL, "group_id" INTEGER NOT NULL REFERENCES ledger_groups (id), )"
         R"("currency_id" INTEGER NOT NULL REFERENCES currencies (id), "opening_balance_minor" INTEGER NOT NULL DEFAULT 0, )"
         R"("current_balance_minor" INTEGER NOT NULL DEFAULT 0, "is_active" INTEGER NOT NULL DEFAULT 1 CHECK ("is_active" IN (0, 1)), )"
         R"("created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), )"
         R"("maintain_bill_wise" INTEGER NOT NULL DEFAULT 0 CHECK ("maintain_bill_wise" IN (0, 1)), "tax_rate_percent" REAL NULL, )"
         R"("tax_ledger_id" INTEGER NULL REFERENCES ledgers (id), "default_vat_treatment" TEXT NULL);)"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// The list holds field names, not SQL column names, in the order of the declaration. A new NOT
// NULL column without a default would appear here and become something every insert has to supply.
TEST(TableDeclarationTest, RequiredColumnsAreTheNotNullOnesWithoutAnyDefault) {
    QStringList required;
    for (const ColumnDef& def : VouchersTable::declaration().columnDefs()) {
        if (def.requiredOnInsert) required << def.fieldName;
    }
    EXPECT_EQ(required, (QStringList{"voucherType", "voucherNumber", "voucherDate", "status"}));
}

TEST_F(TableLayerTest, InsertCheckRefusesBeforeAnySqlAndNamesEachFailingField) {
    struct Case {
        const char* what;
        std::function<void()> write;
        QString expectedMessage;
    };
    // Each write is wrapped in a function so that the loop can run it inside its own try block.
    // The expected message names the companion, then field and reason, with several failures
    // joined by semicolons.
    const std::vector<Case> cases = {
        {"rate without its value", [&] {
             // Filled field by field because insert() asks for all required values. Both missing
             // fields must appear in one message, which shows that the check does not stop at the
             // first failure.
             ExchangeRatesCompanion rate;
             rate.currencyId = std::int64_t{1};
             db().exchangeRates().insert(rate);
         },
         "Invalid data in ExchangeRatesCompanion: rateDate: required but absent; rateToBase: required but absent"},
        {"two-letter code", [&] { db().currencies().insert(CurrenciesCompanion::insert("SA", "SR")); },
         "Invalid data in CurrenciesCompanion: isoCode: too short"},
        {"four-letter code", [&] { db().currencies().insert(CurrenciesCompanion::insert("SARS", "SR")); },
         "Invalid data in CurrenciesCompanion: isoCode: too long"},
        {"code on update", [&] {
             // An update judges only the fields that are present: the length of the code is
             // refused, while the absent symbol is not reported.
             CurrenciesCompanion change;
             change.isoCode = QStringLiteral("SARS");
             db().currencies().update(change, "WHERE id = ?", {1});
         },
         "Invalid data in CurrenciesCompanion: isoCode: too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.write();
            ADD_FAILURE() << "accepted";
        } catch (const InvalidDataException& error) {
            EXPECT_EQ(error.message(), c.expectedMessage);
        }
    }
    // Two of the refused currencies were complete except for the length of their code, so a row
    // here would mean that the SQL ran before the check.
    EXPECT_TRUE(db().currencies().select().empty());
    EXPECT_TRUE(db().exchangeRates().select().empty());
}

TEST_F(TableLayerTest, InsertCheckAcceptsWhatItShould) {
    // Only the length of the code is checked. Lower case passes and is stored as given, so the
    // update below has to look for it in lower case too.
    db().currencies().insert(CurrenciesCompanion::insert("sar", "SR"));
    CurrenciesCompanion symbolOnly;
    symbolOnly.symbol = QStringLiteral("﷼");
    // The result is the number of rows changed. Absent fields keep what is stored, so the code
    // remains sar.
    EXPECT_EQ(db().currencies().update(symbolOnly, "WHERE iso_code = ?", {"sar"}), 1);
    const Currency stored = *db().currencies().selectOne();
    EXPECT_EQ(stored.isoCode, "sar");
    EXPECT_EQ(stored.symbol, QStringLiteral("﷼"));
    EXPECT_EQ(stored.decimalPlaces, 2);
    EXPECT_FALSE(stored.isBaseCurrency);
    // False means the check is not for an insert, so a companion without any value has nothing
    // missing.
    EXPECT_TRUE(db().exchangeRates().validateIntegrity(ExchangeRatesCompanion(), false).empty());
}

TEST(TableDeclarationTest, NullForANotNullableColumnFailsEvenWithADefault) {
    const auto& schema = CostCentresTable::declaration();
    const SqlValue null;
    // The lookup gives a null pointer for an absent field and a pointer to a NULL value for one
    // explicitly set to NULL. Only the latter is judged here, as false says that this is not an
    // insert.
    const auto failures = schema.validate(
        [&](const auto& column) -> const SqlValue* {
            // Both columns are set to NULL, but the parent column allows it. That leaves is_active
            // as the one failure: its default of 1 stands in for an absent value, not for a NULL.
            return column.def.sqlName == "is_active" || column.def.sqlName == "parent_cost_centre_id" ? &null : nullptr;
        },
        false);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].field, "isActive");
    EXPECT_EQ(failures[0].reason, "not NULL-able");
}

TEST_F(TableLayerTest, AnUpdateWithoutPresentEntriesChangesNothing) {
    db().costCentres().insert(CostCentresCompanion::insert("Head office"));
    int notices = 0;
    // Connected without a receiver, so the counter runs directly on the emitting thread and needs
    // no event processing.
    QObject::connect(&db(), &Database::tablesUpdated, [&notices] { ++notices; });
    // The condition matches the stored row, so the 0 comes from the missing values. With no field
    // present there is nothing to put after SET.
    EXPECT_EQ(db().costCentres().update(CostCentresCompanion(), "WHERE 1"), 0);
    EXPECT_EQ(notices, 0);
}

// Rounding goes to the earlier second, also before 1970: -500 ms becomes -1, where cutting toward
// zero would give 0. Likewise 1999 ms becomes 1 and not 2.
TEST_F(TableLayerTest, DateTimesKeepWholeSecondsDroppedTowardThePast) {
    const std::int64_t currency = insertBaseCurrency();
    struct Case {
        QDateTime written;
        std::int64_t storedSeconds;
    };
    const QDateTime local(QDate(2024, 3, 1), QTime(10, 15, 30, 999), Qt::LocalTime);
    const Case cases[] = {
        {local, local.toSecsSinceEpoch()},
        {QDateTime::fromMSecsSinceEpoch(-500, QTimeZone::utc()), -1},
        {QDateTime::fromMSecsSinceEpoch(-1000, QTimeZone::utc()), -1},
        {QDateTime::fromMSecsSinceEpoch(1999, QTimeZone::utc()), 1},
    };
    for (const Case& c : cases) {
        const auto id = db().exchangeRates().insert(ExchangeRatesCompanion::insert(currency, c.written, 1.5));
        // Reads the bare column, to check the stored number itself and not only what the row
        // mapping makes of it.
        const auto raw = db().customSelect("SELECT rate_date FROM exchange_rates WHERE id = ?", {id});
        EXPECT_EQ(raw.at(0).at(0).integer(), c.storedSeconds);
        const ExchangeRate row = *db().exchangeRates().selectOne("WHERE id = ?", {id});
        EXPECT_EQ(row.rateDate.toSecsSinceEpoch(), c.storedSeconds);
        // Values written in UTC come back in local time as well; the moment is kept, the time zone
        // is not.
        EXPECT_EQ(row.rateDate.timeSpec(), Qt::LocalTime);
        EXPECT_EQ(row.rateDate.time().msec(), 0);
    }
    const ExchangeRate first = *db().exchangeRates().selectOne("ORDER BY id");
    EXPECT_EQ(first.rateDate.time(), QTime(10, 15, 30));
    // The stored row has lost its 999 ms, so it differs from a row built with the original time.
    // Code that compares a row before and after saving must expect this.
    EXPECT_NE(first, (ExchangeRate{first.id, first.currencyId, local, first.rateToBase}));
}

TEST_F(TableLayerTest, SyncUuidsAreFreshVersionFourUuidsAndCopiesKeepThem) {
    const std::int64_t group = db().ledgerGroups().insert(LedgerGroupsCompanion::insert("Assets", LedgerNature::asset));
    // Same name and nature as the first, so that apart from the id only the generated UUID can
    // tell the two apart.
    db().ledgerGroups().insert(LedgerGroupsCompanion::insert("Assets", LedgerNature::asset));
    const auto groups = db().ledgerGroups().select("ORDER BY id");
    ASSERT_EQ(groups.size(), 2u);
    // The third block must start with 4, the version, and the fourth with 8, 9, a or b, the
    // variant.
    static const QRegularExpression v4(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    for (const LedgerGroup& g : groups) EXPECT_TRUE(v4.match(g.syncUuid).hasMatch()) << g.syncUuid.toStdString();
    EXPECT_NE(groups[0].syncUuid, groups[1].syncUuid);
    EXPECT_FALSE(groups[0].parentGroupId.has_value());
    EXPECT_FALSE(groups[0].isSystemDefault || groups[0].isCurrent || groups[0].isCashOrBank);

    TestCompany next(QStringLiteral("company_7_fy_0a1b2c3d"));
    // insertRow() writes the row as it is, id and UUID included. An insert through a companion
    // would have made a fresh UUID and, in this empty table, given the id 1 instead of 2.
    next.db().ledgerGroups().insertRow(groups[1]);
    const LedgerGroup copy = *next.db().ledgerGroups().selectOne();
    EXPECT_EQ(copy, groups[1]);
    EXPECT_EQ(copy.id, group + 1);
}

TEST_F(TableLayerTest, ValuesReadBackByKind) {
    const std::int64_t currency = insertBaseCurrency();
    const auto group = db().ledgerGroups().insert(LedgerGroupsCompanion::insert("Income", LedgerNature::income));
    auto ledger = LedgersCompanion::insert("Sales", group, currency);
    // The field can be absent, present with a value or present as NULL, so the value is wrapped in
    // an optional of its own.
    ledger.defaultVatTreatment = std::optional(VatTreatment::citizenHealthOrEducation);
    ledger.taxRatePercent = std::optional(15.0);
    // SQLite fills in created_at during the insert. Taking the time before and after gives bounds
    // that hold even when the second changes in between.
    const auto before = QDateTime::currentSecsSinceEpoch();
    const auto id = db().ledgers().insert(ledger);
    const Ledger stored = *db().ledgers().selectOne("WHERE id = ?", {id});
    EXPECT_EQ(stored.defaultVatTreatment, VatTreatment::citizenHealthOrEducation);
    // Enums are stored under their name, so renaming an enumerator's text form would make existing
    // rows unreadable.
    EXPECT_EQ(db().customSelect("SELECT default_vat_treatment FROM ledgers").at(0).at(0).text(), "citizenHealthOrEducation");
    EXPECT_EQ(stored.openingBalanceMinor, 0);
    EXPECT_EQ(stored.currentBalanceMinor, 0);
    EXPECT_TRUE(stored.isActive);
    EXPECT_FALSE(stored.maintainBillWise);
    EXPECT_FALSE(stored.taxLedgerId.has_value());
    EXPECT_GE(stored.createdAt.toSecsSinceEpoch(), before);
    EXPECT_LE(stored.createdAt.toSecsSinceEpoch(), QDateTime::currentSecsSinceEpoch());

    const auto plain = db().ledgers().insert(LedgersCompanion::insert("Cash", group, currency));
    EXPECT_FALSE(db().ledgers().selectOne("WHERE id = ?", {plain})->defaultVatTreatment.has_value());
}

TEST_F(TableLayerTest, UnreadableStoredValuesFailTheRead) {
    // A name in the wrong form, an unknown name, and text in a number column, which SQLite stores
    // as it is because column types do not bind. The read must fail instead of falling back to a
    // default.
    const char* corruptions[] = {
        "UPDATE ledger_groups SET nature_type = 'Asset'",
        "UPDATE ledger_groups SET nature_type = 'capital'",
        "UPDATE ledger_groups SET parent_group_id = 'x1'",
    };
    for (const char* sql : corruptions) {
        SCOPED_TRACE(sql);
        // A new company for every case, as a row damaged by an earlier one would make the read
        // fail for the wrong reason.
        TestCompany scratch;
        scratch.db().ledgerGroups().insert(LedgerGroupsCompanion::insert("Assets", LedgerNature::asset));
        scratch.db().customStatement(sql);
        EXPECT_THROW(scratch.db().ledgerGroups().select(), RowReadException);
    }
}

TEST(RowReaderTest, NullReadsAsNoValueOnlyWhereTheColumnAllowsIt) {
    // Rows built by hand, without a query. The last column has the plain name of a prefixed one,
    // so a lookup that ignored the prefix could pick up the wrong text.
    const auto names = std::make_shared<std::vector<QString>>(
        std::vector<QString>{"c.id", "c.name", "c.parent_cost_centre_id", "c.is_active", "name"});
    const ResultRow good(names, {7, "Branch", SqlValue(), 1, "unprefixed"});
    const CostCentre read = CostCentresTable::declaration().map(good, "c");
    EXPECT_EQ(read, (CostCentre{7, "Branch", std::nullopt, true}));
    // The parent may be NULL, the name may not. The unprefixed name holds a text, but it must not
    // stand in for the missing one.
    const ResultRow bad(names, {7, SqlValue(), SqlValue(), 1, "unprefixed"});
    EXPECT_THROW(CostCentresTable::declaration().map(bad, "c"), RowReadException);
    // Two of the four columns are not in the result at all, which fails the read just as a
    // forbidden NULL does.
    const ResultRow missing(std::make_shared<std::vector<QString>>(std::vector<QString>{"id", "name"}), {7, "x"});
    EXPECT_THROW(CostCentresTable::declaration().map(missing), RowReadException);
}

TEST_F(TableLayerTest, BooleansAreZeroOrOneAndCheckedBySqlite) {
    // A leaves the flag absent and gets the column default 1, while B sets it to false and is
    // stored as 0.
    db().costCentres().insert(CostCentresCompanion::insert("A"));
    auto inactive = CostCentresCompanion::insert("B");
    inactive.isActive = false;
    db().costCentres().insert(inactive);
    const auto rows = db().costCentres().select("ORDER BY id");
    EXPECT_TRUE(rows[0].isActive);
    EXPECT_FALSE(rows[1].isActive);
    EXPECT_EQ(db().customSelect("SELECT is_active FROM cost_centres ORDER BY id").at(1).at(0).integer(), 0);
    try {
        // Plain SQL goes past the bool in the companion, so only the CHECK in the table can stop
        // the 2.
        db().customStatement("UPDATE cost_centres SET is_active = 2");
        ADD_FAILURE() << "the CHECK accepted 2";
    } catch (const SqliteException& error) {
        EXPECT_TRUE(error.message().contains("CHECK constraint failed")) << error.message().toStdString();
    }
    // The failed statement changed no row: B is still inactive.
    EXPECT_FALSE(db().costCentres().select("ORDER BY id")[1].isActive);
}

// Amounts are BigInt in memory but 64-bit integers in the file. Both ends of the range must pass
// unchanged, and one step further must throw: wrapped around, the highest value plus 1 would be
// stored as the lowest.
TEST_F(TableLayerTest, AmountsBeyondSixtyFourBitsAreRefusedNotWrapped) {
    const std::int64_t currency = insertBaseCurrency();
    db().ledgerGroups().insert(LedgerGroupsCompanion::insert("Assets", LedgerNature::asset));
    const BigInt highest = std::numeric_limits<std::int64_t>::max();
    const BigInt lowest = std::numeric_limits<std::int64_t>::min();
    for (const BigInt& fits : {highest, lowest}) {
        // Group 1 is the one inserted above, the first in this file.
        auto ledger = LedgersCompanion::insert("Fits", 1, currency);
        ledger.openingBalanceMinor = fits;
        const auto id = db().ledgers().insert(ledger);
        EXPECT_EQ(db().ledgers().selectOne("WHERE id = ?", {id})->openingBalanceMinor, fits);
    }
    for (const BigInt& beyond : {BigInt(highest + 1), BigInt(lowest - 1), BigInt("123456789012345678901234567890")}) {
        auto ledger = LedgersCompanion::insert("Too big", 1, currency);
        ledger.currentBalanceMinor = beyond;
        EXPECT_THROW(db().ledgers().insert(ledger), ValueOutOfRangeException);
        LedgersCompanion change;
        change.currentBalanceMinor = beyond;
        // The condition matches both stored ledgers, so a value that slipped through would show in
        // the balance count at the end.
        EXPECT_THROW(db().ledgers().update(change, "WHERE 1"), ValueOutOfRangeException);
    }
    // Only the two ledgers with fitting amounts were stored; the three refused inserts left none.
    EXPECT_EQ(db().ledgers().select().size(), 2u);
    EXPECT_EQ(db().customSelect("SELECT COUNT(*) FROM ledgers WHERE current_balance_minor <> 0").at(0).at(0).integer(), 0);
}

TEST(RowFormsTest, StringJsonAndEquality) {
    const CostCentre centre{3, QStringLiteral("Head office"), std::nullopt, true};
    EXPECT_EQ(centre.toString(), "CostCentre(id: 3, name: Head office, parentCostCentreId: null, isActive: true)");
    auto holder = CostCentresCompanion::insert("Head office");
    holder.isActive = false;
    EXPECT_EQ(holder.toString(),
              "CostCentresCompanion(id: Value.absent(), name: Value(Head office), parentCostCentreId: Value.absent(), "
              "isActive: Value(false))");
    auto nulled = holder;
    // An empty optional is a value that is present and NULL, unlike an absent one. The two print
    // differently and are not equal, since one sets the column to NULL and the other leaves it
    // alone.
    nulled.parentCostCentreId = std::optional<std::int64_t>();
    EXPECT_EQ(nulled.toString(),
              "CostCentresCompanion(id: Value.absent(), name: Value(Head office), parentCostCentreId: Value(null), "
              "isActive: Value(false))");
    EXPECT_NE(nulled, holder);

    // The enumerator ends in an underscore because export is a C++ keyword. Both text forms give
    // it as plain export.
    const VoucherEntry entry{1, 2, 3, BigInt(-500), 1, 5.0, std::nullopt, 0, std::nullopt, VatLineRole::taxable,
                             VatTreatment::export_, 15.0};
    EXPECT_EQ(entry.toString(),
              "VoucherEntry(id: 1, voucherId: 2, ledgerId: 3, amountMinor: -500, currencyId: 1, exchangeRateSnapshot: 5.0, "
              "narration: null, lineOrder: 0, costCentreId: null, vatRole: VatLineRole.taxable, "
              "vatTreatment: VatTreatment.export, vatRatePercent: 15.0)");
    // JSON has the bare enum name, where toString() puts the type in front. Keys keep the declared
    // order, and whole reals keep their decimal point, as in 5.0.
    EXPECT_EQ(entry.toJson().dump(),
              R"({"id":1,"voucherId":2,"ledgerId":3,"amountMinor":-500,"currencyId":1,"exchangeRateSnapshot":5.0,)"
              R"("narration":null,"lineOrder":0,"costCentreId":null,"vatRole":"taxable","vatTreatment":"export","vatRatePercent":15.0})");

    VoucherEntry withNarration = entry;
    // An empty text is a value, so it is not the same as no narration.
    withNarration.narration = QStringLiteral("");
    EXPECT_NE(withNarration, entry);
    EXPECT_EQ(VoucherEntry(entry), entry);
    // Equal rows must have equal hashes, or a QSet or QHash would keep both.
    EXPECT_EQ(qHash(VoucherEntry(entry)), qHash(entry));
}

TEST_F(TableLayerTest, JoinsReadEachTableUnderItsPrefix) {
    const std::int64_t currency = insertBaseCurrency();
    const auto group = db().ledgerGroups().insert(LedgerGroupsCompanion::insert("Assets", LedgerNature::asset));
    const auto ledger = db().ledgers().insert(LedgersCompanion::insert("Cash", group, currency));
    // Starts with an id of 999 and a name that belong to neither table, so a lookup by plain
    // column name would find these. selectColumns() names each column after its prefix, and map()
    // with the same prefix picks them out again.
    const auto rows = db().customSelect("SELECT 999 AS id, 'Other' AS name, " + db().ledgers().selectColumns("l") + ", " +
                                        db().ledgerGroups().selectColumns("g") +
                                        " FROM ledgers l JOIN ledger_groups g ON g.id = l.group_id");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(db().ledgers().map(rows[0], "l").id, ledger);
    EXPECT_EQ(db().ledgerGroups().map(rows[0], "g").name, "Assets");
    // Ledger and group both have id 1 in this file, so it is the names that show each table was
    // read under its own prefix.
    EXPECT_EQ(db().ledgers().map(rows[0], "l").name, "Cash");
    EXPECT_EQ(db().ledgerGroups().map(rows[0], "g").id, group);
}

TEST_F(TableLayerTest, UpsertUpdatesTheExistingRowThroughExcluded) {
    insertBaseCurrency();
    auto again = CurrenciesCompanion::insert("SAR", QStringLiteral("﷼"));
    again.decimalPlaces = std::int64_t{3};
    // SAR is already there, so the conflict on iso_code turns the insert into an update with the
    // values offered: the symbol and 3 decimal places.
    db().currencies().upsert(again, {"iso_code"});
    auto onlySymbol = CurrenciesCompanion();
    onlySymbol.symbol = QStringLiteral("ر.س");
    // With a third argument, that companion alone decides what the update writes. The x is
    // dropped, and the decimal places stay at 3 because they are absent from it.
    db().currencies().upsert(CurrenciesCompanion::insert("SAR", "x"), {"iso_code"}, onlySymbol);
    // No row has this code, so the same call inserts one.
    db().currencies().upsert(CurrenciesCompanion::insert("USD", "$"), {"iso_code"});
    const auto rows = db().currencies().select("ORDER BY id");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].symbol, QStringLiteral("ر.س"));
    EXPECT_EQ(rows[0].decimalPlaces, 3);
    EXPECT_EQ(rows[1].isoCode, "USD");
}

}  // namespace

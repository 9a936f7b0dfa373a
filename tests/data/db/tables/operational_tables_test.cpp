/*
 * Runs inserts, an upsert and selects against a database opened through the fixture's folders, and
 * checks what comes back. A test fills a companion holder, hands it to a table's insert, then
 * reads the row by the returned id or by selecting the whole table. Between them the tests cover
 * column defaults, uniqueness, the integrity check before a write, row ids, and copying, printing
 * and hashing of rows. GoogleTest builds a new fixture object for each test, but the statements
 * inside one test share its database, so their order matters where a whole table is compared.
 */
#include "data/db/app_database.h"
#include "data/db/sql/sql_errors.h"
#include "support/temp_folders.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

#include <functional>

namespace {

class OperationalTablesTest : public ::testing::Test {
protected:
    OperationalTablesTest() : db_(AppDatabase::forFile(folders_.folders(), QStringLiteral("company_7f3e9a01"))) {}

    AppDatabase& db() { return *db_; }

    // Whole seconds, the same unit as the strftime('%s') column defaults. A row stamped in the
    // same second as an earlier reading therefore still compares as greater or equal; a reading in
    // milliseconds could not be compared with it.
    std::int64_t secondsNow() { return QDateTime::currentSecsSinceEpoch(); }

    // Local midnight has no fraction of a second, so a date written as an integer column can be
    // compared for exact equality after it is read back.
    static QDateTime day(int year, int month, int dayOfMonth) { return QDateTime(QDate(year, month, dayOfMonth), QTime(0, 0)); }

    // Varies only the three values that the uniqueness cases depend on. Voucher id, hashes and XML
    // stay the same in each invoice, which also shows that repeating them is accepted.
    ZatcaInvoicesCompanion invoice(const QString& environment, std::int64_t icv, const QString& uuid) {
        auto h = ZatcaInvoicesCompanion::insert(1, icv, uuid, QStringLiteral("prev"), QStringLiteral("hash"), QStringLiteral("<Invoice/>"),
                                                ZatcaClearanceStatus::notSubmitted);
        // The environment has a column default, so the insert factory does not ask for it. Without
        // this assignment the row would be stored under "unrecorded" and the chains in the tests
        // could not be told apart.
        h.environment = environment;
        return h;
    }

    // Must stay declared before db_: members are constructed in declaration order and the
    // constructor passes these folders to the database. Destruction runs in reverse, so the
    // database goes first, while its folders still exist.
    TempFolders folders_;
    std::unique_ptr<AppDatabase> db_;
};

TEST_F(OperationalTablesTest, InsertsThatGiveOnlyTheRequiredColumnsReadBackTheDefaults) {
    // Read before the first insert, so it is a lower bound for each timestamp that a default fills
    // in later in this test.
    const std::int64_t before = secondsNow();

    const auto profileId = db().companyProfile().insert(CompanyProfileCompanion::insert());
    const auto profile = db().companyProfile().selectOne(QStringLiteral("WHERE id = ?"), {profileId});
    // Stops the test on an empty result, because the following lines dereference the optional.
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->countryCode, "SA");
    EXPECT_FALSE(profile->allowNegativeStock);
    // Each operand is an optional tested for presence, so the expectation fails as soon as one of
    // these columns comes back with a value instead of null.
    EXPECT_FALSE(profile->legalName || profile->postalCode || profile->bankIban || profile->wpsBankCode);

    db().zatcaInvoiceCounter().insert(ZatcaInvoiceCounterCompanion::insert());
    // Compares the whole table, which works because this test adds a single counter row: id 1,
    // last value 0, and null for both the hash and the environment.
    EXPECT_EQ(db().zatcaInvoiceCounter().select(), (std::vector<ZatcaInvoiceCounterData>{{1, 0, std::nullopt, std::nullopt}}));

    const auto operatorId = db().operators().insert(OperatorsCompanion::insert("Amal", "pbkdf2-sha256$100000$ab", "salt"));
    const auto op = db().operators().selectOne(QStringLiteral("WHERE id = ?"), {operatorId});
    ASSERT_TRUE(op);
    EXPECT_EQ(op->role, OperatorRole::owner);
    EXPECT_TRUE(op->isActive);
    EXPECT_EQ(op->failedPinAttempts, 0);
    EXPECT_FALSE(op->lastLoginAt || op->lockedUntil);
    EXPECT_GE(op->createdAt.toSecsSinceEpoch(), before);

    const auto itemId = db().stockItems().insert(StockItemsCompanion::insert("Flour", 1));
    // Compares the optional directly with a full row, so a missing row fails here without a
    // separate assertion. Only the name and unit 1 were given; the zero quantities, the false flag
    // and the nulls come from the insert and the schema.
    EXPECT_EQ(db().stockItems().selectOne(QStringLiteral("WHERE id = ?"), {itemId}),
              (StockItem{itemId, "Flour", 1, std::nullopt, BigInt(0), BigInt(0), BigInt(0), std::nullopt, false, std::nullopt}));

    const auto employeeId = db().employees().insert(EmployeesCompanion::insert("Sami", "Clerk", BigInt(500000), day(2024, 1, 1)));
    const auto employee = db().employees().selectOne(QStringLiteral("WHERE id = ?"), {employeeId});
    ASSERT_TRUE(employee);
    EXPECT_TRUE(employee->isActive);
    EXPECT_FALSE(employee->housingInKind);
    EXPECT_EQ(employee->housingAllowanceMinor, 0);
    EXPECT_EQ(employee->eosbBroughtForwardMinor, 0);
    EXPECT_FALSE(employee->gosiCategory || employee->commissionRatePercent || employee->iban || employee->nationalId);

    // Uses the item and operator inserted above, so those steps have to stay ahead of this one.
    // The bare 1 is the godown that receives the finished goods.
    const auto runId = db().productionRuns().insert(
        ProductionRunsCompanion::insert("MFG-1", day(2025, 3, 1), itemId, BigInt(10), 1, operatorId));
    const auto run = db().productionRuns().selectOne(QStringLiteral("WHERE id = ?"), {runId});
    ASSERT_TRUE(run);
    EXPECT_EQ(run->additionalCostMinor, 0);
    EXPECT_FALSE(run->narration);
    // The insert gives no sync UUID, yet the row has one. Its length matches the hyphenated text
    // form without braces: 32 hex digits plus 4 hyphens make 36.
    EXPECT_EQ(run->syncUuid.size(), 36);

    const auto lineId = db().reconciledBankLines().insert(ReconciledBankLinesCompanion::insert(
        3, day(2025, 3, 4), "Transfer", BigInt(-950), ReconciliationDecision::accepted, operatorId));
    const auto line = db().reconciledBankLines().selectOne(QStringLiteral("WHERE id = ?"), {lineId});
    ASSERT_TRUE(line);
    EXPECT_EQ(line->occurrence, 1);
    EXPECT_GE(line->reviewedAt.toSecsSinceEpoch(), before);

    const auto thresholdId = db().approvalThresholds().insert(ApprovalThresholdsCompanion::insert(VoucherType::payment, BigInt(100000)));
    // The trailing 1, true and null were not given to the insert, so they pin the defaults of the
    // remaining columns.
    EXPECT_EQ(db().approvalThresholds().selectOne(QStringLiteral("WHERE id = ?"), {thresholdId}),
              (ApprovalThreshold{thresholdId, VoucherType::payment, BigInt(100000), 1, true, std::nullopt}));

    const auto templateId = db().recurringVoucherTemplates().insert(RecurringVoucherTemplatesCompanion::insert(
        "Rent", VoucherType::payment, RecurrenceFrequency::monthly, day(2025, 1, 31)));
    const auto recurring = db().recurringVoucherTemplates().selectOne(QStringLiteral("WHERE id = ?"), {templateId});
    ASSERT_TRUE(recurring);
    EXPECT_TRUE(recurring->isActive);
    // The template is due on the 31st, but the insert does not derive an anchor day from that
    // date; the column stays null until a caller sets it.
    EXPECT_FALSE(recurring->anchorDay);

    const auto invoiceId = db().zatcaInvoices().insert(ZatcaInvoicesCompanion::insert(
        1, 1, "6f1c2b1e-2d3a-4b5c-8d9e-0f1a2b3c4d5e", "prev", "hash", "<Invoice/>", ZatcaClearanceStatus::notSubmitted));
    const auto stored = db().zatcaInvoices().selectOne(QStringLiteral("WHERE id = ?"), {invoiceId});
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->environment, "unrecorded");
    EXPECT_GE(stored->generatedAt.toSecsSinceEpoch(), before);
    EXPECT_FALSE(stored->clearedAt || stored->zatcaSubmissionResponseJson);

    const auto sequence = VoucherNumberSequencesCompanion::insert(VoucherType::sales, SequenceResetPolicy::none);
    db().voucherNumberSequences().insert(sequence);
    EXPECT_EQ(db().voucherNumberSequences().select(),
              (std::vector<VoucherNumberSequence>{{VoucherType::sales, "", 1, SequenceResetPolicy::none}}));
}

// Each case runs two inserts that clash on one key or unique set. The first must succeed, which
// proves that the refusal of the second comes from the clash and not from a badly filled row. Most
// pairs differ in some other column, so that only the intended constraint can match. The ids of
// ledgers, vouchers and items are bare numbers; no parent rows are inserted for them here.
TEST_F(OperationalTablesTest, UniqueKeysAndUniqueColumnsRefuseTheSecondRowOnly) {
    struct Case {
        const char* what;
        std::function<void()> first;
        std::function<void()> second;
    };
    // The lambdas only describe the inserts; nothing is written until the loop below calls them.
    // They run in list order on one database, so a new case must not reuse a key that an earlier
    // case has already stored in the same table.
    const std::vector<Case> cases = {
        {"a second profile of one ledger", [&] { db().partyTaxProfiles().insert(PartyTaxProfilesCompanion::insert(5)); },
         [&] { db().partyTaxProfiles().insert(PartyTaxProfilesCompanion::insert(5)); }},
        {"one counter value twice in one chain",
         [&] { db().zatcaInvoices().insert(invoice("production", 1, "6f1c2b1e-0000-4000-8000-000000000001")); },
         [&] { db().zatcaInvoices().insert(invoice("production", 1, "6f1c2b1e-0000-4000-8000-000000000002")); }},
        {"one invoice UUID in two chains",
         [&] { db().zatcaInvoices().insert(invoice("simulation", 7, "6f1c2b1e-0000-4000-8000-000000000003")); },
         [&] { db().zatcaInvoices().insert(invoice("none", 8, "6f1c2b1e-0000-4000-8000-000000000003")); }},
        {"one item twice in a count", [&] { db().physicalStockCountLines().insert(PhysicalStockCountLinesCompanion::insert(3, 7, BigInt(40))); },
         [&] { db().physicalStockCountLines().insert(PhysicalStockCountLinesCompanion::insert(3, 7, BigInt(41))); }},
        {"a second bill of materials for an item",
         [&] { db().billsOfMaterials().insert(BillsOfMaterialsCompanion::insert(4, BigInt(1))); },
         [&] { db().billsOfMaterials().insert(BillsOfMaterialsCompanion::insert(4, BigInt(2))); }},
        {"one component twice in a bill", [&] { db().bomComponents().insert(BomComponentsCompanion::insert(2, 8, BigInt(3))); },
         [&] { db().bomComponents().insert(BomComponentsCompanion::insert(2, 8, BigInt(1))); }},
        {"a run number twice",
         [&] { db().productionRuns().insert(ProductionRunsCompanion::insert("MFG-1", day(2025, 3, 1), 4, BigInt(1), 1, 1)); },
         [&] { db().productionRuns().insert(ProductionRunsCompanion::insert("MFG-1", day(2025, 3, 2), 4, BigInt(1), 1, 1)); }},
        {"a voucher linked twice to one statement line",
         [&] { db().reconciledBankLineVouchers().insert(ReconciledBankLineVouchersCompanion::insert(1, 12, BigInt(600))); },
         [&] { db().reconciledBankLineVouchers().insert(ReconciledBankLineVouchersCompanion::insert(1, 12, BigInt(400))); }},
        {"a second threshold for a voucher type",
         [&] { db().approvalThresholds().insert(ApprovalThresholdsCompanion::insert(VoucherType::sales, BigInt(1))); },
         [&] { db().approvalThresholds().insert(ApprovalThresholdsCompanion::insert(VoucherType::sales, BigInt(2))); }},
        {"an order fulfilled twice",
         [&] {
             auto h = OrderFulfilmentsCompanion::insert(day(2025, 3, 2), 2);
             // The voucher id is the primary key but not a factory argument, so it has to be set
             // by hand. Left absent, SQLite would pick a fresh id for each row and the two inserts
             // would not clash.
             h.voucherId = std::int64_t{41};
             db().orderFulfilments().insert(h);
         },
         [&] {
             // Date and operator differ from the first fulfilment, leaving voucher 41 as the only
             // thing the two rows have in common.
             auto h = OrderFulfilmentsCompanion::insert(day(2025, 3, 3), 3);
             h.voucherId = std::int64_t{41};
             db().orderFulfilments().insert(h);
         }},
        {"a voucher carried twice",
         [&] {
             auto h = BroughtForwardBankItemsCompanion::insert(3, BigInt(-950));
             h.voucherId = std::int64_t{9};
             db().broughtForwardBankItems().insert(h);
         },
         [&] {
             auto h = BroughtForwardBankItemsCompanion::insert(3, BigInt(100));
             h.voucherId = std::int64_t{9};
             db().broughtForwardBankItems().insert(h);
         }},
    };
    for (const Case& c : cases) {
        // Adds the case description to a failure message, since both expectations below sit on the
        // same lines for all cases.
        SCOPED_TRACE(c.what);
        EXPECT_NO_THROW(c.first());
        EXPECT_THROW(c.second(), SqliteException);
    }
    EXPECT_EQ(db().partyTaxProfiles().select().size(), 1u);
    // The surviving row still has the date and operator of the first insert: the refused one
    // neither replaced nor changed it.
    EXPECT_EQ(db().orderFulfilments().select(), (std::vector<OrderFulfilment>{{41, day(2025, 3, 2), 2}}));

    // The unique set is per chain: one counter value in two chains is fine, and so are any number of
    // counter rows of one chain, which the schema leaves to the writer.
    EXPECT_NO_THROW(db().zatcaInvoices().insert(invoice("none", 1, "6f1c2b1e-0000-4000-8000-000000000004")));
    for (int i = 0; i < 2; ++i) {
        auto counter = ZatcaInvoiceCounterCompanion::insert();
        // Set on purpose: the default is null, and SQLite treats nulls as distinct in a unique
        // set, so two rows without an environment would be accepted even if the column were
        // unique.
        counter.environment = QStringLiteral("production");
        EXPECT_NO_THROW(db().zatcaInvoiceCounter().insert(counter));
    }
}

// Shows which layer catches a missing enumeration value. The holders are filled field by field
// because the insert factories would demand the value. The integrity check reports no failure, and
// the insert then fails in SQLite, since the column is NOT NULL and has no default.
TEST_F(OperationalTablesTest, AnAbsentEnumerationColumnPassesTheCheckAndIsRefusedBySqlite) {
    ZatcaInvoicesCompanion invoice;
    invoice.voucherId = std::int64_t{1};
    invoice.icv = std::int64_t{1};
    invoice.invoiceUuid = QStringLiteral("6f1c2b1e-0000-4000-8000-000000000009");
    invoice.previousInvoiceHash = QStringLiteral("prev");
    invoice.invoiceHash = QStringLiteral("hash");
    invoice.ublXml = QStringLiteral("<Invoice/>");
    // An empty result means no failures. The clearance status was never assigned, so callers
    // cannot rely on this check alone to find a missing enumeration.
    EXPECT_TRUE(db().zatcaInvoices().validateIntegrity(invoice, true).empty());
    EXPECT_THROW(db().zatcaInvoices().insert(invoice), SqliteException);

    FixedAssetsCompanion asset;
    asset.name = QStringLiteral("Van");
    asset.assetLedgerId = std::int64_t{1};
    asset.depreciationExpenseLedgerId = std::int64_t{2};
    asset.accumulatedDepreciationLedgerId = std::int64_t{3};
    asset.acquisitionDate = day(2025, 1, 1);
    asset.acquisitionCostMinor = BigInt(1000000);
    // The same holds for the depreciation method, the one required field this holder lacks.
    EXPECT_TRUE(db().fixedAssets().validateIntegrity(asset, true).empty());
    EXPECT_THROW(db().fixedAssets().insert(asset), SqliteException);

    EXPECT_TRUE(db().zatcaInvoices().select().empty());
    EXPECT_TRUE(db().fixedAssets().select().empty());
}

// An INTEGER column that is the sole primary key is an alias for SQLite's row id. Leaving it out
// is therefore valid, and SQLite assigns a number, which insert returns.
TEST_F(OperationalTablesTest, TablesKeyedByVoucherIdMayLeaveTheKeyToSqlite) {
    const auto fulfilment = OrderFulfilmentsCompanion::insert(day(2025, 3, 2), 2);
    EXPECT_TRUE(db().orderFulfilments().validateIntegrity(fulfilment, true).empty());
    const std::int64_t assigned = db().orderFulfilments().insert(fulfilment);
    EXPECT_EQ(db().orderFulfilments().select(), (std::vector<OrderFulfilment>{{assigned, day(2025, 3, 2), 2}}));

    BroughtForwardBankItemsCompanion item;
    // Only the key is given here, the reverse of the case above: the check must name the two
    // required columns and say nothing about the key.
    item.voucherId = std::int64_t{9};
    const auto failures = db().broughtForwardBankItems().validateIntegrity(item, true);
    // Asserted rather than expected, because indexing a shorter list below would be out of bounds.
    // The failures follow column order.
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].field, "ledgerId");
    EXPECT_EQ(failures[1].field, "amountMinor");
}

// The primary key of this table is text, so the row id is a separate hidden number that a holder
// can set through its rowid field.
TEST_F(OperationalTablesTest, AGivenRowIdIsWrittenAsTheRowIdOfASequence) {
    auto sales = VoucherNumberSequencesCompanion::insert(VoucherType::sales, SequenceResetPolicy::yearly);
    sales.prefix = QStringLiteral("INV-");
    sales.rowid = std::int64_t{42};
    EXPECT_EQ(db().voucherNumberSequences().insert(sales), 42);
    db().voucherNumberSequences().insert(VoucherNumberSequencesCompanion::insert(VoucherType::payment, SequenceResetPolicy::none));

    // The row id is named in the query because SQLite leaves it out of a plain star select when it
    // is not an alias of a declared column.
    const auto rows = db().customSelect(QStringLiteral("SELECT rowid, voucher_type, prefix FROM voucher_number_sequences ORDER BY rowid"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at(0).integer(), 42);
    EXPECT_EQ(rows[0].at(1).text(), "sales");
    EXPECT_EQ(rows[0].at(2).text(), "INV-");
    // With no row id given, SQLite takes the largest one in the table plus one: 42 + 1 = 43.
    EXPECT_EQ(rows[1].at(0).integer(), 43);
    EXPECT_EQ(rows[1].at(1).text(), "payment");

    // The advance after a posting: the conflict on the voucher type turns the insert into an
    // update of the running number alone.
    auto advance = VoucherNumberSequencesCompanion::insert(VoucherType::sales, SequenceResetPolicy::none);
    // Prefix and reset policy differ from the stored row on purpose. If the upsert wrote the
    // insert values on conflict, the final comparison would show "SALES-" and none instead of
    // "INV-" and yearly.
    advance.prefix = QStringLiteral("SALES-");
    advance.nextNumber = std::int64_t{8};
    // Holds the update half of the upsert. Fields left absent are not written, so only the next
    // number moves, from 1 to 8.
    VoucherNumberSequencesCompanion onConflict;
    onConflict.nextNumber = std::int64_t{8};
    db().voucherNumberSequences().upsert(advance, {QStringLiteral("voucher_type")}, onConflict);
    EXPECT_EQ(db().voucherNumberSequences().selectOne(QStringLiteral("WHERE voucher_type = 'sales'")),
              (VoucherNumberSequence{VoucherType::sales, "INV-", 8, SequenceResetPolicy::yearly}));
}

TEST_F(OperationalTablesTest, CopiesReplaceOnlyTheGivenFields) {
    const StockItem item{4, "Flour", 1, CostingMethod::fifo, BigInt(5), BigInt(500), BigInt(7), 2, true, BigInt(3)};
    StockItemsCompanion closing;
    closing.openingQtyMinor = BigInt(0);
    closing.openingValueMinor = BigInt(0);
    closing.currentQtyMinor = BigInt(0);
    // An empty optional is a present null, not an absent field. It clears godown 2 in the copy,
    // while the untouched reorder level keeps its 3.
    closing.openingGodownId = std::optional<std::int64_t>();
    EXPECT_EQ(item.copyWith(closing),
              (StockItem{4, "Flour", 1, CostingMethod::fifo, BigInt(0), BigInt(0), BigInt(0), std::nullopt, true, BigInt(3)}));

    const FixedAsset asset{1,  "Van", 10, 11, 12, day(2024, 1, 1), BigInt(1000000), BigInt(0), DepreciationMethod::straightLine,
                           5,  10.0,  std::nullopt, day(2024, 1, 2), BigInt(0)};
    FixedAssetsCompanion broughtForward;
    broughtForward.depreciationBroughtForwardMinor = BigInt(200000);
    // Starting from a copy of the row and changing one field makes the comparison cover all the
    // others as well.
    FixedAsset expected = asset;
    expected.depreciationBroughtForwardMinor = BigInt(200000);
    EXPECT_EQ(asset.copyWith(broughtForward), expected);
    EXPECT_EQ(asset.copyWith(FixedAssetsCompanion()), asset);

    const VoucherNumberSequence sequence{VoucherType::sales, "SALES-", 57, SequenceResetPolicy::yearly};
    VoucherNumberSequencesCompanion restart;
    restart.nextNumber = std::int64_t{1};
    EXPECT_EQ(sequence.copyWith(restart), (VoucherNumberSequence{VoucherType::sales, "SALES-", 1, SequenceResetPolicy::yearly}));
}

TEST_F(OperationalTablesTest, AReferenceLineCopiedThroughItsHolderKeepsEveryColumnButItsKeys) {
    auto line = ReferenceVoucherLinesCompanion::insert(41, 7, BigInt(12));
    line.lineOrder = std::int64_t{1};
    const auto id = db().referenceVoucherLines().insert(line);
    const auto original = db().referenceVoucherLines().selectOne(QStringLiteral("WHERE id = ?"), {id});
    ASSERT_TRUE(original);
    EXPECT_EQ(original->toString(),
              QStringLiteral("ReferenceVoucherLine(id: %1, voucherId: 41, stockItemId: 7, quantityMinor: 12, rateMinor: null, "
                             "godownId: null, lineOrder: 1)")
                  .arg(id));

    // The holder made from a row marks null columns as present, so inserting it writes those nulls
    // explicitly instead of falling back to column defaults.
    auto copy = original->toCompanion();
    EXPECT_TRUE(copy.rateMinor.present());
    EXPECT_TRUE(copy.godownId.present());
    // The id has to be removed before the insert. Keeping it would repeat an existing primary key;
    // absent, it lets SQLite number the copy.
    copy.id = Value<std::int64_t>::absent();
    copy.voucherId = std::int64_t{90};
    const auto copyId = db().referenceVoucherLines().insert(copy);
    EXPECT_NE(copyId, id);
    EXPECT_EQ(db().referenceVoucherLines().selectOne(QStringLiteral("WHERE id = ?"), {copyId}),
              (ReferenceVoucherLine{copyId, 90, 7, BigInt(12), std::nullopt, std::nullopt, 1}));
}

TEST_F(OperationalTablesTest, AttachmentsCompareAndHashByTheirBytes) {
    // The length is given explicitly: 25 bytes of text, without the terminating zero.
    const QByteArray content = QByteArray("%PDF-1.7 supplier invoice", 25);
    const auto id = db().voucherAttachments().insert(
        VoucherAttachmentsCompanion::insert(3, "invoice.pdf", "application/octet-stream", content.size(), content, 1));
    const auto first = db().voucherAttachments().selectOne(QStringLiteral("WHERE id = ?"), {id});
    const auto second = db().voucherAttachments().selectOne(QStringLiteral("WHERE id = ?"), {id});
    ASSERT_TRUE(first && second);
    // Two separate reads must hold separate buffers. Otherwise the equality and hash checks below
    // could pass on a shared pointer without looking at the bytes.
    EXPECT_NE(first->fileBytes.constData(), second->fileBytes.constData());
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(qHash(*first), qHash(*second));
    EXPECT_EQ(first->fileBytes, content);
}

}  // namespace

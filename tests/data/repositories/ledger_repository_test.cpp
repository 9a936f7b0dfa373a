/*
 * Checks what writes to ledgers, ledger groups and party details leave behind in a seeded test
 * database: the row itself, its audit entry and its queued sync entry. The tests write through the
 * repository and read back with the fixture's own queries, so the results don't depend on how the
 * repository reads. The access guard asks the fixture who is signed in through a callback, so a
 * test changes roles by assigning one member. Audit and queue rows are read in id order, so an
 * index into them follows the order of the calls.
 */
#include "data/repositories/ledger_repository.h"

#include "data/db/seed/default_chart_of_accounts.h"
#include "data/rbac/permission_denied_exception.h"
#include "data/refusal/refused_argument.h"
#include "data/repositories/audit_compliance_repository.h"
#include "support/test_company.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Member order matters here: the database reference needs the company before it, and the guard and
// the repository are built from that reference. The constructor body runs after all of them, so it
// can already insert rows.
class LedgerRepositoryTest : public ::testing::Test {
protected:
    // Neither the seeding nor the planted operators may add audit or queue rows, because the tests
    // count both from zero: two creates must give exactly 2 of each.
    LedgerRepositoryTest() {
        seedDefaultChartOfAccountsIfEmpty(db, 2, QStringLiteral("SAR"), QStringLiteral("SR"));
        accountant = plantOperator(QStringLiteral("Amal"), OperatorRole::accountant);
        viewer = plantOperator(QStringLiteral("Vera"), OperatorRole::viewer);
        signedIn = accountant;
    }

    QDateTime now = QDateTime(QDate(2025, 3, 1), QTime(9, 0));
    // Reads the member at each call, so a changed time would reach the guard and the repository
    // without rebuilding them.
    Clock clock = [this] { return now; };
    TestCompany company;
    AppDatabase& db = company.db();
    // Empty means that nobody is signed in. The guard reads it anew through its callback, so an
    // assignment takes effect on the next repository call.
    std::optional<std::int64_t> signedIn;
    AccessGuard guard{db, [this] { return signedIn; }, clock};
    LedgerRepository ledgers{db, guard, clock};
    std::int64_t accountant = 0;
    std::int64_t viewer = 0;

    // Inserts straight into the table, past the repository and its guard, since no operator exists
    // yet who could be signed in.
    std::int64_t plantOperator(const QString& name, OperatorRole role) {
        OperatorsCompanion row = OperatorsCompanion::insert(name, QStringLiteral("x"), QStringLiteral("y"));
        row.role = role;
        return db.operators().insert(row);
    }
    // Finds a seeded group by its nature, so the tests don't depend on the ids that the seeding
    // hands out.
    std::int64_t systemGroup(LedgerNature nature) {
        return db.ledgerGroups().selectSingle(QStringLiteral("WHERE is_system_default = 1 AND nature_type = ?"),
                                              {enumName(nature)}).id;
    }
    Ledger ledger(std::int64_t id) { return db.ledgers().selectSingle(QStringLiteral("WHERE id = ?"), {id}); }
    std::vector<AuditComplianceLogData> audits() { return db.auditComplianceLog().select(QStringLiteral("ORDER BY id")); }
    std::vector<DeltaSyncQueueData> outbox() { return db.deltaSyncQueue().select(QStringLiteral("ORDER BY id")); }
    // The table name is joined into the SQL because a name can't be bound as a parameter. Pass
    // only literal table names.
    std::int64_t count(const QString& table) {
        return db.customSelect(QStringLiteral("SELECT COUNT(*) FROM ") + table).front().at(0).integer();
    }
};

TEST_F(LedgerRepositoryTest, CreatesLedgersWithBalancesOutboxAndAuditRows) {
    const std::int64_t assets = systemGroup(LedgerNature::asset);
    const std::int64_t liabilities = systemGroup(LedgerNature::liability);
    const std::int64_t cash = ledgers.createLedger(1, assets, QStringLiteral("Cash"));
    // The minus sign has to survive everywhere: -150000 is expected in both balance columns and as
    // the string "-150000" in the payload and the snapshot.
    const std::int64_t loan = ledgers.createLedger(1, liabilities, QStringLiteral("Bank loan"), BigInt(-150000));

    // Leaving out the opening balance means 0, not null, and the payload still carries it as "0".
    // The current balance starts equal to the opening one.
    EXPECT_EQ(ledger(cash).openingBalanceMinor, 0);
    EXPECT_EQ(ledger(cash).currentBalanceMinor, 0);
    EXPECT_EQ(ledger(loan).openingBalanceMinor, -150000);
    EXPECT_EQ(ledger(loan).currentBalanceMinor, -150000);
    EXPECT_TRUE(ledger(loan).isActive);

    const auto queued = outbox();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].entityTable, "ledgers");
    EXPECT_EQ(queued[0].operation, "insert");
    EXPECT_EQ(queued[0].entitySyncUuid, ledger(cash).syncUuid);
    // The payload is compared as text, so key order counts: id, name, groupId and so on, as the
    // repository builds it. Amounts are strings while ids are plain numbers.
    EXPECT_EQ(queued[0].payloadJson,
              QStringLiteral(R"({"id":%1,"name":"Cash","groupId":%2,"currencyId":1,"openingBalanceMinor":"0"})").arg(cash).arg(assets));
    EXPECT_EQ(queued[1].payloadJson,
              QStringLiteral(R"({"id":%1,"name":"Bank loan","groupId":%2,"currencyId":1,"openingBalanceMinor":"-150000"})")
                  .arg(loan)
                  .arg(liabilities));

    const auto logged = audits();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[1].entityType, "ledger");
    EXPECT_EQ(logged[1].entityId, loan);
    EXPECT_EQ(logged[1].action, "create");
    EXPECT_EQ(logged[1].operatorId, accountant);
    // Unlike the payload, the snapshot has its keys in alphabetical order and leaves out the
    // ledger's id, which the audit row holds in its own column.
    EXPECT_EQ(logged[1].canonicalSnapshotJson,
              QStringLiteral(R"({"currencyId":1,"groupId":%1,"name":"Bank loan","openingBalanceMinor":"-150000"})").arg(liabilities));
    // A new ledger has no earlier state, so there is no "before" to record.
    EXPECT_FALSE(logged[1].changeDetailJson.has_value());
}

TEST_F(LedgerRepositoryTest, CreatesGroupsAndRefusesAChildOfAnotherNature) {
    const std::int64_t liabilities = systemGroup(LedgerNature::liability);
    // The first flag is cash-or-bank and the second is current. The child below passes false and
    // true and reads back as not cash but current, which would catch the two being swapped.
    const std::int64_t topLevel = ledgers.createGroup(true, true, QStringLiteral("Odd top"), LedgerNature::income, std::nullopt);
    const std::int64_t child = ledgers.createGroup(false, true, QStringLiteral("Short term"), LedgerNature::liability, liabilities);

    const LedgerGroup stored = db.ledgerGroups().selectSingle(QStringLiteral("WHERE id = ?"), {child});
    EXPECT_EQ(stored.parentGroupId, liabilities);
    EXPECT_TRUE(stored.isCurrent);
    EXPECT_FALSE(stored.isCashOrBank);
    EXPECT_FALSE(stored.isSystemDefault);
    EXPECT_TRUE(db.ledgerGroups().selectSingle(QStringLiteral("WHERE id = ?"), {topLevel}).isCashOrBank);

    const auto queued = outbox();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[1].entityTable, "ledger_groups");
    EXPECT_EQ(queued[1].entitySyncUuid, stored.syncUuid);
    // A top-level group sends its parent as an explicit null instead of dropping the key. The two
    // flags are not part of the payload.
    EXPECT_EQ(queued[0].payloadJson,
              QStringLiteral(R"({"id":%1,"name":"Odd top","natureType":"income","parentGroupId":null})").arg(topLevel));
    EXPECT_EQ(queued[1].payloadJson,
              QStringLiteral(R"({"id":%1,"name":"Short term","natureType":"liability","parentGroupId":%2})").arg(child).arg(liabilities));
    // Creating a group is logged under "ledger_group", whereas changing its flags is logged under
    // "ledgerGroup". A search for one spelling won't find the other.
    EXPECT_EQ(audits()[1].entityType, "ledger_group");
    EXPECT_EQ(audits()[1].canonicalSnapshotJson,
              QStringLiteral(R"({"name":"Short term","natureType":"liability","parentGroupId":%1})").arg(liabilities));

    const auto groupsBefore = count(QStringLiteral("ledger_groups"));
    try {
        // An asset group under a liability parent. The call is caught by hand because the reason
        // inside the exception must be checked as well as its type.
        ledgers.createGroup(false, false, QStringLiteral("Wrong"), LedgerNature::asset, liabilities);
        ADD_FAILURE() << "not refused";
    } catch (const RefusedArgument& refusal) {
        EXPECT_EQ(refusal.reason(), RefusalReason::groupNatureMismatch);
    }
    // All three counts must stand still, so the refusal has to leave no group, queue row or audit
    // row behind.
    EXPECT_EQ(count(QStringLiteral("ledger_groups")), groupsBefore);
    EXPECT_EQ(outbox().size(), 2u);
    EXPECT_EQ(audits().size(), 2u);
    // A parent that does not exist fails as a missing row and writes nothing.
    EXPECT_THROW(ledgers.createGroup(false, false, QStringLiteral("Orphan"), LedgerNature::asset, 999), MissingRowException);
    EXPECT_EQ(count(QStringLiteral("ledger_groups")), groupsBefore);
}

TEST_F(LedgerRepositoryTest, RenamesAndSetsGroupFlagsWithBeforeAndAfter) {
    const std::int64_t assets = systemGroup(LedgerNature::asset);
    const std::int64_t cash = ledgers.createLedger(1, assets, QStringLiteral("Cash"));
    ledgers.renameLedger(cash, QStringLiteral("Cash"), accountant);  // unchanged still writes
    ledgers.renameLedger(cash, QStringLiteral("Petty cash"), accountant);
    ledgers.updateGroupFlags(assets, true, true, accountant);

    EXPECT_EQ(ledger(cash).name, "Petty cash");
    const auto logged = audits();
    // One create, two renames and one flag change make 4. The rename to the same name counts, so
    // its before and after are both "Cash".
    ASSERT_EQ(logged.size(), 4u);
    EXPECT_EQ(logged[1].action, "rename");
    EXPECT_EQ(logged[1].canonicalSnapshotJson, R"({"name":"Cash"})");
    EXPECT_EQ(logged[1].changeDetailJson, R"({"before":{"name":"Cash"}})");
    EXPECT_EQ(logged[2].changeDetailJson, R"({"before":{"name":"Cash"}})");
    EXPECT_EQ(logged[2].canonicalSnapshotJson, R"({"name":"Petty cash"})");
    EXPECT_EQ(logged[3].entityType, "ledgerGroup");
    EXPECT_EQ(logged[3].action, "updateFlags");
    // The snapshot sorts its keys, putting isCashOrBank first, while the "before" part keeps the
    // order it was built in, with isCurrent first. Both are compared as exact text.
    EXPECT_EQ(logged[3].canonicalSnapshotJson, R"({"isCashOrBank":true,"isCurrent":true})");
    EXPECT_EQ(logged[3].changeDetailJson, R"({"before":{"isCurrent":false,"isCashOrBank":false}})");

    const auto queued = outbox();
    ASSERT_EQ(queued.size(), 3u);  // the flags queue nothing
    EXPECT_EQ(queued[2].operation, "update");
    // A rename sends only the id and the new name, not the whole ledger as a create does.
    EXPECT_EQ(queued[2].payloadJson, QStringLiteral(R"({"id":%1,"name":"Petty cash"})").arg(cash));
    // A ledger that does not exist rolls everything back.
    EXPECT_THROW(ledgers.renameLedger(999, QStringLiteral("X"), accountant), MissingRowException);
    EXPECT_EQ(audits().size(), 4u);
}

TEST_F(LedgerRepositoryTest, SavesPartyDetailsKeepingTheNationalIdOutOfTheLogs) {
    const std::int64_t assets = systemGroup(LedgerNature::asset);
    const std::int64_t vat = ledgers.createLedger(1, systemGroup(LedgerNature::liability), QStringLiteral("VAT"));
    const std::int64_t blank = ledgers.createLedger(1, assets, QStringLiteral("Blank"));
    const std::int64_t zatcaOnly = ledgers.createLedger(1, assets, QStringLiteral("Zatca only"));
    const std::int64_t party = ledgers.createLedger(1, assets, QStringLiteral("Customer"));
    // Queries again on each call, so a check made after an update sees the current row. The result
    // is empty when the ledger has no profile.
    const auto profileOf = [this](std::int64_t id) {
        return db.partyTaxProfiles().selectOne(QStringLiteral("WHERE ledger_id = ?"), {id});
    };

    // Tax rate, tax ledger and VAT treatment are kept on the ledger row itself. With nothing else
    // filled in, no profile row may be created.
    PartyDetailsInput autoTax;
    autoTax.taxRatePercent = 15.0;
    autoTax.taxLedgerId = vat;
    autoTax.defaultVatTreatment = VatTreatment::export_;
    ledgers.updatePartyDetails(autoTax, blank, accountant);
    EXPECT_FALSE(profileOf(blank));
    EXPECT_EQ(ledger(blank).taxRatePercent, 15.0);
    EXPECT_EQ(ledger(blank).defaultVatTreatment, VatTreatment::export_);
    EXPECT_EQ(outbox().back().payloadJson,
              QStringLiteral(R"({"id":%1,"maintainBillWise":false,"taxRatePercent":15.0,"taxLedgerId":%2,"defaultVatTreatment":"export"})")
                  .arg(blank)
                  .arg(vat));

    // The flag alone is enough to create a profile. The country code "SA" is not in the input, so
    // it has to be filled in on the way to the table.
    PartyDetailsInput flagOnly;
    flagOnly.isZatcaApplicable = true;
    ledgers.updatePartyDetails(flagOnly, zatcaOnly, accountant);
    ASSERT_TRUE(profileOf(zatcaOnly));
    EXPECT_TRUE(profileOf(zatcaOnly)->isZatcaApplicable);
    EXPECT_EQ(profileOf(zatcaOnly)->countryCode, "SA");

    PartyDetailsInput full;
    full.maintainBillWise = true;
    full.vatRegistrationNumber = QStringLiteral("300000000000003");
    full.buildingNumber = QStringLiteral("1234");
    full.district = QStringLiteral("Olaya");
    full.nationalId = QStringLiteral("1012345678");
    full.postalCode = QStringLiteral("12211");
    full.creditLimitMinor = BigInt(250000);
    full.creditPeriodDays = 30;
    full.phoneNumber = QStringLiteral("0500000000");
    ledgers.updatePartyDetails(full, party, accountant);
    // The full number belongs in the profile table and nowhere else; the audit row says only that
    // one is on file.
    EXPECT_EQ(profileOf(party)->nationalId, "1012345678");
    EXPECT_EQ(profileOf(party)->creditLimitMinor, BigInt(250000));
    EXPECT_TRUE(ledger(party).maintainBillWise);
    // The postal code and phone number were given too, yet neither they nor the ZATCA flag appear
    // in the snapshot.
    EXPECT_EQ(audits().back().canonicalSnapshotJson,
              R"({"buildingNumber":"1234","creditLimitMinor":"250000","creditPeriodDays":30,"defaultVatTreatment":null,)"
              R"("district":"Olaya","maintainBillWise":true,"nationalIdOnFile":true,"taxLedgerId":null,)"
              R"("taxRatePercent":null,"vatRegistrationNumber":"300000000000003"})");
    // No profile existed before this call, so its fields read as null and nationalIdOnFile as
    // false, rather than the "before" part being left out.
    EXPECT_EQ(audits().back().changeDetailJson,
              R"({"before":{"maintainBillWise":false,"taxRatePercent":null,"taxLedgerId":null,"defaultVatTreatment":null,)"
              R"("vatRegistrationNumber":null,"buildingNumber":null,"district":null,"nationalIdOnFile":false,)"
              R"("creditLimitMinor":null,"creditPeriodDays":null}})");

    // An input empty as a profile clears the stored row but keeps it.
    ledgers.updatePartyDetails(PartyDetailsInput{}, party, accountant);
    const auto cleared = profileOf(party);
    ASSERT_TRUE(cleared);
    EXPECT_FALSE(cleared->vatRegistrationNumber || cleared->nationalId || cleared->postalCode || cleared->creditLimitMinor);
    EXPECT_FALSE(cleared->isZatcaApplicable);
    // The row is now cleared, so the true found here can only describe the state before the call.
    EXPECT_NE(audits().back().changeDetailJson->indexOf(QStringLiteral(R"("nationalIdOnFile":true)")), -1);

    // Goes through the whole log, including the clearing update, whose "before" part describes the
    // time when the number was stored. Creation rows have no change detail, hence the empty string
    // as a fallback.
    for (const auto& row : audits()) {
        EXPECT_EQ(row.canonicalSnapshotJson.indexOf("1012345678"), -1);
        EXPECT_EQ(row.changeDetailJson.value_or(QString()).indexOf("1012345678"), -1);
    }
    for (const auto& row : outbox()) EXPECT_EQ(row.payloadJson.indexOf("1012345678"), -1);
}

TEST_F(LedgerRepositoryTest, RefusesViewersAndOtherOperatorsWritingNothing) {
    const std::int64_t assets = systemGroup(LedgerNature::asset);
    const std::int64_t cash = ledgers.createLedger(1, assets, QStringLiteral("Cash"));
    const auto audited = audits().size();
    const auto queued = outbox().size();
    const auto ledgerCount = count(QStringLiteral("ledgers"));
    const auto groupCount = count(QStringLiteral("ledger_groups"));

    // Checks the action as well as the type, so a method guarded by the wrong permission fails.
    // The role must be viewer even when nobody is signed in.
    const auto refused = [](const std::function<void()>& call, GuardedAction action) {
        try {
            call();
            ADD_FAILURE() << "not refused";
        } catch (const PermissionDeniedException& refusal) {
            EXPECT_EQ(refusal.action(), action);
            EXPECT_EQ(refusal.role(), OperatorRole::viewer);
        }
    };
    for (const std::optional<std::int64_t> who : {std::optional<std::int64_t>(viewer), std::optional<std::int64_t>()}) {
        signedIn = who;
        // With nobody signed in, the accountant is named as the acting operator. The call must
        // still be refused, so naming a permitted operator can't replace signing in.
        const std::int64_t acting = who.value_or(accountant);
        refused([&] { ledgers.createLedger(1, assets, QStringLiteral("X")); }, GuardedAction::createLedgers);
        refused([&] { ledgers.createGroup(false, false, QStringLiteral("X"), LedgerNature::asset, std::nullopt); },
                GuardedAction::createLedgerGroups);
        refused([&] { ledgers.renameLedger(cash, QStringLiteral("X"), acting); }, GuardedAction::renameLedgers);
        refused([&] { ledgers.updateGroupFlags(assets, true, true, acting); }, GuardedAction::changeLedgerGroups);
        refused([&] { ledgers.updatePartyDetails(PartyDetailsInput{}, cash, acting); }, GuardedAction::changePartyDetails);
    }
    // An accountant signed in cannot write an edit in another operator's name.
    signedIn = accountant;
    // The refusal reports the viewer role although an accountant is signed in, so the named
    // operator's role counts as well.
    refused([&] { ledgers.renameLedger(cash, QStringLiteral("X"), viewer); }, GuardedAction::renameLedgers);

    // The baselines were taken after Cash was created, so eleven refused calls must add nothing to
    // them.
    EXPECT_EQ(audits().size(), audited);
    EXPECT_EQ(outbox().size(), queued);
    EXPECT_EQ(count(QStringLiteral("ledgers")), ledgerCount);
    EXPECT_EQ(count(QStringLiteral("ledger_groups")), groupCount);
    EXPECT_EQ(ledger(cash).name, "Cash");
}

}  // namespace

/*
 * Saves of the company profile are checked from two sides: the single stored row and the audit
 * entries written along with it. Both write paths, save and setAllowNegativeStock, may be the one
 * that creates the row, and each must leave the other's columns alone. The signed-in operator
 * decides whether a write is let through, and a repository built without a guard writes with
 * neither a role check nor an audit entry.
 */
#include "data/repositories/company_profile_repository.h"

#include "data/rbac/permission_denied_exception.h"
#include "support/test_company.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

class CompanyProfileRepositoryTest : public ::testing::Test {
protected:
    CompanyProfileRepositoryTest() {
        // One companion variable serves both operators; it is built anew for the second, so the
        // owner role does not carry over.
        OperatorsCompanion row = OperatorsCompanion::insert(QStringLiteral("Huda"), QStringLiteral("x"), QStringLiteral("y"));
        row.role = OperatorRole::owner;
        owner = db.operators().insert(row);
        row = OperatorsCompanion::insert(QStringLiteral("Amal"), QStringLiteral("x"), QStringLiteral("y"));
        row.role = OperatorRole::accountant;
        accountant = db.operators().insert(row);
        // Tests start as the owner, who may write; a test of refusal assigns another operator.
        signedIn = owner;
    }

    // Members are built in this order, and each needs the ones before it: db refers into company,
    // guard takes db, and profile keeps to both. The constructor body runs last, when the database
    // is ready for inserts.
    TestCompany company;
    AppDatabase& db = company.db();
    std::optional<std::int64_t> signedIn;
    // The lambda reads the member when it is called, so assigning signedIn in the middle of a test
    // takes effect on the next write.
    AccessGuard guard{db, [this] { return signedIn; }};
    CompanyProfileRepository profile{db, &guard};
    std::int64_t owner = 0;
    std::int64_t accountant = 0;

    // Sorted by id, so that index i is the i-th write of the test.
    std::vector<AuditComplianceLogData> audits() { return db.auditComplianceLog().select(QStringLiteral("ORDER BY id")); }
    static nlohmann::json snapshot(const AuditComplianceLogData& row) {
        // Parsing first makes the comparisons independent of key order and spacing.
        return nlohmann::json::parse(row.canonicalSnapshotJson.toStdString());
    }
    static CompanyProfileInput input() {
        // Country code and postal code are left unset, which lets the tests see what the stored
        // row holds without them.
        CompanyProfileInput in;
        in.legalName = QStringLiteral("Al Noor Trading Co.");
        in.vatRegistrationNumber = QStringLiteral("300000000000003");
        in.commercialRegistrationNumber = QStringLiteral("1010101010");
        in.city = QStringLiteral("الرياض");
        in.bankName = QStringLiteral("Riyad Bank");
        in.bankAccountName = QStringLiteral("Al Noor");
        in.bankIban = QStringLiteral("SA0380000000608010167519");
        in.wpsBankCode = QStringLiteral("RIBL");
        return in;
    }
};

TEST_F(CompanyProfileRepositoryTest, SavesOneRowAndFlagsOnlyChangesThatMoveMoney) {
    EXPECT_EQ(profile.get(), std::nullopt);
    CompanyProfileInput in;  // the first save flags the bank details even with no bank fields
    profile.save(in);
    in = input();
    // The bank fields go from nothing to values, so this second save is flagged too.
    profile.save(in);
    in.bankAccountName = QStringLiteral("Al Noor Trading");  // the label only
    profile.save(in);
    in.bankIban = QStringLiteral("SA4420000001234567891234");
    profile.save(in);
    in.bankIban.reset();  // cleared counts as a change as well
    profile.save(in);

    // Five saves, still one row.
    ASSERT_EQ(db.companyProfile().select().size(), 1u);
    const CompanyProfileData stored = *profile.get();
    EXPECT_EQ(stored.id, 1);
    EXPECT_EQ(stored.legalName, "Al Noor Trading Co.");
    EXPECT_EQ(stored.city, "الرياض");
    EXPECT_EQ(stored.bankAccountName, "Al Noor Trading");
    EXPECT_EQ(stored.bankIban, std::nullopt);
    EXPECT_EQ(stored.countryCode, "SA");

    const auto logged = audits();
    ASSERT_EQ(logged.size(), 5u);
    // In order of the saves: first save, bank details filled in, account label only, new IBAN,
    // IBAN cleared.
    const bool expectedFlags[] = {true, true, false, true, true};
    for (std::size_t i = 0; i < logged.size(); ++i) {
        EXPECT_EQ(logged[i].entityType, "company_profile");
        EXPECT_EQ(logged[i].entityId, 1);
        EXPECT_EQ(logged[i].action, "save");
        EXPECT_EQ(logged[i].operatorId, owner);
        EXPECT_EQ(snapshot(logged[i])["bankDetailsChanged"], expectedFlags[i]) << i;
    }
    // Indexing a non-const json object gives null for an absent key as well, so this accepts a
    // stored null and a left-out key alike.
    EXPECT_EQ(snapshot(logged[0])["legalName"], nullptr);
    // The whole object is compared, which shows that the entry tells that bank details changed
    // without holding the bank name, account name or IBAN.
    EXPECT_EQ(snapshot(logged[1]), (nlohmann::json{{"bankDetailsChanged", true},
                                                   {"commercialRegistrationNumber", "1010101010"},
                                                   {"legalName", "Al Noor Trading Co."},
                                                   {"vatRegistrationNumber", "300000000000003"}}));
}

TEST_F(CompanyProfileRepositoryTest, TheStockSwitchAndTheSettingsNeverTouchEachOther) {
    // Switching before any save creates the row with the defaults only.
    profile.setAllowNegativeStock(true);
    CompanyProfileData stored = *profile.get();
    EXPECT_TRUE(stored.allowNegativeStock);
    EXPECT_EQ(stored.countryCode, "SA");
    EXPECT_EQ(stored.legalName, std::nullopt);
    // The row created by the switch leaves what the user has not entered at null.
    EXPECT_EQ(stored.postalCode, std::nullopt);

    CompanyProfileInput in = input();
    profile.save(in);
    // input() says nothing of stock, so this value can only have come through from the earlier
    // switch.
    EXPECT_TRUE(profile.get()->allowNegativeStock);
    profile.setAllowNegativeStock(false);
    stored = *profile.get();
    EXPECT_FALSE(stored.allowNegativeStock);
    // The reverse direction: the switch rewrites its own column and the saved settings stay.
    EXPECT_EQ(stored.legalName, "Al Noor Trading Co.");
    EXPECT_EQ(stored.wpsBankCode, "RIBL");
    EXPECT_EQ(db.companyProfile().select().size(), 1u);

    const auto logged = audits();
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_EQ(logged[0].action, "set_allow_negative_stock");
    EXPECT_EQ(snapshot(logged[0]), (nlohmann::json{{"allow", true}}));
    // The row existed already, so the first save is not a first: only the bank fields decide.
    EXPECT_EQ(snapshot(logged[1])["bankDetailsChanged"], true);
    EXPECT_EQ(snapshot(logged[2]), (nlohmann::json{{"allow", false}}));
}

TEST_F(CompanyProfileRepositoryTest, ARefusedRoleWritesNothingAndNoGuardWritesNoAudit) {
    signedIn = accountant;
    EXPECT_THROW(profile.save(input()), PermissionDeniedException);
    EXPECT_THROW(profile.setAllowNegativeStock(true), PermissionDeniedException);
    // The accountant is still signed in here, so reading is open to a role that may not write.
    EXPECT_EQ(profile.get(), std::nullopt);
    EXPECT_TRUE(audits().empty());

    // The accountant is signed in still, yet with a null guard nobody is asked and both writes go
    // through.
    const CompanyProfileRepository unguarded(db, nullptr);
    unguarded.save(input());
    unguarded.setAllowNegativeStock(true);
    EXPECT_EQ(profile.get()->legalName, "Al Noor Trading Co.");
    EXPECT_TRUE(audits().empty());
}

TEST_F(CompanyProfileRepositoryTest, OverlappingFirstWritesFromTwoThreadsKeepOneRow) {
    // Both calls find no row at first; the shared transaction makes the later one update.
    std::thread other([&] { profile.setAllowNegativeStock(true); });
    profile.save(input());
    // The join comes before any check, so that the other thread's write is finished when the row
    // is read.
    other.join();
    EXPECT_EQ(db.companyProfile().select().size(), 1u);
    const CompanyProfileData stored = *profile.get();
    EXPECT_EQ(stored.legalName, "Al Noor Trading Co.");
    EXPECT_TRUE(stored.allowNegativeStock);
}

}  // namespace

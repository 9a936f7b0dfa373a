/*
 * Exercises the operator repository against a test company's database: creating operators,
 * changing roles and active flags, signing in with a PIN, the lock-out after wrong PINs, and the
 * audit rows all this leaves. The tests share one fixture whose clock and signed-in id are plain
 * members read through lambdas, so a test moves time or switches user by assigning to them. The
 * usual start is to create the first owner, who has to be signed in before other operators can be
 * added. A test then compares what a call returned or threw with the operator row read back and
 * with the audit log.
 */
#include "data/repositories/operator_repository.h"

#include "data/db/sql/column_types.h"
#include "data/rbac/permission_denied_exception.h"
#include "data/repositories/audit_compliance_repository.h"
#include "data/repositories/operator_exceptions.h"
#include "data/repositories/pin_hasher.h"
#include "support/test_company.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

using R = OperatorRole;

// GoogleTest builds a new fixture for each test, so each one has its own company and can create a
// first operator. Members are initialised in declaration order: company has to stand before db,
// and db, signedIn and clock before the guard and the repository built from them.
class OperatorRepositoryTest : public ::testing::Test {
protected:
    // The 900 milliseconds make truncation visible. Login and lock times are expected back in
    // whole seconds, so 09:00:00.900 is stored as 09:00:00; a start on a full second would hide
    // the difference.
    QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(9, 0, 0, 900));
    // Reads now when called, so assigning to now changes the time the guard and the repository see
    // next.
    Clock clock = [this] { return now; };
    TestCompany company;
    AppDatabase& db = company.db();
    // Empty means nobody is signed in. This is separate from the acting operator id passed to the
    // repository; tests let the two differ to show that naming an owner is not enough.
    std::optional<std::int64_t> signedIn;
    AccessGuard guard{db, [this] { return signedIn; }, clock};
    OperatorRepository operators{db, guard, clock};

    // Queries the table anew on each call, so expectations compare stored state and not an object
    // fetched before the change.
    Operator row(std::int64_t id) { return db.operators().selectSingle(QStringLiteral("WHERE id = ?"), {id}); }

    // Ordering by id gives the order in which rows were appended. Tests depend on it when they
    // index into the rows or take back() as the latest one.
    std::vector<AuditComplianceLogData> audits() { return db.auditComplianceLog().select(QStringLiteral("ORDER BY id")); }

    // The first owner, signed in.
    std::int64_t signInFirstOwner() {
        // Runs while signedIn is still empty, since the first operator is created without anyone
        // signed in. The table must have no operators yet, so call this once per test and before
        // adding others.
        signedIn = operators.createFirstOperator(QStringLiteral("Owner"), QStringLiteral("1234"));
        return *signedIn;
    }

    // An operator written straight to the table, without hashing or audit.
    std::int64_t plantOperator(const QString& name, R role, bool active = true) {
        OperatorsCompanion planted = OperatorsCompanion::insert(name, QStringLiteral("x"), QStringLiteral("y"));
        planted.role = role;
        planted.isActive = active;
        return db.operators().insert(planted);
    }

    // Passes only when the call throws PermissionDeniedException with this action and role.
    // ADD_FAILURE records the failure without throwing, so it does not end up in the catch, and an
    // exception of another type leaves the helper and fails the test. The expected role is viewer
    // when nobody is signed in, when the signed-in operator is inactive, or when the acting id
    // names someone else.
    void expectDenied(const std::function<void()>& call, GuardedAction action, R role) {
        try {
            call();
            ADD_FAILURE() << "not refused";
        } catch (const PermissionDeniedException& refusal) {
            EXPECT_EQ(refusal.action(), action);
            EXPECT_EQ(refusal.role(), role);
        }
    }

    // Makes every audit append fail, as a full disk or a broken file would.
    void refuseAuditRows() {
        // RAISE(ABORT) undoes only the failing insert and leaves an open transaction open, so
        // undoing the change made before the audit row is left to the repository. That is what the
        // tests using this trigger check. Being a TEMP trigger, it belongs to this connection and
        // is gone when the connection closes.
        db.customStatement(QStringLiteral("CREATE TEMP TRIGGER refuse_audit BEFORE INSERT ON main.audit_compliance_log "
                                          "BEGIN SELECT RAISE(ABORT, 'audit refused'); END"));
    }
};

// Nobody is signed in during this test, so the first creation succeeds without an owner and the
// later refusals report the role viewer.
TEST_F(OperatorRepositoryTest, TheFirstOperatorIsAnOwnerAndOnlyWhileTheTableIsEmpty) {
    const auto id = operators.createFirstOperator(QStringLiteral("  Sara "), QStringLiteral("abcd"));
    const Operator stored = row(id);
    EXPECT_EQ(stored.name, QStringLiteral("Sara"));
    EXPECT_EQ(stored.role, R::owner);
    EXPECT_TRUE(stored.isActive);
    EXPECT_EQ(stored.failedPinAttempts, 0);
    // The salt is text: 32 lowercase hex digits, which stand for 16 bytes.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(stored.pinSalt).hasMatch());
    // The hash carries its scheme and iteration count in front of the digest, so a stored hash can
    // be checked with the settings it was made with and recognised later as an older form.
    EXPECT_TRUE(stored.pinHash.startsWith(QStringLiteral("pbkdf2-sha256$100000$")));
    EXPECT_TRUE(PinHasher::matches(QStringLiteral("abcd"), stored.pinSalt, stored.pinHash));

    const auto rows = audits();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].action, QStringLiteral("add_first_operator"));
    EXPECT_EQ(rows[0].entityType, QStringLiteral("operator"));
    EXPECT_EQ(rows[0].entityId, id);
    // The first operator has no one to act for them, so the row names the same id as the entity
    // and as the acting operator.
    EXPECT_EQ(rows[0].operatorId, id);
    // The snapshot is compared as exact text, so key order and the absence of spaces count. Keys
    // are in alphabetical order here and in the other operator snapshots.
    EXPECT_EQ(rows[0].canonicalSnapshotJson, QStringLiteral("{\"name\":\"Sara\",\"operatorId\":%1,\"role\":\"owner\"}").arg(id));

    expectDenied([&] { operators.createFirstOperator(QStringLiteral("Other"), QStringLiteral("1234")); }, GuardedAction::addFirstOperator,
                 R::viewer);
    OperatorsCompanion deactivate;
    deactivate.isActive = false;
    // Written straight to the table because the repository refuses to deactivate the last active
    // owner. The next refusal shows that the rule looks for any operator row: one inactive
    // operator is enough to block a new first operator.
    db.operators().update(deactivate, QStringLiteral("WHERE id = ?"), {id});
    expectDenied([&] { operators.createFirstOperator(QStringLiteral("Other"), QStringLiteral("1234")); }, GuardedAction::addFirstOperator,
                 R::viewer);
    EXPECT_EQ(db.operators().select().size(), 1u);
}

// Four characters is the lower bound and the kind does not matter: "a b!" passes with its space
// and punctuation, while "123" is refused by each method that sets a PIN.
TEST_F(OperatorRepositoryTest, EveryNewPinNeedsFourCharactersOfAnyKind) {
    const auto owner = signInFirstOwner();
    const auto other = operators.addOperator(owner, QStringLiteral("Ali"), QStringLiteral("a b!"), R::accountant);
    // The calls are only stored here and run in the loop below. The first one meets a table that
    // already has operators, yet WeakPinException is expected, so createFirstOperator checks the
    // PIN length before it checks whether the table is empty.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"first operator", [&] { operators.createFirstOperator(QStringLiteral("X"), QStringLiteral("123")); }},
        {"add", [&] { operators.addOperator(owner, QStringLiteral("X"), QStringLiteral("123"), R::viewer); }},
        {"reset", [&] { operators.resetPin(QStringLiteral("123"), other, owner); }},
        // Refused before the (wrong) current PIN is checked, so no failure is counted.
        {"change own", [&] { operators.changeOwnPin(QStringLiteral("wrong"), QStringLiteral("123"), other); }},
    };
    const auto auditsBefore = audits().size();
    for (const auto& [name, call] : calls) EXPECT_THROW(call(), WeakPinException) << name;
    EXPECT_EQ(row(other).failedPinAttempts, 0);
    EXPECT_EQ(audits().size(), auditsBefore);
    // Neither the refused reset nor the refused change replaced the PIN set at the start.
    EXPECT_TRUE(operators.verifyPin(other, QStringLiteral("a b!")));
    EXPECT_STREQ(WeakPinException().what(), "A PIN needs at least 4 characters.");
}

// A deactivated operator keeps their name reserved: Huda is switched off before the cases run, and
// "huda" is still refused as taken.
TEST_F(OperatorRepositoryTest, NamesAreTrimmedAndUniqueWithoutRegardToCase) {
    const auto owner = signInFirstOwner();
    const auto gone = operators.addOperator(owner, QStringLiteral("Huda"), QStringLiteral("1234"), R::viewer);
    operators.setActive(owner, false, gone);
    struct Case {
        QString name;
        // Expected result in three states: true for a name already in use, false for a name that
        // is empty after trimming, and no value when the operator should be stored. " OWNER  "
        // trims to "OWNER", which equals "Owner" when case is ignored, so it is true.
        std::optional<bool> refusedAsTaken;
    };
    const std::vector<Case> cases = {
        {QStringLiteral(""), false},        {QStringLiteral("   "), false},      {QStringLiteral("owner"), true},
        {QStringLiteral(" OWNER  "), true}, {QStringLiteral("huda"), true},      {QStringLiteral(" Noor "), std::nullopt},
    };
    for (const Case& c : cases) {
        try {
            const auto id = operators.addOperator(owner, c.name, QStringLiteral("1234"), R::viewer);
            // Reached only when the name was accepted, so a case that expected a refusal fails
            // here instead of passing unnoticed.
            EXPECT_FALSE(c.refusedAsTaken.has_value()) << c.name.toStdString();
            EXPECT_EQ(row(id).name, c.name.trimmed());
        } catch (const OperatorNameRefusedException& refusal) {
            ASSERT_TRUE(c.refusedAsTaken.has_value()) << c.name.toStdString();
            EXPECT_EQ(refusal.isTaken(), *c.refusedAsTaken) << c.name.toStdString();
        }
    }
    EXPECT_STREQ(OperatorNameRefusedException(true).what(), "An operator with this name already exists.");
    EXPECT_STREQ(OperatorNameRefusedException(false).what(), "An operator needs a name.");
}

// The guard's answer depends on both the signed-in id and the acting id. The steps below vary them
// in turn: a manager acting as themselves, a manager naming the owner, nobody signed in, and an
// owner who has been deactivated.
TEST_F(OperatorRepositoryTest, OnlyTheSignedInActiveOwnerManagesOperatorsAndIsAskedFirst) {
    const auto owner = signInFirstOwner();
    const auto manager = operators.addOperator(owner, QStringLiteral("Manager"), QStringLiteral("1234"), R::manager);
    const auto secondOwner = operators.addOperator(owner, QStringLiteral("Second"), QStringLiteral("1234"), R::owner);
    const auto operatorsBefore = db.operators().select().size();
    const auto auditsBefore = audits().size();

    // A weak PIN and an empty name would be refused too: the role is asked about first.
    signedIn = manager;
    expectDenied([&] { operators.addOperator(manager, QString(), QStringLiteral("1"), R::viewer); }, GuardedAction::addOperators,
                 R::manager);
    expectDenied([&] { operators.updateRole(manager, owner, R::viewer); }, GuardedAction::changeOperatorRoles, R::manager);
    expectDenied([&] { operators.setActive(manager, false, owner); }, GuardedAction::deactivateOperators, R::manager);
    // The flag picks the guarded action: false asks for deactivateOperators, true for
    // reactivateOperators. The owner is already active, so this call would change nothing, but the
    // permission is still asked about before the stored value matters.
    expectDenied([&] { operators.setActive(manager, true, owner); }, GuardedAction::reactivateOperators, R::manager);
    // The argument order differs from the other methods: resetPin takes the new PIN, then the
    // operator whose PIN is reset, then the acting one. updateRole and setActive take the acting
    // operator first.
    expectDenied([&] { operators.resetPin(QStringLiteral("1"), owner, manager); }, GuardedAction::resetPins, R::manager);

    // A caller naming an owner who is not the one signed in gains nothing by it.
    expectDenied([&] { operators.addOperator(owner, QStringLiteral("Y"), QStringLiteral("1234"), R::owner); },
                 GuardedAction::addOperators, R::viewer);
    // The manager is still signed in, but the refusal reports viewer and not manager. When the
    // acting id and the signed-in id differ, neither one's role is used.
    expectDenied([&] { operators.resetPin(QStringLiteral("9999"), manager, owner); }, GuardedAction::resetPins, R::viewer);
    signedIn.reset();
    expectDenied([&] { operators.updateRole(owner, manager, R::owner); }, GuardedAction::changeOperatorRoles, R::viewer);

    // An owner deactivated since signing in counts as viewer.
    signedIn = secondOwner;
    // This call is allowed because the second owner is signed in and remains as an active owner.
    // It is the one successful change in this part of the test.
    operators.setActive(secondOwner, false, owner);
    signedIn = owner;
    expectDenied([&] { operators.addOperator(owner, QStringLiteral("Z"), QStringLiteral("1234"), R::viewer); },
                 GuardedAction::addOperators, R::viewer);

    EXPECT_EQ(db.operators().select().size(), operatorsBefore);
    // The extra row belongs to the deactivation of the first owner. The refused calls add none.
    EXPECT_EQ(audits().size(), auditsBefore + 1);
}

// Each change should leave one audit row whose entity is the changed operator and whose operatorId
// is the owner who acted.
TEST_F(OperatorRepositoryTest, RoleAndActiveChangesAreAuditedByTheActingOwner) {
    const auto owner = signInFirstOwner();
    const auto ali = operators.addOperator(owner, QStringLiteral("Ali"), QStringLiteral("1234"), R::accountant);
    operators.updateRole(owner, ali, R::manager);
    operators.setActive(owner, false, ali);
    operators.setActive(owner, true, ali);

    const auto rows = audits();
    // One row for the first owner from the setup plus the four changes made on Ali. The loop below
    // therefore starts at rows[1].
    ASSERT_EQ(rows.size(), 5u);
    const std::vector<std::pair<QString, QString>> expected = {
        {QStringLiteral("add_operator"), QStringLiteral("{\"name\":\"Ali\",\"operatorId\":%1,\"role\":\"accountant\"}")},
        {QStringLiteral("change_role"), QStringLiteral("{\"operatorId\":%1,\"previousRole\":\"accountant\",\"role\":\"manager\"}")},
        {QStringLiteral("deactivate_operator"), QStringLiteral("{\"isActive\":false,\"operatorId\":%1}")},
        {QStringLiteral("reactivate_operator"), QStringLiteral("{\"isActive\":true,\"operatorId\":%1}")},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rows[i + 1].action, expected[i].first);
        // The expected texts hold %1 where the id goes, because the id is known only at run time.
        // For change_role both the old and the new role are recorded, so the row can be read
        // without the ones before it.
        EXPECT_EQ(rows[i + 1].canonicalSnapshotJson, expected[i].second.arg(ali));
        EXPECT_EQ(rows[i + 1].entityId, ali);
        EXPECT_EQ(rows[i + 1].operatorId, owner);
    }
    EXPECT_EQ(row(ali).role, R::manager);
    EXPECT_TRUE(row(ali).isActive);
    EXPECT_TRUE(AuditComplianceRepository(db).verifyChainIntegrity());
}

TEST_F(OperatorRepositoryTest, AnUnchangedRoleOrActiveFlagWritesAndAuditsNothing) {
    const auto owner = signInFirstOwner();
    const auto ali = operators.addOperator(owner, QStringLiteral("Ali"), QStringLiteral("1234"), R::accountant);
    int notices = 0;
    // Connected after the setup, so the notices from creating the two operators are not counted.
    QObject::connect(&db, &Database::tablesUpdated, [&notices](const QSet<QString>&) { ++notices; });
    const auto auditsBefore = audits().size();
    operators.updateRole(owner, ali, R::accountant);
    operators.setActive(owner, true, ali);
    // The last owner keeping their role is no change either, so it is not refused.
    operators.updateRole(owner, owner, R::owner);
    operators.setActive(owner, true, owner);
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(audits().size(), auditsBefore);
    // An id with no row is an error and not an unchanged value, so it throws where the calls above
    // return quietly.
    EXPECT_THROW(operators.updateRole(owner, ali + 100, R::viewer), MissingRowException);
    EXPECT_THROW(operators.setActive(owner, false, ali + 100), MissingRowException);
}

// Only active owners count towards the last one. The former owner still has the role owner but is
// inactive, so the first owner stands alone and can be neither demoted nor deactivated, even by
// their own hand.
TEST_F(OperatorRepositoryTest, TheLastActiveOwnerCannotBeDemotedOrDeactivated) {
    const auto owner = signInFirstOwner();
    const auto formerOwner = operators.addOperator(owner, QStringLiteral("Former"), QStringLiteral("1234"), R::owner);
    operators.setActive(owner, false, formerOwner);
    const auto auditsBefore = audits().size();

    EXPECT_THROW(operators.updateRole(owner, owner, R::manager), LastOwnerRoleException);
    EXPECT_THROW(operators.setActive(owner, false, owner), LastOwnerRoleException);
    EXPECT_EQ(row(owner).role, R::owner);
    EXPECT_TRUE(row(owner).isActive);
    EXPECT_EQ(audits().size(), auditsBefore);

    // An inactive owner is no one's last owner.
    operators.updateRole(owner, formerOwner, R::viewer);
    EXPECT_EQ(row(formerOwner).role, R::viewer);

    // With a second active owner either may go, the acting one included.
    const auto second = operators.addOperator(owner, QStringLiteral("Second"), QStringLiteral("1234"), R::owner);
    operators.setActive(owner, false, owner);
    EXPECT_FALSE(row(owner).isActive);
    // The first owner is inactive now and would be treated as viewer, so the second owner has to
    // be signed in for the calls that follow.
    signedIn = second;
    // The second owner is now the only active one and is refused. Reactivating the first owner on
    // the next line brings the number back to two, after which the same demotion goes through.
    EXPECT_THROW(operators.updateRole(second, second, R::manager), LastOwnerRoleException);
    operators.setActive(second, true, owner);
    operators.updateRole(second, second, R::manager);
    EXPECT_EQ(row(second).role, R::manager);
    EXPECT_STREQ(LastOwnerRoleException().what(),
                 "The last owner cannot be given another role. Make another operator an owner first.");
}

// One step of the lock-out schedule: how far the clock moves, which PIN is entered, and the state
// expected afterwards. Steps build on each other, so inserting or changing one shifts the times
// and counts of those after it.
struct Attempt {
    // Counted from the previous attempt, not from the start of the test.
    int afterSeconds;
    bool rightPin;
    // accepted and refused are the two return values of verifyPin; locked means it throws
    // OperatorLockedException without looking at whether the PIN is right.
    enum { accepted, refused, locked } outcome;
    // The running count of wrong PINs. A locked attempt leaves it as it is, and an accepted one
    // sets it to 0.
    std::int64_t failuresAfter;
    int lockSecondsAfter;  // from the time of this attempt; 0: no lock set by it
    const char* auditAction;  // nullptr: no audit row
};

// Four wrong PINs are free; the fifth locks for 60 seconds and each further one doubles that: 120,
// 240, 480. The ninth would give 960 but is held at 900, as are those after it. An expired lock
// does not reset the count, so a single wrong PIN then locks again.
TEST_F(OperatorRepositoryTest, TheLockOutScheduleHoldsAttemptByAttempt) {
    const auto id = signInFirstOwner();
    // The pairs around each lock end test its edge. The fifth failure falls at 09:00:04.900 and
    // locks until 09:01:04, cut to the second. At 09:00:34.900 and 09:01:03.900 the operator is
    // still locked, at 09:01:04.900 the attempt is taken and counted as the sixth failure.
    const std::vector<Attempt> attempts = {
        {0, false, Attempt::refused, 1, 0, "sign_in_failed"},
        {1, false, Attempt::refused, 2, 0, "sign_in_failed"},
        {1, false, Attempt::refused, 3, 0, "sign_in_failed"},
        {1, false, Attempt::refused, 4, 0, "sign_in_failed"},
        {1, false, Attempt::refused, 5, 60, "sign_in_locked"},
        {30, true, Attempt::locked, 5, 0, nullptr},
        {29, false, Attempt::locked, 5, 0, nullptr},
        {1, false, Attempt::refused, 6, 120, "sign_in_locked"},
        {120, false, Attempt::refused, 7, 240, "sign_in_locked"},
        {239, true, Attempt::locked, 7, 0, nullptr},
        {1, false, Attempt::refused, 8, 480, "sign_in_locked"},
        {480, false, Attempt::refused, 9, 900, "sign_in_locked"},
        {900, false, Attempt::refused, 10, 900, "sign_in_locked"},
        {900, false, Attempt::refused, 11, 900, "sign_in_locked"},
        {900, true, Attempt::accepted, 0, 0, nullptr},
        {1, false, Attempt::refused, 1, 0, "sign_in_failed"},
    };
    // The lock end the row should hold. It is carried from step to step, because a locked attempt
    // must neither extend nor clear it.
    std::optional<QDateTime> lockEnd;
    for (std::size_t step = 0; step < attempts.size(); ++step) {
        const Attempt& a = attempts[step];
        now = now.addSecs(a.afterSeconds);
        const auto auditsBefore = audits().size();
        const QString pin = a.rightPin ? QStringLiteral("1234") : QStringLiteral("9999");
        if (a.outcome == Attempt::locked) {
            try {
                operators.verifyPin(id, pin);
                ADD_FAILURE() << "step " << step << " was not locked";
            } catch (const OperatorLockedException& refusal) {
                EXPECT_EQ(refusal.lockedUntil(), lockEnd) << "step " << step;
            }
        } else {
            EXPECT_EQ(operators.verifyPin(id, pin), a.outcome == Attempt::accepted) << "step " << step;
        }
        // Converting to Unix seconds and back drops the milliseconds, as storing the time does.
        // Without this the comparison with the stored value would be off by 900 milliseconds.
        if (a.lockSecondsAfter > 0) lockEnd = dateTimeFromUnixSeconds(dateTimeToUnixSeconds(now.addSecs(a.lockSecondsAfter)));
        if (a.outcome == Attempt::accepted) lockEnd.reset();

        const Operator stored = row(id);
        EXPECT_EQ(stored.failedPinAttempts, a.failuresAfter) << "step " << step;
        EXPECT_EQ(stored.lockedUntil, lockEnd) << "step " << step;
        const auto rows = audits();
        // Locked and accepted attempts leave no audit row, so there is nothing more to compare for
        // them.
        if (!a.auditAction) {
            EXPECT_EQ(rows.size(), auditsBefore) << "step " << step;
            continue;
        }
        ASSERT_EQ(rows.size(), auditsBefore + 1) << "step " << step;
        EXPECT_EQ(rows.back().action, QString::fromLatin1(a.auditAction));
        EXPECT_EQ(rows.back().operatorId, id);
        EXPECT_EQ(rows.back().entityId, id);
        // A failure that sets a lock also records when it ends. For the fifth wrong PIN, until is
        // 2024-05-01T09:01:04 and wrongPins is 5; the first four carry only the id and the count.
        const QString expected =
            a.lockSecondsAfter > 0
                ? QStringLiteral("{\"operatorId\":%1,\"until\":\"%2\",\"wrongPins\":%3}")
                      .arg(id)
                      .arg(lockEnd->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")))
                      .arg(a.failuresAfter)
                : QStringLiteral("{\"operatorId\":%1,\"wrongPins\":%2}").arg(id).arg(a.failuresAfter);
        EXPECT_EQ(rows.back().canonicalSnapshotJson, expected) << "step " << step;
    }
    EXPECT_TRUE(AuditComplianceRepository(db).verifyChainIntegrity());
    EXPECT_STREQ(OperatorLockedException(QDateTime(QDate(2024, 5, 1), QTime(9, 1, 2))).what(),
                 "Too many wrong PINs. Try again after 2024-05-01 09:01:02.000.");
}

// Stored hashes cannot be converted without the PIN, so the moment to replace one is a successful
// sign-in, when the entered PIN is at hand and known to be right.
TEST_F(OperatorRepositoryTest, OlderHashesVerifyOnceAndAreReplacedByTheCurrentForm) {
    const auto id = signInFirstOwner();
    const std::vector<std::pair<const char*, int>> olderForms = {{"bare SHA-256", 0}, {"fewer iterations", 1000}};
    for (const auto& [name, iterations] : olderForms) {
        OperatorsCompanion older;
        older.pinSalt = QStringLiteral("oldsalt");
        // The iteration count selects the form: 0 gives the bare digest, 1000 a hash with fewer
        // rounds than the current kIterations.
        older.pinHash = PinHasher::hash(QStringLiteral("1234"), QStringLiteral("oldsalt"), iterations);
        db.operators().update(older, QStringLiteral("WHERE id = ?"), {id});

        EXPECT_FALSE(operators.verifyPin(id, QStringLiteral("0000"))) << name;
        // A wrong PIN must not trigger the replacement, or the hash of the wrong PIN would become
        // the valid one.
        EXPECT_EQ(row(id).pinHash, older.pinHash.value()) << name;
        EXPECT_EQ(row(id).failedPinAttempts, 1) << name;

        EXPECT_TRUE(operators.verifyPin(id, QStringLiteral("1234"))) << name;
        const Operator upgraded = row(id);
        EXPECT_EQ(upgraded.failedPinAttempts, 0);
        // The replacement also gets a new salt; "oldsalt" has 7 characters, a current salt 32.
        EXPECT_EQ(upgraded.pinSalt.size(), 32);
        EXPECT_EQ(PinHasher::iterationCount(upgraded.pinHash), PinHasher::kIterations);
        // Signing in again checks the new salt and hash against each other, which the size and
        // iteration checks above do not.
        EXPECT_TRUE(operators.verifyPin(id, QStringLiteral("1234"))) << name;
    }
}

// Follows one operator through a lock, a reset by the owner and a change of their own, checking
// the failure count after each step.
TEST_F(OperatorRepositoryTest, ResettingAndChangingPinsClearTheLockAndAreAudited) {
    const auto owner = signInFirstOwner();
    const auto ali = operators.addOperator(owner, QStringLiteral("Ali"), QStringLiteral("1111"), R::accountant);
    for (int i = 0; i < 5; ++i) operators.verifyPin(ali, QStringLiteral("0000"));
    ASSERT_TRUE(row(ali).lockedUntil);
    const QString oldSalt = row(ali).pinSalt;

    operators.resetPin(QStringLiteral("2222"), ali, owner);
    EXPECT_EQ(row(ali).failedPinAttempts, 0);
    EXPECT_EQ(row(ali).lockedUntil, std::nullopt);
    // A reset draws a new salt and does not reuse the one in the row.
    EXPECT_NE(row(ali).pinSalt, oldSalt);
    EXPECT_EQ(audits().back().action, QStringLiteral("reset_pin"));
    EXPECT_EQ(audits().back().operatorId, owner);
    // Only the id is recorded, so the log shows that a PIN was reset but nothing about the PIN.
    EXPECT_EQ(audits().back().canonicalSnapshotJson, QStringLiteral("{\"operatorId\":%1}").arg(ali));
    EXPECT_THROW(operators.resetPin(QStringLiteral("2222"), ali + 100, owner), MissingRowException);

    // "1111" was replaced by the reset. changeOwnPin treats a wrong current PIN like a failed
    // sign-in: it returns false, counts the failure and writes the same sign_in_failed row, so it
    // cannot be used to try PINs outside the lock-out.
    EXPECT_FALSE(operators.changeOwnPin(QStringLiteral("1111"), QStringLiteral("3333"), ali));
    EXPECT_EQ(audits().back().action, QStringLiteral("sign_in_failed"));
    EXPECT_EQ(row(ali).failedPinAttempts, 1);
    EXPECT_TRUE(operators.changeOwnPin(QStringLiteral("2222"), QStringLiteral("3333"), ali));
    EXPECT_EQ(audits().back().action, QStringLiteral("change_pin"));
    EXPECT_EQ(audits().back().operatorId, ali);
    EXPECT_EQ(row(ali).failedPinAttempts, 0);
    EXPECT_TRUE(operators.verifyPin(ali, QStringLiteral("3333")));
    EXPECT_FALSE(operators.verifyPin(ali, QStringLiteral("2222")));

    // That was the first wrong PIN in a row; four more lock.
    for (int i = 0; i < 4; ++i) operators.verifyPin(ali, QStringLiteral("0000"));
    ASSERT_EQ(row(ali).failedPinAttempts, 5);
    // "3333" is the right PIN, but the lock is checked first and applies to changing a PIN as well
    // as to signing in.
    EXPECT_THROW(operators.changeOwnPin(QStringLiteral("3333"), QStringLiteral("4444"), ali), OperatorLockedException);
    EXPECT_TRUE(AuditComplianceRepository(db).verifyChainIntegrity());
}

// For an inactive operator the right and the wrong PIN give the same answer, false, with no
// failure counted and no audit row. An id that does not exist is told apart by throwing.
TEST_F(OperatorRepositoryTest, ADeactivatedOperatorCannotSignInAndIsNotCounted) {
    const auto owner = signInFirstOwner();
    const auto ali = operators.addOperator(owner, QStringLiteral("Ali"), QStringLiteral("1111"), R::accountant);
    operators.setActive(owner, false, ali);
    const auto auditsBefore = audits().size();
    EXPECT_FALSE(operators.verifyPin(ali, QStringLiteral("1111")));
    EXPECT_FALSE(operators.verifyPin(ali, QStringLiteral("0000")));
    EXPECT_FALSE(operators.changeOwnPin(QStringLiteral("1111"), QStringLiteral("2222"), ali));
    EXPECT_EQ(row(ali).failedPinAttempts, 0);
    EXPECT_EQ(audits().size(), auditsBefore);
    EXPECT_THROW(operators.verifyPin(ali + 100, QStringLiteral("1111")), MissingRowException);

    EXPECT_EQ(operators.activeOperators().size(), 1u);
    ASSERT_EQ(operators.allOperators().size(), 2u);
    // Ali is listed second although the name sorts before "Owner", so the list is not ordered by
    // name alone.
    EXPECT_EQ(operators.allOperators()[1].id, ali);
}

// The change and its audit row have to succeed or fail together. With audit inserts refused, each
// call must throw and leave the operators as they were.
TEST_F(OperatorRepositoryTest, AChangeIsKeptOnlyWithItsAuditRow) {
    const auto owner = signInFirstOwner();
    const auto ali = operators.addOperator(owner, QStringLiteral("Ali"), QStringLiteral("1111"), R::accountant);
    const Operator before = row(ali);
    // Has to come after the setup, because creating the owner and adding Ali need audit rows of
    // their own.
    refuseAuditRows();
    // Each call is valid in itself and gets as far as the audit insert; "change own" therefore
    // gives the right current PIN. The wrong PIN throws here instead of returning false, since its
    // failure count needs an audit row too.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"add", [&] { operators.addOperator(owner, QStringLiteral("Noor"), QStringLiteral("1234"), R::viewer); }},
        {"role", [&] { operators.updateRole(owner, ali, R::manager); }},
        {"active", [&] { operators.setActive(owner, false, ali); }},
        {"reset", [&] { operators.resetPin(QStringLiteral("2222"), ali, owner); }},
        {"change own", [&] { operators.changeOwnPin(QStringLiteral("1111"), QStringLiteral("2222"), ali); }},
        {"wrong PIN", [&] { operators.verifyPin(ali, QStringLiteral("0000")); }},
    };
    for (const auto& [name, change] : changes) EXPECT_THROW(change(), SqliteException) << name;
    // Comparing the whole row covers role, active flag, salt, hash and failure count at once.
    EXPECT_EQ(row(ali), before);
    EXPECT_EQ(db.operators().select().size(), 2u);
}

TEST_F(OperatorRepositoryTest, SecretsNeverReachAuditRowsOrErrorTexts) {
    const auto owner = signInFirstOwner();
    const auto ali = operators.addOperator(owner, QStringLiteral("Ali"), QStringLiteral("5678"), R::accountant);
    // One wrong PIN is too few to set a lock, so no snapshot here holds a time whose digits could
    // match a PIN by chance.
    operators.verifyPin(ali, QStringLiteral("0000"));
    operators.resetPin(QStringLiteral("8765"), ali, owner);
    operators.changeOwnPin(QStringLiteral("8765"), QStringLiteral("4321"), ali);
    std::vector<QString> secrets = {QStringLiteral("5678"), QStringLiteral("8765"), QStringLiteral("4321"), QStringLiteral("1234")};
    // Adds the hashes and salts as they stand after the reset and the change, for the owner and
    // for Ali.
    for (const Operator& op : db.operators().select()) {
        secrets.push_back(op.pinHash);
        secrets.push_back(op.pinSalt);
    }
    for (const auto& audit : audits()) {
        for (const QString& secret : secrets) {
            EXPECT_FALSE(audit.canonicalSnapshotJson.contains(secret)) << audit.action.toStdString();
        }
    }

    // Leaves out the salt but sets a real hash, so the error has to name the missing field without
    // repeating the values it was given.
    OperatorsCompanion incomplete;
    incomplete.name = QStringLiteral("Noor");
    incomplete.pinHash = row(ali).pinHash;
    try {
        db.operators().insert(incomplete);
        FAIL() << "an operator without a salt was stored";
    } catch (const InvalidDataException& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("pinSalt")));
        EXPECT_FALSE(error.message().contains(row(ali).pinHash));
    }
}

TEST_F(OperatorRepositoryTest, SignInStampsTheLastLoginInWholeSeconds) {
    const auto owner = signInFirstOwner();
    EXPECT_EQ(row(owner).lastLoginAt, std::nullopt);
    // Creating the operator left lastLoginAt empty; the stamp comes from this separate call.
    operators.touchLastLogin(owner);
    EXPECT_EQ(row(owner).lastLoginAt, QDateTime(QDate(2024, 5, 1), QTime(9, 0, 0)));
}

// Each watcher delivers the current list first and again after a change. Only list sizes are
// recorded, which is enough to tell the active list from the full one.
TEST_F(OperatorRepositoryTest, WatchedListsFollowChangesToTheOperators) {
    const auto owner = signInFirstOwner();
    QObject context;
    std::vector<std::size_t> picker;
    std::vector<std::size_t> management;
    operators.watchOperators(&context, [&](std::vector<Operator> list) { picker.push_back(list.size()); });
    operators.watchAllOperators(&context, [&](std::vector<Operator> list) { management.push_back(list.size()); });
    // Results arrive through the event loop, so it has to be run by hand until both lists have
    // been delivered count times. After 5 seconds the helper gives up without reporting; the size
    // comparison at the end of the test then fails.
    const auto waitFor = [&](std::size_t count) {
        QElapsedTimer timer;
        timer.start();
        while ((picker.size() < count || management.size() < count) && timer.elapsed() < 5000) {
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
    };
    // Waiting after each step lets its delivery arrive before the next change, so every step has
    // its own entry in the recorded sizes.
    waitFor(1);
    const auto ali = operators.addOperator(owner, QStringLiteral("Ali"), QStringLiteral("1111"), R::accountant);
    waitFor(2);
    operators.setActive(owner, false, ali);
    waitFor(3);
    // Deactivating Ali takes him off the active list, 2 to 1. The full list keeps both and is
    // delivered again with the same size.
    EXPECT_EQ(picker, (std::vector<std::size_t>{1, 2, 1}));
    EXPECT_EQ(management, (std::vector<std::size_t>{1, 2, 2}));
}

}  // namespace

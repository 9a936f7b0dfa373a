/*
 * Drives an ActiveCompanyController over temporary database files and watches what a change of
 * company does to everything tied to it: the connection, the scope, the operator's sign-in and the
 * note of the company last left. A connection is handed over as a shared pointer, so a test can
 * follow its life from outside. Scopes that were let go wait for a deferred delete, which is why
 * the tests that look at an old connection call settle() first.
 */
#include "data/providers/active_company_controller.h"

#include "data/db/app_database.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/providers/previous_session_controller.h"
#include "support/temp_folders.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

class ActiveCompanyControllerTest : public ::testing::Test {
protected:
    std::shared_ptr<AppDatabase> openFile(const QString& name) {
        return std::shared_ptr<AppDatabase>(AppDatabase::forFile(temp_.folders(), name).release());
    }
    static FiscalPeriod period() {
        return {QDateTime(QDate(2025, 1, 1), QTime(0, 0)), QDateTime(QDate(2025, 12, 31), QTime(0, 0))};
    }
    // Lets go of the released scopes, as the event loop would.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Members are destroyed in reverse order, so active_ goes first, while the two controllers it
    // was built on and the temporary folder still exist. Moving active_ above them would break
    // that.
    TempFolders temp_;
    OperatorSessionController session_;
    PreviousSessionController previous_;
    ActiveCompanyController active_{session_, previous_};
};

}  // namespace

TEST_F(ActiveCompanyControllerTest, OpeningAnotherCompanySignsOutAndClosesTheFirstAfterPublishing) {
    auto first = openFile(QStringLiteral("company_00000001"));
    active_.setActive(1, QStringLiteral("Acme"), first, period(), 11);
    session_.signIn(7);
    // The weak pointer watches the connection without keeping it open; dropping first leaves no
    // owner in the test itself.
    std::weak_ptr<AppDatabase> firstAlive = first;
    first.reset();

    // While the new state is published the old connection still works: dependants move first.
    bool oldUsableDuringPublish = false;
    QObject::connect(&active_, &ActiveCompanyController::changed, [&] {
        if (auto db = firstAlive.lock()) oldUsableDuringPublish = !db->customSelect("SELECT 1").empty();
    });
    active_.setActive(2, QStringLiteral("Beta"), openFile(QStringLiteral("company_00000002")), period(), 22);
    // No event loop runs here, so the pending deletions must be delivered by hand before the
    // connection can be expected to be gone.
    settle();

    EXPECT_TRUE(oldUsableDuringPublish);
    EXPECT_TRUE(firstAlive.expired());
    EXPECT_FALSE(session_.isSignedIn());
    EXPECT_EQ(active_.state().companyName, QStringLiteral("Beta"));
    ASSERT_NE(active_.scope(), nullptr);
    EXPECT_EQ(&active_.scope()->state(), &active_.state());
}

TEST_F(ActiveCompanyControllerTest, TheSameConnectionAgainIsNotClosed) {
    auto db = openFile(QStringLiteral("company_00000001"));
    active_.setActive(1, QStringLiteral("Acme"), db, period(), 11);
    CompanyScope* firstScope = active_.scope();
    active_.setActive(1, QStringLiteral("Acme"), db, period(), 11);
    settle();
    EXPECT_NE(active_.scope(), firstScope);
    // The test still owns db, so the object would outlive a close; only a working query shows that
    // the connection was left open.
    EXPECT_FALSE(db->customSelect("SELECT 1").empty());
}

TEST_F(ActiveCompanyControllerTest, ResetNotesTheCompanyLeftAndOpeningClearsTheNote) {
    active_.reset();
    EXPECT_FALSE(previous_.note());

    active_.setActive(1, QStringLiteral("Acme"), openFile(QStringLiteral("company_00000001")), period(), 11);
    session_.signIn(3);
    active_.reset();
    ASSERT_TRUE(previous_.note());
    EXPECT_EQ(*previous_.note(), (PreviousSessionInfo{1, QStringLiteral("Acme")}));
    EXPECT_FALSE(active_.state().isOpen());
    EXPECT_EQ(active_.scope(), nullptr);
    EXPECT_FALSE(session_.isSignedIn());

    int changes = 0;
    QObject::connect(&active_, &ActiveCompanyController::changed, [&] { ++changes; });
    active_.reset();
    EXPECT_EQ(changes, 0) << "leaving when nothing is open changes nothing";
    EXPECT_EQ(previous_.note()->companyName, QStringLiteral("Acme"));

    active_.setActive(2, QStringLiteral("Beta"), openFile(QStringLiteral("company_00000002")), period(), 22);
    EXPECT_FALSE(previous_.note());
}

TEST_F(ActiveCompanyControllerTest, AClosedYearActsForNobodyWhoeverIsSignedIn) {
    active_.setActive(1, QStringLiteral("Acme"), openFile(QStringLiteral("company_00000001")), period(), 11);
    session_.signIn(5);
    EXPECT_EQ(active_.scope()->actingOperatorId(), 5);
    session_.signIn(6);
    EXPECT_EQ(active_.scope()->actingOperatorId(), 6) << "the operator is asked for at the moment of each check";

    active_.setActive(1, QStringLiteral("Acme"), openFile(QStringLiteral("company_00000003")), period(), 12, true);
    // Opening another file signed operator 6 out, so someone signs in again; the missing acting
    // operator then comes from the read-only year and not from an empty session.
    session_.signIn(5);
    EXPECT_TRUE(active_.state().isReadOnly);
    EXPECT_EQ(active_.scope()->actingOperatorId(), std::nullopt);
}

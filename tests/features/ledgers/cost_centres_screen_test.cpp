#include "core/widgets/choice_box.h"
#include "data/repositories/cost_centre_repository.h"
#include "features/ledgers/presentation/cost_centres_screen.h"
#include "masters_screens_fixture.h"
#include "support/switch_column.h"
#include "support/leading_plus.h"
#include "support/screen_walker.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

class CostCentresScreenTest : public MastersScreensFixture {
protected:
    static void create(CostCentresScreen* screen, const QString& name, const QString& parent = {}) {
        QTest::keyClick(screen->newButton(), Qt::Key_Space);
        QWidget* form = screen->form();
        ASSERT_NE(form, nullptr);
        if (!parent.isEmpty()) pick(form->findChild<ChoiceBox*>("parent"), parent);
        typeInto(form->findChild<QLineEdit*>("name"), name);
        QTest::keyClick(form->findChild<QLineEdit*>("name"), Qt::Key_Return);
    }
};

}  // namespace

TEST_F(CostCentresScreenTest, AddsCentresUnderOthersAndSwitchesThemOff) {
    auto* screen = open<CostCentresScreen>();
    QTest::keyClick(screen->newButton(), Qt::Key_Space);
    QWidget* form = screen->form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->findChild<ChoiceBox*>("parent"), nullptr);  // nothing to put the first one under
    typeInto(form->findChild<QLineEdit*>("name"), QStringLiteral("   "));
    QTest::keyClick(form->findChild<QLineEdit*>("name"), Qt::Key_Return);
    EXPECT_EQ(form->findChild<QLabel*>("error")->text(), "Name is required");
    form->findChild<QLineEdit*>("name")->clear();
    typeInto(form->findChild<QLineEdit*>("name"), QStringLiteral(" Zeta "));
    QTest::keyClick(form->findChild<QLineEdit*>("name"), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowTexts() == QStringList({"Zeta"}); }, 10000));

    create(screen, QStringLiteral("alpha"), QStringLiteral("Zeta"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowTexts().size() == 2; }, 10000));
    EXPECT_EQ(screen->rowTexts(), QStringList({"Zeta", "alpha / Under Zeta"}));  // capitals first

    const CostCentre zeta = db().costCentres().selectSingle(QStringLiteral("WHERE name = 'Zeta'"));
    auto* active = screen->findChild<QCheckBox*>(QStringLiteral("active-%1").arg(zeta.id));
    ASSERT_NE(active, nullptr);
    QTest::keyClick(active, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !db().costCentres().selectSingle(QStringLiteral("WHERE id = ?"), {zeta.id}).isActive; }, 10000));
    const CostCentre alpha = db().costCentres().selectSingle(QStringLiteral("WHERE name = 'alpha'"));
    EXPECT_TRUE(alpha.isActive);
    expectSwitchColumnHeaded(screen, "Active", {{QStringLiteral("active-%1").arg(zeta.id), "Active: Zeta"},
                                                {QStringLiteral("active-%1").arg(alpha.id), "Active: alpha"}});
    shoot(QStringLiteral("cost_centres_en_light"));
    EXPECT_TRUE(plusLeadsLabel(screen->newButton()));

    // A viewer may look but not add.
    session().signIn(addViewer());
    create(screen, QStringLiteral("Branch"));
    form = screen->form();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->findChild<QLabel*>("error")->text().isEmpty(); }, 10000));
    EXPECT_TRUE(form->findChild<QLabel*>("error")->text().startsWith("Your role (Viewer)"));
    EXPECT_EQ(count(QStringLiteral("cost_centres")), 2);
    screen = open<CostCentresScreen>(true, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowTexts().size() == 2; }, 10000));
    expectSwitchColumnHeaded(screen, QStringLiteral("نشط"), {{QStringLiteral("active-%1").arg(zeta.id), QStringLiteral("نشط: Zeta")}});
    shoot(QStringLiteral("cost_centres_ar_dark"));
    EXPECT_TRUE(plusLeadsLabel(screen->newButton()));
}

// Each row is a Tab stop that shows its ring: the keyboard can rest on a centre without resting on
// its switch. Up and Down walk the rows, Space on a row turns nothing, and Tab goes on to the
// row's switch.
TEST_F(CostCentresScreenTest, EachRowTakesTheKeyboardAndTheArrowsWalkTheRows) {
    auto* screen = open<CostCentresScreen>();
    create(screen, QStringLiteral("Zeta"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowTexts().size() == 1; }, 10000));
    create(screen, QStringLiteral("alpha"), QStringLiteral("Zeta"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowTexts().size() == 2; }, 10000));
    for (const auto& [look, arabic, dark] : {std::tuple{"en_light", false, false}, std::tuple{"ar_dark", true, true}}) {
        SCOPED_TRACE(look);
        screen = open<CostCentresScreen>(arabic, dark);
        std::vector<QWidget*> rows;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            rows.clear();
            for (QWidget* w : screen->findChildren<QWidget*>()) {
                if (w->property("rowText").isValid() && w->isVisible()) rows.push_back(w);
            }
            return rows.size() == 2;
        }, 5000));
        std::sort(rows.begin(), rows.end(), [screen](QWidget* a, QWidget* b) { return a->mapTo(screen, QPoint()).y() < b->mapTo(screen, QPoint()).y(); });
        const QStringList findings = ScreenWalker::keyboardFindings(screen);
        EXPECT_TRUE(findings.isEmpty()) << findings.join(u'\n').toStdString();

        ASSERT_TRUE(window_.tabTo(rows[0]));
        shoot(QStringLiteral("cost_centre_row_focused_") + QString::fromLatin1(look));
        for (const auto& [key, landsOn] : {std::pair{Qt::Key_Down, 1}, std::pair{Qt::Key_Down, 1}, std::pair{Qt::Key_Up, 0}, std::pair{Qt::Key_Up, 0}}) {
            window_.press(key);
            EXPECT_TRUE(rows[size_t(landsOn)]->hasFocus()) << "after " << QKeySequence(key).toString().toStdString();
        }
        auto* active = rows[0]->findChild<QCheckBox*>();
        ASSERT_NE(active, nullptr);
        window_.press(Qt::Key_Space);
        EXPECT_TRUE(active->isChecked()) << "Space on the row turned its switch";
        EXPECT_TRUE(rows[0]->hasFocus());
        window_.press(Qt::Key_Tab);
        EXPECT_TRUE(active->hasFocus());
    }
}

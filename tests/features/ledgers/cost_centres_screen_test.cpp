#include "core/widgets/choice_box.h"
#include "data/repositories/cost_centre_repository.h"
#include "features/ledgers/presentation/cost_centres_screen.h"
#include "masters_screens_fixture.h"
#include "support/switch_column.h"
#include "support/leading_plus.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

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

/*
 * Drives the manufacturing panel the way a user would and checks the outcome in its widgets and in
 * the database. The fixture creates two locations, a finished item and two stocked components; a
 * test saves bills of materials through the repository, opens the panel, then types, picks and
 * presses. Answers reach the panel later from the database worker, so a step that depends on one
 * waits with an EVENTUALLY check before the next input. Runs and bills of materials share one
 * panel, with mode buttons switching between them. Within a test the steps build on one another: a
 * recorded run lowers the stock and moves on the run number that later checks expect.
 */
#include "features/inventory/presentation/manufacturing_panel.h"

#include "core/widgets/choice_box.h"
#include "data/repositories/manufacturing_repository.h"
#include "stock_panels_fixture.h"
#include "support/eventually.h"
#include "support/shows_whole.h"
#include "support/visual_order.h"
#include "support/leading_plus.h"

#include <QDateEdit>
#include <QScrollArea>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <QPushButton>

namespace {

// GoogleTest builds a new object of this class for each test, so the ids below are set afresh and
// no test sees those of another. The members are protected because each TEST_F body is a class
// derived from this one.
class ManufacturingPanelTest : public StockPanelsFixture {
protected:
    // The locations come first because the stocked items need the id of Main. The opening
    // quantities, 10 of flour and 20 of sugar, carry the figures expected further down: after a
    // run that takes 9 and 15, the refusal must say 1 and 5 are left. Changing them means working
    // out the shortfall texts again. Cake has no opening stock, since it is the item made.
    ManufacturingPanelTest() {
        main_ = location("Main");
        branch_ = location("Branch");
        cake_ = item("Cake");
        flour_ = item("Flour", 10, 50, main_);
        sugar_ = item("Sugar", 20, 40, main_);
    }

    // Puts a new panel into a prepared host and waits up to 10 seconds for its first load. The
    // wait is an EXPECT because an ASSERT cannot be used in a function that returns a value, so on
    // a timeout the test fails but still gets the panel. The host is the panel's parent and owns
    // it; callers must not delete the pointer. The order of ids matters to tests that expect the
    // first item to be the one selected at the start.
    ManufacturingPanel* openPanel(const std::vector<std::int64_t>& ids, bool isArabic = false, bool isDark = false) {
        QVBoxLayout* layout = prepareHost(isArabic, isDark);
        auto* panel = new ManufacturingPanel(context(), scope(), items(ids), host_.get());
        layout->addWidget(panel);
        showHost();
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel->isLoaded(); }, 10000));
        return panel;
    }

    // After a refusal the heading, each shortfall line and the button stand inside the visible part
    // of the panel's scroll area.
    static void expectRefusalInSight(ManufacturingPanel* panel) {
        // The ASSERTs here leave this helper only; the calling test carries on after them.
        auto* area = panel->findChild<QScrollArea*>();
        ASSERT_NE(area, nullptr);
        std::vector<QWidget*> wanted{panel->findChild<QLabel*>(QStringLiteral("error")), panel->mainButton()};
        for (QLabel* line : panel->findChildren<QLabel*>(QStringLiteral("shortfall"))) wanted.push_back(line);
        // Heading, button and two shortfall lines make four, so this helper fits only a refusal in
        // which exactly two components are short.
        ASSERT_EQ(wanted.size(), 4u);
        // Positions are taken relative to the viewport, so they change as the area scrolls. A
        // widget counts only when its whole rectangle is inside; one cut off at an edge fails.
        const auto inSight = [&] {
            for (QWidget* w : wanted) {
                const QRect at(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
                if (!area->viewport()->rect().contains(at)) return false;
            }
            return true;
        };
        // Stays empty when the wait succeeds, so it serves both as the result and as the failure
        // message. After a timeout the positions are measured again to name each widget that is
        // still outside.
        QString outOfSight;
        if (!QTest::qWaitFor(inSight, kEventuallyTimeoutMs)) {
            for (QWidget* w : wanted) {
                const QRect at(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
                if (!area->viewport()->rect().contains(at)) {
                    outOfSight += w->objectName() + QStringLiteral(" at %1,%2 %3x%4; ").arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height());
                }
            }
        }
        EXPECT_TRUE(outOfSight.isEmpty()) << outOfSight.toStdString() << "in a viewport of " << area->viewport()->width() << "x"
                                          << area->viewport()->height();
    }

    // Row ids, 0 until the constructor fills them in.
    std::int64_t main_ = 0, branch_ = 0, cake_ = 0, flour_ = 0, sugar_ = 0;
};

// Reaches the empty view in two ways: one item while locations exist, then two items with no
// location. The locations are not put back, so the openings in the last loop depend on the
// deletion before it.
TEST_F(ManufacturingPanelTest, WithOneItemOrNoLocationOnlyTheSentenceShows) {
    // The sentence on screen; those of earlier states are hidden until deleted, and a new one shows
    // once the layout has placed it.
    const auto placeholder = [](ManufacturingPanel* panel) -> QLabel* {
        for (QLabel* label : panel->findChildren<QLabel*>(QStringLiteral("placeholder"))) {
            if (label->isVisible()) return label;
        }
        return nullptr;
    };
    // The sentence stands in the middle of the panel, across and down, as other empty views' do.
    const auto centredInPanel = [&](ManufacturingPanel* panel) -> ::testing::AssertionResult {
        QLabel* label = placeholder(panel);
        if (!label) return ::testing::AssertionFailure() << "no sentence";
        // Lets pending layout events run first; otherwise the label could be measured at a place
        // it is about to leave.
        QApplication::processEvents();
        const QPoint centre = label->mapTo(panel, label->rect().center());
        const QPoint middle = panel->rect().center();
        // Two pixels of slack on each axis absorb the rounding of integer centres: in a panel
        // whose middle is at 200, a label centred anywhere from 198 to 202 passes.
        if (std::abs(centre.x() - middle.x()) > 2 || std::abs(centre.y() - middle.y()) > 2) {
            return ::testing::AssertionFailure() << "the sentence's centre is at " << centre.x() << "," << centre.y() << " in a panel whose middle is "
                                                 << middle.x() << "," << middle.y();
        }
        return ::testing::AssertionSuccess();
    };
    ManufacturingPanel* panel = openPanel({cake_});
    ASSERT_EVENTUALLY_EQ(panel->placeholderText(), QStringLiteral("Create at least two stock items and a location first."));
    EXPECT_FALSE(panel->mainButton()->isVisible());
    ASSERT_EVENTUALLY(placeholder(panel) != nullptr);
    EXPECT_TRUE(showsWhole(placeholder(panel)));
    EXPECT_TRUE(centredInPanel(panel));
    shoot(QStringLiteral("manufacturing_placeholder_en_light"));
    // Flour and sugar name Main as their opening location, so that reference is cleared before the
    // locations are deleted.
    db().customStatement(QStringLiteral("UPDATE stock_items SET opening_godown_id = NULL"));
    db().customStatement(QStringLiteral("DELETE FROM godowns"));
    panel = openPanel({cake_, flour_}, true);
    ASSERT_EVENTUALLY_EQ(panel->placeholderText(), QStringLiteral("أنشئ صنفين على الأقل وموقعاً أولاً."));
    // Every line of the sentence is read whole, in both languages and themes.
    ASSERT_EVENTUALLY(placeholder(panel) != nullptr);
    EXPECT_TRUE(showsWhole(placeholder(panel)));
    EXPECT_TRUE(centredInPanel(panel));
    shoot(QStringLiteral("manufacturing_placeholder_ar_light"));
    for (const bool isArabic : {false, true}) {
        panel = openPanel({cake_, flour_}, isArabic, true);
        // The exact wording was compared above in each language; here it is enough that there is a
        // sentence, as the dark theme is what is new.
        ASSERT_EVENTUALLY(!panel->placeholderText().isEmpty());
        ASSERT_EVENTUALLY(placeholder(panel) != nullptr);
        EXPECT_TRUE(showsWhole(placeholder(panel))) << isArabic;
        EXPECT_TRUE(centredInPanel(panel)) << isArabic;
        shoot(isArabic ? QStringLiteral("manufacturing_placeholder_ar_dark") : QStringLiteral("manufacturing_placeholder_en_dark"));
    }
}

// One long session on a single panel: fill from the bill, refuse a bad amount, record a run, then
// run short of what that run left behind. The order matters, because the later figures count on
// MFG-1 having been recorded.
TEST_F(ManufacturingPanelTest, RecordsARunFilledFromTheBillOfMaterials) {
    // A batch of 10 cakes takes 3 of flour and 5 of sugar.
    scope().manufacturing().saveBom(cake_, 10, {{flour_, 3}, {sugar_, 5}}, owner_);
    ManufacturingPanel* panel = openPanel({cake_, flour_, sugar_});
    EXPECT_FALSE(panel->isBillOfMaterialsMode());
    EXPECT_EQ(panel->itemBox()->currentText(), QStringLiteral("Cake"));
    EXPECT_EQ(panel->quantityField()->text(), QStringLiteral("1"));
    // Scaled to 1: 0.3 rounds to nothing and takes the minimum of 1; 0.5 rounds up.
    ASSERT_EVENTUALLY_EQ(panel->rowTexts(), QStringList({"Flour | 1 | Main", "Sugar | 1 | Main"}));
    EXPECT_EQ(panel->bomHintText(), QStringLiteral("Filled from the bill of materials for this quantity. Change any line for this run."));
    ASSERT_EVENTUALLY_EQ(panel->runNumberField()->text(), QStringLiteral("MFG-1"));
    EXPECT_EQ(panel->dateField()->date(), QDate(2025, 6, 15));
    // The date starts at its own maximum, so a run can be dated back, as far as 2000, but no later
    // than the day first offered.
    EXPECT_EQ(panel->dateField()->maximumDate(), QDate(2025, 6, 15));
    EXPECT_EQ(panel->dateField()->minimumDate(), QDate(2000, 1, 1));
    // The component list never offers the item made.
    EXPECT_EQ(panel->rows().front().component->findText(QStringLiteral("Cake")), -1);

    // The bill is for 10, so 30 takes three times its lines: 3 × 3 = 9 and 3 × 5 = 15.
    retype(panel->quantityField(), QStringLiteral("30"));
    ASSERT_EVENTUALLY_EQ(panel->rowTexts(), QStringList({"Flour | 9 | Main", "Sugar | 15 | Main"}));
    // Text that is not a number empties the rows but keeps the hint, and a valid quantity typed
    // afterwards fills them again.
    retype(panel->quantityField(), QStringLiteral("abc"));
    ASSERT_EVENTUALLY(panel->rowTexts().isEmpty());
    EXPECT_FALSE(panel->bomHintText().isEmpty());
    retype(panel->quantityField(), QStringLiteral("30"));
    ASSERT_EVENTUALLY_EQ(panel->rows().size(), 2u);

    retype(panel->labourField(), QStringLiteral("-5"));
    press(panel->mainButton());
    ASSERT_EVENTUALLY_EQ(panel->errorText(), QStringLiteral("Enter labour and overhead as an amount of 0 or more."));
    retype(panel->labourField(), QStringLiteral("12.50"));
    EXPECT_EQ(panel->errorText(), QString()) << "the refusal goes once the amount it names is corrected";
    retype(panel->narrationField(), QStringLiteral("Morning bake"));
    shoot(QStringLiteral("manufacturing_run_en_light"));
    press(panel->mainButton());
    // A recorded run clears the labour and narration, which belonged to that run, and the panel
    // then proposes the next number.
    ASSERT_EVENTUALLY_EQ(panel->successText(), QStringLiteral("Run MFG-1 recorded."));
    EXPECT_TRUE(panel->errorText().isEmpty());
    EXPECT_TRUE(panel->labourField()->text().isEmpty());
    EXPECT_TRUE(panel->narrationField()->text().isEmpty());
    ASSERT_EVENTUALLY_EQ(panel->runNumberField()->text(), QStringLiteral("MFG-2"));
    ASSERT_EVENTUALLY_EQ(panel->historyTexts(), QStringList({QStringLiteral("MFG-1 · 2025-06-15") +
                                                     QStringLiteral(" · 30 × Cake")}));
    const ProductionRun run = db().productionRuns().selectSingle(QStringLiteral("WHERE run_number = 'MFG-1'"));
    // The amount is stored in minor units, so 12.50 becomes 1250.
    EXPECT_EQ(run.additionalCostMinor, 1250);
    EXPECT_EQ(run.narration, std::optional<QString>(QStringLiteral("Morning bake")));
    // The rows still stand for 30, so the quantity made is kept after recording and not put back
    // to 1.
    EXPECT_EQ(panel->rowTexts(), QStringList({"Flour | 9 | Main", "Sugar | 15 | Main"}));

    // 40 more would need 12 flour and 20 sugar where 1 and 5 are left.
    retype(panel->quantityField(), QStringLiteral("40"));
    ASSERT_EVENTUALLY_EQ(panel->rowTexts(), QStringList({"Flour | 12 | Main", "Sugar | 20 | Main"}));
    press(panel->mainButton());
    ASSERT_EVENTUALLY_EQ(panel->errorText(), QStringLiteral("Not enough stock for this run:"));
    // Both shortages are listed, not just the first one found. What is left is the opening stock
    // less the first run: 10 - 9 = 1 and 20 - 15 = 5.
    EXPECT_EQ(panel->shortfallTexts(), QStringList({"Flour at Main: needs 12, has 1", "Sugar at Main: needs 20, has 5"}));
    expectRefusalInSight(panel);
    shoot(QStringLiteral("manufacturing_short_en_light"));

    // A hand-added row: a component without a quantity, then a quantity without a component.
    press(panel->addButton());
    ASSERT_EVENTUALLY_EQ(panel->rows().size(), 3u);
    ChoiceBox* component = panel->rows().back().component;
    pick(component, QStringLiteral("Flour"));
    press(panel->mainButton());
    // The first two rows are still short of stock, yet the refusal is about the quantity and the
    // shortfall lines are gone: row input is checked before stock.
    ASSERT_EVENTUALLY_EQ(panel->errorText(), QStringLiteral("Quantities must be whole numbers above 0."));
    EXPECT_TRUE(panel->shortfallTexts().isEmpty());
    press(panel->rows().back().remove);
    ASSERT_EVENTUALLY_EQ(panel->rows().size(), 2u);
    EXPECT_EQ(panel->errorText(), QString()) << "the refusal goes with the row it was about";
    press(panel->addButton());
    ASSERT_EVENTUALLY_EQ(panel->rows().size(), 3u);
    retype(panel->rows().back().quantity, QStringLiteral("2"));
    press(panel->mainButton());
    // Two complete rows stand above this one, so the sentence also answers a single row that has a
    // quantity but no component. It too comes ahead of the stock shortage.
    ASSERT_EVENTUALLY_EQ(panel->errorText(), QStringLiteral("Add at least one component."));
}

// The quantities of a run and of a bill of materials read Arabic-Indic and Extended Arabic-Indic
// digits as the same numbers, as the labour amount beside them does.
TEST_F(ManufacturingPanelTest, QuantitiesTypedInArabicIndicDigitsReadAsTheSameNumbers) {
    scope().manufacturing().saveBom(cake_, 10, {{flour_, 3}, {sugar_, 5}}, owner_);
    ManufacturingPanel* panel = openPanel({cake_, flour_, sugar_});
    ASSERT_EVENTUALLY_EQ(panel->rows().size(), 2u);
    struct Case {
        QString made;         // quantity made, as typed
        QStringList scaled;   // the rows the bill of materials fills for it
        QString flour;        // the flour row's quantity, retyped
        QString labour;       // labour and overhead, as typed
        QString number;       // the run number proposed
        std::int64_t quantity, flourUsed, additionalCost;
    };
    // The first case uses Arabic-Indic digits with the Arabic decimal separator, the second
    // Extended Arabic-Indic ones. For 3 made, flour is 3 × 3 / 10 = 0.9 and rounds to 1, and sugar
    // is 5 × 3 / 10 = 1.5 and rounds to 2. The second case runs on the stock the first leaves, 7
    // flour and 10 sugar, so its amounts must stay within that.
    const std::vector<Case> cases = {
        {QStringLiteral("٢٠"), {"Flour | 6 | Main", "Sugar | 10 | Main"}, QStringLiteral("٣"), QStringLiteral("١٢٫٥٠"), "MFG-1", 20, 3, 1250},
        {QStringLiteral("۳"), {"Flour | 1 | Main", "Sugar | 2 | Main"}, QStringLiteral("۲"), QStringLiteral("۷"), "MFG-2", 3, 2, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.made.toStdString());
        // The next number arrives some time after the previous run is recorded, so the second case
        // waits for it before typing.
        ASSERT_EVENTUALLY_EQ(panel->runNumberField()->text(), c.number);
        retype(panel->quantityField(), c.made);
        // The fill for the new quantity has to land before the flour row is retyped, or the edit
        // would go to a row still showing the previous fill.
        ASSERT_EVENTUALLY_EQ(panel->rowTexts(), c.scaled);
        retype(panel->rows().front().quantity, c.flour);
        retype(panel->labourField(), c.labour);
        press(panel->mainButton());
        // The number in the sentence keeps the message left by the first case from passing for the
        // second.
        ASSERT_EVENTUALLY_EQ(panel->successText(), QStringLiteral("Run ") + c.number + QStringLiteral(" recorded."));
        EXPECT_TRUE(panel->errorText().isEmpty()) << panel->errorText().toStdString();
        const ProductionRun run = db().productionRuns().selectSingle(QStringLiteral("WHERE run_number = ?"), {c.number});
        EXPECT_EQ(run.quantityMinor, c.quantity);
        EXPECT_EQ(run.additionalCostMinor, c.additionalCost);
        const ProductionRunComponent flour = db().productionRunComponents().selectSingle(
            QStringLiteral("WHERE run_id = ? AND component_item_id = ?"), {run.id, flour_});
        // The run must use the retyped quantity, 3 in the first case, and not the 6 filled from
        // the bill.
        EXPECT_EQ(flour.quantityMinor, c.flourUsed);
    }

    press(panel->bomModeButton());
    // Flour was changed to 3 and then 2 for the runs, but the bill still says 3: edits in run mode
    // apply to that run alone.
    ASSERT_EVENTUALLY_EQ(panel->rowTexts(), QStringList({"Flour | 3", "Sugar | 5"}));
    retype(panel->batchField(), QStringLiteral("٤"));
    retype(panel->rows().back().quantity, QStringLiteral("۶"));
    press(panel->mainButton());
    ASSERT_EVENTUALLY_EQ(panel->successText(), QStringLiteral("Bill of materials saved."));
    // Batch and sugar were typed in different digit sets, and flour was left alone; all three are
    // read back as plain numbers.
    EXPECT_EQ(scope().manufacturing().bomFor(cake_), (Bom{4, {{flour_, 3}, {sugar_, 6}}}));
}

// Follows a bill of materials through loading, replacing and refusing, then returns to run mode.
// The repository is asked directly after each save, so the on-screen message is not the only
// evidence.
TEST_F(ManufacturingPanelTest, KeepsBillsOfMaterialsAndRefusesALoop) {
    scope().manufacturing().saveBom(cake_, 10, {{flour_, 3}, {sugar_, 5}}, owner_);
    ManufacturingPanel* panel = openPanel({cake_, flour_, sugar_});
    ASSERT_EVENTUALLY_EQ(panel->rows().size(), 2u);
    press(panel->bomModeButton());
    ASSERT_EVENTUALLY(panel->isBillOfMaterialsMode());
    // Lines in this mode are those of the whole batch of 10, without scaling and without a
    // location.
    ASSERT_EVENTUALLY_EQ(panel->rowTexts(), QStringList({"Flour | 3", "Sugar | 5"}));
    EXPECT_EQ(panel->batchField()->text(), QStringLiteral("10"));
    // The fields for a run are still reachable through the panel but hidden, so the checks are on
    // visibility.
    EXPECT_FALSE(panel->runNumberField()->isVisible());
    EXPECT_FALSE(panel->labourField()->isVisible());
    EXPECT_FALSE(panel->rows().front().from->isVisible());
    EXPECT_EQ(panel->mainButton()->text(), QStringLiteral("Save bill of materials"));
    shoot(QStringLiteral("manufacturing_bom_en_light"));
    EXPECT_TRUE(plusLeadsLabel(panel->addButton()));

    retype(panel->batchField(), QStringLiteral("4"));
    retype(panel->rows().front().quantity, QStringLiteral("2"));
    press(panel->mainButton());
    ASSERT_EVENTUALLY_EQ(panel->successText(), QStringLiteral("Bill of materials saved."));
    // Changing the batch from 10 to 4 does not rescale the lines: sugar keeps its 5, where scaling
    // would have given 2. The save replaces the earlier bill.
    EXPECT_EQ(scope().manufacturing().bomFor(cake_), (Bom{4, {{flour_, 2}, {sugar_, 5}}}));

    // Flour made from cake would put flour in its own cost through the cake.
    pick(panel->itemBox(), QStringLiteral("Flour"));
    // An item without a bill starts with no rows and a batch of 1, so nothing of the cake's bill
    // may be left on screen.
    ASSERT_EVENTUALLY(panel->rows().empty());
    EXPECT_EQ(panel->batchField()->text(), QStringLiteral("1"));
    press(panel->addButton());
    ASSERT_EVENTUALLY_EQ(panel->rows().size(), 1u);
    // Using an item directly in itself is prevented by the list, which leaves it out. A loop
    // through another item can still be picked, as cake is next, and is refused on saving.
    EXPECT_EQ(panel->rows().front().component->findText(QStringLiteral("Flour")), -1);
    pick(panel->rows().front().component, QStringLiteral("Cake"));
    retype(panel->rows().front().quantity, QStringLiteral("1"));
    press(panel->mainButton());
    ASSERT_EVENTUALLY_EQ(panel->errorText(), QStringLiteral("That would make the item part of its own cost through another item."));
    EXPECT_FALSE(scope().manufacturing().bomFor(flour_).has_value());

    // Back in run mode the item without a bill of materials says so and has no rows.
    press(panel->runModeButton());
    ASSERT_EVENTUALLY_EQ(panel->bomHintText(), QStringLiteral("This item has no bill of materials. Add the components here, or save a bill "
                                                      "of materials for it."));
    EXPECT_TRUE(panel->rows().empty());
}

// Fixes the order of the worker's answers so that sugar's bill arrives after the user has moved on
// to flour. The bills use different quantities, 2 for cake and 7 for sugar, so a wrong row shows
// whose answer filled it.
TEST_F(ManufacturingPanelTest, AnAnswerForAnEarlierItemIsDropped) {
    scope().manufacturing().saveBom(cake_, 1, {{flour_, 2}}, owner_);
    scope().manufacturing().saveBom(sugar_, 1, {{flour_, 7}}, owner_);
    ManufacturingPanel* panel = openPanel({cake_, flour_, sugar_});
    ASSERT_EVENTUALLY_EQ(panel->rowTexts(), QStringList({"Flour | 2 | Main"}));
    // Two gates hold the worker: the questions for flour and sugar wait behind the first, the
    // second question for flour behind the second. A gate also opens by itself after a while, so
    // that anything of the window that waits on the worker cannot wait for ever.
    std::atomic<bool> firstOpen = false;
    std::atomic<bool> secondOpen = false;
    // Occupies the worker until the flag is set or 300 sleeps of 2 ms, at least 600 ms, have
    // passed. Questions submitted later queue behind it, so the calls below must keep their order:
    // gate, sugar, gate, flour.
    const auto hold = [&](std::atomic<bool>& open) {
        scope().database().submit<bool>(
            panel, [&open] {
                for (int waited = 0; !open && waited < 300; ++waited) QThread::msleep(2);
                return true;
            },
            [](bool) {});
    };
    hold(firstOpen);
    pick(panel->itemBox(), QStringLiteral("Sugar"));
    hold(secondOpen);
    pick(panel->itemBox(), QStringLiteral("Flour"));
    firstOpen = true;
    // Sugar's bill of materials arrives while flour, which has none, is the item made.
    QTest::qWait(300);
    EXPECT_TRUE(panel->rowTexts().isEmpty()) << panel->rowTexts().join(QStringLiteral("; ")).toStdString();
    secondOpen = true;
    // The hint comes from flour's own answer, behind the second gate, so waiting for it also sees
    // both held jobs through before their flags go out of scope.
    ASSERT_EVENTUALLY_EQ(panel->bomHintText(), QStringLiteral("This item has no bill of materials. Add the components here, or save a bill "
                                                      "of materials for it."));
    EXPECT_TRUE(panel->rowTexts().isEmpty());
}

// The run recorded here leaves 7 flour and 15 sugar, so 100 cakes, needing 30 and 50, run short of
// both. Refused runs record nothing, which is why MFG-2 and a single history line hold again on
// the second pass and in the English panel at the end.
TEST_F(ManufacturingPanelTest, ArabicAndDarkScreens) {
    scope().manufacturing().saveBom(cake_, 10, {{flour_, 3}, {sugar_, 5}}, owner_);
    scope().manufacturing().recordRun(NewProductionRun{.runNumber = QStringLiteral("MFG-1"),
                                                       .runDate = QDateTime(QDate(2025, 6, 2), QTime(0, 0)),
                                                       .finishedItemId = cake_,
                                                       .quantityMinor = 10,
                                                       .finishedGodownId = main_,
                                                       .components = {{flour_, main_, 3}, {sugar_, main_, 5}},
                                                       .additionalCostMinor = std::nullopt,
                                                       .narration = {},
                                                       .operatorId = owner_});
    for (const bool dark : {false, true}) {
        ManufacturingPanel* panel = openPanel({cake_, flour_, sugar_}, true, dark);
        ASSERT_EVENTUALLY_EQ(panel->rows().size(), 2u);
        ASSERT_EVENTUALLY_EQ(panel->historyTexts().size(), 1);
        ASSERT_EVENTUALLY_EQ(panel->runNumberField()->text(), QStringLiteral("MFG-2"));
        retype(panel->quantityField(), QStringLiteral("100"));
        ASSERT_EVENTUALLY_EQ(panel->rowTexts(), QStringList({"Flour | 30 | Main", "Sugar | 50 | Main"}));
        // The lines are worked out from the bill of materials for this quantity.
        EXPECT_EQ(panel->bomHintText(), QStringLiteral("محسوبة من قائمة المواد لهذه الكمية. يمكنك تعديل أي بند لهذا الأمر."));
        press(panel->mainButton());
        ASSERT_EVENTUALLY_EQ(panel->errorText(), QStringLiteral("لا يوجد مخزون كافٍ لهذا الأمر:"));
        // The Latin item and store names stand in isolates, which are invisible, so the line keeps
        // the direction of its Arabic words and reads from the right: the item, then where, then
        // what it needs.
        const QString shortfall = panel->shortfallTexts().value(0);
        // U+2066 opens a left-to-right isolate and U+2069 closes it. They are removed here so that
        // the words can be compared as plain text.
        EXPECT_EQ(QString(shortfall).remove(QChar(0x2066)).remove(QChar(0x2069)), QStringLiteral("Flour في Main: يحتاج 30، والمتوفر 7"));
        // With automatic direction, the Unicode bidirectional rules take the first strong letter
        // outside any isolate. Flour is isolated, so that is an Arabic letter and the line runs
        // from the right; without the isolate the leading Latin name would turn it left to right.
        // The three checks form a chain, each word standing to the left of the one read before it.
        for (const Qt::LayoutDirection direction : {Qt::LayoutDirectionAuto, Qt::RightToLeft}) {
            EXPECT_TRUE(standsLeftOf(shortfall, QStringLiteral("في"), QStringLiteral("Flour"), panel->font(), direction)) << int(direction);
            EXPECT_TRUE(standsLeftOf(shortfall, QStringLiteral("Main"), QStringLiteral("في"), panel->font(), direction)) << int(direction);
            EXPECT_TRUE(standsLeftOf(shortfall, QStringLiteral("يحتاج"), QStringLiteral("Main"), panel->font(), direction)) << int(direction);
        }
        expectRefusalInSight(panel);
        shoot(dark ? QStringLiteral("manufacturing_short_ar_dark") : QStringLiteral("manufacturing_short_ar_light"));
        press(panel->bomModeButton());
        // The rows return to the stored lines for a batch of 10, not the 30 and 50 worked out for
        // the refused run.
        ASSERT_EVENTUALLY_EQ(panel->rowTexts(), QStringList({"Flour | 3", "Sugar | 5"}));
        shoot(dark ? QStringLiteral("manufacturing_bom_ar_dark") : QStringLiteral("manufacturing_bom_ar_light"));
        EXPECT_TRUE(plusLeadsLabel(panel->addButton())) << dark;
    }
    ManufacturingPanel* panel = openPanel({cake_, flour_, sugar_}, false, true);
    ASSERT_EVENTUALLY_EQ(panel->historyTexts().size(), 1);
    shoot(QStringLiteral("manufacturing_run_en_dark"));
}

}  // namespace

#include "core/widgets/choice_box.h"
#include "core/widgets/keyboard_row.h"
#include "data/repositories/manufacturing_repository.h"
#include "features/inventory/presentation/inventory_forms.h"
#include "features/inventory/presentation/inventory_screen.h"
#include "features/inventory/presentation/manufacturing_panel.h"
#include "features/inventory/presentation/physical_stock_panel.h"
#include "features/inventory/presentation/stock_panels.h"
#include "support/focus_after_actions.h"

#include <QTableView>

namespace {

using Mode = InventoryScreen::PanelMode;

// The row of the stock item called `name`, holding the focus.
std::function<bool(QWidget*)> itemRowOf(const QString& name) {
    return [name](QWidget* focus) {
        return qobject_cast<KeyboardRow*>(focus) && focus->property("rowText").toString().startsWith(name + QStringLiteral(" |"));
    };
}
std::function<bool(QWidget*)> is(QWidget* widget) {
    return [widget](QWidget* focus) { return focus == widget; };
}

}  // namespace

// Every panel of the stock screen closed by what it was opened for (a unit, a location or an item
// created, stock moved, an item deleted) hands the keyboard to where the user goes on: the new
// item's row, the row next to the one deleted, or the button that opened the panel. A count or a
// production run recorded keeps it on the button that recorded it.
TEST_P(FocusAfterActionsTest, EachPanelOfTheStockScreenHandsTheKeyboardOn) {
    run_.context().operatorSession().signIn(owner_);
    auto* shell = run_.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);
    auto* stock = openTab<InventoryScreen>(shell, WorkspaceTabType::inventory);
    ASSERT_NE(stock, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stock->isLoaded(); }, 10000));
    const auto waitMode = [&](Mode mode) { return QTest::qWaitFor([&] { return stock->panelMode() == mode; }, 10000); };
    // Tab to an item's row, found anew at each step: the list builds its rows again whenever the
    // books change.
    const auto tabToRow = [&](const QString& name) {
        for (int i = 0; i < 80; ++i) {
            if (QWidget* focus = QApplication::focusWidget(); focus && itemRowOf(name)(focus)) return true;
            press(Qt::Key_Tab);
        }
        return false;
    };

    // A unit: its name, its symbol and Enter.
    ASSERT_TRUE(run_.tabTo(stock->button(Mode::createUnit)));
    press(Qt::Key_Space);
    ASSERT_TRUE(waitMode(Mode::createUnit));
    expectFocusAfter(QStringLiteral("Space on New Unit"), is(stock->unitForm()->nameField()));
    run_.typeText(QStringLiteral("Kilograms"));
    press(Qt::Key_Tab);
    run_.typeText(QStringLiteral("Kg"));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitMode(Mode::empty));
    expectFocusAfter(QStringLiteral("Enter on a new unit"), is(stock->button(Mode::createUnit)));
    run_.shoot(picture(QStringLiteral("unit_created")));

    // Two locations, each created with Enter on Create.
    for (const QString& name : {QStringLiteral("Main store"), QStringLiteral("Yard")}) {
        ASSERT_TRUE(run_.tabTo(stock->button(Mode::createGodown)));
        press(Qt::Key_Space);
        ASSERT_TRUE(waitMode(Mode::createGodown));
        CreateGodownForm* form = stock->godownForm();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->nameField()->hasFocus() && form->parentBox()->isVisible(); }, 10000));
        run_.typeText(name);
        ASSERT_TRUE(run_.tabTo(form->createButton()));
        press(Qt::Key_Return);
        ASSERT_TRUE(waitMode(Mode::empty));
        expectFocusAfter(QStringLiteral("Enter on Create of the location ") + name, is(stock->button(Mode::createGodown)));
    }

    // Three items from Alt+C: each created takes the keyboard on its new row.
    struct NewItem {
        QString name;
        QString opening;
    };
    for (const NewItem& item : {NewItem{QStringLiteral("Bread"), QString()}, NewItem{QStringLiteral("Flour"), QStringLiteral("50")},
                                NewItem{QStringLiteral("Jasmine rice"), QStringLiteral("10")}}) {
        press(Qt::Key_C, Qt::AltModifier);
        ASSERT_TRUE(waitMode(Mode::createStockItem));
        CreateStockItemForm* form = stock->itemForm();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->nameField()->hasFocus() && form->locationBox()->count() == 2; }, 10000));
        run_.typeText(item.name);
        if (!item.opening.isEmpty()) {
            ASSERT_TRUE(run_.tabTo(form->quantityField()));
            run_.typeText(item.opening);
        }
        ASSERT_TRUE(run_.tabTo(form->createButton()));
        press(Qt::Key_Return);
        ASSERT_TRUE(waitMode(Mode::empty));
        ASSERT_TRUE(QTest::qWaitFor([&] { return stock->itemRowTexts().join(u'|').contains(item.name); }, 10000));
        expectFocusAfter(QStringLiteral("Enter on Create of the item ") + item.name, itemRowOf(item.name));
    }
    run_.shoot(picture(QStringLiteral("item_created")));

    // Flour moved to the yard: the transfer's button takes the keyboard back.
    ASSERT_TRUE(run_.tabTo(stock->button(Mode::transferStock)));
    press(Qt::Key_Space);
    ASSERT_TRUE(waitMode(Mode::transferStock));
    TransferStockForm* transfer = stock->transferForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return transfer->itemBox() && transfer->itemBox()->hasFocus(); }, 10000));
    press(Qt::Key_Down);
    ASSERT_EQ(transfer->itemBox()->currentText(), QStringLiteral("Flour"));
    ASSERT_TRUE(run_.tabTo(transfer->quantityField()));
    run_.typeText(QStringLiteral("5"));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitMode(Mode::empty));
    expectFocusAfter(QStringLiteral("Enter on a transfer"), is(stock->button(Mode::transferStock)));
    run_.shoot(picture(QStringLiteral("stock_transferred")));

    // An item's reorder level saved with Enter on Save keeps the keyboard there.
    ASSERT_TRUE(tabToRow(QStringLiteral("Flour")));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitMode(Mode::viewStockItem));
    StockItemDetailPanel* detail = stock->detailPanel();
    expectFocusAfter(QStringLiteral("Enter on the row of Flour"), is(detail->nameField()));
    ASSERT_TRUE(run_.tabTo(detail->reorderField()));
    run_.typeText(QStringLiteral("20"));
    ASSERT_TRUE(run_.tabTo(detail->saveButton()));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stock->items()[1].reorderLevelMinor == BigInt(20) && !detail->isSaving(); }, 10000));
    expectFocusAfter(QStringLiteral("Enter on Save of an item"), is(detail->saveButton()));

    // The last item deleted: its delete cancelled, then confirmed, from the keyboard.
    ASSERT_TRUE(tabToRow(QStringLiteral("Jasmine rice")));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stock->detailPanel() && stock->detailPanel()->itemId() == stock->items()[2].id; }, 10000));
    detail = stock->detailPanel();
    ASSERT_TRUE(run_.tabTo(detail->deleteButton()));
    press(Qt::Key_Return);
    expectFocusAfter(QStringLiteral("Enter on Delete"), is(detail->cancelDeleteButton()));
    press(Qt::Key_Return);
    expectFocusAfter(QStringLiteral("Enter on Cancel of the delete"), is(detail->deleteButton()));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail->cancelDeleteButton()->hasFocus(); }, 5000));
    press(Qt::Key_Tab);
    ASSERT_TRUE(detail->confirmDeleteButton()->hasFocus());
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stock->items().size() == 2; }, 10000));
    expectFocusAfter(QStringLiteral("Enter on Delete confirmed of the last item"), itemRowOf(QStringLiteral("Flour")));
    run_.shoot(picture(QStringLiteral("item_deleted")));

    // A count of the main store recorded with Enter on Record.
    ASSERT_TRUE(run_.tabTo(stock->button(Mode::physicalStock)));
    press(Qt::Key_Space);
    ASSERT_TRUE(waitMode(Mode::physicalStock));
    auto* count = qobject_cast<PhysicalStockPanel*>(stock->panel());
    ASSERT_NE(count, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return count->bookLinesLoaded() && count->historyLoaded() && !count->countNumberField()->text().isEmpty(); }, 10000));
    ASSERT_TRUE(run_.tabTo(count->grid()));
    run_.typeText(QStringLiteral("0"));
    press(Qt::Key_Return);
    ASSERT_TRUE(run_.tabTo(count->recordButton()));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !count->successText().isEmpty() && count->recordButton()->isEnabled(); }, 10000));
    expectFocusAfter(QStringLiteral("Enter on Record of a count"), is(count->recordButton()));
    run_.shoot(picture(QStringLiteral("count_recorded")));

    // Bread made from flour by its bill of materials, recorded with Enter.
    run_.context().activeCompany().scope()->manufacturing().saveBom(stock->items()[0].id, 1, {BomLine{stock->items()[1].id, 2}}, owner_);
    ASSERT_TRUE(run_.tabTo(stock->button(Mode::manufacturing)));
    press(Qt::Key_Space);
    ASSERT_TRUE(waitMode(Mode::manufacturing));
    auto* making = qobject_cast<ManufacturingPanel*>(stock->panel());
    ASSERT_NE(making, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return making->isLoaded() && making->historyLoaded() && !making->rows().empty(); }, 10000));
    ASSERT_TRUE(run_.tabTo(making->mainButton()));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !making->successText().isEmpty() && making->mainButton()->isEnabled(); }, 10000));
    expectFocusAfter(QStringLiteral("Enter on Record of a production run"), is(making->itemBox()));
    run_.shoot(picture(QStringLiteral("run_recorded")));
    EXPECT_TRUE(faults_.isEmpty()) << faults_.join(u'\n').toStdString();
}

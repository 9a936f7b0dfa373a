/*
 * Works the stock screen as a keyboard user would and checks each step against both the widgets
 * and the database. The first test builds a unit, locations and an item through the forms, each
 * needing what came before it. The second fills the book through the repository, then transfers,
 * edits and deletes stock, while the third goes through the panels in Arabic and compares drawn
 * pixels. Panels load and save asynchronously, so the tests wait on a mode, a loaded flag or a row
 * text before they read results.
 */
#include "core/widgets/choice_box.h"
#include "core/widgets/keyboard_row.h"
#include "data/inventory/stock_quantity_cache.h"
#include "data/repositories/inventory_repository.h"
#include "features/inventory/presentation/inventory_forms.h"
#include "features/inventory/presentation/inventory_screen.h"
#include "features/inventory/presentation/stock_panels.h"
#include "features/ledgers/masters_screens_fixture.h"

#include <QPainter>
#include <QImage>
#include <QCheckBox>
#include <vector>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

using Mode = InventoryScreen::PanelMode;

// Keyboard helpers and database shortcuts for the stock screen. The helpers return void because
// the ASSERT macros require it; a failed one marks the test as failed but returns only from the
// helper, so the test body carries on.
class InventoryScreenTest : public MastersScreensFixture {
protected:
    // Sends a key to whatever holds the focus, as a keyboard would.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Keys go to the focused widget rather than to a named one, so a panel that failed to take
        // the focus makes the next step fail.
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
    }
    // Reaches a button from the keyboard and presses it with Space.
    static void pressButton(QPushButton* button) {
        // Sets the focus directly instead of tabbing through the screen, then waits, because the
        // window may grant it only after events have run.
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return button->hasFocus(); }));
        QTest::keyClick(button, Qt::Key_Space);
    }
    static void waitFocus(QWidget* widget) { ASSERT_TRUE(QTest::qWaitFor([&] { return widget->hasFocus(); }, 5000)); }
    static void waitMode(InventoryScreen* screen, Mode mode) { ASSERT_TRUE(QTest::qWaitFor([&] { return screen->panelMode() == mode; }, 10000)); }
    // Empties the field before typing, so a prefilled "0" does not end up in front of the new
    // text.
    static void retype(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        typeInto(field, text);
    }

    // Reads the stored row, not the screen's list, so it shows what was really saved. The name
    // must match exactly.
    StockItem itemNamed(const QString& name) { return db().stockItems().selectSingle(QStringLiteral("WHERE name = ?"), {name}); }
    // A posted sale (negative) or purchase written straight into the file, with the cache refreshed.
    void stockLine(VoucherType type, const QDateTime& date, std::int64_t itemId, std::int64_t godownId, std::int64_t quantity) {
        // The counter gives the vouchers distinct numbers, S-1, S-2 and so on, within one test.
        const auto id = db().vouchers().insert(VouchersCompanion::insert(type, QStringLiteral("S-%1").arg(++vouchers_), date, VoucherStatus::posted));
        // The worth is positive whichever way the stock moves: a sale of -8 at rate 100 is stored
        // as 800.
        db().voucherInventoryLines().insert(VoucherInventoryLinesCompanion::insert(id, itemId, godownId, quantity, 100, BigInt(quantity < 0 ? -quantity : quantity) * 100));
        // The item list shows the cached quantity, and a direct insert does not go through the
        // repository, so the cache is refreshed here for this item.
        StockQuantityCache::refresh(db(), {itemId});
    }
    int vouchers_ = 0;
};

}  // namespace

// One continuous session: the item form needs the unit and locations made before it, and the
// reorder list needs the item. Reordering the steps breaks the later ones.
TEST_F(InventoryScreenTest, BuildsTheStockMastersFromTheKeyboard) {
    auto* screen = open<InventoryScreen>();
    EXPECT_TRUE(screen->showsEmptyList());
    EXPECT_TRUE(screen->showsHint());
    waitFocus(screen);
    shoot(QStringLiteral("inventory_empty_en_light"));

    // Alt+C with the focus anywhere in the screen; without a unit the form asks for one first.
    press(Qt::Key_C, Qt::AltModifier);
    waitMode(screen, Mode::createStockItem);
    ASSERT_NE(screen->itemForm(), nullptr);
    EXPECT_TRUE(screen->itemForm()->showsNoUnitText());
    // Ctrl+Alt+C is another key: it leaves the panel as it is.
    pressButton(screen->button(Mode::belowReorder));
    waitMode(screen, Mode::belowReorder);
    press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(screen->panelMode(), Mode::belowReorder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->belowReorderPanel()->isLoaded(); }));
    // The empty list reports its placeholder sentence as a single row text.
    EXPECT_EQ(screen->belowReorderPanel()->rowTexts(), QStringList{"No stock item is at or below its reorder level."});

    // A unit: both fields are required; Enter in the symbol creates it.
    pressButton(screen->button(Mode::createUnit));
    waitMode(screen, Mode::createUnit);
    CreateUnitForm* unitForm = screen->unitForm();
    waitFocus(unitForm->nameField());
    typeInto(unitForm->nameField(), QStringLiteral("Kilograms"));
    // Three spaces must count as a missing symbol, not as a symbol of three characters.
    typeInto(unitForm->symbolField(), QStringLiteral("   "));
    press(Qt::Key_Return);
    EXPECT_EQ(unitForm->messageText(), "Name and symbol are required");
    shoot(QStringLiteral("inventory_unit_form_en_light"));
    retype(unitForm->symbolField(), QStringLiteral(" Kg "));
    EXPECT_EQ(unitForm->messageText(), "") << "the refusal goes once the symbol is typed";
    press(Qt::Key_Return);
    waitMode(screen, Mode::empty);
    // The symbol was typed as " Kg ", so finding 'Kg' exactly shows that it was trimmed before it
    // was stored.
    const Unit kg = db().units().selectSingle(QStringLiteral("WHERE symbol = 'Kg'"));
    EXPECT_EQ(kg.name, "Kilograms");

    // Two locations, the second under the first; Enter in the name does nothing.
    for (const auto& [name, parent] : {std::pair{QStringLiteral("Main store"), QString()}, std::pair{QStringLiteral("Cold room"), QStringLiteral("Main store")}}) {
        pressButton(screen->button(Mode::createGodown));
        waitMode(screen, Mode::createGodown);
        CreateGodownForm* form = screen->godownForm();
        waitFocus(form->nameField());
        // The name is still empty, so if Enter submitted the form, the "Name is required" message
        // would appear here instead of after the button.
        press(Qt::Key_Return);
        EXPECT_EQ(form->messageText(), "");
        pressButton(form->createButton());
        EXPECT_EQ(form->messageText(), "Name is required");
        if (!parent.isEmpty()) {
            // Two entries are the "None" choice and the first location. The list fills after the
            // form opens, so picking earlier could miss the parent.
            ASSERT_TRUE(QTest::qWaitFor([&] { return form->parentBox()->count() == 2; }));
            EXPECT_EQ(form->parentBox()->itemText(0), "None (top-level)");
            pick(form->parentBox(), parent);
            // The parent's label and drop-down follow the name field closely, however tall the panel is.
            const auto topIn = [form](const QWidget* w) { return w->mapTo(form, QPoint(0, 0)).y(); };
            const int nameBottom = topIn(form->nameField()) + form->nameField()->height();
            // The limit of 48 pixels has to hold the label between the two fields. It catches a
            // layout that spreads spare height between them.
            EXPECT_LT(topIn(form->parentBox()) - nameBottom, 48);
            EXPECT_LT(topIn(form->createButton()) - (topIn(form->parentBox()) + form->parentBox()->height()), 64);
            shoot(QStringLiteral("inventory_godown_form_en_light"));
        }
        typeInto(form->nameField(), name);
        pressButton(form->createButton());
        waitMode(screen, Mode::empty);
    }
    const Godown main = db().godowns().selectSingle(QStringLiteral("WHERE name = 'Main store'"));
    EXPECT_EQ(db().godowns().selectSingle(QStringLiteral("WHERE name = 'Cold room'")).parentGodownId, main.id);

    // The item form: its checks in order, then an item with Arabic-Indic digits and a decimal value.
    press(Qt::Key_C, Qt::AltModifier);
    waitMode(screen, Mode::createStockItem);
    CreateStockItemForm* form = screen->itemForm();
    // The form opens before its units and locations have arrived; the defaults checked below exist
    // only after that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->showsNoUnitText() && form->locationBox()->count() == 2; }));
    waitFocus(form->nameField());
    EXPECT_EQ(form->quantityField()->text(), "0");
    EXPECT_EQ(form->unitBox()->currentText(), "Kilograms (Kg)");
    EXPECT_EQ(form->locationBox()->currentText(), "Main store");
    QStringList methods;
    for (int i = 0; i < form->costingBox()->count(); ++i) methods << form->costingBox()->itemText(i);
    EXPECT_EQ(methods, QStringList({"Not set", "FIFO", "Weighted Average"}));
    // One refused entry: the text typed into each field and the message expected for it.
    struct Check {
        QString name, quantity, value, reorder, message;
    };
    const QString wholeNumbers = QStringLiteral("Enter the opening quantity and reorder level as whole numbers, and the opening value as an amount such as 1500 or 1500.50.");
    // Each case breaks one rule and keeps the other fields acceptable, so the message can be
    // traced to that rule. The last has a value of 10 on a quantity of 0, which are both valid
    // numbers and clash only together.
    for (const Check& check : std::vector<Check>{
             {"   ", "1", "0", "", "Name and unit are required"},
             {"Rice", "2.5", "0", "", wholeNumbers},
             {"Rice", "-1", "0", "", wholeNumbers},
             {"Rice", "1", "0", "abc", wholeNumbers},
             {"Rice", "0", "10", "", "An opening value needs an opening quantity."},
         }) {
        retype(form->nameField(), check.name);
        retype(form->quantityField(), check.quantity);
        retype(form->valueField(), check.value);
        retype(form->reorderField(), check.reorder);
        pressButton(form->createButton());
        EXPECT_EQ(form->messageText(), check.message) << check.quantity.toStdString();
    }
    // Five refusals must have written no item at all.
    EXPECT_EQ(count(QStringLiteral("stock_items")), 0);
    retype(form->nameField(), QStringLiteral("Basmati rice"));
    // Arabic-Indic digits are read as ordinary numbers here, so "٤٠" is stored as 40. The grouped
    // value "1,500.50" becomes 150050 minor units.
    retype(form->quantityField(), QStringLiteral("٤٠"));
    retype(form->valueField(), QStringLiteral("1,500.50"));
    retype(form->reorderField(), QStringLiteral("٥٠"));
    pick(form->costingBox(), QStringLiteral("FIFO"));
    pick(form->locationBox(), QStringLiteral("Cold room"));
    form->batchesBox()->setFocus();
    QTest::keyClick(form->batchesBox(), Qt::Key_Space);
    EXPECT_EQ(form->messageText(), "") << "the refusal went with the figures it named";
    shoot(QStringLiteral("inventory_item_form_en_light"));
    pressButton(form->createButton());
    waitMode(screen, Mode::empty);
    const StockItem rice = itemNamed(QStringLiteral("Basmati rice"));
    EXPECT_EQ(rice.openingQtyMinor, 40);
    // With no movements yet, the current quantity starts equal to the opening one.
    EXPECT_EQ(rice.currentQtyMinor, 40);
    EXPECT_EQ(rice.openingValueMinor, 150050);
    EXPECT_EQ(rice.reorderLevelMinor, BigInt(50));
    EXPECT_EQ(rice.costingMethod, CostingMethod::fifo);
    EXPECT_TRUE(rice.maintainBatches);
    EXPECT_EQ(rice.openingGodownId, db().godowns().selectSingle(QStringLiteral("WHERE name = 'Cold room'")).id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->itemRowTexts() == QStringList{"Basmati rice | 40 Kg"}; }));

    // 40 on hand against a level of 50: it is listed below its reorder level, and picking it opens it.
    pressButton(screen->button(Mode::belowReorder));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->belowReorderPanel()->isLoaded(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->belowReorderPanel()->rowTexts() == QStringList{"Basmati rice | 40 Kg on hand, reorder at 50 Kg"}; }));
    shoot(QStringLiteral("inventory_below_reorder_en_light"));
    // The list holds a single item, so the first row found is the right one. Enter on it has to
    // lead to the item's detail panel.
    auto* row = screen->belowReorderPanel()->findChild<KeyboardRow*>(QStringLiteral("belowReorderRow"));
    row->setFocus();
    waitFocus(row);
    press(Qt::Key_Return);
    waitMode(screen, Mode::viewStockItem);
    EXPECT_EQ(screen->selectedId(), rice.id);
    // The trailing asterisk marks the selected row in these texts.
    EXPECT_EQ(screen->itemRowTexts(), QStringList{"Basmati rice | 40 Kg *"});

    // A viewer is refused with the role sentence and nothing is written.
    session().signIn(addViewer());
    // The form still opens for a viewer; the refusal comes only when the unit is submitted.
    pressButton(screen->button(Mode::createUnit));
    waitFocus(screen->unitForm()->nameField());
    typeInto(screen->unitForm()->nameField(), QStringLiteral("Boxes"));
    typeInto(screen->unitForm()->symbolField(), QStringLiteral("box"));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->unitForm()->messageText().isEmpty(); }, 10000));
    EXPECT_EQ(screen->unitForm()->messageText(), "Your role (Viewer) does not allow you to create units.");
    // The item stays highlighted while another panel is shown.
    EXPECT_EQ(screen->itemRowTexts(), QStringList{"Basmati rice | 40 Kg *"});
    // Only the owner's "Kg" is there, so the refused "Boxes" was not written.
    EXPECT_EQ(count(QStringLiteral("units")), 1);
}

// Runs the refusals in both languages, then the real transfer, edits and deletions in English. The
// two passes share one book, so the Arabic pass must leave the stock unchanged.
TEST_F(InventoryScreenTest, TransfersAndEditsAnItemFromTheKeyboardInEnglishAndArabic) {
    const InventoryRepository& inventory = scope().inventory();
    const auto kg = inventory.createUnit(QStringLiteral("Kilograms"), QStringLiteral("Kg"));
    const auto main = inventory.createGodown(QStringLiteral("Main store"), std::nullopt);
    // A second store the transfer can go to.
    inventory.createGodown(QStringLiteral("Branch"), std::nullopt);
    const auto sugar = inventory.createStockItem(std::nullopt, false, QStringLiteral("Sugar"), main, 10, 5000, std::nullopt, kg);
    // Flour has no location, opening stock or movement, so nothing refers to it and it can be
    // deleted near the end, unlike Sugar.
    const auto flour = inventory.createStockItem(CostingMethod::weightedAverage, false, QStringLiteral("Flour"), std::nullopt, 0, 0, std::nullopt, kg);
    // 8 of the 10 are sold next week, so only 2 may leave the main store today.
    stockLine(VoucherType::sales, window_.now_.addDays(7), sugar, main, -8);

    // Arabic goes first because it stops before a transfer is made. The English pass then still
    // finds 2 available and no stored transfers.
    for (const bool isArabic : {true, false}) {
        auto* screen = open<InventoryScreen>(isArabic, isArabic);
        const QString suffix = isArabic ? QStringLiteral("_ar_dark") : QStringLiteral("_en_light");
        waitFocus(screen);
        pressButton(screen->button(Mode::transferStock));
        waitMode(screen, Mode::transferStock);
        TransferStockForm* form = screen->transferForm();
        // The location boxes do not exist until the form has loaded its data, so a null check
        // serves as the wait.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->fromBox() != nullptr; }, 10000));
        EXPECT_EQ(form->itemBox()->currentText(), "Sugar");
        EXPECT_EQ(form->fromBox()->currentText(), "Main store");
        EXPECT_EQ(form->toBox()->currentText(), "Branch");
        EXPECT_EQ(form->referenceField()->text(), "TRF-1");
        // Quantities here must be plain positive whole numbers. Even the Arabic-Indic "٢" is
        // refused, although the new item form accepts such digits.
        for (const QString& bad : {QStringLiteral("0"), QStringLiteral("-3"), QStringLiteral("2.5"), QStringLiteral("  "), QStringLiteral("٢")}) {
            retype(form->quantityField(), bad);
            press(Qt::Key_Return);
            EXPECT_EQ(form->messageText(), isArabic ? "أدخل كمية موجبة" : "Enter a positive quantity") << bad.toStdString();
        }
        retype(form->quantityField(), QStringLiteral("3"));
        press(Qt::Key_Return);
        // The previous refusal is still on screen while this one is worked out, so the wait needs
        // the button enabled again and the old sentence, recognised by its first word, gone.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->transferButton()->isEnabled() && !form->messageText().startsWith(isArabic ? "أدخل" : "Enter"); }, 10000));
        EXPECT_EQ(form->messageText(), isArabic ? "المتوفر في هذا الموقع 2 فقط، لا يمكن تحويل 3." : "Only 2 available at this location, cannot transfer 3.");
        EXPECT_EQ(form->quantityField()->text(), "3");  // kept as typed
        // The keyboard is in the form, and the chip of the open panel still shows the outline that
        // marks it; the others stay plain.
        {
            QPushButton* open = screen->button(Mode::transferStock);
            ASSERT_FALSE(open->hasFocus());
            const QColor primary = AppTheme::of(screen).scheme().primary;
            // Samples the middle pixel of the chip's top row, where its outline runs clear of the
            // text and the rounded corners.
            const auto edge = [](QPushButton* chip) {
                const QImage picture = chip->grab().toImage();
                return picture.pixelColor(picture.width() / 2, 0);
            };
            // A summed channel difference below 60 counts as the same colour, which leaves room
            // for smoothing along the edge.
            const auto near = [](QColor a, QColor b) {
                return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60;
            };
            EXPECT_TRUE(near(edge(open), primary)) << edge(open).name().toStdString() << " against " << primary.name().toStdString();
            EXPECT_FALSE(near(edge(screen->button(Mode::belowReorder)), primary));
        }
        shoot(QStringLiteral("inventory_transfer_refused") + suffix);
        // Picks the source as the destination too. The quantity is still 3, more than is
        // available, so the message also shows that the locations are checked before the stock.
        pick(form->toBox(), QStringLiteral("Main store"));
        pressButton(form->transferButton());
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->messageText().contains(isArabic ? "موقعين" : "different"); }, 10000));
        EXPECT_EQ(form->messageText(), isArabic ? "اختر موقعين مختلفين لتحويل المخزون بينهما." : "Choose two different locations to move stock between.");
        EXPECT_EQ(count(QStringLiteral("stock_transfers")), 0);
        // The Arabic pass ends here, with nothing moved, so that the English one starts from the
        // same stock.
        if (isArabic) continue;

        // The exact quantity the source can spare moves.
        pick(form->toBox(), QStringLiteral("Branch"));
        // 2 is the boundary: 3 was refused above, and the whole spare quantity must be accepted.
        retype(form->quantityField(), QStringLiteral("2"));
        press(Qt::Key_Return);
        waitMode(screen, Mode::empty);
        EXPECT_TRUE(screen->showsHint());
        EXPECT_EQ(count(QStringLiteral("stock_transfers")), 1);
        // The form offers no date in this test; the transfer takes the test window's current time.
        EXPECT_EQ(db().stockTransfers().selectSingle(QStringLiteral("ORDER BY id")).transferDate, window_.now_);
        pressButton(screen->button(Mode::transferStock));
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->transferForm()->fromBox() != nullptr; }, 10000));
        EXPECT_EQ(screen->transferForm()->referenceField()->text(), "TRF-1");
        EXPECT_EQ(screen->transferForm()->quantityField()->text(), "");

        // The item's detail from its row: the cached quantity and the quantity at each location.
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->itemRowTexts() == QStringList({"Sugar | 2 Kg", "Flour | 0 Kg"}); }, 10000));
        KeyboardRow* row = screen->itemRow(sugar);
        row->setFocus();
        waitFocus(row);
        press(Qt::Key_Return);
        waitMode(screen, Mode::viewStockItem);
        StockItemDetailPanel* detail = screen->detailPanel();
        ASSERT_TRUE(QTest::qWaitFor([&] { return detail->isBreakdownLoaded() && !detail->locationTexts().isEmpty(); }, 10000));
        EXPECT_EQ(detail->infoTexts(), QStringList({"Unit | Kg", "Costing method | Not set", "Opening qty | 10", "Current qty | 2"}));
        // The main store stands at 10 - 8 - 2 = 0 and is left out of the list, so only Branch
        // remains.
        EXPECT_EQ(detail->locationTexts(), QStringList({"Branch | 2"}));  // the main store is back to 0
        shoot(QStringLiteral("inventory_detail_en_light"));

        // Rename and set a level with Enter; the level puts it below its reorder level.
        retype(detail->nameField(), QStringLiteral("White sugar"));
        retype(detail->reorderField(), QStringLiteral("5"));
        press(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return itemNamed(QStringLiteral("White sugar")).reorderLevelMinor == BigInt(5); }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !detail->isSaving(); }));
        // The panel has the changed row back before the next save compares with it.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const auto& items = screen->items();
            return std::any_of(items.begin(), items.end(), [](const StockItem& item) { return item.reorderLevelMinor == BigInt(5); });
        }, 10000));
        // Text that is no whole number clears the level.
        retype(detail->reorderField(), QStringLiteral("abc"));
        press(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !itemNamed(QStringLiteral("White sugar")).reorderLevelMinor; }, 10000));
        // Batch tracking follows the stored row.
        detail->batchesBox()->setFocus();
        QTest::keyClick(detail->batchesBox(), Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([&] { return itemNamed(QStringLiteral("White sugar")).maintainBatches; }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return detail->batchesBox()->isChecked(); }, 10000));

        // An item with a transfer cannot go; one that nothing refers to can.
        pressButton(detail->deleteButton());
        // The first button only asks for confirmation; the deletion needs the second one.
        ASSERT_TRUE(detail->isConfirming());
        pressButton(detail->confirmDeleteButton());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !detail->messageText().isEmpty(); }, 10000));
        // Sugar now has a sale and a transfer. The refusal also closes the confirmation, so a new
        // attempt starts from the first button.
        EXPECT_EQ(detail->messageText(), "This item is used in vouchers, orders, transfers, counts or manufacturing, so it cannot be deleted.");
        EXPECT_FALSE(detail->isConfirming());
        screen->selectItem(flour);
        // Since the panel is reused between items, the refusal left by Sugar has to be cleared
        // when Flour is shown.
        ASSERT_EQ(screen->detailPanel(), detail);  // the same panel, now for the other item
        EXPECT_EQ(detail->nameField()->text(), "Flour");
        EXPECT_EQ(detail->messageText(), "");
        ASSERT_TRUE(QTest::qWaitFor([&] { return detail->locationTexts() == QStringList{"No location movement recorded yet."}; }, 10000));
        EXPECT_EQ(detail->infoTexts()[1], "Costing method | Weighted Average");
        pressButton(detail->deleteButton());
        pressButton(detail->confirmDeleteButton());
        waitMode(screen, Mode::empty);
        // Flour is gone and the renamed sugar is the one item left.
        EXPECT_EQ(count(QStringLiteral("stock_items")), 1);

        // The selected item deleted from elsewhere: the panel shows nothing, not even the hint.
        screen->selectItem(sugar);
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->detailPanel() != nullptr; }));
        inventory.createStockItem(std::nullopt, false, QStringLiteral("Salt"), std::nullopt, 0, 0, std::nullopt, kg);
        const auto salt = itemNamed(QStringLiteral("Salt")).id;
        screen->selectItem(salt);
        inventory.deleteStockItem(salt);
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->itemRowTexts().size() == 1; }, 10000));
        // The panel object still exists but its container is hidden. The hint stays away too,
        // because the screen is still in the detail mode with no item to show.
        EXPECT_TRUE(screen->detailPanel()->parentWidget()->isHidden());
        EXPECT_FALSE(screen->showsHint());
        EXPECT_EQ(screen->itemRowTexts(), QStringList{"White sugar | 2 Kg"});
    }
}

// Goes through the panels in Arabic for pictures and layout, then checks the drawn order of number
// and unit in an item row. The book needs just one item, so the first row found is the one
// examined.
TEST_F(InventoryScreenTest, ShowsEveryPanelInArabic) {
    const InventoryRepository& inventory = scope().inventory();
    const auto kg = inventory.createUnit(QStringLiteral("كيلوغرام"), QStringLiteral("كجم"));
    const auto main = inventory.createGodown(QStringLiteral("المستودع الرئيسي"), std::nullopt);
    inventory.createGodown(QStringLiteral("الفرع"), main);
    // 12 on hand against a level of 20 puts the item on the below-reorder list that is read later.
    const auto rice = inventory.createStockItem(CostingMethod::fifo, true, QStringLiteral("أرز"), main, 12, 600, BigInt(20), kg);
    auto* screen = open<InventoryScreen>(true, false);
    EXPECT_EQ(screen->button(Mode::createStockItem)->text(), "صنف جديد");
    shoot(QStringLiteral("inventory_hint_ar_light"));
    // Pairs a panel with the part of the picture's file name that tells it apart.
    struct Shot {
        Mode mode;
        const char* name;
    };
    for (const Shot& shot : {Shot{Mode::createUnit, "unit_form"}, Shot{Mode::createGodown, "godown_form"}, Shot{Mode::createStockItem, "item_form"},
                             Shot{Mode::transferStock, "transfer_form"}, Shot{Mode::belowReorder, "below_reorder"},
                             Shot{Mode::physicalStock, "physical_stock"}, Shot{Mode::manufacturing, "manufacturing"}}) {
        pressButton(screen->button(shot.mode));
        waitMode(screen, shot.mode);
        // Gives the panel time to load and lay itself out before the picture; the panels have no
        // common loaded flag to wait for.
        QTest::qWait(150);
        shoot(QStringLiteral("inventory_%1_ar_light").arg(QLatin1String(shot.name)));
        if (shot.mode == Mode::createStockItem) {
            // The taller Arabic lines still leave the whole form in its panel: Create is never cut
            // at the panel's foot with a scroll bar for the last few pixels.
            auto* create = screen->itemForm()->findChild<QPushButton*>(QStringLiteral("createStockItem"));
            ASSERT_NE(create, nullptr);
            QScrollArea* area = nullptr;
            // Climbs from the button to the nearest scroll area around it. The loop ends at the
            // first match, so an outer scroll area is not taken by mistake.
            for (QWidget* up = create->parentWidget(); up && !area; up = up->parentWidget()) area = qobject_cast<QScrollArea*>(up);
            ASSERT_NE(area, nullptr);
            // The button's rectangle is converted to viewport coordinates, so it can be compared
            // directly with what is visible without scrolling.
            const QRect button(create->mapTo(area->viewport(), QPoint(0, 0)), create->size());
            EXPECT_TRUE(area->viewport()->rect().contains(button))
                << "Create ends at " << button.bottom() << " in a panel " << area->viewport()->height() << " px high";
            EXPECT_FALSE(area->verticalScrollBar()->isVisible());
        }
    }
    // The loop ended on the manufacturing panel. Waiting for the old list to disappear makes sure
    // the rows read next belong to a newly opened one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->belowReorderPanel() == nullptr; }));
    pressButton(screen->button(Mode::belowReorder));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->belowReorderPanel()->rowTexts().size() == 1; }, 10000));
    EXPECT_EQ(screen->belowReorderPanel()->rowTexts().front(), "أرز | المتوفر 12 كجم، وحد إعادة الطلب 20 كجم");
    screen->selectItem(rice);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->detailPanel()->isBreakdownLoaded() && !screen->detailPanel()->locationTexts().isEmpty(); }, 10000));
    EXPECT_EQ(screen->detailPanel()->locationTexts(), QStringList{"المستودع الرئيسي | 12"});
    shoot(QStringLiteral("inventory_detail_ar_light"));

    // The item list's quantity reads number first and its unit after it, to its left, as an
    // Arabic line is drawn: the row's ink where the quantity stands matches the quantity laid out
    // right to left, not left to right.
    KeyboardRow* row = screen->findChild<KeyboardRow*>(QStringLiteral("stockItemRow"));
    ASSERT_NE(row, nullptr);
    // The row and the reference drawing are held in the same pixel format, so their colours can be
    // compared alike.
    const QImage drawn = row->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QFont font = AppTheme::of(screen).textTheme().labelMedium.font();
    const QString quantity = QStringLiteral("12 كجم");
    // The quantity stands at the row's trailing end, its left in Arabic; the name is far to the right.
    const QRect place(0, 0, QFontMetrics(font).horizontalAdvance(quantity) + 24, drawn.height());
    // Where `image` differs clearly from `base` inside `place`, from the ink's own top-left corner,
    // so that the row's insets do not count.
    const auto inkFrom = [&](const QImage& image, const QColor& base) {
        // Differences are summed over the three channels, and more than 120 out of 765 counts as
        // ink. Faint smoothing is left out.
        const auto inked = [&](int x, int y) {
            const QColor pixel = image.pixelColor(x, y);
            return std::abs(pixel.red() - base.red()) + std::abs(pixel.green() - base.green()) + std::abs(pixel.blue() - base.blue()) > 120;
        };
        // Grows to the smallest rectangle around the ink. Without ink it stays empty, the copy
        // loop below does not run, and the result is blank.
        QRect box;
        for (int y = place.top(); y <= place.bottom(); ++y) {
            for (int x = place.left(); x <= place.right(); ++x) {
                if (inked(x, y)) box |= QRect(x, y, 1, 1);
            }
        }
        // The grid always has the size of `place`, not of the ink, so two results can be compared
        // cell by cell even if their ink boxes differ.
        std::vector<std::vector<bool>> ink(std::size_t(place.height()), std::vector<bool>(std::size_t(place.width()), false));
        // Shifts the ink to the grid's corner: a pixel at (17, 9) in a box starting at (12, 6)
        // lands in column 5, row 3.
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) ink[std::size_t(y - box.top())][std::size_t(x - box.left())] = inked(x, y);
        }
        return ink;
    };
    // The background is sampled at the far right of `place`, near the row's top edge, because the
    // row has its own colour and is not white like the reference.
    const auto shown = inkFrom(drawn, drawn.pixelColor(place.right(), 2));
    // Draws the same quantity in the given direction and counts the cells that differ from the
    // row, so a lower count means a closer match.
    const auto mismatches = [&](Qt::LayoutDirection direction) {
        QImage laid(drawn.size(), QImage::Format_RGB32);
        laid.fill(Qt::white);
        {
            // The inner scope ends the painter before the image is read.
            QPainter painter(&laid);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.setLayoutDirection(direction);
            // `AlignAbsolute` keeps the text at the left under right-to-left too. Without it Qt
            // mirrors `AlignLeft`, and the ink would fall outside `place`.
            painter.drawText(QRect(10, 0, drawn.width() - 20, drawn.height()), Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter, quantity);
        }
        const auto expected = inkFrom(laid, Qt::white);
        int count = 0;
        for (std::size_t y = 0; y < shown.size(); ++y) {
            for (std::size_t x = 0; x < shown[y].size(); ++x) count += shown[y][x] != expected[y][x];
        }
        return count;
    };
    const int asArabic = mismatches(Qt::RightToLeft);
    const int asEnglish = mismatches(Qt::LeftToRight);
    // Compares the two counts instead of asking for a perfect match, since the row may be drawn
    // with slightly different smoothing. The Arabic order has to fit more than three times better:
    // 100 against 301 passes, 100 against 300 does not.
    EXPECT_LT(asArabic * 3, asEnglish) << "pixels unlike the quantity read right to left: " << asArabic << ", left to right: " << asEnglish;
}

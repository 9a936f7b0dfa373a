/*
 * Checks the tab list kept by WorkspaceController, the values and type mappings it rests on, and
 * the command list of CommandRegistry. The controller tests open, activate, close and cycle tabs,
 * then read the result back through state(), whose tabs and activeId are compared with the ids
 * openNewTab returned. Steps within a test build on the tabs left by earlier steps, so moving or
 * dropping one changes what later lines expect. The registry test likewise carries one registry
 * through registering, replacing and removing.
 */
#include "features/shell/presentation/command_palette/command_registry.h"
#include "features/shell/presentation/workspace/workspace_controller.h"

#include <QSignalSpy>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Names come out in tab order, so one comparison checks order, duplicates and count together.
QStringList types(const WorkspaceController& w) {
    QStringList names;
    for (const WorkspaceTab& t : w.state().tabs) names << workspaceTabTypeName(t.type);
    return names;
}

// An activeId that matches no open tab also ends up as "none", because activeTab() is then null.
QString activeType(const WorkspaceController& w) {
    const WorkspaceTab* tab = w.state().activeTab();
    return tab ? workspaceTabTypeName(tab->type) : QStringLiteral("none");
}

}  // namespace

TEST(WorkspaceController, SingleInstanceTypesReactivateAndOthersOpenAgain) {
    WorkspaceController w;
    // The spy has to exist before the first tab is opened, or that change would not be counted.
    QSignalSpy changes(&w, &WorkspaceController::changed);
    const QString ledgers = w.openNewTab("Ledgers", WorkspaceTabType::ledgerList);
    const QString pay1 = w.openNewTab("Payment", WorkspaceTabType::payment);
    const QString pay2 = w.openNewTab("Payment", WorkspaceTabType::payment);
    EXPECT_NE(pay1, pay2);
    EXPECT_FALSE(QUuid::fromString(pay1).isNull());
    // 32 hex digits and 4 hyphens: the id is written without braces, which would make it 38.
    EXPECT_EQ(pay1.size(), 36);
    EXPECT_EQ(w.openNewTab("Something else", WorkspaceTabType::ledgerList), ledgers) << "the title is dropped";
    EXPECT_EQ(types(w), (QStringList{"ledgerList", "payment", "payment"}));
    EXPECT_EQ(w.state().tabs[0].title, "Ledgers");
    EXPECT_EQ(w.state().activeId, ledgers);
    // One signal for each of the four openNewTab calls: the last adds no tab but still moves the
    // active one from pay2 to ledgers.
    EXPECT_EQ(changes.count(), 4);
    // Every one of the eight single-instance types, and no other, re-activates its tab.
    int single = 0;
    for (WorkspaceTabType type : allWorkspaceTabTypes()) single += isSingleInstance(type) ? 1 : 0;
    EXPECT_EQ(single, 8);
    EXPECT_TRUE(isSingleInstance(WorkspaceTabType::currencies));
    EXPECT_FALSE(isSingleInstance(WorkspaceTabType::costCentres));
}

TEST(WorkspaceController, ClosingPicksTheLastTabAndCyclingWraps) {
    WorkspaceController w;
    const QString a = w.openNewTab("A", WorkspaceTabType::contra);
    const QString b = w.openNewTab("B", WorkspaceTabType::journal);
    const QString c = w.openNewTab("C", WorkspaceTabType::sales);
    w.setActive(b);
    w.closeTab(b);
    EXPECT_EQ(w.state().activeId, c) << "the last of [A, C]";
    w.closeTab(a);
    EXPECT_EQ(w.state().activeId, c);
    const QString d = w.openNewTab("D", WorkspaceTabType::purchase);
    w.setActive(c);
    w.closeTab(d);
    EXPECT_EQ(w.state().activeId, c) << "closing another tab keeps the active one";
    w.closeTab(QStringLiteral("no such id"));
    EXPECT_EQ(types(w), QStringList{"sales"});

    // The tabs are now [C, E] with E active, since opening a tab activates it.
    const QString e = w.openNewTab("E", WorkspaceTabType::receipt);
    w.cycleTab(true);
    EXPECT_EQ(w.state().activeId, c) << "forward from the last wraps to the first";
    w.cycleTab(false);
    EXPECT_EQ(w.state().activeId, e) << "backward from the first wraps to the last";
    w.setActive(QStringLiteral("gone"));
    EXPECT_EQ(activeType(w), "none");
    // Even a backward step lands on C, not on E at the end.
    w.cycleTab(false);
    EXPECT_EQ(w.state().activeId, c) << "with no active tab the first becomes active";

    w.closeActiveTab();
    // The first close leaves E active, so this second one has a tab to remove.
    w.closeActiveTab();
    EXPECT_TRUE(w.state().tabs.empty());
    EXPECT_FALSE(w.state().activeId.has_value());
    // With no tabs left there is nothing to wrap to, and both calls must leave activeId empty.
    w.cycleTab(true);
    w.closeActiveTab();
    EXPECT_FALSE(w.state().activeId.has_value());
}

TEST(WorkspaceController, TabValuesCompareByAllThreeFields) {
    const WorkspaceTab tab{QStringLiteral("id-1"), QStringLiteral("Pay rent"), WorkspaceTabType::payment};
    EXPECT_EQ(tab.toString(), "WorkspaceTab(id: id-1, title: Pay rent, type: WorkspaceTabType.payment)");
    WorkspaceTab other = tab;
    // Equal tabs must hash alike, or hashed containers would miss them.
    EXPECT_EQ(qHash(other), qHash(tab));
    other.title = QStringLiteral("Payment");
    EXPECT_NE(other, tab);
    EXPECT_EQ(workspaceTabTypeFor(VoucherType::creditNote), WorkspaceTabType::creditNote);
    EXPECT_EQ(workspaceTabTypeFor(VoucherType::receiptNote), WorkspaceTabType::receiptNote);
    EXPECT_EQ(voucherTypeOf(WorkspaceTabType::deliveryNote), VoucherType::deliveryNote);
    EXPECT_EQ(voucherTypeOf(WorkspaceTabType::ledgerList), std::nullopt);
}

TEST(CommandRegistry, MatchesLabelsAndKeywordsAndReplacesById) {
    const PaletteCommand pay{"open-payment", "New Payment Voucher", QStringLiteral("F5"), {"payment", "voucher"}, {}};
    const PaletteCommand credit{"open-credit-note", "New Credit Note", {}, {"credit", "note", "return"}, {}};
    EXPECT_TRUE(pay.matches(""));
    EXPECT_TRUE(pay.matches("PAY"));
    // "return" occurs only among the keywords, so this match cannot come from the label.
    EXPECT_TRUE(credit.matches("return"));
    EXPECT_TRUE(pay.matches(" ")) << "one space matches a label with a space";
    EXPECT_FALSE(pay.matches("  pay")) << "the query is not trimmed";
    EXPECT_FALSE(pay.matches("F5")) << "shortcut texts are not searched";

    CommandRegistry registry;
    registry.registerAll({pay, credit});
    registry.registerAll({PaletteCommand{"open-payment", "Payment again", {}, {}, {}}});
    // Fatal on a wrong size, because the lines below index into the list.
    ASSERT_EQ(registry.commands().size(), 2u);
    EXPECT_EQ(registry.commands()[0].id, "open-credit-note");
    EXPECT_EQ(registry.commands()[1].label, "Payment again") << "registered again: replaced and moved to the end";
    registry.unregister({"open-credit-note", "not registered"});
    ASSERT_EQ(registry.commands().size(), 1u);
    EXPECT_EQ(registry.commands()[0].id, "open-payment");
}

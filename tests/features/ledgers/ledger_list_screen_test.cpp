#include "core/errors/friendly_error_message.h"
#include "core/localization/accounting_labels.h"
#include "core/widgets/app_messenger.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/styled_label.h"
#include "data/rbac/permission_denied_exception.h"
#include "data/repositories/currency_repository.h"
#include "data/repositories/ledger_repository.h"
#include "features/ledgers/presentation/chart_views.h"
#include "features/ledgers/presentation/create_panels.h"
#include "features/ledgers/presentation/ledger_detail_panels.h"
#include "features/ledgers/presentation/ledger_list_screen.h"
#include "features/ledgers/presentation/party_details_fields.h"
#include "masters_screens_fixture.h"
#include "features/reports/report_layout_checks.h"
#include "support/shows_whole.h"
#include "support/vertical_dividers.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

using Mode = LedgerListScreen::PanelMode;

class LedgerListScreenTest : public MastersScreensFixture {
protected:
    std::int64_t systemGroup(LedgerNature nature) {
        return db().ledgerGroups().selectSingle(QStringLiteral("WHERE is_system_default = 1 AND nature_type = ?"),
                                                {enumName(nature)}).id;
    }
    Ledger ledgerNamed(const QString& name) { return db().ledgers().selectSingle(QStringLiteral("WHERE name = ?"), {name}); }
    const LedgerRepository& ledgers() { return scope().ledgers(); }

    // Sends a key to whatever has the focus inside the screen, as a keyboard would.
    static void press(QWidget* screen, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : screen;
        QTest::keyClick(target, key, modifiers);
    }
    // Moves to a row of a list from the keyboard and chooses it with Enter.
    static void chooseRow(ChartListView* view, int row) {
        view->setFocus(Qt::TabFocusReason);
        QTest::keyClick(view, Qt::Key_Home);
        for (int i = 0; i < row; ++i) QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
    }
    static int rowOf(LedgerListScreen* screen, const QString& text) { return static_cast<int>(screen->treeTexts().indexOf(text)); }
    static int ledgerRow(LedgerListScreen* screen, const QString& name) {
        const auto& listed = screen->listedLedgers();
        for (std::size_t i = 0; i < listed.size(); ++i) {
            if (listed[i].name == name) return static_cast<int>(i);
        }
        return -1;
    }
    static void waitClosed(LedgerListScreen* screen) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->panelMode() == Mode::empty; }, 10000));
    }
};

}  // namespace

TEST_F(LedgerListScreenTest, BuildsASmallChartFromTheKeyboardAndRefusesAViewer) {
    auto* screen = open<LedgerListScreen>();
    EXPECT_EQ(screen->treeTexts(), QStringList({"All Ledgers", "Assets", "Equity", "Expenses", "Income", "Liabilities"}));
    shoot(QStringLiteral("chart_empty_en_light"));
    const std::int64_t liabilities = systemGroup(LedgerNature::liability);
    const std::int64_t assets = systemGroup(LedgerNature::asset);
    const auto outboxBefore = count(QStringLiteral("delta_sync_queue"));

    // A group under a system group.
    press(screen, Qt::Key_G, Qt::AltModifier);
    ASSERT_EQ(screen->panelMode(), Mode::createGroup);
    CreateGroupPanel* groupForm = screen->createGroupPanel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return groupForm->nameField()->hasFocus(); }));
    pick(groupForm->natureBox(), QStringLiteral("Liability"));
    EXPECT_TRUE(groupForm->cashOrBankBox()->isHidden());
    pick(groupForm->parentBox(), QStringLiteral("Liabilities"));
    typeInto(groupForm->nameField(), QStringLiteral("  Short-term loans "));
    // The screen's keys work from inside a field and keep an open panel as typed.
    QTest::keyClick(groupForm->nameField(), Qt::Key_G, Qt::AltModifier);
    ASSERT_EQ(screen->createGroupPanel(), groupForm);
    EXPECT_EQ(groupForm->nameField()->text(), "  Short-term loans ");
    shoot(QStringLiteral("chart_create_group_en_light"));
    EXPECT_TRUE(dividersRunTheirColumnsHeight(screen));
    QTest::keyClick(groupForm->nameField(), Qt::Key_Return);
    waitClosed(screen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->treeTexts().contains("Short-term loans"); }, 10000));
    EXPECT_EQ(screen->treeTexts().last(), "Short-term loans");  // under Liabilities, the last root
    const LedgerGroup loans = db().ledgerGroups().selectSingle(QStringLiteral("WHERE name = ?"), {QStringLiteral("Short-term loans")});
    EXPECT_EQ(loans.parentGroupId, liabilities);
    EXPECT_EQ(loans.natureType, LedgerNature::liability);

    // Two ledgers of an asset group, one a party with a VAT number, and a liability with an opening balance.
    const auto createLedger = [&](const QString& name, const QString& group, const QString& opening,
                                  const std::function<void(CreateLedgerPanel*)>& more = {}) {
        press(screen, Qt::Key_C, Qt::AltModifier);
        ASSERT_EQ(screen->panelMode(), Mode::createLedger);
        CreateLedgerPanel* form = screen->createLedgerPanel();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->nameField()->hasFocus(); }));
        pick(form->groupBox(), group);
        form->openingField()->selectAll();
        typeInto(form->openingField(), opening);
        if (more) more(form);
        typeInto(form->nameField(), name);
        QTest::keyClick(form->nameField(), Qt::Key_Return);
        waitClosed(screen);
    };
    createLedger(QStringLiteral("Cash"), QStringLiteral("Assets"), QStringLiteral("1,000"));
    createLedger(QStringLiteral("Al Noor Trading"), QStringLiteral("Assets"), QStringLiteral("0"), [&](CreateLedgerPanel* form) {
        EXPECT_TRUE(form->currencyBox()->parentWidget()->isHidden());  // one currency: no choice
        ASSERT_TRUE(form->partyFields()->showsPartySection());
        typeInto(form->partyFields()->field("vat"), QStringLiteral("300000000000003"));
        shoot(QStringLiteral("chart_create_ledger_en_light"));
    });
    createLedger(QStringLiteral("Bank loan"), QStringLiteral("Short-term loans"), QStringLiteral("7.25"), [&](CreateLedgerPanel* form) {
        EXPECT_EQ(form->openingHelpText(),
                  "Entered as a credit balance, the usual side for this group. Put a minus in front for a debit balance.");
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->listedLedgers().size() == 3; }, 10000));

    const Ledger cash = ledgerNamed(QStringLiteral("Cash"));
    const Ledger party = ledgerNamed(QStringLiteral("Al Noor Trading"));
    const Ledger loan = ledgerNamed(QStringLiteral("Bank loan"));
    EXPECT_EQ(cash.groupId, assets);
    EXPECT_EQ(cash.openingBalanceMinor, 100000);
    EXPECT_EQ(cash.currentBalanceMinor, 100000);
    EXPECT_EQ(loan.groupId, loans.id);
    EXPECT_EQ(loan.openingBalanceMinor, -725);
    EXPECT_EQ(loan.currentBalanceMinor, -725);
    const auto profiles = db().partyTaxProfiles().select();
    ASSERT_EQ(profiles.size(), 1u);  // only the party has a profile
    EXPECT_EQ(profiles[0].ledgerId, party.id);
    EXPECT_EQ(profiles[0].vatRegistrationNumber, "300000000000003");
    EXPECT_EQ(profiles[0].countryCode, "SA");
    EXPECT_EQ(screen->openingTotal(), 100000 - 725);

    // One audit row per write, in order, and the outbox: a group insert, then per ledger an insert and an update.
    QStringList audited;
    for (const auto& row : db().auditComplianceLog().select(QStringLiteral("WHERE entity_type <> 'operator' ORDER BY id"))) {
        audited << row.entityType + u'/' + row.action;
    }
    EXPECT_EQ(audited, QStringList({"ledger_group/create", "ledger/create", "ledger/updatePartyDetails", "ledger/create",
                                    "ledger/updatePartyDetails", "ledger/create", "ledger/updatePartyDetails"}));
    const auto queued = db().deltaSyncQueue().select(QStringLiteral("WHERE id > ? ORDER BY id"), {outboxBefore});
    ASSERT_EQ(queued.size(), 7u);
    EXPECT_EQ(queued[0].payloadJson,
              QStringLiteral(R"({"id":%1,"name":"Short-term loans","natureType":"liability","parentGroupId":%2})").arg(loans.id).arg(liabilities));
    EXPECT_EQ(queued[5].payloadJson,
              QStringLiteral(R"({"id":%1,"name":"Bank loan","groupId":%2,"currencyId":1,"openingBalanceMinor":"-725"})").arg(loan.id).arg(loans.id));
    EXPECT_EQ(queued[6].payloadJson,
              QStringLiteral(R"({"id":%1,"maintainBillWise":false,"taxRatePercent":null,"taxLedgerId":null,"defaultVatTreatment":null})").arg(loan.id));
    chooseRow(screen->ledgerTable(), ledgerRow(screen, QStringLiteral("Al Noor Trading")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->ledgerPanel() && screen->ledgerPanel()->partyFields(); }, 10000));
    shoot(QStringLiteral("chart_party_ledger_en_light"));

    // A viewer's attempt is refused with the role sentence and writes nothing.
    session().signIn(addViewer());
    const auto ledgerCount = count(QStringLiteral("ledgers"));
    const auto auditCount = count(QStringLiteral("audit_compliance_log"));
    const auto outboxCount = count(QStringLiteral("delta_sync_queue"));
    screen->setFocus();
    press(screen, Qt::Key_C, Qt::AltModifier);
    CreateLedgerPanel* form = screen->createLedgerPanel();
    ASSERT_NE(form, nullptr);
    typeInto(form->nameField(), QStringLiteral("Sneaky"));
    QTest::keyClick(form->nameField(), Qt::Key_Return);
    const QString refusal = friendlyErrorMessage(
        AppLanguage::english, std::make_exception_ptr(PermissionDeniedException(GuardedAction::createLedgers, OperatorRole::viewer)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isBusy() && !form->errorText().isEmpty(); }, 10000));
    EXPECT_EQ(form->errorText(), QStringLiteral("Could not create ledger. ") + refusal);
    EXPECT_EQ(screen->panelMode(), Mode::createLedger);
    EXPECT_EQ(form->nameField()->text(), "Sneaky");
    EXPECT_EQ(count(QStringLiteral("ledgers")), ledgerCount);
    EXPECT_EQ(count(QStringLiteral("audit_compliance_log")), auditCount);
    EXPECT_EQ(count(QStringLiteral("delta_sync_queue")), outboxCount);
}

TEST_F(LedgerListScreenTest, ListsTheTreeByCodeUnitAndFiltersBySubtree) {
    const std::int64_t assets = systemGroup(LedgerNature::asset);
    const std::int64_t expenses = systemGroup(LedgerNature::expense);
    const std::int64_t beta = ledgers().createGroup(false, false, QStringLiteral("beta"), LedgerNature::asset, assets);
    ledgers().createGroup(false, false, QStringLiteral("Alpha"), LedgerNature::asset, assets);
    const std::int64_t alpha = ledgers().createGroup(false, false, QStringLiteral("alpha"), LedgerNature::asset, assets);
    const std::int64_t deep = ledgers().createGroup(false, false, QStringLiteral("Deep"), LedgerNature::asset, beta);
    ledgers().createLedger(1, beta, QStringLiteral("Bank"), 5000);
    ledgers().createLedger(1, deep, QStringLiteral("Vault"), 250);
    ledgers().createLedger(1, alpha, QStringLiteral("Petty"), 75);
    ledgers().createLedger(1, expenses, QStringLiteral("Rent"), 0);

    auto* screen = open<LedgerListScreen>();
    EXPECT_EQ(screen->treeTexts(), QStringList({"All Ledgers", "Assets", "Alpha", "alpha", "beta", "Deep", "Equity", "Expenses",
                                                "Income", "Liabilities"}));
    EXPECT_EQ(screen->listedLedgers().size(), 4u);
    EXPECT_EQ(screen->openingTotal(), 5325);

    chooseRow(screen->groupTree(), rowOf(screen, "beta"));
    EXPECT_EQ(screen->panelMode(), Mode::viewGroup);
    EXPECT_EQ(screen->groupFilter(), beta);
    ASSERT_EQ(screen->listedLedgers().size(), 2u);  // beta and the group below it
    EXPECT_EQ(screen->listedLedgers()[0].name, "Bank");
    EXPECT_EQ(screen->openingTotal(), 5250);
    EXPECT_EQ(screen->closingTotal(), 5250);

    // Choosing a ledger keeps the filter; "All Ledgers" closes the panel and clears the filter.
    chooseRow(screen->ledgerTable(), 1);
    EXPECT_EQ(screen->panelMode(), Mode::viewLedger);
    EXPECT_EQ(screen->groupFilter(), beta);
    ASSERT_NE(screen->ledgerPanel(), nullptr);
    EXPECT_EQ(screen->ledgerPanel()->nameField()->text(), "Vault");
    chooseRow(screen->groupTree(), 0);
    EXPECT_EQ(screen->panelMode(), Mode::empty);
    EXPECT_EQ(screen->selectedId(), std::nullopt);
    EXPECT_EQ(screen->groupFilter(), std::nullopt);
    EXPECT_EQ(screen->listedLedgers().size(), 4u);
    shoot(QStringLiteral("chart_browsing_en_light"));

    // A group with nothing below it shows only the empty sentence.
    chooseRow(screen->groupTree(), rowOf(screen, "Income"));
    EXPECT_TRUE(screen->showsEmptyTable());

    // A posting elsewhere moves the closing figures without any action here.
    db().customStatement(QStringLiteral("UPDATE ledgers SET current_balance_minor = -900 WHERE name = 'Rent'"));
    chooseRow(screen->groupTree(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->closingTotal() == 5325 - 900; }, 10000));

    // Arabic: system groups by their Arabic names, code unit by code unit.
    screen = open<LedgerListScreen>(true);
    const auto name = [](LedgerNature n) { return localisedDefaultGroupName(AppLanguage::arabic, n); };
    QStringList roots;
    for (const QString& text : screen->treeTexts()) {
        if (text == name(LedgerNature::asset) || text == name(LedgerNature::income) || text == name(LedgerNature::liability) ||
            text == name(LedgerNature::expense) || text == name(LedgerNature::equity)) {
            roots << text;
        }
    }
    EXPECT_EQ(roots, QStringList({name(LedgerNature::asset), name(LedgerNature::income), name(LedgerNature::liability),
                                  name(LedgerNature::expense), name(LedgerNature::equity)}));
    chooseRow(screen->groupTree(), 1);
    shoot(QStringLiteral("chart_browsing_ar_light"));
    press(screen, Qt::Key_C, Qt::AltModifier);
    ASSERT_NE(screen->createLedgerPanel(), nullptr);
    shoot(QStringLiteral("chart_create_ledger_ar_light"));

    screen = open<LedgerListScreen>(false, true);
    chooseRow(screen->ledgerTable(), 0);
    shoot(QStringLiteral("chart_browsing_en_dark"));
    screen = open<LedgerListScreen>(true, true);
    press(screen, Qt::Key_G, Qt::AltModifier);
    shoot(QStringLiteral("chart_create_group_ar_dark"));
}

// The opening and closing figures of every row and of the totals end by their last digit on one
// line under their heading's end, in both languages: a figure reads left to right in Arabic too,
// so only its right end lines up the places.
TEST_F(LedgerListScreenTest, FiguresEndByTheirLastDigitUnderTheirHeadingInBothLanguages) {
    const std::int64_t assets = systemGroup(LedgerNature::asset);
    ledgers().createLedger(1, assets, QStringLiteral("Bank"), 500000);
    ledgers().createLedger(1, assets, QStringLiteral("Petty"), 75);
    ledgers().createLedger(1, assets, QStringLiteral("Vault"), 250);
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        auto* screen = open<LedgerListScreen>(arabic);
        ChartListView* table = screen->ledgerTable();
        ASSERT_EQ(table->model()->rowCount(), 3);
        QCoreApplication::processEvents();
        QWidget* window = screen->window();
        const QImage shown = window->grab().toImage();
        const QPoint viewport = table->viewport()->mapTo(window, QPoint(0, 0));
        const Qt::LayoutDirection direction = table->layoutDirection();
        for (const bool closing : {false, true}) {
            std::vector<int> ends;
            QRect column;
            for (int row = 0; row < 3; ++row) {
                const auto columns = LedgerRowPainter::columns(table->visualRect(table->model()->index(row, 0)), direction);
                column = (closing ? columns.closing : columns.opening).translated(viewport);
                ends.push_back(report_checks::inkRange(shown, column).second);
            }
            for (LedgerTableEdgeRow* edge : screen->findChildren<LedgerTableEdgeRow*>()) {
                const QRect place(QPoint(column.left(), edge->mapTo(window, QPoint(0, 0)).y()), QSize(column.width(), edge->height()));
                ends.push_back(report_checks::inkRange(shown, place).second);
            }
            const auto [low, high] = std::minmax_element(ends.begin(), ends.end());
            EXPECT_GE(*low, 0);
            EXPECT_LE(*high - *low, 2) << (closing ? "closing" : "opening") << " figures and heading end from x " << *low << " to " << *high;
        }
    }
}

TEST_F(LedgerListScreenTest, LedgerPanelRenamesAndKeepsWhatNoFieldShows) {
    const std::int64_t assets = systemGroup(LedgerNature::asset);
    const std::int64_t equity = systemGroup(LedgerNature::equity);
    const std::int64_t customer = ledgers().createLedger(1, assets, QStringLiteral("Gulf Imports"));
    const std::int64_t capital = ledgers().createLedger(1, equity, QStringLiteral("Capital"), -500000);
    PartyDetailsInput stored;
    stored.postalCode = QStringLiteral("D02 X285");
    stored.countryCode = QStringLiteral("IE");
    stored.city = QStringLiteral("Dublin");
    ledgers().updatePartyDetails(stored, customer, owner_);

    auto* screen = open<LedgerListScreen>();
    chooseRow(screen->ledgerTable(), ledgerRow(screen, "Gulf Imports"));
    LedgerDetailPanel* panel = screen->ledgerPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->partyFields() != nullptr; }, 10000));
    EXPECT_EQ(panel->partyFields()->field("city")->text(), "Dublin");
    typeInto(panel->partyFields()->field("phone"), QStringLiteral("  0551234567 "));
    panel->saveDetailsButton()->setFocus();
    QTest::keyClick(panel->saveDetailsButton(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->isSaving(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ledgers().partyProfile(customer)->phoneNumber == "0551234567"; }, 10000));
    const PartyTaxProfile kept = *ledgers().partyProfile(customer);
    EXPECT_EQ(kept.postalCode, "D02 X285");  // no field shows it, and it stays
    EXPECT_EQ(kept.countryCode, "IE");

    // Renaming trims; an unchanged or blank name calls nothing.
    const auto audits = [&] { return count(QStringLiteral("audit_compliance_log")); };
    const auto before = audits();
    panel->nameField()->selectAll();
    typeInto(panel->nameField(), QStringLiteral("   "));
    QTest::keyClick(panel->nameField(), Qt::Key_Return);
    panel->nameField()->setText(QStringLiteral("Gulf Imports"));
    QTest::keyClick(panel->nameField(), Qt::Key_Return);
    EXPECT_EQ(audits(), before);
    panel->nameField()->selectAll();
    typeInto(panel->nameField(), QStringLiteral("  Gulf Imports Co "));
    QTest::keyClick(panel->nameField(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ledgerNamed(QStringLiteral("Gulf Imports Co")).id == customer; }, 10000));

    // An equity ledger shows no fields; saving keeps its loaded details as they were.
    chooseRow(screen->ledgerTable(), ledgerRow(screen, "Capital"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->ledgerPanel()->partyFields() != nullptr; }, 10000));
    EXPECT_TRUE(screen->ledgerPanel()->partyFields()->isHidden());
    EXPECT_EQ(screen->ledgerPanel()->nameField()->text(), "Capital");
    QTest::keyClick(screen->ledgerPanel()->saveDetailsButton(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->ledgerPanel()->isSaving(); }, 10000));
    EXPECT_FALSE(ledgers().partyProfile(capital));

    // A viewer's rename is refused with one snack bar and the typed name stays.
    session().signIn(addViewer());
    panel = screen->ledgerPanel();
    panel->nameField()->selectAll();
    typeInto(panel->nameField(), QStringLiteral("Owner's capital"));
    QTest::keyClick(panel->nameField(), Qt::Key_Return);
    const QString refusal = friendlyErrorMessage(
        AppLanguage::english, std::make_exception_ptr(PermissionDeniedException(GuardedAction::renameLedgers, OperatorRole::viewer)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host_->messenger()->currentText() == refusal; }, 10000));
    EXPECT_EQ(panel->nameField()->text(), "Owner's capital");
    EXPECT_EQ(ledgerNamed(QStringLiteral("Capital")).id, capital);
}

TEST_F(LedgerListScreenTest, CreatingALedgerWhoseDetailsFailDoesNotCreateItTwice) {
    auto* screen = open<LedgerListScreen>();
    press(screen, Qt::Key_C, Qt::AltModifier);
    CreateLedgerPanel* form = screen->createLedgerPanel();
    ASSERT_NE(form, nullptr);
    typeInto(form->nameField(), QStringLiteral("Big customer"));
    // A credit limit beyond what the books can hold fails the party details after the ledger is made.
    typeInto(form->partyFields()->field("creditLimit"), QStringLiteral("99999999999999999999999"));
    QTest::keyClick(form->nameField(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isBusy() && !form->errorText().isEmpty(); }, 10000));
    EXPECT_TRUE(form->errorText().startsWith("Could not create ledger. "));
    EXPECT_EQ(db().ledgers().select(QStringLiteral("WHERE name = 'Big customer'")).size(), 1u);

    form->partyFields()->field("creditLimit")->selectAll();
    typeInto(form->partyFields()->field("creditLimit"), QStringLiteral("2,500"));
    QTest::keyClick(form->nameField(), Qt::Key_Return);
    waitClosed(screen);
    const auto made = db().ledgers().select(QStringLiteral("WHERE name = 'Big customer'"));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(ledgers().partyProfile(made[0].id)->creditLimitMinor, BigInt(250000));
}

TEST_F(LedgerListScreenTest, GroupPanelWritesOnlyTheFlagsItsNatureOffers) {
    const std::int64_t liabilities = systemGroup(LedgerNature::liability);
    LedgerGroupsCompanion flags;
    flags.isCashOrBank = true;
    db().ledgerGroups().update(flags, QStringLiteral("WHERE id = ?"), {liabilities});

    auto* screen = open<LedgerListScreen>();
    chooseRow(screen->groupTree(), rowOf(screen, "Liabilities"));
    GroupDetailPanel* panel = screen->groupPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->cashOrBankBox()->isHidden());
    EXPECT_EQ(panel->currentBox()->text(), "Current liability");
    panel->currentBox()->setFocus();
    QTest::keyClick(panel->currentBox(), Qt::Key_Space);
    EXPECT_FALSE(db().ledgerGroups().selectSingle(QStringLiteral("WHERE id = ?"), {liabilities}).isCurrent);  // not before Save
    QTest::keyClick(panel->saveButton(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return db().ledgerGroups().selectSingle(QStringLiteral("WHERE id = ?"), {liabilities}).isCurrent;
    }, 10000));
    EXPECT_FALSE(db().ledgerGroups().selectSingle(QStringLiteral("WHERE id = ?"), {liabilities}).isCashOrBank);

    chooseRow(screen->groupTree(), rowOf(screen, "Income"));
    EXPECT_TRUE(screen->groupPanel()->currentBox()->parentWidget()->isHidden());
}

// The help over an asset group's flags is read whole beside the chart in both languages and themes.
TEST_F(LedgerListScreenTest, TheGroupFlagsHelpShowsWholeInBothLanguages) {
    const char* names[] = {"en_light", "ar_light", "en_dark", "ar_dark"};
    for (int i = 0; i < 4; ++i) {
        auto* screen = open<LedgerListScreen>(i % 2 == 1, i >= 2);
        chooseRow(screen->groupTree(), rowOf(screen, i % 2 == 1 ? "الأصول" : "Assets"));
        GroupDetailPanel* panel = screen->groupPanel();
        ASSERT_NE(panel, nullptr) << names[i];
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->cashOrBankBox()->isVisible(); }, 5000)) << names[i];
        QCoreApplication::processEvents();
        EXPECT_TRUE(showsWhole(panel->explanationLabel())) << names[i];
        shoot(QStringLiteral("chart_group_flags_") + QString::fromLatin1(names[i]));
    }
}

TEST_F(LedgerListScreenTest, PartyFieldsEmitWhatIsTyped) {
    auto* screen = open<LedgerListScreen>();
    std::vector<Ledger> none;
    PartyDetailsInput last;
    auto* fields = new PartyDetailsFields(LedgerNature::asset, none, std::nullopt, 2, PartyDetailsInput{},
                                          [&](const PartyDetailsInput& in) { last = in; }, screen);
    struct Case {
        const char* field;
        QString typed;
        std::function<void(const PartyDetailsInput&)> check;
    };
    const std::vector<Case> cases = {
        {"vat", "  ", [](const PartyDetailsInput& in) { EXPECT_FALSE(in.vatRegistrationNumber); }},
        {"creditLimit", "2,500", [](const PartyDetailsInput& in) { EXPECT_EQ(in.creditLimitMinor, BigInt(250000)); }},
        {"creditLimit", "2.5x", [](const PartyDetailsInput& in) { EXPECT_EQ(in.creditLimitMinor, BigInt(0)); }},
        {"creditLimit", "", [](const PartyDetailsInput& in) { EXPECT_FALSE(in.creditLimitMinor); }},
        {"creditPeriod", "30", [](const PartyDetailsInput& in) { EXPECT_EQ(in.creditPeriodDays, 30); }},
        {"creditPeriod", "30.5", [](const PartyDetailsInput& in) { EXPECT_FALSE(in.creditPeriodDays); }},
        {"taxRate", "15", [](const PartyDetailsInput& in) { EXPECT_EQ(in.taxRatePercent, 15.0); }},
        {"taxRate", QStringLiteral("١٥"), [](const PartyDetailsInput& in) { EXPECT_FALSE(in.taxRatePercent); }},
    };
    for (const Case& c : cases) {
        QLineEdit* field = fields->field(c.field);
        field->clear();
        typeInto(field, c.typed.isEmpty() ? QStringLiteral("x") : c.typed);
        if (c.typed.isEmpty()) QTest::keyClick(field, Qt::Key_Backspace);
        c.check(last);
    }
    QTest::keyClick(fields->billWiseBox(), Qt::Key_Space);
    EXPECT_TRUE(last.maintainBillWise);
    EXPECT_EQ(last.countryCode, "SA");

    PartyDetailsInput withRate;
    withRate.taxRatePercent = 15.0;
    auto* again = new PartyDetailsFields(LedgerNature::income, none, std::nullopt, 2, withRate, {}, screen);
    EXPECT_EQ(again->field("taxRate")->text(), "15.0");
    EXPECT_TRUE(again->showsTaxSection());
    EXPECT_FALSE(again->showsPartySection());
}

TEST_F(LedgerListScreenTest, NoTaxLedgerReadsNoneInTheSecondaryTextColour) {
    open<LedgerListScreen>();
    const std::int64_t currency = db().currencies().selectOne()->id;
    const std::int64_t group = db().ledgerGroups().selectOne()->id;
    scope().ledgers().createLedger(currency, group, QStringLiteral("VAT output"));
    const std::vector<Ledger> ledgers = scope().ledgers().ledgers();
    ASSERT_FALSE(ledgers.empty());
    auto* fields = new PartyDetailsFields(LedgerNature::income, ledgers, std::nullopt, 2, PartyDetailsInput{}, {}, host_.get());
    host_->layout()->addWidget(fields);
    fields->show();
    ChoiceBox* box = fields->taxLedgerBox();
    // Room for the whole name: a box too narrow for it ends it in an ellipsis.
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("VAT output")) + 80);
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->isVisible(); }));
    // The darkest ink of the closed drop-down: its text in the light theme.
    const auto darkest = [&] {
        const QImage image = box->grab().toImage();
        int least = 255;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) least = std::min(least, qGray(image.pixel(x, y)));
        }
        return least;
    };
    EXPECT_EQ(box->currentText(), "None");
    EXPECT_TRUE(box->showsQuietEntry());
    const int none = darkest();
    pick(box, ledgers.front().name);
    EXPECT_FALSE(box->showsQuietEntry());
    const int chosen = darkest();
    // The primary text is #17181C; the secondary the same at 64 % over white.
    EXPECT_LT(chosen, 60);
    EXPECT_GT(none, 90) << "None is not drawn in the primary text colour";
    pick(box, QStringLiteral("None"));
    EXPECT_GT(darkest(), 90);
    shoot(QStringLiteral("party_details_tax_none_en_light"));
}

TEST_F(LedgerListScreenTest, ReadsTheOpeningInTheBaseCurrencyWhateverTheLedgersCurrency) {
    const std::int64_t yen = scope().currencies().createCurrency(0, QStringLiteral("JPY"), QStringLiteral("¥"));
    auto* screen = open<LedgerListScreen>();
    press(screen, Qt::Key_C, Qt::AltModifier);
    CreateLedgerPanel* form = screen->createLedgerPanel();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->currencyBox()->parentWidget()->isHidden());  // two currencies: a choice
    EXPECT_EQ(form->currencyBox()->currentText(), "SAR");
    pick(form->currencyBox(), QStringLiteral("JPY"));
    pick(form->groupBox(), QStringLiteral("Expenses"));
    EXPECT_EQ(form->openingHelpText(),
              "Entered as a debit balance, the usual side for this group. Put a minus in front for a credit balance.");
    form->openingField()->selectAll();
    typeInto(form->openingField(), QStringLiteral("12.345"));
    typeInto(form->nameField(), QStringLiteral("Tokyo office rent"));
    QTest::keyClick(form->nameField(), Qt::Key_Return);
    waitClosed(screen);
    const Ledger rent = ledgerNamed(QStringLiteral("Tokyo office rent"));
    EXPECT_EQ(rent.currencyId, yen);
    EXPECT_EQ(rent.openingBalanceMinor, 1235);  // two places of the base currency, half up
    EXPECT_EQ(rent.groupId, systemGroup(LedgerNature::expense));
}

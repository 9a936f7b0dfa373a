#include "features/currency/presentation/currency_screen.h"
#include "features/ledgers/presentation/chart_views.h"
#include "features/ledgers/presentation/cost_centres_screen.h"
#include "features/ledgers/presentation/create_panels.h"
#include "features/ledgers/presentation/ledger_list_screen.h"
#include "features/reports/presentation/reports_hub_screen.h"
#include "support/focus_after_actions.h"

// Esc from the operators' names, and from the form that creates the first operator, goes back to
// the company list with the keyboard on the card of the company just left.
TEST_P(FocusAfterActionsTest, BackToTheCompaniesTheCardJustLeftHasTheFocus) {
    OperatorLoginScreen* names = login();
    ASSERT_TRUE(QTest::qWaitFor([&] { return names->mode() == OperatorLoginScreen::Mode::grid; }, 10000));
    expectFocusAfter(QStringLiteral("the names shown"), [&](QWidget* focus) { return names->operatorCards().contains(focus); });
    press(Qt::Key_Escape);
    CompanySetupScreen* companies = gateway();
    ASSERT_TRUE(QTest::qWaitFor([&] { return companies->grid()->cards().size() == 2; }, 10000));
    expectFocusAfter(QStringLiteral("Esc on the names"), cardOf(acme_));
    run_.shoot(picture(QStringLiteral("esc_on_names")));

    // A second company, without operators yet, opened from its card.
    CreatedCompany northwind = run_.context().companies().createCompany(
        QStringLiteral("Northwind Trading"), "SAR", "SAR", QDateTime(QDate(2025, 1, 1), QTime(0, 0)), QDateTime(QDate(2025, 12, 31), QTime(0, 0)),
        std::nullopt);
    northwind.database.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return companies->grid()->cards().size() == 3; }, 10000));
    expectFocusAfter(QStringLiteral("the company list rebuilt"), cardOf(acme_));
    const QList<QWidget*>& cards = companies->grid()->cards();
    const auto northwindCard = std::find_if(cards.begin(), cards.end(), cardOf(northwind.companyId));
    ASSERT_NE(northwindCard, cards.end()) << "no card carries the new company's id";
    ASSERT_TRUE(run_.tabTo(*northwindCard));
    press(Qt::Key_Return);
    OperatorLoginScreen* first = login();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->mode() == OperatorLoginScreen::Mode::createFirst; }, 10000));
    expectFocusAfter(QStringLiteral("Create the first operator shown"), [&](QWidget* focus) { return first->isAncestorOf(focus); });
    press(Qt::Key_Escape);
    companies = gateway();
    expectFocusAfter(QStringLiteral("Esc on Create the first operator"), cardOf(northwind.companyId));
    run_.shoot(picture(QStringLiteral("esc_on_first_operator")));
    EXPECT_TRUE(faults_.isEmpty()) << faults_.join(u'\n').toStdString();
}

// A ledger or a group created from the chart of accounts takes the keyboard on its new row; a form
// cancelled gives it back to the button that opened it.
TEST_P(FocusAfterActionsTest, AFormOfTheChartClosedHandsTheKeyboardOn) {
    run_.context().operatorSession().signIn(owner_);
    auto* shell = run_.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);
    press(Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    LedgerListScreen* chart = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (chart = qobject_cast<LedgerListScreen*>(shell->activeScreen())) && chart->isLoaded(); }, 10000));
    ASSERT_TRUE(settleScreens(run_, &run_.window()));
    expectFocusAfter(QStringLiteral("the chart opened"), [&](QWidget* focus) { return chart == focus || chart->isAncestorOf(focus); });

    const auto rowOf = [](ChartListView* view, auto idAt) {
        return [view, idAt](QWidget* focus) { return focus == view && view->currentIndex().isValid() && idAt(view->currentIndex().row()); };
    };
    // A ledger: Alt+C, its name, its opening balance and Enter on Create.
    press(Qt::Key_C, Qt::AltModifier);
    CreateLedgerPanel* ledgerForm = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (ledgerForm = chart->createLedgerPanel()) && ledgerForm->nameField()->hasFocus(); }, 10000));
    run_.typeText(QStringLiteral("Office Rent"));
    ASSERT_TRUE(run_.tabTo(ledgerForm->openingField()));
    run_.typeText(QStringLiteral("500"));
    ASSERT_TRUE(run_.tabTo(ledgerForm->createButton()));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chart->createLedgerPanel(); }, 10000));
    expectFocusAfter(QStringLiteral("Enter on Create of a new ledger"), rowOf(chart->ledgerTable(), [chart](int row) {
                         return chart->listedLedgers()[static_cast<std::size_t>(row)].name == QStringLiteral("Office Rent");
                     }));
    run_.shoot(picture(QStringLiteral("ledger_created")));

    // A group: Alt+G, its name and Enter on Create.
    press(Qt::Key_G, Qt::AltModifier);
    CreateGroupPanel* groupForm = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (groupForm = chart->createGroupPanel()) && groupForm->nameField()->hasFocus(); }, 10000));
    run_.typeText(QStringLiteral("Short-term loans"));
    ASSERT_TRUE(run_.tabTo(groupForm->createButton()));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chart->createGroupPanel(); }, 10000));
    expectFocusAfter(QStringLiteral("Enter on Create of a new group"), rowOf(chart->groupTree(), [chart](int row) {
                         return chart->treeTexts().value(row).contains(QStringLiteral("Short-term loans"));
                     }));

    // Each form cancelled.
    struct Opened {
        Qt::Key key;
        QPushButton* opener;
    };
    const Opened forms[] = {{Qt::Key_C, chart->newLedgerButton()}, {Qt::Key_G, chart->newGroupButton()}};
    for (const Opened& opened : forms) {
        press(opened.key, Qt::AltModifier);
        QWidget* form = nullptr;
        QPushButton* cancel = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            if (opened.key == Qt::Key_C && chart->createLedgerPanel()) form = chart->createLedgerPanel(), cancel = chart->createLedgerPanel()->cancelButton();
            if (opened.key == Qt::Key_G && chart->createGroupPanel()) form = chart->createGroupPanel(), cancel = chart->createGroupPanel()->cancelButton();
            return form && form->isAncestorOf(QApplication::focusWidget());
        }, 10000));
        ASSERT_TRUE(run_.tabTo(cancel));
        press(Qt::Key_Space);
        QPushButton* opener = opened.opener;
        expectFocusAfter(QStringLiteral("Cancel on the form opened by ") + opener->text(), [opener](QWidget* focus) { return focus == opener; });
    }
    EXPECT_TRUE(faults_.isEmpty()) << faults_.join(u'\n').toStdString();
}

// Each screen's main actions from the keyboard, whether they close a form, rebuild a list or change
// the page: the keyboard goes on where the user does.
TEST_P(FocusAfterActionsTest, EachScreensMainActionsHandTheKeyboardOn) {
    run_.context().operatorSession().signIn(owner_);
    auto* shell = run_.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);

    // Currencies: a currency created from its form; the rates' form opened and closed by its button.
    auto* currencies = openTab<CurrencyScreen>(shell, WorkspaceTabType::currencies);
    ASSERT_NE(currencies, nullptr);
    ASSERT_TRUE(run_.tabTo(currencies->newCurrencyButton()));
    press(Qt::Key_Space);
    expectFocusAfter(QStringLiteral("Space on New Currency"), named(QStringLiteral("isoCode")));
    run_.typeText(QStringLiteral("EUR"));
    press(Qt::Key_Tab);
    run_.typeText(QStringLiteral("€"));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !currencies->findChild<QWidget*>(QStringLiteral("createCurrencyForm")); }, 10000));
    expectFocusAfter(QStringLiteral("Enter on a new currency"), [&](QWidget* focus) { return focus == currencies->newCurrencyButton(); });
    run_.shoot(picture(QStringLiteral("currency_created")));
    ASSERT_TRUE(run_.tabTo(currencies->newRateButton()));
    press(Qt::Key_Space);
    expectFocusAfter(QStringLiteral("Space on New Rate"), [&](QWidget* focus) { return currencies->isAncestorOf(focus) && focus != currencies->newRateButton(); });
    ASSERT_TRUE(run_.tabTo(currencies->newRateButton()));
    press(Qt::Key_Space);
    expectFocusAfter(QStringLiteral("Space on New Rate again"), [&](QWidget* focus) { return focus == currencies->newRateButton(); });

    // Cost centres: one created, then switched off from its row, which the list rebuilds.
    auto* centres = openTab<CostCentresScreen>(shell, WorkspaceTabType::costCentres);
    ASSERT_NE(centres, nullptr);
    ASSERT_TRUE(run_.tabTo(centres->newButton()));
    press(Qt::Key_Space);
    expectFocusAfter(QStringLiteral("Space on New Cost Centre"), named(QStringLiteral("name")));
    run_.typeText(QStringLiteral("Riyadh branch"));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !centres->form() && centres->rowTexts().join(u'|').contains(QStringLiteral("Riyadh branch")); }, 10000));
    // The new row itself, not its switch, which the next Space would turn off.
    const auto theNewRow = [](QWidget* focus) { return focus->property("rowText").toString().contains(QStringLiteral("Riyadh branch")); };
    expectFocusAfter(QStringLiteral("Enter on a new cost centre"), theNewRow);
    run_.shoot(picture(QStringLiteral("cost_centre_created")));
    if (QWidget* row = QApplication::focusWidget(); row && theNewRow(row)) {
        press(Qt::Key_Tab);
        const auto switchOfTheRow = [row](QWidget* focus) { return focus->objectName().startsWith(QStringLiteral("active-")) && focus->parentWidget() == row; };
        expectFocusAfter(QStringLiteral("Tab on a new cost centre's row"), switchOfTheRow);
        if (QWidget* active = QApplication::focusWidget(); active && switchOfTheRow(active)) {
            const QString switchName = active->objectName();
            press(Qt::Key_Space);
            ASSERT_TRUE(QTest::qWaitFor([&] { return centres->rowTexts().join(u'|').contains(QStringLiteral("Riyadh branch")) && !centres->findChild<QWidget*>(switchName)->isHidden(); }, 10000));
            expectFocusAfter(QStringLiteral("Space on a cost centre's switch"), named(switchName));
        }
    }

    // Reports: a report opened from the hub and left with Esc.
    auto* hub = openTab<ReportsHubScreen>(shell, WorkspaceTabType::reports);
    ASSERT_NE(hub, nullptr);
    QWidget* trialBalance = hub->findChild<QWidget*>(QStringLiteral("quick-trialBalance"));
    ASSERT_NE(trialBalance, nullptr);
    ASSERT_TRUE(run_.tabTo(trialBalance));
    press(Qt::Key_Return);
    ASSERT_EQ(hub->depth(), 2);
    // The report's first row, or the hub itself where the report has no row to take it.
    expectFocusAfter(QStringLiteral("Enter on Trial Balance"), [&](QWidget* focus) { return focus == hub || hub->topBody()->isAncestorOf(focus); });
    press(Qt::Key_Escape);
    ASSERT_EQ(hub->depth(), 1);
    expectFocusAfter(QStringLiteral("Esc on the Trial Balance"), named(QStringLiteral("quick-trialBalance")));
    run_.shoot(picture(QStringLiteral("report_left")));
    EXPECT_TRUE(faults_.isEmpty()) << faults_.join(u'\n').toStdString();
}

// Every walk of actions, whichever file holds it, runs in English and Arabic, light and dark.
INSTANTIATE_TEST_SUITE_P(Looks, FocusAfterActionsTest,
                         ::testing::Values(FocusLook{"en_light", false, false}, FocusLook{"en_dark", false, true}, FocusLook{"ar_light", true, false},
                                           FocusLook{"ar_dark", true, true}),
                         [](const ::testing::TestParamInfo<FocusLook>& info) { return std::string(info.param.name); });

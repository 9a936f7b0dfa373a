/*
 * Checks the cash forecast screen against two sources: figures worked out by hand from a small set
 * of bills, and the forecast engine and scenario simulator called directly on the same database.
 * The fixture posts the bills before a screen is opened, and the tests then change the scenario,
 * the what-if sliders or the books and read the screen back as lists of text. A change of scenario
 * or a posting computes the forecast anew and has to be waited for, while a slider's effect is
 * read at once. Roles, both languages, both themes and an empty company are covered as well.
 */
#include "features/intelligence/presentation/cash_forecast_screen.h"

#include "data/intelligence/cash_forecast_engine.h"
#include "core/widgets/figure_text.h"
#include "data/intelligence/scenario_simulator.h"
#include "features/intelligence/intelligence_screens_fixture.h"
#include "features/shell/presentation/app_shell.h"
#include "support/visual_order.h"
#include "features/intelligence/notice_placement.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>

#include <algorithm>
#include <vector>

namespace {

using WhatIf = CashForecastScreen::WhatIf;

// Cash of 10,000.00 today. Noura Trading (10 days' credit) paid two earlier bills 6 and 10 days
// late and owes 8,000.00 due today; Gulf Supplies (15 days' credit) is owed 14,000.00 due on
// 20 June. So the expected scenario has Noura pay 8 days late (23 June), the conservative one 10
// days late (25 June), the optimistic one today; and cash drops to −4,000.00 on 20 June unless
// Noura pays first.
class CashForecastScreenTest : public IntelligenceScreensFixture {
protected:
    CashForecastScreenTest() {
        // Today's cash is this 5,000.00 plus the two settled bills below, 3,000.00 and 2,000.00,
        // which makes the 10,000.00 the tests expect.
        payIn(500000, on(1, 2));
        noura_ = customer(QStringLiteral("Noura Trading"), 10);
        gulf_ = supplier(QStringLiteral("Gulf Supplies"), 15);
        // With 10 days' credit the bill of 1 March falls due on 11 March and is paid on the 17th,
        // 6 days late. The next one falls due on 11 April and is paid on the 21st, 10 days late.
        // Their average is the 8 days of the expected scenario, so changing any of these dates
        // moves the expected dates in the tests.
        receive(noura_, sale(noura_, on(3, 1), 300000), on(3, 17), 300000);
        receive(noura_, sale(noura_, on(4, 1), 200000), on(4, 21), 200000);
        openBill_ = sale(noura_, on(6, 5), 800000);
        purchase(gulf_, on(6, 5), 1400000);
    }

    QString money(std::int64_t minor) { return Money(minor, 2, db().currencies().selectOne()->symbol).format(); }

    // The engine's own forecast of the scenario, as the owner would get it now.
    CashForecast engineForecast(ForecastScenario scenario) {
        // The engine is given the scope's clock, so the forecast starts from the company's own
        // today and not from the date of the machine that runs the tests.
        return CashForecastEngine(db(), scope().clock()).forecast(OperatorRole::owner, scenario);
    }
    QStringList figuresOf(const CashForecast& forecast) {
        // The texts are compared as a whole list, so the order of the cards and their labels count
        // as much as the amounts.
        return {QStringLiteral("Cash today | ") + fmt(forecast.openingCashMinor), QStringLiteral("In 7 days | ") + fmt(forecast.closingAt(7)),
                QStringLiteral("In 30 days | ") + fmt(forecast.closingAt(30)), QStringLiteral("In 90 days | ") + fmt(forecast.closingAt(90)),
                QStringLiteral("Expected in | ") + fmt(forecast.inflowsWithin()), QStringLiteral("Expected out | ") + fmt(forecast.outflowsWithin())};
    }
    QString fmt(const BigInt& minor) { return Money(minor, 2, db().currencies().selectOne()->symbol).format(); }

    bool waitLoaded(CashForecastScreen* screen) {
        // Gives up after ten seconds and returns false, which leaves it to the caller to assert on
        // the result.
        return QTest::qWaitFor([&] { return screen->isLoaded(); }, 10000);
    }

    // openBill_ is the 8,000.00 that Noura still owes; the posting test settles it.
    std::int64_t noura_ = 0, gulf_ = 0, openBill_ = 0;
};

TEST_F(CashForecastScreenTest, ShowsTheExpectedForecastAsTheEngineMakesItWithTheShortfallAHandCalculationGives) {
    CashForecastScreen* screen = open<CashForecastScreen>();
    ASSERT_TRUE(screen->noticeText().isEmpty()) << screen->noticeText().toStdString();
    EXPECT_EQ(screen->scenario(), ForecastScenario::expected);
    EXPECT_TRUE(screen->scenarioButton(ForecastScenario::expected)->isChecked());
    const CashForecast expected = engineForecast(ForecastScenario::expected);
    EXPECT_EQ(screen->statTexts(), figuresOf(expected));
    // By hand: 10,000.00 − 14,000.00 on 20 June, before Noura's 8,000.00 on 23 June.
    EXPECT_EQ(screen->statTexts()[0], QStringLiteral("Cash today | ") + money(1000000));
    // Seven days from 15 June end on 22 June: Gulf Supplies has been paid by then, and Noura's
    // receipt is still a day away.
    EXPECT_EQ(screen->statTexts()[1], QStringLiteral("In 7 days | ") + money(-400000));
    // By day 30 both movements are in: 10,000.00 − 14,000.00 + 8,000.00 = 4,000.00.
    EXPECT_EQ(screen->statTexts()[2], QStringLiteral("In 30 days | ") + money(400000));
    EXPECT_EQ(screen->shortfallText(),
              QStringLiteral("On 2025-06-20 the projected balance is ") + money(-400000) + QStringLiteral(", below the ") + money(0) +
                  QStringLiteral(" floor."));
    EXPECT_EQ(screen->shortfallMovementTexts(), QStringList{QStringLiteral("Gulf Supplies | ") + money(-1400000)});
    // Only the receipt is marked as estimated, because its date comes from how late the customer
    // has paid, while the supplier is paid on the due date itself.
    EXPECT_EQ(screen->movementTexts(),
              (QStringList{QStringLiteral("2025-06-20 | Gulf Supplies | ") + money(-1400000),
                           QStringLiteral("2025-06-23 | Noura Trading | timing estimated | ") + money(800000)}));
    // Nothing adjusted: no Reset, no comparison, only the forecast's own assumptions.
    EXPECT_FALSE(screen->resetButton()->isVisible());
    EXPECT_TRUE(screen->comparisonTexts().isEmpty());
    ASSERT_GE(screen->assumptionTexts().size(), 3);
    EXPECT_EQ(screen->assumptionTexts()[0],
              QStringLiteral("• Expected: each customer is assumed to pay as late as they have on average."));
    EXPECT_EQ(screen->assumptionTexts()[1], QStringLiteral("• Supplier bills are assumed paid on their due date."));
    // A sentence with "% lower" belongs to a what-if adjustment, so finding one here would mean
    // that the sliders did not start at zero.
    for (const QString& text : screen->assumptionTexts()) EXPECT_FALSE(text.contains(QStringLiteral("% lower"))) << text.toStdString();
}

TEST_F(CashForecastScreenTest, ScenariosAndTheWhatIfAreDrivenFromTheKeyboard) {
    CashForecastScreen* screen = open<CashForecastScreen>();
    // Taken before the first change, so that a higher count later proves the scenario was computed
    // and not just relabelled.
    const int computedFirst = screen->computeCount();

    // Optimistic: Noura pays today, so the balance never drops below zero.
    ASSERT_TRUE(tabTo(screen->scenarioButton(ForecastScenario::optimistic)));
    press(Qt::Key_Space);
    // The loaded state alone could still be that of the previous forecast, so the wait also asks
    // which scenario the loaded forecast belongs to.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isLoaded() && screen->loadedForecast()->scenario == ForecastScenario::optimistic; }, 10000));
    EXPECT_GT(screen->computeCount(), computedFirst);
    EXPECT_EQ(screen->statTexts(), figuresOf(engineForecast(ForecastScenario::optimistic)));
    EXPECT_TRUE(screen->shortfallText().isEmpty());
    // The receipt now comes before the supplier's payment: 18,000.00 today, then 4,000.00 on 20
    // June, so there is no shortfall to show.
    EXPECT_EQ(screen->movementTexts()[0], QStringLiteral("2025-06-15 | Noura Trading | timing estimated | ") + money(800000));

    // Back to expected, then receipts 20 % lower with Page Down twice on their slider.
    ASSERT_TRUE(tabTo(screen->scenarioButton(ForecastScenario::expected)));
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isLoaded() && screen->loadedForecast()->scenario == ForecastScenario::expected; }, 10000));
    ASSERT_TRUE(tabTo(screen->slider(WhatIf::receiptsPercent)));
    press(Qt::Key_PageDown);
    press(Qt::Key_PageDown);
    // The value and the texts after it are read without a wait, so the adjustment has to be
    // applied to the loaded forecast as soon as the slider moves.
    EXPECT_EQ(screen->whatIfValue(WhatIf::receiptsPercent), -20);
    EXPECT_TRUE(screen->resetButton()->isVisible());
    EXPECT_TRUE(screen->assumptionTexts().contains(QStringLiteral("• Incoming receipts are 20% lower.")));
    // The simulator on the engine's forecast moves the 30-day balance by exactly the comparison's
    // difference: by hand 8,000.00 × 0.8 = 6,400.00, so 4,000.00 becomes 2,400.00.
    const ScenarioResult simulated = ScenarioSimulator::run({InflowScaleAdjustment{0.8}}, engineForecast(ForecastScenario::expected));
    EXPECT_EQ(simulated.differenceAt(), BigInt(-160000));
    EXPECT_EQ(screen->comparisonTexts(),
              (QStringList{QStringLiteral("Baseline at 30 days | ") + fmt(simulated.baselineAt()),
                           QStringLiteral("Scenario at 30 days | ") + fmt(simulated.scenarioAt()),
                           QStringLiteral("Difference at 30 days | -1,600.00")}));
    // The cards follow the adjusted forecast and not the baseline, which stays visible only in the
    // comparison.
    EXPECT_EQ(screen->statTexts(), figuresOf(simulated.scenario));
    EXPECT_EQ(screen->statTexts()[2], QStringLiteral("In 30 days | ") + money(240000));

    // Five days later with the arrow key: Noura's receipt moves from 23 to 28 June.
    ASSERT_TRUE(tabTo(screen->slider(WhatIf::delayDays)));
    for (int i = 0; i < 5; ++i) press(Qt::Key_Right);
    EXPECT_EQ(screen->whatIfValue(WhatIf::delayDays), 5);
    // The adjustments add up: the date moves by 5 days and the amount stays at the reduced
    // 6,400.00.
    EXPECT_EQ(screen->movementTexts().last(), QStringLiteral("2025-06-28 | Noura Trading | timing estimated | ") + money(640000));
    // The filter leaves out the receipts sentence, which is still in force, and the whole-list
    // comparison makes sure the delay is stated once.
    EXPECT_EQ(screen->assumptionTexts().filter(QStringLiteral("later than assumed")),
              QStringList{QStringLiteral("• Every customer pays 5 days later than assumed.")});

    // Another scenario keeps the what-if values.
    ASSERT_TRUE(tabTo(screen->scenarioButton(ForecastScenario::conservative)));
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isLoaded() && screen->loadedForecast()->scenario == ForecastScenario::conservative; }, 10000));
    EXPECT_EQ(screen->whatIfValue(WhatIf::delayDays), 5);
    EXPECT_EQ(screen->whatIfValue(WhatIf::receiptsPercent), -20);
    // The conservative date of 25 June plus the kept 5 days gives 30 June, again with 20 % taken
    // off.
    EXPECT_EQ(screen->movementTexts().last(), QStringLiteral("2025-06-30 | Noura Trading | timing estimated | ") + money(640000));

    // Reset from the keyboard: the values go back to 0, the scenario stays, the keyboard moves on.
    ASSERT_TRUE(tabTo(screen->resetButton()));
    press(Qt::Key_Space);
    EXPECT_EQ(screen->whatIfValue(WhatIf::delayDays), 0);
    EXPECT_EQ(screen->whatIfValue(WhatIf::receiptsPercent), 0);
    EXPECT_EQ(screen->slider(WhatIf::receiptsPercent)->value(), 0);
    EXPECT_EQ(screen->scenario(), ForecastScenario::conservative);
    EXPECT_FALSE(screen->resetButton()->isVisible());
    EXPECT_TRUE(screen->comparisonTexts().isEmpty());
    // Reset hides itself while it holds the focus, so the focus has to go to a control that stays
    // visible.
    EXPECT_TRUE(screen->slider(WhatIf::delayDays)->hasFocus());
    EXPECT_EQ(screen->statTexts(), figuresOf(engineForecast(ForecastScenario::conservative)));
}

TEST_F(CashForecastScreenTest, APostingComputesTheOpenForecastAgain) {
    CashForecastScreen* screen = open<CashForecastScreen>();
    const int before = screen->computeCount();
    // Settles the open bill on the day of the forecast, so the money moves from expected receipts
    // into today's cash: 10,000.00 + 8,000.00 = 18,000.00.
    receive(noura_, openBill_, on(6, 15), 800000);
    // The screen was already loaded before the posting, so the loaded state proves nothing by
    // itself; the count has to rise as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->computeCount() > before && screen->isLoaded(); }, 10000));
    EXPECT_EQ(screen->statTexts()[0], QStringLiteral("Cash today | ") + money(1800000));
    EXPECT_EQ(screen->movementTexts(), QStringList{QStringLiteral("2025-06-20 | Gulf Supplies | ") + money(-1400000)});
    // 18,000.00 − 14,000.00 leaves 4,000.00 on 20 June, above the floor of zero.
    EXPECT_TRUE(screen->shortfallText().isEmpty());
}

TEST_F(CashForecastScreenTest, AViewerSeesOnlyTheNotice) {
    // The role has to be in place before the screen opens, because the test expects the notice
    // from the start.
    session().signIn(addViewer());
    CashForecastScreen* screen = open<CashForecastScreen>();
    EXPECT_EQ(screen->noticeText(),
              QStringLiteral("Cash Flow Forecast is not available to your role, because it estimates the company’s future cash."));
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("forecastBody"))->isVisible());
    // Not only is the body hidden: the screen must hold no forecast at all for this role.
    EXPECT_FALSE(screen->loadedForecast().has_value());
    expectNoticeOnThePageMargin(screen);
    shoot(QStringLiteral("cash_forecast_viewer_en_light"));
}

TEST_F(CashForecastScreenTest, AdjustmentSentencesInBothLanguages) {
    struct Case {
        ScenarioAdjustment adjustment;
        const char16_t* english;
        const char16_t* arabic;
    };
    // Factors written as percent / 100.0 + 1 are not exact in binary: 0.8 − 1 gives
    // −0.19999999999999996, so a percentage worked back from it and cut off would read 19 and not
    // 20. The sentence needs a rounded number, and the 7 % case checks the same on another value.
    const Case cases[] = {
        {PaymentDelayAdjustment{15}, u"Every customer pays 15 days later than assumed.", u"كل عميل يدفع متأخرًا 15 يومًا عما هو مفترض."},
        {InflowScaleAdjustment{-20 / 100.0 + 1}, u"Incoming receipts are 20% lower.", u"المقبوضات الواردة أقل بنسبة 20%."},
        {InflowScaleAdjustment{1.5}, u"Incoming receipts are 50% higher.", u"المقبوضات الواردة أعلى بنسبة 50%."},
        {OutflowScaleAdjustment{10 / 100.0 + 1}, u"Outgoing payments are 10% higher.", u"المدفوعات الصادرة أعلى بنسبة 10%."},
        {OutflowScaleAdjustment{-7 / 100.0 + 1}, u"Outgoing payments are 7% lower.", u"المدفوعات الصادرة أقل بنسبة 7%."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CashForecastScreen::adjustmentText(AppLanguage::english, c.adjustment), QString::fromUtf16(c.english));
        EXPECT_EQ(CashForecastScreen::adjustmentText(AppLanguage::arabic, c.adjustment), QString::fromUtf16(c.arabic));
    }
}

TEST_F(CashForecastScreenTest, OpensFromTheShellKeyboardShortcut) {
    window_.show();
    auto* shell = window_.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);
    // The shortcut is sent only once the shell has the focus, since a key pressed earlier might
    // not reach it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->hasFocus(); }));
    window_.press(Qt::Key_F, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    CashForecastScreen* screen = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The cast gives null while another screen is active, so the loaded state is asked for
        // only after the tab has changed.
        screen = qobject_cast<CashForecastScreen*>(shell->activeScreen());
        return screen && screen->isLoaded();
    }, 10000));
    EXPECT_EQ(screen->statTexts(), figuresOf(engineForecast(ForecastScenario::expected)));
    window_.shoot(QStringLiteral("cash_forecast_shell_en"));
}

TEST_F(CashForecastScreenTest, Screenshots) {
    const char* names[] = {"en_light", "ar_light", "en_dark", "ar_dark"};
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (int i = 0; i < 4; ++i) {
        // Odd rounds are Arabic and the last two are dark, which has to match the order of the
        // names above because they become the picture names.
        const bool arabic = i % 2 == 1;
        CashForecastScreen* screen = open<CashForecastScreen>(arabic, i >= 2);
        ASSERT_TRUE(screen->noticeText().isEmpty());
        if (arabic) {
            // A Latin letter in an Arabic assumption means that a sentence or a part of it was
            // left untranslated.
            for (const QString& text : screen->assumptionTexts()) EXPECT_FALSE(text.contains(latin)) << text.toStdString();
            EXPECT_EQ(screen->statTexts()[1].section(QStringLiteral(" | "), 0, 0), QStringLiteral("خلال ٧ أيام"));
        }
        shoot(QStringLiteral("cash_forecast_") + QString::fromLatin1(names[i]));
        // The sliders are set directly here, as their keys have a test of their own; this part is
        // about how the adjusted screen looks.
        screen->slider(WhatIf::receiptsPercent)->setValue(-20);
        screen->slider(WhatIf::delayDays)->setValue(5);
        if (arabic) {
            EXPECT_TRUE(screen->assumptionTexts().contains(QStringLiteral("• المقبوضات الواردة أقل بنسبة 20%.")));
            ASSERT_EQ(screen->comparisonTexts().size(), 3);
            for (const QString& text : screen->comparisonTexts()) {
                // Only the label before the separator is checked, because the figure after it may
                // carry the currency's Latin letters.
                EXPECT_FALSE(text.section(QStringLiteral(" | "), 0, 0).contains(latin)) << text.toStdString();
            }
            // In the right-to-left lines a minus sign stays in front and the date reads year, month, day.
            auto* value = screen->findChild<QLabel*>(QStringLiteral("whatIfValue-1"));
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(readsLeftToRightInRtl(value->text(), QStringLiteral("-20"), value->font()), true);
            const QString shortfall = screen->shortfallText();
            static const QRegularExpression isoDate(QStringLiteral("\\d{4}-\\d{2}-\\d{2}"));
            // An empty match is caught by the assertion below, so the reading order is not tested
            // on an empty string.
            const QString date = isoDate.match(shortfall).captured();
            ASSERT_FALSE(date.isEmpty()) << shortfall.toStdString();
            EXPECT_EQ(readsLeftToRightInRtl(shortfall, date, value->font()), true) << shortfall.toStdString();
            EXPECT_EQ(readsLeftToRightInRtl(shortfall, QStringLiteral("-SAR"), value->font()), true) << shortfall.toStdString();
        }
        // The comparison's three figures end by their last digit on one line, in Arabic as in English.
        QTest::qWait(60);
        // The ends are measured on the painted pixels, because labels with aligned edges can still
        // draw their digits at different places.
        const QImage shown = screen->window()->grab().toImage();
        std::vector<int> ends;
        for (const FigureText* figure : screen->findChild<QWidget*>(QStringLiteral("whatIf"))->findChildren<FigureText*>()) {
            if (figure->isVisible()) ends.push_back(report_checks::inkRange(shown, figure).second);
        }
        // Besides checking that all three figures are shown, this keeps the iterators from
        // minmax_element valid to dereference, which they would not be for an empty list.
        ASSERT_EQ(ends.size(), 3u);
        const auto [low, high] = std::minmax_element(ends.begin(), ends.end());
        // One pixel of difference is allowed for the rounding of glyph edges.
        EXPECT_LE(*high - *low, 1) << "the comparison ends from x " << *low << " to " << *high;
        shoot(QStringLiteral("cash_forecast_whatif_") + QString::fromLatin1(names[i]));
    }
    // A narrow window: the figure cards wrap and nothing is cut.
    open<CashForecastScreen>(true, false);
    // The window is resized only after the screen has loaded, so the cards have to rearrange
    // themselves in a layout that was already wide.
    host_->resize(640, 900);
    QTest::qWait(50);
    shoot(QStringLiteral("cash_forecast_narrow_ar_light"));
}


// A company with no cash ledger, no bills and no templates: nothing to project, and every balance
// is the opening of zero.
class EmptyCashForecastScreenTest : public MastersScreensFixture {};

TEST_F(EmptyCashForecastScreenTest, ShowsEqualBalancesAndNothingToProject) {
    CashForecastScreen* screen = open<CashForecastScreen>();
    ASSERT_TRUE(screen->noticeText().isEmpty()) << screen->noticeText().toStdString();
    const QString zero = Money(0, 2, db().currencies().selectOne()->symbol).format();
    // Section 1 onwards is everything after the first separator, so the labels are ignored and
    // each amount must be the formatted zero.
    for (const QString& text : screen->statTexts()) EXPECT_EQ(text.section(QStringLiteral(" | "), 1), zero) << text.toStdString();
    // Without the count, the loop above would also pass on an empty list.
    EXPECT_EQ(screen->statTexts().size(), 6);
    EXPECT_TRUE(screen->shortfallText().isEmpty());
    // With no movements the list is not empty: it holds one sentence that explains why.
    EXPECT_EQ(screen->movementTexts(),
              QStringList{QStringLiteral("No open bills or recurring commitments fall in this window, so there is nothing to project.")});
}

}  // namespace

/*
 * Checks that the pulse screen shows the score the engine works out from the books, with the right
 * band colour, component rows and reasons for what is left out. Most tests fill the books, open
 * the screen and compare its text with hand-written rows, with rows rebuilt from a fresh engine
 * result, or with both. The books, session and clock come from the shared fixture, so screen and
 * engine are asked about the same company at the same time. Changes made while the screen is open
 * reach it through the event loop, so those tests wait before comparing.
 */
#include "features/intelligence/presentation/pulse_screen.h"

#include "core/localization/engine_message_text.h"
#include "core/theme/app_theme.h"
#include "data/intelligence/pulse_engine.h"
#include "features/intelligence/financial_screens_fixture.h"
#include "features/intelligence/notice_placement.h"
#include "l10n/app_localizations.h"

#include <QLabel>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

class PulseScreenTest : public FinancialScreensFixture {
protected:
    // Computes anew on each call, so a result taken before a posting or a change of role is stale
    // and has to be asked for again.
    PulseScore enginePulse(OperatorRole role) { return PulseEngine::compute(db(), role, scope().clock()); }

    // The rows the screen must show for a score, worked out from the engine's own sub-scores.
    static std::pair<QStringList, QStringList> rowsOf(const PulseScore& pulse) {
        // The labels are always English, so these rows can only be compared with a screen opened
        // in English.
        const AppLocalizations l = lookupAppLocalizations(QLocale(QLocale::English));
        QStringList measured;
        QStringList excluded;
        for (const PulseSubScore& sub : pulse.subScores) {
            const QString label = PulseScreen::componentLabel(l, sub.component);
            if (sub.isMeasured()) {
                // The applied weight is a share of the measured weight only. In the owner's book
                // 0.2 of 0.8 gives 25% and 0.1 of 0.8 gives 12.5, which llround takes up to 13%.
                // Rounded row by row, the weights there add up to 101, so a sum of 100 is not to
                // be expected.
                measured << label + " | " + QString::number(*sub.score) + " | Weight " + QString::number(std::llround(sub.appliedWeight * 100)) +
                                "% | " + engineMessageText(AppLanguage::english, *sub.evidence);
            } else {
                // A sub-score that is not measured must carry a reason, as a measured one must
                // carry a score and evidence: each is dereferenced without a check.
                excluded << label + " | " + engineMessageText(AppLanguage::english, *sub.reason);
            }
        }
        // Measured rows come first in the pair, excluded rows second. Both keep the engine's
        // order, so comparing the lists also checks the order on screen.
        return {measured, excluded};
    }
};

}  // namespace

TEST_F(PulseScreenTest, TheOwnersScoreShowsInItsBandWithWhatMakesItUpAndFollowsTheBooks) {
    buildOwnersBook();
    auto* screen = openTab<PulseScreen>(Qt::Key_P);
    ASSERT_NE(screen, nullptr);
    const PulseScore pulse = enginePulse(OperatorRole::owner);
    // Stops here if the book no longer scores 56, since the literal rows below rest on the same
    // figures: 44.7 / 0.8 = 55.875, rounded to 56.
    ASSERT_EQ(pulse.score, 56);
    EXPECT_EQ(screen->shownScore(), 56);
    EXPECT_EQ(screen->scoreColour(), AppTheme::of(screen).semantic().warning);
    EXPECT_EQ(screen->headings(), (QStringList{"What makes up this score", "Not counted, and why"}));
    // Worked out by hand: 13, 63, 80, 50, 75 and 75 over 0.8 of the weight.
    EXPECT_EQ(screen->componentRows(),
              (QStringList{"Liquidity | 13 | Weight 25% | Cash covers 25% of payables.", "Profitability | 63 | Weight 25% | Gross margin 25.0%.",
                           "Receivables health | 80 | Weight 19% | 80% of receivables are within terms.",
                           "Customer concentration | 50 | Weight 6% | Largest customer is 60% of receivables.",
                           "Inventory health | 75 | Weight 13% | 3 of 12 stock items are negative.",
                           "Bank reconciliation | 75 | Weight 13% | 3 of 4 statement lines matched."}));
    EXPECT_EQ(screen->componentRows(), rowsOf(pulse).first);
    EXPECT_EQ(screen->excludedRows(), rowsOf(pulse).second);
    EXPECT_EQ(screen->excludedRows(),
              (QStringList{"Expense control | Expense control needs a budget to measure spending against, and none is set for the current period.",
                           "Payables health | Payables health needs supplier payment terms, which are recorded per party rather than as a "
                           "company-wide standard."}));
    window_.shoot(QStringLiteral("pulse_shell_en"));

    // Collecting the overdue bill lifts receivables health to 100 and the score with it.
    receiveOverdueBill();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->shownScore() != 56; }, 10000));
    // The expected score is computed after the receipt, because money coming in can move other
    // components besides receivables health.
    EXPECT_EQ(screen->shownScore(), enginePulse(OperatorRole::owner).score);
    EXPECT_EQ(screen->componentRows(), rowsOf(enginePulse(OperatorRole::owner)).first);
}

TEST_F(PulseScreenTest, AViewerIsScoredOnWhatAViewerMaySeeAndToldWhatIsHidden) {
    buildOwnersBook();
    // Signing in before the screen opens makes its first load the viewer's.
    session().signIn(addOperatorWith(OperatorRole::viewer));
    auto* screen = open<PulseScreen>();
    // (13 × 0.2 + 75 × 0.1 + 75 × 0.1) / 0.4 = 44.
    EXPECT_EQ(screen->shownScore(), 44);
    EXPECT_EQ(screen->scoreColour(), AppTheme::light().semantic().warning);
    EXPECT_EQ(screen->componentRows(), rowsOf(enginePulse(OperatorRole::viewer)).first);
    // The three refusals that depend on the role are spelled out; the last two rows are read from
    // the engine by index, so it must exclude at least five components for a viewer.
    EXPECT_EQ(screen->excludedRows(), (QStringList{"Profitability | Profitability is not visible to this role.",
                                                   "Receivables health | Receivables are not visible to this role.",
                                                   "Customer concentration | Customer balances are not visible to this role.",
                                                   rowsOf(enginePulse(OperatorRole::viewer)).second[3],
                                                   rowsOf(enginePulse(OperatorRole::viewer)).second[4]}));
    shoot(QStringLiteral("pulse_viewer_en_light"));
    // The owner signing in again is scored on everything.
    session().signIn(owner_);
    // The same open screen has to follow the change of operator, without being opened again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->shownScore() == 56; }, 10000));
}

TEST_F(PulseScreenTest, EachScoreTakesTheColourOfItsBand) {
    struct Case {
        int score;
        // A pointer to member names the colour without a theme, so one table of cases serves both
        // light and dark.
        QColor AppSemanticColors::*colour;
    };
    for (const AppTheme& theme : {AppTheme::light(), AppTheme::dark()}) {
        // The cases sit on both sides of each boundary: 70 is still success and 69 warning, 40 is
        // still warning and 39 danger.
        for (const Case& c : {Case{100, &AppSemanticColors::success}, Case{70, &AppSemanticColors::success}, Case{69, &AppSemanticColors::warning},
                              Case{40, &AppSemanticColors::warning}, Case{39, &AppSemanticColors::danger}, Case{0, &AppSemanticColors::danger}}) {
            EXPECT_EQ(PulseScreen::bandColour(theme, c.score), theme.semantic().*c.colour) << c.score;
        }
    }
}

TEST_F(PulseScreenTest, ACompanyWithNothingToMeasureSaysSoAndListsEveryReason) {
    auto* screen = open<PulseScreen>();
    EXPECT_FALSE(screen->shownScore());
    EXPECT_EQ(screen->message(), "There is not enough recorded activity to score this company yet.");
    EXPECT_EQ(screen->headings(), QStringList{"Not counted, and why"});
    EXPECT_TRUE(screen->componentRows().isEmpty());
    const PulseScore pulse = enginePulse(OperatorRole::owner);
    // With empty books all eight components are excluded, the six that the owner's book measures
    // among them.
    ASSERT_EQ(pulse.excluded().size(), 8);
    EXPECT_EQ(screen->excludedRows(), rowsOf(pulse).second);
    EXPECT_TRUE(screen->excludedRows()[0].startsWith("Liquidity | No ledger is flagged as cash or bank"));
    expectNoticeLikeEveryOther(screen, screen->message());
    shoot(QStringLiteral("pulse_nothing_en_light"));
    screen = open<PulseScreen>(true, true);
    EXPECT_EQ(screen->message(), QStringLiteral("لا يوجد نشاط مُسجَّل كافٍ لتقييم هذه الشركة بعد."));
    expectNoticeLikeEveryOther(screen, screen->message());
    shoot(QStringLiteral("pulse_nothing_ar_dark"));
}

TEST_F(PulseScreenTest, Screenshots) {
    buildOwnersBook();
    const char* names[] = {"en_light", "ar_light", "en_dark", "ar_dark"};
    for (int i = 0; i < 4; ++i) {
        // Odd indexes are Arabic and the last two dark, which must match the order of the names
        // above.
        const bool arabic = i % 2 == 1;
        auto* screen = open<PulseScreen>(arabic, i >= 2);
        EXPECT_EQ(screen->shownScore(), 56);
        if (arabic) {
            EXPECT_EQ(screen->headings(), (QStringList{QStringLiteral("مكوّنات هذه الدرجة"), QStringLiteral("غير محتسب، والسبب")}));
            for (const QString& row : screen->componentRows() + screen->excludedRows()) {
                // A Latin letter in a row means that a label, reason or piece of evidence was left
                // untranslated; digits and percent signs pass.
                EXPECT_FALSE(row.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << row.toStdString();
            }
        }
        // The components' scores end by their last digit on one line, in Arabic as in English.
        QTest::qWait(60);
        // The whole window is grabbed once, after the wait has let the layout settle, and each
        // label's ink is then measured in that one picture.
        const QImage shown = screen->window()->grab().toImage();
        std::vector<int> ends;
        for (const QLabel* label : screen->findChildren<QLabel*>()) {
            if (label->parentWidget()->objectName() != QStringLiteral("measuredComponents")) continue;
            // Only a label made up entirely of digits is a score, which leaves out texts such as a
            // weight with its percent sign. Without the Unicode option \d matches 0 to 9 only, so
            // Arabic-Indic digits would not be counted.
            if (!QRegularExpression(QStringLiteral("^\\d+$")).match(label->text()).hasMatch()) continue;
            ends.push_back(report_checks::inkRange(shown, label).second);
        }
        // Six scores must be found before the ends are compared: with none, the iterators below
        // could not be dereferenced.
        ASSERT_EQ(ends.size(), 6u);
        const auto [low, high] = std::minmax_element(ends.begin(), ends.end());
        EXPECT_LE(*high - *low, 1) << "the scores end from x " << *low << " to " << *high;
        shoot(QStringLiteral("pulse_") + QString::fromLatin1(names[i]));
    }
    open<PulseScreen>(true, false);
    // The narrow window is only pictured, with no checks on it; the wait gives the layout time to
    // follow the new size.
    host_->resize(560, 820);
    QTest::qWait(100);
    shoot(QStringLiteral("pulse_narrow_ar_light"));
}

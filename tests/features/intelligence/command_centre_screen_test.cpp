/*
 * Checks the command centre: the headline figures with their confidence, the dialogs explaining
 * them, and the review of unusual expenses. Tests of the whole screen open it on posted books and
 * compare its cards with engines run on the same database and clock; tests of a single tile build
 * the finding by hand, so each part of its wording can be set alone. The cards and the attention
 * section are rebuilt when the books change, so tests fetch them from the screen again after a
 * posting and wait before measuring them. Dialogs are modal and are closed before the screen is
 * used again.
 */
#include "features/intelligence/presentation/command_centre_screen.h"

#include "core/localization/engine_message_text.h"
#include "core/money/money.h"
#include "core/theme/app_theme.h"
#include "data/intelligence/financial_metrics_engine.h"
#include "features/intelligence/financial_screens_fixture.h"
#include "features/intelligence/notice_placement.h"
#include "features/intelligence/presentation/command_centre_cards.h"
#include "l10n/app_localizations.h"
#include "support/keyboard_scrolling.h"
#include "support/visual_order.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QPushButton>
#include <QTextLayout>

#include <algorithm>
#include <map>
#include <set>

namespace {

// Adds engine runs that supply expected values, and a pair of helpers that open and close a
// figure's dialog by keyboard. The two belong together: openDetail tabs through the main window,
// which closeDetail makes active again.
class CommandCentreScreenTest : public FinancialScreensFixture {
protected:
    // The role is a parameter because the set of headlines depends on it.
    std::vector<FinancialMetric> engineHeadlines(OperatorRole role) {
        return FinancialMetricsEngine(db(), scope().clock()).headlines(role);
    }
    // Asks as the owner, one of the two roles that may see the review.
    ControllerReview engineReview() { return FinancialController(db(), scope().clock()).reviewExpenses(OperatorRole::owner); }

    // Reaches the button by Tab and presses it with Space. A button that is not reached is only
    // recorded as a failure and the wait still runs, because a function that returns a value
    // cannot use ASSERT; callers check the pointer for null.
    MetricDetailDialog* openDetail(MetricCard* card) {
        EXPECT_TRUE(window_.tabTo(card->detailButton()));
        window_.press(Qt::Key_Space);
        return waitForDialog<MetricDetailDialog>();
    }
    // Return goes to whatever holds the focus, which the owner's test finds to be the Close button
    // when the dialog opens. The function returns once the dialog is gone and the main window is
    // active, so the next key press lands there.
    void closeDetail() {
        window_.press(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 5000));
        window_.window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_.window()));
    }
};

// A rectangle of `widget` in `screen`'s coordinates.
QRect rectIn(const QWidget* screen, const QWidget* widget) { return {widget->mapTo(screen, QPoint(0, 0)), widget->size()}; }

// The "Needs attention" section spans the card grid above it: it starts where the grid starts and
// ends where the grid's widest line ends, in either direction.
void expectAttentionSpansTheGrid(const CommandCentreScreen* screen) {
    // Both parts are built anew as the books change: measured once shown and laid out.
    ASSERT_TRUE(QTest::qWaitFor([screen] {
        // Cards and section are fetched again on each poll, because a rebuild may replace them,
        // and the section can be null in between.
        const auto cards = screen->metricCards();
        return screen->warnings() && screen->warnings()->isVisible() &&
               std::all_of(cards.begin(), cards.end(), [](const MetricCard* card) { return card->isVisible(); });
    }, 5000));
    // Handles the layout requests still waiting in the queue, so the rectangles below show the
    // final geometry.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QRect grid;
    // Joins all the cards into one rectangle, starting from an empty one. Its right edge is that
    // of the widest row, whatever the number of cards in the last.
    for (const MetricCard* card : screen->metricCards()) grid |= rectIn(screen, card);
    const QRect attention = rectIn(screen, screen->warnings());
    // Left and right are compared in both directions of reading; only the failure message changes
    // between start and end.
    EXPECT_EQ(attention.left(), grid.left()) << (screen->isRightToLeft() ? "end" : "start");
    EXPECT_EQ(attention.right(), grid.right()) << (screen->isRightToLeft() ? "start" : "end");
}

}  // namespace

// Follows one book from the cards to the review, into two dialogs, and on to a posting that
// changes the figures. Later steps rely on the focus and the active window that the earlier ones
// leave behind.
TEST_F(CommandCentreScreenTest, TheOwnerSeesEachHeadlineWithItsSourcesAndTheReviewFromTheKeyboard) {
    buildOwnersBook();
    auto* screen = openTab<CommandCentreScreen>(Qt::Key_I);
    ASSERT_NE(screen, nullptr);
    const std::vector<FinancialMetric> metrics = engineHeadlines(OperatorRole::owner);
    ASSERT_EQ(screen->metricCards().size(), 6);
    QStringList cards;
    for (std::size_t i = 0; i < metrics.size(); ++i) {
        // Card and metric are matched by position, so the order of the engine's headlines is
        // checked too.
        EXPECT_EQ(screen->metricCards()[int(i)]->metric(), metrics[i]) << metrics[i].toString().toStdString();
        cards << screen->metricCards()[int(i)]->cardText();
    }
    // The figures the book was made for: reconciled cash, two of three asset ledgers tracking
    // bills, and two months of sales in the last six.
    EXPECT_EQ(cards, (QStringList{"Cash & Bank | 10,000.00 | Confidence: High", "Receivables | 50,000.00 | Confidence: Medium",
                                  "Outstanding Receivables | 10,000.00 | Confidence: Medium", "Payables | -40,000.00 | Confidence: High",
                                  "Outstanding Payables | 0.00 | Confidence: High",
                                  "Net Profit | " + Money(metrics[5].valueMinor, 2, "SAR").formatNumberOnly() + " | Confidence: High"}));
    // The chips' colours are compared with the theme the screen uses: success for high confidence,
    // warning for medium.
    const AppTheme& theme = AppTheme::of(screen);
    EXPECT_EQ(screen->metricCards()[0]->findChild<ConfidenceChip*>()->colour(), theme.semantic().success);
    EXPECT_EQ(screen->metricCards()[1]->findChild<ConfidenceChip*>()->colour(), theme.semantic().warning);
    EXPECT_TRUE(screen->todayMessage().isEmpty());
    EXPECT_TRUE(screen->reviewMessage().isEmpty());

    // Needs attention: this month's rent is 60 % above its three earlier months; travel has too
    // little history, and wages and purchases move within their own range.
    const ControllerReview review = engineReview();
    ASSERT_NE(screen->warnings(), nullptr);
    ASSERT_EQ(review.exceptions.size(), 1);
    ASSERT_EQ(screen->warnings()->tiles().size(), 1);
    // The largest entry's label is taken from the engine's finding, so the test does not depend on
    // how the voucher was numbered.
    const FinancialException& rent = review.exceptions.front();
    EXPECT_EQ(screen->warnings()->tiles().front()->lines(),
              (QStringList{"Medium | Rent", "Up 60.0% against an average of SAR1,000.00.", "Compared with the average of previous periods",
                           rent.sources.front().label + " accounts for 100.0% of the total", "Confidence: Medium"}));
    EXPECT_EQ(screen->warnings()->countLine(), "3 account(s) checked, 1 could not be assessed yet.");
    // The line on the screen gives 3 and 1; the same numbers are checked in the review, so a wrong
    // line can be told from a wrong count.
    EXPECT_EQ(review.accountsReviewed, 3);
    EXPECT_EQ(review.accountsNotAssessed, 1);
    window_.shoot(QStringLiteral("command_centre_shell_en"));

    // The cash figure's dialog: the sentence, no concern, and its one ledger.
    MetricDetailDialog* cash = openDetail(screen->metricCards()[0]);
    ASSERT_NE(cash, nullptr);
    EXPECT_EQ(cash->windowTitle(), "Cash & Bank");
    EXPECT_EQ(cash->calculationText(), "Closing balance of every ledger whose group is flagged \"Cash or bank\", as at 2025-07-20.");
    EXPECT_TRUE(cash->concernTexts().isEmpty());
    EXPECT_EQ(cash->sourcesHeading(), "View 1 source record(s)");
    // One cash ledger makes up the whole figure, so its amount equals the card's 10,000.00.
    EXPECT_EQ(cash->sourceTexts(), QStringList{"Cash | 10,000.00"});
    EXPECT_TRUE(cash->closeButton()->hasFocus());
    window_.shoot(QStringLiteral("command_centre_cash_detail_en"), cash);
    closeDetail();

    // The receivables' dialog: its concern and its three bills, largest first.
    MetricDetailDialog* receivables = openDetail(screen->metricCards()[1]);
    ASSERT_NE(receivables, nullptr);
    EXPECT_EQ(receivables->concernTexts(),
              QStringList{"2 of 3 customer ledger(s) track bills; balances on the rest are not included here."});
    EXPECT_EQ(receivables->sourcesHeading(), "View 3 source record(s)");
    ASSERT_EQ(receivables->sourceTexts().size(), 3);
    // The amounts add up to the card's figure: 30,000.00 + 10,000.00 + 10,000.00 = 50,000.00. Only
    // the end of each line is compared, which leaves the bills' labels open.
    EXPECT_TRUE(receivables->sourceTexts()[0].endsWith(" | 30,000.00"));
    EXPECT_TRUE(receivables->sourceTexts()[1].endsWith(" | 10,000.00"));
    EXPECT_TRUE(receivables->sourceTexts()[2].endsWith(" | 10,000.00"));
    closeDetail();

    // A receipt against the overdue bill changes the books: the cards follow by themselves.
    receiveOverdueBill();
    // The size is tested before the third card is read, because the list may be shorter while the
    // cards are being rebuilt.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return screen->metricCards().size() == 6 && screen->metricCards()[2]->cardText() == "Outstanding Receivables | 0.00 | Confidence: Medium";
    }, 10000));
    // The receipt moves 10,000.00 from receivables to cash: 10,000.00 becomes 20,000.00, and
    // 50,000.00 becomes 40,000.00.
    EXPECT_EQ(screen->metricCards()[0]->cardText(), "Cash & Bank | 20,000.00 | Confidence: High");
    EXPECT_EQ(screen->metricCards()[1]->cardText(), "Receivables | 40,000.00 | Confidence: Medium");
}

// Two rights are told apart: Net Profit is kept from the viewer alone, while the expense review is
// kept from the viewer and the accountant.
TEST_F(CommandCentreScreenTest, EachRoleSeesTheFiguresAndTheReviewItMay) {
    buildOwnersBook();
    struct Case {
        OperatorRole role;
        QStringList titles;
        bool seesReview;
    };
    const QStringList five{"Cash & Bank", "Receivables", "Outstanding Receivables", "Payables", "Outstanding Payables"};
    const QString notice =
        QStringLiteral("These checks are shown to managers and owners only, because they review spending across the company.");
    for (const Case& c : {Case{OperatorRole::viewer, five, false}, Case{OperatorRole::accountant, five + QStringList{"Net Profit"}, false},
                          Case{OperatorRole::manager, five + QStringList{"Net Profit"}, true},
                          Case{OperatorRole::owner, five + QStringList{"Net Profit"}, true}}) {
        SCOPED_TRACE(enumName(c.role).toStdString());
        // The owner's case signs nobody in and relies on the owner having been signed in again at
        // the end of the pass before.
        if (c.role != OperatorRole::owner) session().signIn(addOperatorWith(c.role));
        auto* screen = open<CommandCentreScreen>();
        QStringList titles;
        // The title is the part of the card's text before the first " | ".
        for (MetricCard* card : screen->metricCards()) titles << card->cardText().section(QStringLiteral(" | "), 0, 0);
        EXPECT_EQ(titles, c.titles);
        // The section and the notice exclude each other: a role gets the review or the reason for
        // its absence.
        EXPECT_EQ(screen->warnings() != nullptr, c.seesReview);
        EXPECT_EQ(screen->reviewMessage(), c.seesReview ? QString() : notice);
        if (!c.seesReview) expectNoticeLikeEveryOther(screen, notice);
        if (c.role == OperatorRole::viewer) shoot(QStringLiteral("command_centre_viewer_en_light"));
        // Back to the owner before the next operator is added and signed in.
        session().signIn(owner_);
    }
}

// The screen stays open while the operator changes, so figures worked out for the owner must not
// remain for the viewer.
TEST_F(CommandCentreScreenTest, SigningInAsAnotherRoleWorksTheScreenOutAgain) {
    buildOwnersBook();
    auto* screen = open<CommandCentreScreen>();
    ASSERT_EQ(screen->metricCards().size(), 6);
    session().signIn(addOperatorWith(OperatorRole::viewer));
    // Six cards become five because a viewer has no Net Profit. The notice is awaited as well,
    // since the cards and the review need not change at the same moment.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->metricCards().size() == 5 && !screen->reviewMessage().isEmpty(); }, 10000));
}

// Starts without the owner's book to see the messages for missing data, then posts one expense and
// checks the next stage, where accounts exist but have no history. The mixed cards that result are
// also used to measure how a row lines up.
TEST_F(CommandCentreScreenTest, ACompanyWithoutCashLedgersOrExpenseAccountsSaysWhatIsMissing) {
    auto* screen = open<CommandCentreScreen>();
    // All six headlines are shown even when they cannot be calculated; the card then carries a
    // sentence in place of the figure.
    ASSERT_EQ(screen->metricCards().size(), 6);
    MetricCard* cash = screen->metricCards()[0];
    EXPECT_EQ(cash->cardText(), "Cash & Bank | Cannot be calculated yet | Confidence: Not enough data");
    // Too little data takes the colour of secondary text, unlike high and medium confidence, which
    // have colours of their own.
    EXPECT_EQ(cash->findChild<ConfidenceChip*>()->colour(), AppTheme::of(screen).typography().secondary.color);
    ASSERT_NE(screen->warnings(), nullptr);
    EXPECT_TRUE(screen->warnings()->tiles().isEmpty());
    // The section itself is present for the owner, but holds a message in place of tiles.
    EXPECT_EQ(screen->warnings()->cardText(), "There are no expense accounts to monitor yet.");
    EXPECT_TRUE(screen->warnings()->countLine().isEmpty());

    // The reason is said once, as the calculation, and there is nothing to list.
    cash->detailButton()->click();
    auto* dialog = waitForDialog<MetricDetailDialog>();
    ASSERT_NE(dialog, nullptr);
    // The expected sentence is looked up by its message code, so this checks which reason is given
    // and not how it is worded.
    EXPECT_EQ(dialog->calculationText(), engineMessageText(AppLanguage::english, {EngineMessageCode::cashNoGroupFlagged, {}}));
    EXPECT_TRUE(dialog->concernTexts().isEmpty());
    EXPECT_TRUE(dialog->sourcesHeading().isEmpty());
    EXPECT_TRUE(dialog->sourceTexts().isEmpty());
    dialog->closeButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 5000));

    // Expense accounts without history: only the card saying how many could not be assessed.
    const std::int64_t rent = ledger(QStringLiteral("Rent"), expenses_);
    const std::int64_t bank = ledger(QStringLiteral("Bank"), assets_);
    ledger(QStringLiteral("Stationery"), expenses_);
    transfer(VoucherType::payment, day(190), rent, bank, 250000);
    // The screen has been open since before the ledgers were made, so the text is awaited. The
    // section is checked for null on each poll because it is rebuilt.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return screen->warnings() && screen->warnings()->cardText().startsWith("Not enough history yet to assess 1 ");
    }, 10000));
    EXPECT_EQ(screen->warnings()->cardText(),
              "Not enough history yet to assess 1 expense account(s). Post a few months of transactions and these checks start working.");
    EXPECT_TRUE(screen->warnings()->countLine().isEmpty());
    shoot(QStringLiteral("command_centre_empty_en_light"));
    // A figure is taller than "Cannot be calculated yet", yet the cards of one row share one height.
    // The cards are built anew as the books change: measured once they are shown.
    std::map<int, std::set<int>> heightsByRow;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto cards = screen->metricCards();
        return std::all_of(cards.begin(), cards.end(), [](const MetricCard* card) { return card->isVisible(); });
    }, 5000));
    for (const MetricCard* card : screen->metricCards()) heightsByRow[card->y()].insert(card->height());
    // Asserted before the rows are judged: with one card in each row the comparison of heights
    // would prove nothing.
    ASSERT_EQ(heightsByRow.size(), 2u) << "four cards, then two";
    for (const auto& [top, heights] : heightsByRow) EXPECT_EQ(heights.size(), 1u) << "the row at y=" << top;
    // The confidence and "How this was calculated" stand at the bottom of each card, so those of
    // one row line up even though one card holds a figure and another a sentence.
    std::map<int, std::set<int>> chipsByRow, buttonsByRow;
    for (const MetricCard* card : screen->metricCards()) {
        // The card's top names the row, while the chip's position is taken in the screen's
        // coordinates, so chips of different cards can be compared.
        chipsByRow[card->y()].insert(rectIn(screen, card->findChild<ConfidenceChip*>()).y());
        buttonsByRow[card->y()].insert(rectIn(screen, card->detailButton()).y());
    }
    for (const auto& [top, ys] : chipsByRow) EXPECT_EQ(ys.size(), 1u) << "confidence in the row at y=" << top;
    for (const auto& [top, ys] : buttonsByRow) EXPECT_EQ(ys.size(), 1u) << "how it was calculated in the row at y=" << top;
    expectAttentionSpansTheGrid(screen);
}

// Calls the static sentence function directly, without a screen or a posting, and covers each
// optional part present and absent in both languages.
TEST_F(CommandCentreScreenTest, ATileSaysWhatMovedAgainstWhichAverage) {
    // Only the deviation, the z-score and the average vary. The observed amount stays at 900.00,
    // which fits the first case (900.00 against 800.00 is 12.5%) but not the second, so the
    // percentage has to come from the given deviation and not from the amounts.
    const auto anomaly = [](std::optional<double> deviation, std::optional<double> z, std::int64_t expected) {
        const AnomalyResult result{true, AnomalyMethod::zScore, DataConfidence::from({{QStringLiteral("history_length"), std::nullopt, true, 2}}),
                                   90000, BigInt(expected), deviation, z};
        return FinancialException{ExceptionSeverity::high, QStringLiteral("Rent"), result, {}, day(181, 0)};
    };
    // The symbol differs from the ISO code, so the expected texts show that amounts are written
    // with the symbol.
    Currency riyal;
    riyal.isoCode = QStringLiteral("SAR");
    riyal.symbol = QStringLiteral("SR");
    riyal.decimalPlaces = 2;
    riyal.isBaseCurrency = true;
    struct Case {
        FinancialException finding;
        std::optional<Currency> currency;
        QString english;
        QString arabic;
    };
    // A negative z-score is told as a plain distance, -2.34 as 2.3, because "Up" or "Down" comes
    // from the deviation. A deviation of 0 counts as up, and a missing one leaves only the
    // average. Without a currency the amount has no symbol. In Arabic, U+2066 and U+2069 isolate
    // each number, so that it reads left to right inside the sentence.
    const std::vector<Case> cases{
        {anomaly(0.125, -2.34, 80000), std::nullopt,
         "Up 12.5% against an average of 800.00. That is 2.3 standard deviations from the average.",
         "ارتفاع بنسبة \u206612.5\u2069% مقارنة بمتوسط قدره \u2066800.00\u2069. أي بفارق \u20662.3\u2069 انحراف معياري عن المتوسط."},
        {anomaly(-0.4, std::nullopt, 12345678), riyal, "Down 40.0% against an average of SR123,456.78.",
         "انخفاض بنسبة \u206640.0\u2069% مقارنة بمتوسط قدره \u2066SR123,456.78\u2069."},
        {anomaly(0, std::nullopt, 100000), riyal, "Up 0.0% against an average of SR1,000.00.", "ارتفاع بنسبة \u20660.0\u2069% مقارنة بمتوسط قدره \u2066SR1,000.00\u2069."},
        {anomaly(std::nullopt, std::nullopt, 0), std::nullopt, "Compared with an average of 0.00.", "مقارنة بمتوسط قدره \u20660.00\u2069."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExceptionTile::sentence(lookupAppLocalizations(QLocale(QLocale::English)), c.finding, c.currency), c.english);
        EXPECT_EQ(ExceptionTile::sentence(lookupAppLocalizations(QLocale(QLocale::Arabic)), c.finding, c.currency), c.arabic);
    }
}

// A tile whose largest entry is a ledger named in Arabic: in the English line the name stays on
// the left, then the words and the share, as the label lays it out and as the line reads alone.
TEST_F(CommandCentreScreenTest, AnArabicLargestEntryKeepsTheShareAfterItInTheEnglishTile) {
    QVBoxLayout* layout = prepareHost(false, false);
    const AnomalyResult fall{true, AnomalyMethod::zScore, DataConfidence::from({{QStringLiteral("history_length"), std::nullopt, true, 2}}),
                             -80000, BigInt(200000), -1.4, -3.06};
    // The name is Arabic inside an English line, the mix in which a neighbouring number can change
    // sides.
    const QString rent = QStringLiteral("إيجار المكتب");
    const QList<SourceReference> sources{{SourceKind::ledger, 7, rent, -50000}, {SourceKind::ledger, 8, QStringLiteral("Water"), -30000}};
    auto* tile = new ExceptionTile(FinancialException{ExceptionSeverity::critical, QStringLiteral("Rent"), fall, sources,
                                                      QDateTime(QDate(2024, 5, 1), QTime(0, 0))},
                                   std::nullopt, QDate(2024, 6, 15), host_.get());
    layout->addWidget(tile);
    const QStringList lines = tile->lines();
    // The line is found by its words and not by its index, because the lines before it depend on
    // the finding.
    const auto share = std::find_if(lines.begin(), lines.end(), [](const QString& line) { return line.contains(QStringLiteral("accounts for")); });
    ASSERT_NE(share, lines.end()) << lines.join(QStringLiteral(" / ")).toStdString();
    QString shown = *share;
    // Takes out the isolating marks U+2068 and U+2069 for the comparison of the wording. The
    // checks of order below use the untouched line, where such marks take effect.
    shown.remove(QChar(0x2068)).remove(QChar(0x2069));
    EXPECT_EQ(shown, rent + " accounts for 62.5% of the total");
    // With the automatic direction the text itself decides, and it begins with an Arabic name, so
    // this is the layout in which the line could turn round.
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::LayoutDirectionAuto}) {
        // The two checks form a chain: the name stands left of the words, and the words left of
        // the share.
        EXPECT_TRUE(standsLeftOf(*share, rent, QStringLiteral("accounts for"), tile->font(), direction)) << share->toStdString();
        EXPECT_TRUE(standsLeftOf(*share, QStringLiteral("accounts for"), QStringLiteral("62.5%"), tile->font(), direction)) << share->toStdString();
    }
}

// Builds one finding twice, for the month before the viewing date and for the month of that date,
// and compares the complete list of lines, so an extra line fails as well as a missing one.
TEST_F(CommandCentreScreenTest, ATileNamesAnEarlierMonthAndItsLargestEntry) {
    QVBoxLayout* layout = prepareHost(false, false);
    const EngineMessage disagree{EngineMessageCode::statisticalMethodsDisagree, {}};
    // The figures belong together: -800.00 against an average of 2,000.00 is a change of
    // -2,800.00, and -2,800.00 / 2,000.00 = -1.4, shown as 140.0%. The largest entry gives 500.00
    // of 800.00, or 62.5%, and -3.06 is shown as 3.1.
    const AnomalyResult fall{true, AnomalyMethod::zScore,
                             DataConfidence::from({{QStringLiteral("history_length"), std::nullopt, true, 2},
                                                   {QStringLiteral("methods_disagree"), disagree, false, 1}}),
                             -80000, BigInt(200000), -1.4, -3.06};
    const QList<SourceReference> sources{{SourceKind::voucher, 7, QStringLiteral("PAY-7"), -50000}, {SourceKind::voucher, 8, QStringLiteral("PAY-8"), -30000}};
    // Viewed on 15 June 2024: a finding for May speaks of the last complete month, one for June not.
    auto* may = new ExceptionTile(FinancialException{ExceptionSeverity::critical, QStringLiteral("Rent"), fall, sources,
                                                     QDateTime(QDate(2024, 5, 1), QTime(0, 0))},
                                  std::nullopt, QDate(2024, 6, 15), host_.get());
    layout->addWidget(may);
    EXPECT_EQ(may->lines(), (QStringList{"Critical | Rent", "For the month 2024-05, the last complete one",
                                         "Down 140.0% against an average of 2,000.00. That is 3.1 standard deviations from the average.",
                                         "Statistical comparison against previous periods", "PAY-7 accounts for 62.5% of the total",
                                         "Confidence: Medium"}));
    EXPECT_EQ(may->findChild<OutlinedTag*>(QStringLiteral("severityBadge"))->colour(), AppTheme::light().semantic().danger);
    // Works on a copy, so the tile for May keeps its finding. The amount of zero removes the
    // share, the other method changes the comparison line, and the missing z-score drops the
    // second sentence.
    AnomalyResult none = fall;
    none.observedMinor = 0;
    none.method = AnomalyMethod::interquartileRange;
    none.zScore.reset();
    // The deviation is still -1.4, so the tile goes on saying 140.0% although the observed amount
    // is now zero.
    auto* june = new ExceptionTile(FinancialException{ExceptionSeverity::low, QStringLiteral("Rent"), none, sources,
                                                      QDateTime(QDate(2024, 6, 1), QTime(0, 0))},
                                   std::nullopt, QDate(2024, 6, 15), host_.get());
    layout->addWidget(june);
    // No month line in the current month, and no share of a month whose amount is zero.
    EXPECT_EQ(june->lines(), (QStringList{"Low | Rent", "Down 140.0% against an average of 2,000.00.",
                                          "Compared against the typical range of previous periods", "Confidence: Medium"}));
    // The lowest severity takes the neutral outline colour, where the critical one above takes the
    // danger colour.
    EXPECT_EQ(june->findChild<OutlinedTag*>(QStringLiteral("severityBadge"))->colour(), AppTheme::light().scheme().outline);
}

// A calculation longer than its dialog scrolls from the keyboard: Tab reaches its sentences, which
// show the ring, and the arrow and page keys move them.
TEST_F(CommandCentreScreenTest, ALongCalculationTakesTabAndScrollsFromTheKeyboard) {
    buildOwnersBook();
    // Language and theme change on each pass, because the focus ring depends on the theme and the
    // layout on the direction.
    for (const auto& [look, arabic, dark] : {std::tuple{"en_light", false, false}, std::tuple{"ar_light", true, false},
                                             std::tuple{"en_dark", false, true}, std::tuple{"ar_dark", true, true}}) {
        SCOPED_TRACE(look);
        auto* screen = open<CommandCentreScreen>(arabic, dark);
        ASSERT_EQ(screen->metricCards().size(), 6);
        // The receivables' dialog has a concern and three sources, which gives it more to scroll
        // than the cash figure with its one ledger.
        MetricDetailDialog* dialog = openDetail(screen->metricCards()[1]);
        ASSERT_NE(dialog, nullptr);
        // The width stays and the height drops to 220, so the sentences no longer fit and there is
        // something to scroll.
        dialog->resize(dialog->width(), 220);
        expectKeyboardScrolls(dialog, dialog->findChild<QAbstractScrollArea*>());
        window_.shoot(QStringLiteral("command_centre_detail_scrolled_") + QString::fromLatin1(look), dialog);
        dialog->closeButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 5000));
    }
}

// Takes the screen in both languages and both themes, and measures on the way what a picture alone
// would not enforce: spans, margins and the order of dates.
TEST_F(CommandCentreScreenTest, Screenshots) {
    buildOwnersBook();
    const char* names[] = {"en_light", "ar_light", "en_dark", "ar_dark"};
    // Odd indexes are Arabic and indexes from 2 are dark, matching the order of the names.
    for (int i = 0; i < 4; ++i) {
        const bool arabic = i % 2 == 1;
        auto* screen = open<CommandCentreScreen>(arabic, i >= 2);
        ASSERT_EQ(screen->metricCards().size(), 6);
        ASSERT_NE(screen->warnings(), nullptr);
        if (arabic) {
            // Amounts keep their Western digits in Arabic; the words around them change.
            EXPECT_EQ(screen->metricCards()[0]->cardText(), QStringLiteral("النقد والبنك | 10,000.00 | درجة الثقة: عالية"));
            EXPECT_EQ(screen->warnings()->countLine(), QStringLiteral("تم فحص 3 حساب، و1 تعذّر تقييمها بعد."));
            const QStringList tile = screen->warnings()->tiles().front()->lines();
            ASSERT_GE(tile.size(), 3);
            // The account's name is data from the book and stays as it was entered, next to the
            // translated severity.
            EXPECT_EQ(tile[0], QStringLiteral("متوسط | Rent"));
            EXPECT_EQ(tile[1], QStringLiteral("ارتفاع بنسبة \u206660.0\u2069% مقارنة بمتوسط قدره \u2066SAR1,000.00\u2069."));
            EXPECT_EQ(tile[2], QStringLiteral("مقارنة بمتوسط الفترات السابقة"));
        }
        shoot(QStringLiteral("command_centre_") + QString::fromLatin1(names[i]));
        expectAttentionSpansTheGrid(screen);
        // The dialog is opened in the two dark passes, one English and one Arabic, so both
        // directions of its layout are measured.
        if (i >= 2) {
            screen->metricCards()[1]->detailButton()->click();
            auto* dialog = waitForDialog<MetricDetailDialog>();
            ASSERT_NE(dialog, nullptr);
            if (arabic) {
                EXPECT_EQ(dialog->sourcesHeading(), QStringLiteral("عرض 3 سجل مصدر"));
                // The date keeps its written order among the Arabic words.
                const QString text = dialog->calculationText();
                QTextLayout layout(text, dialog->font());
                QTextOption option;
                option.setTextDirection(Qt::RightToLeft);
                layout.setTextOption(option);
                layout.beginLayout();
                QTextLine line = layout.createLine();
                // A very wide line keeps the text from wrapping, so the whole date lies on the one
                // line measured.
                line.setLineWidth(100000);
                layout.endLayout();
                const qsizetype year = text.indexOf(QStringLiteral("2025-07-20"));
                ASSERT_GE(year, 0);
                // Offset 1 lies within the year and offset 9 within the day of "2025-07-20". The
                // smaller x of the first means that the year comes first, even in a right-to-left
                // line.
                EXPECT_LT(line.cursorToX(int(year) + 1), line.cursorToX(int(year) + 9)) << "the year stands left of the day";
            }
            // The title and the sentences under it share one start margin.
            const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
            // The title has no name to search for here, so it is found as the label whose text
            // equals the window's title.
            const auto title = std::find_if(labels.begin(), labels.end(), [dialog](QLabel* label) { return label->text() == dialog->windowTitle(); });
            const auto* calculation = dialog->findChild<QLabel*>(QStringLiteral("calculation"));
            ASSERT_NE(title, labels.end());
            ASSERT_NE(calculation, nullptr);
            const QRect titleRect((*title)->mapTo(dialog, QPoint(0, 0)), (*title)->size());
            const QRect bodyRect(calculation->mapTo(dialog, QPoint(0, 0)), calculation->size());
            // The start margin is on the right in Arabic and on the left in English, so a
            // different pair of edges is compared.
            if (arabic) EXPECT_EQ(titleRect.right(), bodyRect.right());
            else EXPECT_EQ(titleRect.left(), bodyRect.left());
            // That margin is the 24 px every other dialog keeps inside its edges, and the Close
            // button keeps it at the end side too.
            const QRect closeRect(dialog->closeButton()->mapTo(dialog, QPoint(0, 0)), dialog->closeButton()->size());
            // QRect::right() is the last pixel inside the rectangle, hence the extra 1: in a
            // dialog 400 wide, a right edge at 375 leaves 400 - 1 - 375 = 24.
            const int titleInset = arabic ? dialog->width() - 1 - titleRect.right() : titleRect.left();
            const int closeInset = arabic ? closeRect.left() : dialog->width() - 1 - closeRect.right();
            EXPECT_EQ(titleInset, 24) << "the title's start margin";
            EXPECT_EQ(closeInset, 24) << "Close's end margin";
            window_.shoot(QStringLiteral("command_centre_detail_") + QString::fromLatin1(names[i]), dialog);
            // Closed before the next pass, because a modal dialog would block the screen opened
            // then.
            dialog->closeButton()->click();
            ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 5000));
        }
    }
    // A narrow window: the cards wrap onto more lines and nothing is cut.
    auto* screen = open<CommandCentreScreen>(true, false);
    host_->resize(620, 900);
    // Gives the resized window time to lay its cards out again before they are measured.
    QTest::qWait(100);
    for (MetricCard* card : screen->metricCards()) EXPECT_LE(card->geometry().right(), card->parentWidget()->width());
    // The section has to follow the grid after wrapping too, when the widest row holds fewer
    // cards.
    expectAttentionSpansTheGrid(screen);
    shoot(QStringLiteral("command_centre_narrow_ar_light"));
}

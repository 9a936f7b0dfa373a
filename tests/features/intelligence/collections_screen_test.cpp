/*
 * Checks the collections screen, which ranks the customers who owe and explains each priority in a
 * dialog, against books posted through the fixture. Expected figures come from a separate run of
 * the collections engine on the same database and clock, while literal texts pin the wording. The
 * books are written before the screen opens, so its first load already holds them; one test posts
 * afterwards to see the list read again. A dialog is modal and has to be closed before the
 * keyboard can work on the screen again.
 */
#include "features/intelligence/presentation/collections_screen.h"

#include "core/theme/app_theme.h"
#include "core/widgets/figure_text.h"
#include "core/widgets/styled_label.h"
#include "data/intelligence/collections_engine.h"
#include "features/intelligence/intelligence_screens_fixture.h"
#include "features/shell/presentation/app_shell.h"
#include "support/visual_order.h"
#include "features/intelligence/notice_placement.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <vector>

namespace {

// Noura Trading (10 days' credit, a limit of 10,000.00) paid an earlier bill 30 days late and
// owes 6,000.00 overdue since 30 April; Bayan Stores (30 days' credit, no limit, no history) owes
// 2,000.00 not yet due; Credit Co paid 1,500.00 against a bill of 1,000.00 and is in credit.
class CollectionsScreenTest : public IntelligenceScreensFixture {
protected:
    // Posting order matters here: Noura's first sale and its receipt come before her open sale,
    // which makes that sale the third voucher, and the dialog test expects it under the label V-3.
    // The names can be Arabic so that a Latin letter found on an Arabic card points to an
    // untranslated word and not to a customer.
    void writeBook(bool arabicNames = false) {
        noura_ = customer(arabicNames ? QStringLiteral("مؤسسة نورة التجارية") : QStringLiteral("Noura Trading"), 10, 1000000);
        bayan_ = customer(arabicNames ? QStringLiteral("متاجر بيان") : QStringLiteral("Bayan Stores"), 30);
        credit_ = customer(arabicNames ? QStringLiteral("شركة الرصيد") : QStringLiteral("Credit Co"), 30);
        receive(noura_, sale(noura_, on(3, 1), 300000), on(4, 10), 300000);
        sale(noura_, on(4, 20), 600000);
        sale(bayan_, on(6, 10), 200000);
        const std::int64_t small = sale(credit_, on(5, 1), 100000);
        receive(credit_, small, on(5, 2), 100000);
        // This receipt passes no bill, unlike the one before it, which settles the bill in full.
        // The balance ends at 1,000.00 - 1,000.00 - 500.00 = -500.00, which keeps the customer out
        // of the receivables.
        post(VoucherType::receipt, on(5, 3), cash_, credit_, 50000);
    }

    // Takes minor units and fixes two decimals, so 600000 is shown as 6,000.00 with the symbol of
    // the currency stored in the book.
    QString fmt(const BigInt& minor) { return Money(minor, 2, db().currencies().selectOne()->symbol).format(); }
    // Asks as the owner whoever is signed in, so it matches the screen's list only while the
    // session's role may see the same customers.
    QList<CustomerCollections> engineList() { return CollectionsEngine(db(), scope().clock()).receivables(OperatorRole::owner); }

    // Opens a card's dialog by Tab and Space alone, so a button the keyboard cannot reach fails
    // here. Returns null when the button is not reached or no modal dialog appears within five
    // seconds; callers assert on the result before using it.
    QDialog* openDialogOf(CollectionsScreen* screen, int card) {
        if (!tabTo(screen->whyButtons()[card])) {
            ADD_FAILURE() << "the keyboard does not reach the button";
            return nullptr;
        }
        press(Qt::Key_Space);
        QDialog* dialog = nullptr;
        // The assignment inside the condition is intended: each poll casts the active modal widget
        // again, and the wait ends at the first one that is a dialog.
        if (!QTest::qWaitFor([&] { return (dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())); }, 5000)) return nullptr;
        return dialog;
    }

    // Ledger ids, zero until writeBook fills them.
    std::int64_t noura_ = 0, bayan_ = 0, credit_ = 0;
};

// Compares the whole list with the engine's first, then reads the card texts piece by piece, so a
// failure shows whether the data or its presentation differs.
TEST_F(CollectionsScreenTest, RanksTheCustomersWhoOweAsTheEngineDoesWithTheirFigures) {
    writeBook();
    CollectionsScreen* screen = open<CollectionsScreen>();
    const QList<CustomerCollections> expected = engineList();
    ASSERT_EQ(expected.size(), 2) << "the customer in credit is not a receivable";
    // Compares complete records in order, so a different ranking fails as well as a different
    // figure.
    EXPECT_EQ(screen->shownCustomers(), expected);
    ASSERT_EQ(screen->cardTexts().size(), 2);
    EXPECT_EQ(expected[0].customerName, QStringLiteral("Noura Trading"));
    EXPECT_GE(expected[0].priority, expected[1].priority);

    const CustomerCollections& noura = expected[0];
    // Both optionals are dereferenced or relied on further down, so an absent value has to stop
    // the test here.
    ASSERT_TRUE(noura.oldestAgeDays.has_value());
    ASSERT_TRUE(noura.score.paymentScore.has_value());
    const QString nouraText = screen->cardTexts()[0];
    // cardTexts joins the pieces of a card with " | ". The name and the priority are checked by
    // position and the limit line as the last piece; the others may stand anywhere between.
    const QStringList parts = nouraText.split(QStringLiteral(" | "));
    EXPECT_EQ(parts[0], QStringLiteral("Noura Trading"));
    EXPECT_EQ(parts[1], QStringLiteral("Priority %1").arg(noura.priority));
    EXPECT_TRUE(parts.contains(QStringLiteral("Outstanding: ") + fmt(600000))) << nouraText.toStdString();
    EXPECT_TRUE(parts.contains(QStringLiteral("Overdue: ") + fmt(noura.overdueMinor))) << nouraText.toStdString();
    // Noura's whole debt is one bill past its due date, so overdue and outstanding are the same
    // 6,000.00.
    EXPECT_EQ(noura.overdueMinor, BigInt(600000));
    // Due on 30 April, seen on 15 June: 46 days.
    EXPECT_TRUE(parts.contains(QStringLiteral("Oldest: 46 days"))) << nouraText.toStdString();
    EXPECT_TRUE(parts.contains(QStringLiteral("Payment score: %1 / 100").arg(*noura.score.paymentScore))) << nouraText.toStdString();
    // 6,000.00 of a 10,000.00 limit.
    EXPECT_EQ(parts.last(), QStringLiteral("60% of limit used"));
    // A score of 49 or less marks the label as poor, and 50 does not. The expectation follows the
    // engine's score instead of fixing one.
    EXPECT_EQ(screen->scoreLabels()[0]->property("poor").toBool(), *noura.score.paymentScore <= 49);

    const QStringList bayan = screen->cardTexts()[1].split(QStringLiteral(" | "));
    EXPECT_EQ(bayan[0], QStringLiteral("Bayan Stores"));
    EXPECT_TRUE(bayan.contains(QStringLiteral("Payment score: Not scored yet")));
    EXPECT_TRUE(bayan.contains(QStringLiteral("Not enough history")));
    EXPECT_EQ(bayan.last(), QStringLiteral("No credit limit set"));
    // Having no score must not look like having a bad one.
    EXPECT_FALSE(screen->scoreLabels()[1]->property("poor").toBool());
    // Bayan's bill of 10 June has 30 days' credit and falls due on 10 July, so nothing is overdue
    // yet.
    EXPECT_TRUE(bayan.contains(QStringLiteral("Overdue: ") + fmt(0)));
    EXPECT_FALSE(screen->cardTexts().join(u'\n').contains(QStringLiteral("Credit Co")));

    // Money a customer is late with reads as a warning, never in the success colour; nothing
    // overdue keeps the ordinary figure colour.
    const AppTheme& theme = AppTheme::of(screen);
    // Finds a card by the ledger id in its object name and then the figure inside it. Either step
    // may give null, which is why both results are asserted before their colours are read.
    const auto overdueFigure = [&](std::int64_t ledgerId) {
        auto* card = screen->findChild<QWidget*>(QStringLiteral("customer-%1").arg(ledgerId));
        return card ? card->findChild<FigureText*>(QStringLiteral("overdue")) : nullptr;
    };
    ASSERT_NE(overdueFigure(noura_), nullptr);
    ASSERT_NE(overdueFigure(bayan_), nullptr);
    EXPECT_EQ(overdueFigure(noura_)->chosenColor(), theme.semantic().danger);
    EXPECT_NE(overdueFigure(bayan_)->chosenColor(), theme.semantic().danger);
    EXPECT_NE(overdueFigure(bayan_)->chosenColor(), theme.semantic().success);
}

// Opens both dialogs from the keyboard and closes one with Escape and the other with Return, so
// both keys are covered.
TEST_F(CollectionsScreenTest, ExplainsAPriorityInItsDialogFromTheKeyboard) {
    writeBook();
    CollectionsScreen* screen = open<CollectionsScreen>();
    const QList<CustomerCollections> expected = engineList();
    ASSERT_EQ(screen->whyButtons().size(), 2);

    QDialog* dialog = openDialogOf(screen, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Noura Trading"));
    const QStringList lines = CollectionsScreen::dialogLines(dialog);
    const QStringList labels{QStringLiteral("Overdue amount"), QStringLiteral("Age of oldest bill"), QStringLiteral("Payment behaviour"),
                             QStringLiteral("Credit limit used")};
    // The most points each factor can give, in the order of the labels. They add up to 35 + 30 +
    // 20 + 15 = 100, which is why the total is written out of 100.
    const int highest[] = {35, 30, 20, 15};
    // The loop below indexes four factors, so the count is asserted before it runs.
    ASSERT_EQ(expected[0].priorityFactors.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i], labels[i] + QStringLiteral(" | %1 of %2").arg(expected[0].priorityFactors[i].second).arg(highest[i]));
    }
    EXPECT_EQ(lines[4], QStringLiteral("Priority | %1 / 100").arg(expected[0].priority));
    // The one settled bill was paid 30 days late, so none was on time.
    EXPECT_EQ(lines[5], QStringLiteral("Average 30 days late"));
    EXPECT_EQ(lines[6], QStringLiteral("0% paid on time"));
    ASSERT_TRUE(lines.contains(QStringLiteral("Open bills")));
    EXPECT_EQ(lines.last(), QStringLiteral("V-3 | ") + fmt(600000));
    window_.shoot(QStringLiteral("collections_dialog_en_light"), dialog);
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr; }, 5000));
    // The next dialog is opened by Tab and Space too, so the host window has to be active again
    // before keys are sent to it.
    QApplication::setActiveWindow(host_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(host_.get()));

    // A customer without settled bills: no average, and the reason there is no score.
    dialog = openDialogOf(screen, 1);
    ASSERT_NE(dialog, nullptr);
    const QStringList bayan = CollectionsScreen::dialogLines(dialog);
    EXPECT_TRUE(bayan.contains(QStringLiteral("This customer has no settled bills yet, so there is no payment behaviour to score.")))
        << bayan.join(u'\n').toStdString();
    // filter matches part of a line, so an average with any number of days would be caught.
    EXPECT_TRUE(bayan.filter(QStringLiteral("days late")).isEmpty());
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr; }, 5000));
}

// Settles Bayan's only bill while the screen is open and expects the card to go without the screen
// being opened again.
TEST_F(CollectionsScreenTest, APostingReadsTheListAgain) {
    writeBook();
    CollectionsScreen* screen = open<CollectionsScreen>();
    // Read before the posting, so that the wait can tell a new computation from the first one.
    const int before = screen->computeCount();
    // Bayan has a single bill, so the first row is the right one without any ordering.
    const std::int64_t bill = db().customSelect(QStringLiteral("SELECT id FROM bill_references WHERE ledger_id = ?"), {bayan_}).front().at(0).integer();
    receive(bayan_, bill, on(6, 15), 200000);
    // The count alone may rise before the new cards stand, so the wait also asks for a loaded
    // screen and a single card.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->computeCount() > before && screen->isLoaded() && screen->cardTexts().size() == 1; }, 10000));
    EXPECT_TRUE(screen->cardTexts()[0].startsWith(QStringLiteral("Noura Trading | ")));
}

// Both cases share one database and their order matters: books once written stay, so the case with
// nobody owing has to run first. In the viewer's case customers do owe, so an empty list can come
// only from the role.
TEST_F(CollectionsScreenTest, NoticesForAViewerAndForNobodyOwing) {
    struct Case {
        bool viewer;
        bool book;
        const char16_t* notice;
    };
    const Case cases[] = {
        {false, false, u"No customer has an open balance right now."},
        {true, true, u"Collections Intelligence is not available to your role, because it shows customer payment behaviour."},
    };
    // Nobody owes anything first; then the same company with customers owing, seen by a viewer.
    for (const Case& c : cases) {
        if (c.book) writeBook();
        if (c.viewer) session().signIn(addViewer());
        CollectionsScreen* screen = open<CollectionsScreen>();
        EXPECT_EQ(screen->noticeText(), QString::fromUtf16(c.notice));
        EXPECT_TRUE(screen->cardTexts().isEmpty());
        expectNoticeOnThePageMargin(screen);
        shoot(QStringLiteral("collections_notice_%1_en_light").arg(c.viewer ? QStringLiteral("viewer") : QStringLiteral("nobody_owes")));
        // The page title has to stay visible when a notice takes the place of the cards.
        const QList<StyledLabel*> labels = screen->findChildren<StyledLabel*>();
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](StyledLabel* label) {
            return label->isVisible() && label->text() == QStringLiteral("Collections Intelligence");
        }));
        // Gives the session back to the owner, so the next pass does not inherit a viewer.
        session().signIn(owner_);
    }
}

TEST_F(CollectionsScreenTest, OpensFromTheShellKeyboardShortcut) {
    writeBook();
    window_.show();
    auto* shell = window_.waitFor<AppShell>(KelvaroApp::Page::shell);
    ASSERT_NE(shell, nullptr);
    // The shortcut is sent as a key press, so the shell must hold the focus first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->hasFocus(); }));
    window_.press(Qt::Key_O, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    CollectionsScreen* screen = nullptr;
    // The active screen is cast again on each poll; it is null here until the shell has switched
    // to the collections screen, and even then the list may still be loading.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        screen = qobject_cast<CollectionsScreen*>(shell->activeScreen());
        return screen && screen->isLoaded();
    }, 10000));
    EXPECT_EQ(screen->shownCustomers(), engineList());
    window_.shoot(QStringLiteral("collections_shell_en"));
}

// Walks through both languages and both themes: odd indexes are Arabic and indexes from 2 are
// dark, in step with the names array. Layout and reading order are measured on the same screens
// that are photographed.
TEST_F(CollectionsScreenTest, Screenshots) {
    writeBook(true);
    const char* names[] = {"en_light", "ar_light", "en_dark", "ar_dark"};
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (int i = 0; i < 4; ++i) {
        const bool arabic = i % 2 == 1;
        CollectionsScreen* screen = open<CollectionsScreen>(arabic, i >= 2);
        ASSERT_EQ(screen->cardTexts().size(), 2);
        if (arabic) {
            for (const QString& text : screen->cardTexts()) {
                // Amounts carry the currency's code; every word around them is Arabic.
                for (const QString& part : text.split(QStringLiteral(" | "))) {
                    // section keeps what stands before the first ": ", so a label is checked
                    // without its amount. A piece with no ": " is checked whole, which includes
                    // the customer's name.
                    EXPECT_FALSE(part.section(QStringLiteral(": "), 0, 0).contains(latin)) << part.toStdString();
                }
            }
        }
        if (arabic) {
            // "46 يوماً" and "-25 يوماً" read number first, on the right, with the minus sign in front,
            // whichever direction the label's line takes.
            int ages = 0;
            for (const QLabel* label : screen->findChildren<QLabel*>()) {
                const QString text = label->text();
                if (!text.contains(QStringLiteral(" يوماً"))) continue;
                ++ages;
                // The line is laid out in both base directions, because the order of number and
                // word must not depend on the label's own.
                for (const Qt::LayoutDirection line : {Qt::LeftToRight, Qt::RightToLeft}) {
                    QTextLayout layout(text, label->font());
                    QTextOption option;
                    option.setTextDirection(line);
                    layout.setTextOption(option);
                    layout.beginLayout();
                    QTextLine laid = layout.createLine();
                    // Wide enough that the text stays on one line and its positions can be
                    // compared.
                    laid.setLineWidth(100000);
                    layout.endLayout();
                    const int digit = static_cast<int>(text.indexOf(QRegularExpression(QStringLiteral("[0-9]"))));
                    // Two characters in, the position lies inside the word and not at its edge,
                    // where runs of opposite direction meet.
                    const int word = static_cast<int>(text.indexOf(QStringLiteral("يوماً"))) + 2;
                    EXPECT_GT(laid.cursorToX(digit), laid.cursorToX(word)) << text.toStdString();
                }
                if (text.contains(u'-')) {
                    EXPECT_EQ(readsLeftToRightInRtl(text, QStringLiteral("-25"), label->font()), true);
                }
            }
            // One age per customer: 46 days since 30 April, and -25 days because Bayan's bill
            // falls due on 10 July. The count also proves that the loop found labels to check.
            EXPECT_EQ(ages, 2);
        }
        shoot(QStringLiteral("collections_") + QString::fromLatin1(names[i]));
        // Arabic light and English dark: two dialogs cover both languages and both themes.
        if (i == 1 || i == 2) {
            screen->whyButtons()[0]->click();
            QDialog* dialog = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())); }, 5000));
            QTest::qWait(60);
            // Every row shows above the Close button, in the taller Arabic lines too: nothing to scroll to.
            auto* scroll = dialog->findChild<QScrollArea*>();
            ASSERT_NE(scroll, nullptr);
            // A scroll bar whose maximum is 0 has nowhere to go, so all the content fits in the
            // view.
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << names[i];
            if (arabic) {
                // A share reads number first and its sign after it, to its left, on the card and in
                // the dialog alike, though the dialog's line opens with the number.
                int shares = 0;
                // Labels of the card and the dialog go through the same check, so the two cannot
                // differ in reading order.
                std::vector<const QLabel*> labels;
                for (const QLabel* label : screen->findChildren<QLabel*>()) labels.push_back(label);
                for (const QLabel* label : dialog->findChildren<QLabel*>()) labels.push_back(label);
                for (const QLabel* label : labels) {
                    const QString text = label->text();
                    // U+066A is the Arabic percent sign; labels without it show no share.
                    const qsizetype sign = text.indexOf(QChar(0x066A));
                    if (sign < 0) continue;
                    ++shares;
                    const qsizetype digit = text.indexOf(QRegularExpression(QStringLiteral("[0-9]")));
                    ASSERT_GE(digit, 0) << text.toStdString();
                    QTextLayout layout(text, label->font());
                    const QTextLine line = laidOnOneLine(layout, Qt::RightToLeft);
                    // In a right-to-left line the position after the sign is its left edge, so a
                    // smaller x than the first digit's means the sign follows the number.
                    EXPECT_LT(line.cursorToX(static_cast<int>(sign + 1)), line.cursorToX(static_cast<int>(digit)))
                        << "the sign stands right of its number in " << text.toStdString();
                }
                EXPECT_GE(shares, 2) << "the card's limit share and the dialog's on-time share";
            }
            window_.shoot(QStringLiteral("collections_dialog_") + QString::fromLatin1(names[i]), dialog);
            // Closed before the loop goes on, since a modal dialog would block the next screen.
            dialog->accept();
            QTest::qWait(20);
        }
    }
    open<CollectionsScreen>(true, false);
    host_->resize(600, 900);
    QTest::qWait(50);
    shoot(QStringLiteral("collections_narrow_ar_light"));
}


// Twelve bills and an amount without a bill exceed what the dialog lists, which shows both where
// it cuts and what it adds at the end.
TEST_F(CollectionsScreenTest, TheDialogListsTheFirstTenOpenBillsAndTheAmountOnAccount) {
    const std::int64_t many = customer(QStringLiteral("Many Bills"), 30);
    // Amounts run from 100.00 on 1 June to 1,200.00 on 12 June, so each line of the dialog can be
    // told from the others.
    for (int i = 0; i < 12; ++i) sale(many, on(6, 1 + i), 10000 * (i + 1));
    // An opening amount owed beyond the bills: a journal to the customer that opens no bill.
    VoucherLineInput owed{.ledgerId = many, .amountMinor = 25000, .currencyId = currency_, .isNewBillReference = false};
    scope().vouchers().postVoucher(NewVoucher{.voucherType = VoucherType::journal, .voucherNumber = QStringLiteral("OB-1"),
                                              .voucherDate = on(1, 1),
                                              .lines = {owed, VoucherLineInput{.ledgerId = capital_, .amountMinor = -25000, .currencyId = currency_, .lineOrder = 1}},
                                              .operatorId = owner_});
    CollectionsScreen* screen = open<CollectionsScreen>();
    const QList<CustomerCollections> expected = engineList();
    ASSERT_EQ(expected.size(), 1);
    // The engine returns all twelve, so the cut to ten is made by the dialog.
    ASSERT_EQ(expected[0].sources.size(), 12);
    EXPECT_EQ(expected[0].onAccountMinor, BigInt(25000));
    EXPECT_TRUE(screen->cardTexts()[0].contains(QStringLiteral("On account / opening: ") + fmt(25000)));
    QDialog* dialog = openDialogOf(screen, 0);
    ASSERT_NE(dialog, nullptr);
    const QStringList lines = CollectionsScreen::dialogLines(dialog);
    const int heading = lines.indexOf(QStringLiteral("Open bills"));
    ASSERT_GE(heading, 0);
    QStringList bills;
    for (int i = 0; i < 10; ++i) bills << expected[0].sources[i].label + QStringLiteral(" | ") + fmt(expected[0].sources[i].amountMinor);
    bills << QStringLiteral("On account / opening | ") + fmt(25000);
    // Everything after the heading is compared, so an eleventh bill or a missing amount on account
    // fails.
    EXPECT_EQ(lines.mid(heading + 1), bills);
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr; }, 5000));
}

}  // namespace

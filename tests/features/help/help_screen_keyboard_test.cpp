#include "core/theme/app_theme.h"
#include "features/help/presentation/financial_iq_card.h"
#include "features/help/presentation/help_screen.h"
#include "features/help/presentation/help_topics.h"
#include "support/screen_walker.h"
#include "support/test_ui_scope.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

// Readable failure messages for texts and lists of texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

using S = IqOptionState;

// The help screen on its own in a window of a chosen theme and language, driven by keys sent to
// whatever holds the focus.
class HelpScreenKeyboardTest : public ::testing::Test {
protected:
    HelpScreen* open(bool isArabic, bool isDark, QSize size = {1100, 720}) {
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window_ = TestUiScope::dressed(isDark ? AppTheme::dark() : AppTheme::light(),
                                       QLocale(isArabic ? QLocale::Arabic : QLocale::English), size);
        window_->setFont(window_->theme().typography().body.font());
        auto* screen = new HelpScreen(window_.get());
        window_->layout()->addWidget(screen);
        window_->show();
        QApplication::setActiveWindow(window_.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->searchField()->hasFocus(); })) << "the search field is ready for typing";
        return screen;
    }
    // A help tab opened in a window already on screen, as the shell opens one; made, hidden, while
    // the window was `madeAtHeight` high, when given, as the shell makes one ready beforehand.
    HelpScreen* openInShownWindow(bool isArabic, int height, int madeAtHeight = 0) {
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window_ = TestUiScope::dressed(AppTheme::light(), QLocale(isArabic ? QLocale::Arabic : QLocale::English),
                                       {1100, madeAtHeight ? madeAtHeight : height});
        window_->setFont(window_->theme().typography().body.font());
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        auto* help = new HelpScreen(window_.get());
        window_->layout()->addWidget(help);
        if (madeAtHeight) {
            help->hide();
            window_->resize(1100, height);
            QTest::qWait(20);
        }
        help->show();
        return help;
    }
    ~HelpScreenKeyboardTest() override {
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static QWidget* focus() { return QApplication::focusWidget(); }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(focus(), key, modifiers);
    }
    static void type(const QString& text) {
        for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, focus(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // Tab (or Shift+Tab) until `target` has the focus, as a user would; fails after a full round.
    static void tabTo(QWidget* target, bool backwards = false) {
        for (int i = 0; i < 200 && focus() != target; ++i) press(backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        ASSERT_EQ(focus(), target) << target->objectName().toStdString() << " focus stays on " << (focus() ? focus()->metaObject()->className() : "none") << " " << (focus() ? focus()->objectName().toStdString() : "");
    }
    static void search(HelpScreen* help, const QString& text) {
        tabTo(help->searchField(), true);
        press(Qt::Key_A, Qt::ControlModifier);
        press(Qt::Key_Backspace);
        type(text);
    }
    // Search, then Down into the list and Enter on the first listed topic.
    static void openFirstMatch(HelpScreen* help, const QString& text) {
        search(help, text);
        press(Qt::Key_Down);
        press(Qt::Key_Return);
    }
    static std::vector<S> states(FinancialIqCard* card) {
        std::vector<S> result;
        for (const IqAnswerOption* option : card->options()) result.push_back(option->state());
        return result;
    }
    void shoot(const QString& name) {
        expectSoundScreen(window_.get(), name);
        const QString dir = qEnvironmentVariable("KELVARO_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        QTest::qWait(60);
        window_->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }

    std::unique_ptr<TestUiScope> window_;
};

}  // namespace

TEST_F(HelpScreenKeyboardTest, SearchOpenATopicAnswerWronglyThenRightlyAndTryAgain) {
    HelpScreen* help = open(false, false);
    EXPECT_EQ(help->findChild<QLabel*>("helpTitle")->text(), "Help & Documentation");
    EXPECT_EQ(help->searchField()->placeholderText(), "Search topics…");
    EXPECT_EQ(help->listedTitles().size(), 79);
    EXPECT_EQ(help->shownKey(), "ledgers") << "with nothing chosen, the first topic shows";

    type(QStringLiteral("  LEDGER "));
    const QStringList listed = help->listedTitles();
    ASSERT_GE(listed.size(), 2);
    EXPECT_EQ(listed.mid(0, 2), QStringList({"Ledgers", "Ledger Groups"}));
    EXPECT_LT(listed.size(), 79);

    // Down from the field into the list, down once more, Enter opens the second topic.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(help->shownKey(), "ledgerGroups");
    EXPECT_EQ(help->shownTitle(), "Ledger Groups");
    EXPECT_EQ(help->shownParagraphs().size(), 3);
    FinancialIqCard* card = help->quizCard();
    ASSERT_TRUE(card->isVisible());
    EXPECT_EQ(card->topic(), "ledgerGroups");
    EXPECT_EQ(states(card), std::vector<S>(4, S::unanswered));
    EXPECT_FALSE(help->findChild<QLabel*>("iqVerdict")->isVisible());

    // A wrong answer: the third.
    tabTo(card->options()[2]);
    press(Qt::Key_Space);
    EXPECT_EQ(card->verdict(), "Not quite.");
    EXPECT_EQ(states(card), (std::vector<S>{S::correct, S::other, S::chosenWrong, S::other}));
    EXPECT_TRUE(std::none_of(card->options().begin(), card->options().end(), [](const IqAnswerOption* o) { return o->isPickable(); }))
        << "nothing more can be picked until Try again";
    EXPECT_TRUE(help->findChild<QWidget*>("iqExplanation")->isVisible());
    ASSERT_EQ(focus(), card->tryAgainButton());
    EXPECT_EQ(card->tryAgainButton()->text(), "Try again");
    press(Qt::Key_Space);
    EXPECT_FALSE(card->chosenIndex().has_value());
    EXPECT_EQ(states(card), std::vector<S>(4, S::unanswered));
    EXPECT_FALSE(card->tryAgainButton()->isVisible());

    // The right answer, the first.
    ASSERT_EQ(focus(), card->options()[0]);
    press(Qt::Key_Return);
    EXPECT_EQ(card->verdict(), "Correct.");
    EXPECT_EQ(states(card), (std::vector<S>{S::correct, S::other, S::other, S::other}));

    // A search that hides the chosen topic keeps it chosen; clearing the search shows it again.
    search(help, QStringLiteral("zzz"));
    EXPECT_TRUE(help->listedTitles().isEmpty());
    EXPECT_FALSE(help->shownKey().has_value());
    EXPECT_EQ(help->findChild<QLabel*>("helpNoTopic")->text(), "Select a topic on the left.");
    EXPECT_TRUE(help->findChild<QLabel*>("helpNoTopic")->isVisible());
    EXPECT_FALSE(card->isVisible());
    search(help, QString());
    EXPECT_EQ(help->listedTitles().size(), 79);
    EXPECT_EQ(help->shownKey(), "ledgerGroups");

    // Another topic's question starts unanswered; a topic without a question has no card.
    openFirstMatch(help, QString());
    EXPECT_EQ(help->shownKey(), "ledgers");
    EXPECT_FALSE(card->chosenIndex().has_value());
    openFirstMatch(help, QStringLiteral("updates"));
    EXPECT_EQ(help->shownKey(), "updates");
    EXPECT_FALSE(card->hasQuestion());
    EXPECT_FALSE(card->isVisible());
}

// An empty search field waits for its text where that text will start: at the right on an Arabic
// screen, beside its hint, whatever the keyboard's own direction; typed text stands there too.
TEST_F(HelpScreenKeyboardTest, TheSearchCaretStandsWhereTheTextWillStartInBothLanguages) {
    for (const bool isArabic : {false, true}) {
        SCOPED_TRACE(isArabic ? "Arabic" : "English");
        HelpScreen* help = open(isArabic, false);
        QLineEdit* search = help->searchField();
        search->setFocus();
        QCoreApplication::processEvents();
        const int middle = search->width() / 2;
        const auto caret = [search] { return search->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x(); };
        EXPECT_EQ(caret() > middle, isArabic) << "the caret at x " << caret();
        type(QStringLiteral("12"));
        EXPECT_EQ(caret() > middle, isArabic) << "typed digits' caret at x " << caret();
    }
}

// Once something is typed, the search field's clear button stands at its end, its cross drawn in
// the colour of the search mark at its start in either theme (the style's own picture keeps one
// dark colour, lost on a dark field), and a click on it empties the field.
TEST_F(HelpScreenKeyboardTest, TheSearchsClearButtonTakesTheThemesColourAndEmptiesTheField) {
    for (const bool isDark : {false, true}) {
        SCOPED_TRACE(isDark ? "dark" : "light");
        HelpScreen* help = open(false, isDark);
        QLineEdit* search = help->searchField();
        type(QStringLiteral("led"));
        QTest::qWait(300);  // a field's side buttons fade in
        const QImage field = search->grab().toImage();
        const QColor base = field.pixelColor(field.width() * 3 / 5, field.height() / 2);
        const auto distance = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        // The ink of a stretch of the field inside its border: the pixel furthest from its colour.
        const auto inkBetween = [&](int from, int to) {
            QColor ink = base;
            for (int x = from; x < to; ++x) {
                for (int y = 4; y < field.height() - 4; ++y) {
                    if (distance(field.pixelColor(x, y), base) > distance(ink, base)) ink = field.pixelColor(x, y);
                }
            }
            return ink;
        };
        const QColor clearInk = inkBetween(field.width() - 34, field.width() - 4);
        const QColor searchInk = inkBetween(4, 34);
        EXPECT_GT(distance(searchInk, base), 100) << "no search mark at the field's start";
        EXPECT_LE(distance(clearInk, searchInk), 30) << "the clear mark is " << clearInk.name().toStdString() << ", the search mark "
                                                     << searchInk.name().toStdString();
        QToolButton* clear = nullptr;
        for (QToolButton* button : search->findChildren<QToolButton*>()) {
            if (button->isVisible() && button->defaultAction() && button->defaultAction()->objectName() == QStringLiteral("clearField")) clear = button;
        }
        ASSERT_NE(clear, nullptr) << "no clear button shown";
        QTest::mouseClick(clear, Qt::LeftButton);
        EXPECT_EQ(search->text(), QString());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !clear->isVisible(); })) << "the clear button goes with the text";
    }
}

TEST_F(HelpScreenKeyboardTest, SwitchingToArabicKeepsTheTopicAndTheAnswerAndSearchesArabicText) {
    HelpScreen* help = open(false, false);
    EXPECT_EQ(help->findChild<QWidget*>("helpRow-ledgers")->accessibleName(), "Ledgers");
    openFirstMatch(help, QStringLiteral("sales voucher"));
    ASSERT_EQ(help->shownKey(), "voucherSales");
    FinancialIqCard* card = help->quizCard();
    tabTo(card->options()[1]);
    press(Qt::Key_Space);
    ASSERT_EQ(card->verdict(), "Not quite.");
    search(help, QString());
    ASSERT_EQ(help->shownKey(), "voucherSales");

    window_->setLayoutDirection(Qt::RightToLeft);
    window_->setLanguage(QLocale(QLocale::Arabic));
    EXPECT_EQ(help->shownTitle(), "مستند المبيعات");
    EXPECT_EQ(help->searchField()->placeholderText(), "ابحث في المواضيع…");
    EXPECT_EQ(card->verdict(), "ليست الإجابة الصحيحة.");
    EXPECT_EQ(card->chosenIndex(), 1);
    EXPECT_EQ(card->options()[0]->text(), "في تاريخ الفاتورة، لا عند وصول المال");
    EXPECT_EQ(card->tryAgainButton()->text(), "حاول مرة أخرى");
    EXPECT_EQ(states(card), (std::vector<S>{S::correct, S::chosenWrong, S::other, S::other}));
    EXPECT_EQ(help->listedTitles().value(0), "الحسابات");
    EXPECT_EQ(help->findChild<QWidget*>("helpRow-ledgers")->accessibleName(), "الحسابات") << "a screen reader names the row in the new language";

    search(help, QStringLiteral("sales"));
    EXPECT_TRUE(help->listedTitles().isEmpty()) << "an English word finds nothing in the Arabic texts";
    EXPECT_FALSE(help->shownKey().has_value());

    search(help, QStringLiteral("المخازن"));
    EXPECT_TRUE(help->listedTitles().contains("المخازن (مواقع التخزين)"));
    EXPECT_EQ(help->shownTitle(), help->listedTitles().value(0)) << "the chosen topic is hidden, so the first listed one shows";
    search(help, QString());
    EXPECT_EQ(help->shownKey(), "voucherSales") << "the choice survives the language and the search";
}

// Tab walks the whole list in the catalogue's order, each row named for a screen reader by its
// title, however many of the rows the window had room for when the tab first showed; in a short
// window as in a tall one.
TEST_F(HelpScreenKeyboardTest, TabWalksEveryTopicRowInOrderInAShortWindowAsInATallOne) {
    const std::vector<HelpTopic> topics = helpTopics(AppLanguage::english);
    for (const int height : {300, 720, 2000}) {
        HelpScreen* help = open(false, false, {1100, height});
        auto* first = help->findChild<QWidget*>("helpRow-" + topics.front().key);
        ASSERT_NE(first, nullptr) << height;
        tabTo(first);
        for (std::size_t i = 0; i < topics.size(); ++i) {
            ASSERT_EQ(focus()->objectName(), "helpRow-" + topics[i].key) << "window " << height << " high, row " << i;
            EXPECT_EQ(focus()->accessibleName(), topics[i].title);
            EXPECT_TRUE(focus()->isVisible());
            press(Qt::Key_Tab);
        }
        EXPECT_FALSE(focus()->objectName().startsWith("helpRow-")) << "the last row hands on to what follows the list";
    }
}

// A help tab opened in a window already on screen, as the shell opens it: the list stands as tall
// from its first frame as once every row is there, so neither it nor its scroll bar moves.
TEST_F(HelpScreenKeyboardTest, TheListIsAsTallFromTheFirstFrameAsWithEveryRow) {
    for (const bool isArabic : {false, true}) {
        HelpScreen* help = openInShownWindow(isArabic, 720);
        QWidget* list = help->findChild<QScrollArea*>("helpTopicList")->widget();
        const auto rows = [&] { return list->findChildren<QWidget*>(QRegularExpression("^helpRow-")).size(); };
        const int firstHeight = list->sizeHint().height();
        const auto firstRows = rows();
        ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == 79; })) << "every row comes after the first frame";
        EXPECT_EQ(list->sizeHint().height(), firstHeight) << firstRows << " rows at first, arabic " << isArabic;
        EXPECT_EQ(help->listedTitles().size(), 79);
    }
}

// The first frame of a help tab opened in a window already on screen shows the list as it stands
// once every row is built: the rows built first fill whatever room the list has, in a short
// window, a usual one and a tall one, and a tall one the tab was made for when it was short, in
// either language.
TEST_F(HelpScreenKeyboardTest, TheFirstFrameOfTheListShowsWhatItShowsOnceEveryRowIsBuilt) {
    const std::pair<int, int> heights[] = {{300, 0}, {720, 0}, {1400, 0}, {1400, 300}};
    for (const bool isArabic : {false, true}) {
        for (const auto [height, madeAtHeight] : heights) {
            HelpScreen* help = openInShownWindow(isArabic, height, madeAtHeight);
            // What the first paint finds: the layouts settled, the rows left for later not built.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            auto* list = help->findChild<QScrollArea*>("helpTopicList");
            const auto rows = [&] { return list->widget()->findChildren<QWidget*>(QRegularExpression("^helpRow-")).size(); };
            const auto firstRows = rows();
            const QImage first = list->grab().toImage();
            ASSERT_TRUE(QTest::qWaitFor([&] { return rows() == 79; })) << "every row comes after the first frame";
            QTest::qWait(20);
            EXPECT_EQ(list->grab().toImage(), first)
                << firstRows << " rows first, window " << height << " high, made at " << madeAtHeight << ", arabic " << isArabic;
        }
    }
}

// Typing a query and deleting it again one letter at a time lists, after each key, exactly the
// matching topics in the catalogue's order, each row laid out right below the one before from the
// top of the list, before anything else runs.
TEST_F(HelpScreenKeyboardTest, EachKeystrokeListsExactlyTheMatchingTopicsInOrderLaidOut) {
    struct Case {
        bool isArabic;
        QString typed;
    };
    const Case cases[] = {
        {false, QStringLiteral("stock ledger")},
        {false, QStringLiteral("vouchers zz")},
        {true, QStringLiteral("النسخ الاحتياطي")},
    };
    for (const Case& c : cases) {
        HelpScreen* help = open(c.isArabic, false);
        const std::vector<HelpTopic> topics = helpTopics(c.isArabic ? AppLanguage::arabic : AppLanguage::english);
        QWidget* list = help->findChild<QScrollArea*>("helpTopicList")->widget();
        const auto check = [&](const QString& query) {
            QStringList expected;
            for (const HelpTopic& topic : matchingHelpTopics(topics, query)) expected << topic.title;
            EXPECT_EQ(help->listedTitles(), expected) << query.toStdString();
            int top = 0;
            QStringList shown;
            for (const HelpTopic& topic : topics) {
                auto* row = list->findChild<QWidget*>("helpRow-" + topic.key);
                if (!row || row->isHidden()) continue;
                shown << row->accessibleName();
                EXPECT_EQ(row->y(), top) << query.toStdString() << " " << topic.key.toStdString();
                EXPECT_GT(row->height(), 0) << topic.key.toStdString();
                top = row->y() + row->height();
            }
            EXPECT_EQ(shown, expected) << query.toStdString();
        };
        QString query;
        for (const QChar letter : c.typed) {
            type(QString(letter));
            query += letter;
            check(query);
        }
        while (!query.isEmpty()) {
            press(Qt::Key_Backspace);
            query.chop(1);
            check(query);
        }
    }
}

// Answered from the keyboard, the quiz shows its feedback: the view scrolls the answer that had
// the focus, the verdict, the explanation and "Try again" into sight, in either language, in a
// wide window and in a narrow one where the card starts below the fold.
TEST_F(HelpScreenKeyboardTest, AnsweringFromTheKeyboardBringsTheAnswerAndItsVerdictIntoSight) {
    struct Case {
        bool isArabic;
        QSize size;
        const char* search;
        int option;
    };
    const Case cases[] = {
        {false, {1100, 720}, "backup", 2},
        {true, {1100, 720}, "النسخ الاحتياطي", 2},
        {false, {640, 720}, "sales voucher", 0},
        {true, {640, 720}, "مستند المبيعات", 0},
    };
    for (const Case& c : cases) {
        const std::string look = std::string(c.isArabic ? "ar " : "en ") + std::to_string(c.size.width());
        HelpScreen* help = open(c.isArabic, false, c.size);
        // A long topic read first.
        openFirstMatch(help, c.isArabic ? QStringLiteral("اختصارات لوحة") : QStringLiteral("keyboard shortcuts"));
        ASSERT_EQ(help->shownKey(), "keyboardShortcuts");
        openFirstMatch(help, QString::fromUtf8(c.search));
        FinancialIqCard* card = help->quizCard();
        ASSERT_TRUE(card->hasQuestion()) << look;
        auto* view = help->findChild<QScrollArea*>(QStringLiteral("helpTopicView"));
        ASSERT_NE(view, nullptr);
        IqAnswerOption* answer = card->options()[std::size_t(c.option)];
        tabTo(answer);
        press(Qt::Key_Space);
        ASSERT_EQ(card->chosenIndex(), c.option) << look;
        // The screen is checked as it stands at once, its layouts made to follow the answer first.
        expectSoundScreen(window_.get(), QString::fromStdString("quiz answered, " + look));
        EXPECT_EQ(focus(), card->tryAgainButton()) << look;
        const std::vector<QWidget*> feedback = {answer, card->findChild<QWidget*>(QStringLiteral("iqVerdict")),
                                                card->findChild<QWidget*>(QStringLiteral("iqExplanation")), card->tryAgainButton()};
        for (const QWidget* w : feedback) ASSERT_NE(w, nullptr) << look;
        const auto inSight = [&](const QWidget* w) {
            return w->isVisible() && view->viewport()->rect().contains(QRect(w->mapTo(view->viewport(), QPoint(0, 0)), w->size()));
        };
        const bool allInSight = QTest::qWaitFor([&] { return std::all_of(feedback.begin(), feedback.end(), inSight); }, 2000);
        // And they stay there once the window has settled.
        QTest::qWait(200);
        for (const QWidget* w : feedback) {
            EXPECT_TRUE(inSight(w)) << look << ": " << w->objectName().toStdString() << " at "
                                    << w->mapTo(view->viewport(), QPoint(0, 0)).y() << ", " << w->height() << " high, in a view "
                                    << view->viewport()->height() << " high";
        }
        EXPECT_TRUE(allInSight) << look;
    }
}

// The topic rows skip the style sheet's polish, since the sheet has nothing for them: polished
// under the window's sheet after all, in either theme and language, a row is no target of any rule
// and keeps its palette, its font and its pixels, whether at rest or the one on show.
TEST_F(HelpScreenKeyboardTest, TheStyleSheetLeavesTheTopicRowsAsTheyAre) {
    for (const bool isArabic : {false, true}) {
        for (const bool isDark : {false, true}) {
            HelpScreen* help = open(isArabic, isDark);
            for (const char* key : {"ledgers", "ledgerGroups"}) {
                auto* row = help->findChild<QWidget*>(QStringLiteral("helpRow-") + QLatin1String(key));
                ASSERT_NE(row, nullptr) << key;
                const QImage before = row->grab().toImage();
                const QPalette palette = row->palette();
                const QFont font = row->font();
                row->style()->polish(row);
                EXPECT_FALSE(row->testAttribute(Qt::WA_StyleSheetTarget)) << key << " arabic " << isArabic << " dark " << isDark;
                EXPECT_EQ(row->palette(), palette) << key;
                EXPECT_EQ(row->font(), font) << key;
                EXPECT_EQ(row->grab().toImage(), before) << key << " arabic " << isArabic << " dark " << isDark;
            }
        }
    }
}

TEST_F(HelpScreenKeyboardTest, ScreenshotsOfTopicsInBothLanguagesAndThemesAndNarrow) {
    for (const bool isArabic : {false, true}) {
        for (const bool isDark : {false, true}) {
            const QString suffix = QString(isArabic ? "ar" : "en") + (isDark ? "-dark" : "-light");
            HelpScreen* help = open(isArabic, isDark);
            shoot("help-first-" + suffix);
            openFirstMatch(help, isArabic ? QStringLiteral("اختصارات لوحة") : QStringLiteral("keyboard shortcuts"));
            ASSERT_EQ(help->shownKey(), "keyboardShortcuts");
            shoot("help-long-topic-" + suffix);
            openFirstMatch(help, isArabic ? QStringLiteral("النسخ الاحتياطي") : QStringLiteral("backup"));
            ASSERT_EQ(help->shownKey(), "backup");
            tabTo(help->quizCard()->options()[2]);
            press(Qt::Key_Space);
            shoot("help-quiz-answered-" + suffix);
            help = open(isArabic, isDark, {640, 720});
            openFirstMatch(help, isArabic ? QStringLiteral("مستند المبيعات") : QStringLiteral("sales voucher"));
            tabTo(help->quizCard()->options()[0]);
            press(Qt::Key_Space);
            shoot("help-narrow-" + suffix);
        }
    }
}

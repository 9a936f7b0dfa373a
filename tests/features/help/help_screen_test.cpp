#include "core/preferences/locale_controller.h"
#include "core/theme/app_theme.h"
#include "core/preferences/secure_ui_preference_store.h"
#include "core/preferences/theme_mode_controller.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/repositories/operator_repository.h"
#include "features/help/presentation/financial_iq_card.h"
#include "features/help/presentation/help_screen.h"
#include "features/shell/presentation/app_shell.h"
#include "features/shell/presentation/workspace/workspace_controller.h"
#include "support/test_app_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Readable failure messages for texts and lists of texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// A signed-in shell over a new company, driven from the keyboard only.
class HelpScreenTest : public ::testing::Test {
protected:
    void start(QMap<QString, QString> stored = {}) {
        run_ = std::make_unique<TestAppWindow>(std::move(stored));
        run_->show();
        run_->context().uiPreferenceStore().waitForDone();
        QCoreApplication::processEvents();
        run_->openCompany(QStringLiteral("Acme Trading"));
        OperatorRepository& operators = run_->context().activeCompany().scope()->operators();
        owner_ = operators.createFirstOperator(QStringLiteral("Sara"), QStringLiteral("2468"));
        run_->context().operatorSession().signIn(owner_);
        viewer_ = operators.addOperator(owner_, QStringLiteral("Vera"), QStringLiteral("1357"), OperatorRole::viewer);
    }

    AppShell* signIn(std::int64_t id) {
        run_->context().operatorSession().signIn(id);
        auto* shell = run_->waitFor<AppShell>(KelvaroApp::Page::shell);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shell->hasFocus() || shell->isAncestorOf(QApplication::focusWidget()); }));
        return shell;
    }

    // F1, and the help screen it shows with its search field ready for typing.
    HelpScreen* pressF1(AppShell* shell) {
        run_->press(Qt::Key_F1);
        HelpScreen* help = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            help = qobject_cast<HelpScreen*>(shell->activeScreen());
            return help && help->searchField()->hasFocus();
        }));
        return help;
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { run_->press(key, modifiers); }
    QWidget* focus() const { return QApplication::focusWidget(); }

    // Tab (or Shift+Tab) until `target` has the focus, as a user would; fails after a full round.
    void tabTo(QWidget* target, bool backwards = false) {
        for (int i = 0; i < 200 && focus() != target; ++i) press(Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        ASSERT_EQ(focus(), target) << target->objectName().toStdString();
    }
    void clearSearch(HelpScreen* help) {
        tabTo(help->searchField(), true);
        press(Qt::Key_A, Qt::ControlModifier);
        press(Qt::Key_Backspace);
        ASSERT_TRUE(help->searchField()->text().isEmpty());
    }

    std::unique_ptr<TestAppWindow> run_;
    std::int64_t owner_ = 0;
    std::int64_t viewer_ = 0;
};


}  // namespace

TEST_F(HelpScreenTest, F1OpensHelpForEveryRoleAndTheTabKeepsItsSearchAndTopic) {
    start();
    AppShell* shell = signIn(owner_);
    HelpScreen* help = pressF1(shell);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(run_->context().workspace().state().activeTab()->title, "Help");
    run_->typeText(QStringLiteral("  LEDGER "));
    EXPECT_EQ(help->listedTitles().mid(0, 2), QStringList({"Ledgers", "Ledger Groups"}));
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    ASSERT_EQ(help->shownKey(), "ledgerGroups");
    FinancialIqCard* card = help->quizCard();
    tabTo(card->options()[3]);
    press(Qt::Key_Space);
    EXPECT_EQ(card->verdict(), "Not quite.");

    // Another tab and back: the query, the topic and the answer are as they were.
    press(Qt::Key_F5);
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(shell->activeScreen(), help);
    EXPECT_EQ(help->searchField()->text(), "  LEDGER ");
    EXPECT_EQ(help->shownKey(), "ledgerGroups");
    EXPECT_EQ(card->chosenIndex(), 3);

    // g l outside a text field turns the whole window Arabic. The English query finds no Arabic
    // topic, so none is shown; the selection outlives the search and comes back once it is cleared.
    tabTo(card->tryAgainButton());
    press(Qt::Key_G);
    press(Qt::Key_L);
    ASSERT_TRUE(QTest::qWaitFor([&] { return run_->context().locale().languageCode() == "ar"; }));
    EXPECT_EQ(help->searchField()->text(), "  LEDGER ");
    EXPECT_TRUE(help->listedTitles().isEmpty());
    EXPECT_EQ(help->shownTitle(), "");
    clearSearch(help);
    EXPECT_EQ(help->shownTitle(), "مجموعات الحسابات");
    EXPECT_EQ(help->shownKey(), "ledgerGroups");

    // A viewer reads help too.
    shell = signIn(viewer_);
    ASSERT_NE(pressF1(shell), nullptr);
}

// Tab walks the help tab in the order it reads: the search field, the listed topics, the answers,
// then "Try again" once answered; the window's other parts come after. So it does when the tab was
// made ready before the theme changed and the sidebar was built again, and for the answers of a
// topic chosen later.
TEST_F(HelpScreenTest, TabWalksTheHelpTabInTheOrderItReads) {
    start();
    AppShell* shell = signIn(owner_);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->findChild<HelpScreen*>() != nullptr; })) << "a help tab is made ready";
    const ThemeMode before = run_->context().themeMode().mode();
    press(Qt::Key_G);
    press(Qt::Key_T);
    ASSERT_NE(run_->context().themeMode().mode(), before);
    HelpScreen* help = pressF1(shell);
    ASSERT_NE(help, nullptr);
    run_->typeText(QStringLiteral("backup"));
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    ASSERT_EQ(help->shownKey(), "backup");
    FinancialIqCard* card = help->quizCard();

    tabTo(help->searchField(), true);
    QStringList walked;
    for (int i = 0; i < 12 && focus() != card->options()[0]; ++i) {
        press(Qt::Key_Tab);
        walked << (help->isAncestorOf(focus()) ? focus()->objectName() : QStringLiteral("outside: ") + focus()->objectName());
    }
    EXPECT_EQ(walked, QStringList({"helpRow-backup", "helpRow-restore", "helpRow-updates", "helpRow-keyboardShortcuts",
                                    "helpRow-voucherAttachments", "iqOption0"}));
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    EXPECT_EQ(focus(), card->options()[2]);
    press(Qt::Key_Space);
    EXPECT_EQ(focus(), card->tryAgainButton());
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focus(), help->findChild<QWidget*>("helpRow-voucherAttachments")) << "answered, the answers take no focus";
}

TEST_F(HelpScreenTest, ScreenshotsOfTheHelpTabInTheShell) {
    for (const QString language : {"en", "ar"}) {
        for (const QString& mode : picturedThemes()) {
            const QString suffix = language + "-" + mode;
            start({{LocaleController::kStoreKey, language}, {ThemeModeController::kStoreKey, mode}});
            // The stored theme may arrive late on a busy machine; the pictures wait until the
            // window has finished turning to it.
            const QColor surface = (mode == "dark" ? AppTheme::dark() : AppTheme::light()).palette().color(QPalette::Window);
            ASSERT_TRUE(QTest::qWaitFor([&] { return run_->window().theme().palette().color(QPalette::Window) == surface; }, 5000));
            AppShell* shell = signIn(owner_);
            HelpScreen* help = pressF1(shell);
            ASSERT_NE(help, nullptr);
            run_->shoot("help-first-" + suffix);
            // The open topic's row stands out on the theme's secondary colour, as chosen rows do elsewhere.
            ASSERT_TRUE(help->shownKey().has_value());
            QWidget* shownRow = help->findChild<QWidget*>(QStringLiteral("helpRow-") + *help->shownKey());
            ASSERT_NE(shownRow, nullptr);
            const QImage rowPicture = shownRow->grab().toImage();
            const int past = shownRow->layoutDirection() == Qt::RightToLeft ? 16 : rowPicture.width() - 16;
            EXPECT_EQ(QColor(rowPicture.pixel(past, rowPicture.height() / 2)), run_->window().theme().scheme().secondary)
                << suffix.toStdString();
            // A long topic.
            run_->typeText(language == "en" ? QStringLiteral("keyboard shortcuts") : QStringLiteral("اختصارات لوحة"));
            press(Qt::Key_Down);
            press(Qt::Key_Return);
            ASSERT_EQ(help->shownKey(), "keyboardShortcuts");
            run_->shoot("help-long-topic-" + suffix);
            // A topic with its question answered wrongly.
            clearSearch(help);
            run_->typeText(language == "en" ? QStringLiteral("backup") : QStringLiteral("النسخ الاحتياطي"));
            press(Qt::Key_Down);
            press(Qt::Key_Return);
            ASSERT_EQ(help->shownKey(), "backup");
            tabTo(help->quizCard()->options()[2]);
            press(Qt::Key_Space);
            run_->shoot("help-quiz-answered-" + suffix);
            // Narrow.
            run_->window().resize(700, 700);
            QTest::qWait(50);
            run_->shoot("help-narrow-" + suffix);
            run_->window().resize(1100, 760);
        }
    }
}

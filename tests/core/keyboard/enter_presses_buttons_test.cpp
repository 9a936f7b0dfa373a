#include "support/test_ui_scope.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Shows `window` and waits until it takes the keyboard, as a window manager would let it.
bool activate(QWidget* window) {
    window->show();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

// Sends a key where a keyboard sends it: at the active window, which hands it to the focused control
// after its shortcuts had their turn.
void send(QTest::KeyAction action, QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : (key == Qt::Key_Return || key == Qt::Key_Enter) ? QStringLiteral("\r") : QString();
    QTest::sendKeyEvent(action, window->windowHandle(), key, text, modifiers);
}

// A window of the program's look with a row of controls; `inDialog` puts the row in a dialog over
// it whose default button ("Export") is another one, as a detail dialog's export toolbar is.
struct Stage {
    explicit Stage(bool inDialog) {
        if (!inDialog) {
            row = new QHBoxLayout(&window);
            return;
        }
        dialog = new QDialog(&window);
        row = new QHBoxLayout(dialog);
        defaultButton = new QPushButton(QStringLiteral("Export"), dialog);
        defaultButton->setDefault(true);
        row->addWidget(defaultButton);
    }
    // Shows the stage and gives the keyboard focus to `control`, as Tab would.
    bool focus(QWidget* control) {
        if (!activate(&window) || (dialog && !activate(dialog))) return false;
        control->setFocus(Qt::TabFocusReason);
        return QTest::qWaitFor([&] { return control->hasFocus(); }, 2000);
    }
    QWidget* keyWindow() { return dialog ? static_cast<QWidget*>(dialog) : &window; }

    TestUiScope window;
    QDialog* dialog = nullptr;
    QHBoxLayout* row = nullptr;
    QPushButton* defaultButton = nullptr;
};

}  // namespace

// Enter goes down with a focused button and clicks it as the key comes up, exactly as Space does,
// whatever kind of push button it is and wherever it stands; a dialog's default button is left alone.
TEST(EnterPressesButtons, EnterPressesTheFocusedButtonAsSpaceDoes) {
    struct Case {
        const char* what;
        bool inDialog;
        std::function<QAbstractButton*(QWidget* parent)> make;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const auto pushButton = [](bool autoDefault, bool checkable) {
        return [autoDefault, checkable](QWidget* parent) {
            auto* button = new QPushButton(QStringLiteral("Reverse voucher"), parent);
            button->setAutoDefault(autoDefault);
            button->setCheckable(checkable);
            return static_cast<QAbstractButton*>(button);
        };
    };
    const auto toolButton = [](QWidget* parent) {
        auto* button = new QToolButton(parent);
        button->setText(QStringLiteral("Theme"));
        button->setFocusPolicy(Qt::StrongFocus);
        return static_cast<QAbstractButton*>(button);
    };
    const std::vector<Case> cases = {
        {"a push button on a screen", false, pushButton(false, false), Qt::Key_Return, Qt::NoModifier},
        {"a push button that is not auto-default, in a dialog", true, pushButton(false, false), Qt::Key_Return, Qt::NoModifier},
        {"an auto-default push button in a dialog", true, pushButton(true, false), Qt::Key_Return, Qt::NoModifier},
        {"a tool button on a screen", false, toolButton, Qt::Key_Return, Qt::NoModifier},
        {"a two-state push button on a screen", false, pushButton(false, true), Qt::Key_Return, Qt::NoModifier},
        {"the keypad's Enter, in a dialog", true, pushButton(false, false), Qt::Key_Enter, Qt::KeypadModifier},
    };
    for (const Case& c : cases) {
        Stage stage(c.inDialog);
        QAbstractButton* button = c.make(stage.dialog ? static_cast<QWidget*>(stage.dialog) : &stage.window);
        stage.row->addWidget(button);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        std::unique_ptr<QSignalSpy> defaultClicked;
        if (stage.defaultButton) defaultClicked = std::make_unique<QSignalSpy>(stage.defaultButton, &QAbstractButton::clicked);
        ASSERT_TRUE(stage.focus(button)) << c.what;

        send(QTest::Press, stage.keyWindow(), c.key, c.modifiers);
        EXPECT_TRUE(button->isDown()) << c.what << ": down while the key is held";
        EXPECT_EQ(clicked.count(), 0) << c.what << ": clicked only when the key comes up";
        send(QTest::Release, stage.keyWindow(), c.key, c.modifiers);
        EXPECT_FALSE(button->isDown()) << c.what;
        EXPECT_EQ(clicked.count(), 1) << c.what;
        if (button->isCheckable()) {
            EXPECT_TRUE(button->isChecked()) << c.what;
        }
        if (defaultClicked) {
            EXPECT_EQ(defaultClicked->count(), 0) << c.what << ": the dialog's default button stays up";
        }
    }
}

// A held key repeats its presses; the button is clicked once, when it is let go, as with Space.
TEST(EnterPressesButtons, HoldingEnterClicksOnce) {
    Stage stage(true);
    auto* button = new QPushButton(QStringLiteral("Post anyway"), stage.dialog);
    stage.row->addWidget(button);
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    ASSERT_TRUE(stage.focus(button));
    send(QTest::Press, stage.keyWindow(), Qt::Key_Return);
    for (int repeat = 0; repeat < 3; ++repeat) {
        for (const QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
            QKeyEvent held(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
            QApplication::sendEvent(button, &held);
        }
    }
    EXPECT_EQ(clicked.count(), 0);
    send(QTest::Release, stage.keyWindow(), Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 1);
}

// Where the focus is not on a push or tool button, or a modifier is held, Enter keeps its meaning:
// a check box leaves it to the form, a field in a dialog hands it to the default button, Ctrl+Enter
// stays a shortcut. Only a window's own plain Enter shortcut gives way to the focused button.
TEST(EnterPressesButtons, EnterKeepsItsMeaningEverywhereElse) {
    struct Case {
        const char* what;
        bool inDialog;
        std::function<QWidget*(Stage& stage)> make;  // the control that has the focus
        Qt::KeyboardModifiers modifiers;
        QKeySequence windowShortcut;  // none when empty
        bool focusedClicks, defaultClicks, shortcutRuns;
    };
    const auto checkBox = [](Stage& stage) { return static_cast<QWidget*>(new QCheckBox(QStringLiteral("Bill-wise"), &stage.window)); };
    const auto field = [](Stage& stage) { return static_cast<QWidget*>(new QLineEdit(stage.dialog)); };
    const auto button = [](Stage& stage) {
        return static_cast<QWidget*>(new QPushButton(QStringLiteral("Post"), stage.dialog ? static_cast<QWidget*>(stage.dialog) : &stage.window));
    };
    const std::vector<Case> cases = {
        {"a check box on a screen", false, checkBox, Qt::NoModifier, {}, false, false, false},
        {"a field in a dialog", true, field, Qt::NoModifier, {}, false, true, false},
        {"Ctrl+Enter on a button of a screen with a Ctrl+Enter shortcut", false, button, Qt::ControlModifier,
         QKeySequence(Qt::CTRL | Qt::Key_Return), false, false, true},
        {"Enter on a button of a screen with an Enter shortcut", false, button, Qt::NoModifier, QKeySequence(Qt::Key_Return), true,
         false, false},
    };
    for (const Case& c : cases) {
        Stage stage(c.inDialog);
        QWidget* control = c.make(stage);
        stage.row->addWidget(control);
        int shortcutRuns = 0;
        if (!c.windowShortcut.isEmpty()) {
            auto* shortcut = new QShortcut(c.windowShortcut, &stage.window);
            QObject::connect(shortcut, &QShortcut::activated, [&shortcutRuns] { ++shortcutRuns; });
        }
        auto* asButton = qobject_cast<QAbstractButton*>(control);
        std::unique_ptr<QSignalSpy> clicked;
        if (asButton) clicked = std::make_unique<QSignalSpy>(asButton, &QAbstractButton::clicked);
        std::unique_ptr<QSignalSpy> defaultClicked;
        if (stage.defaultButton) defaultClicked = std::make_unique<QSignalSpy>(stage.defaultButton, &QAbstractButton::clicked);
        ASSERT_TRUE(stage.focus(control)) << c.what;

        send(QTest::Click, stage.keyWindow(), Qt::Key_Return, c.modifiers);
        if (clicked) {
            EXPECT_EQ(clicked->count(), c.focusedClicks ? 1 : 0) << c.what;
        }
        if (asButton && asButton->isCheckable()) {
            EXPECT_FALSE(asButton->isChecked()) << c.what << ": Space toggles a check box, Enter does not";
        }
        if (defaultClicked) {
            EXPECT_EQ(defaultClicked->count(), c.defaultClicks ? 1 : 0) << c.what;
        }
        EXPECT_EQ(shortcutRuns, c.shortcutRuns ? 1 : 0) << c.what;
    }
}

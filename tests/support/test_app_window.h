#pragma once

#include "app/app_context.h"
#include "app/kelvaro_app.h"
#include "core/preferences/theme_mode_controller.h"
#include "core/theme/app_theme.h"
#include "data/db/app_database.h"
#include "data/providers/active_company_controller.h"
#include "data/repositories/company_repository.h"
#include "support/in_memory_secure_store.h"
#include "support/keyboard_target.h"
#include "support/screen_walker.h"
#include "support/temp_folders.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

// The whole window over temporary folders and an in-memory store, with a clock the test moves by
// hand. Every picture point walks the screen for cut-off text, English on Arabic screens and
// left-to-right layouts; the picture itself goes to the folder named by KELVARO_SCREENSHOT_DIR
// when it is set.
class TestAppWindow {
public:
    explicit TestAppWindow(QMap<QString, QString> stored = {}, bool holdReads = false) {
        auto store = std::make_unique<InMemorySecureStore>(std::move(stored), holdReads);
        store_ = store.get();
        context_ = std::make_unique<AppContext>(temp_.folders(), std::move(store), [this] { return now_; });
        window_ = std::make_unique<KelvaroApp>(*context_);
    }
    ~TestAppWindow() {
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void show() {
        window_->resize(1100, 760);
        window_->show();
        window_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }
    template <class Screen>
    Screen* waitFor(KelvaroApp::Page page) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return window_->page() == page; }, 10000));
        auto* screen = qobject_cast<Screen*>(window_->currentScreen());
        EXPECT_NE(screen, nullptr);
        return screen;
    }
    // Creates a company with its first fiscal year and opens it, as the gateway would.
    void openCompany(const QString& name) {
        CreatedCompany created = context_->companies().createCompany(name, "SAR", "SAR", QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
                                                                     QDateTime(QDate(2025, 12, 31), QTime(0, 0)), std::nullopt);
        context_->activeCompany().setActive(created.companyId, name, std::shared_ptr<AppDatabase>(created.database.release()),
                                            FiscalPeriod{QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
                                                         QDateTime(QDate(2025, 12, 31), QTime(0, 0))},
                                            created.fiscalYearId);
    }
    // Moves the keyboard focus with Tab, as a user would, until it rests on `widget`.
    bool tabTo(QWidget* widget) {
        for (int i = 0; i < 80 && !widget->hasFocus(); ++i) press(Qt::Key_Tab);
        return widget->hasFocus();
    }
    // Presses a key where a keyboard would: at the active window, which hands it to the focused
    // control. As on a real keyboard, Ctrl, Alt or Meta with a letter types no text.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = keyTarget();
        QString text;
        const bool commandHeld = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (!commandHeld && ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))) {
            text = QString(QChar(key)).toLower();
            if (modifiers & Qt::ShiftModifier) text = text.toUpper();
        }
        QTest::sendKeyEvent(QTest::Click, target->windowHandle(), key, text, modifiers);
    }
    // Types text at the active window, one key at a time.
    void typeText(const QString& text) {
        ScreenWalker::rememberTypedText(text);
        QWidget* target = keyTarget();
        for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, target->windowHandle(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // Walks `widget`, or the whole window, and saves a picture of it when a folder is set. A name
    // that says "light" or "dark" is kept true for whatever lives in this window: the window is
    // switched to that theme first (only when a picture is saved).
    void shoot(const QString& name, QWidget* widget = nullptr) {
        QWidget* subject = widget ? widget : window_.get();
        expectSoundScreen(subject, name);
        const QString dir = qEnvironmentVariable("KELVARO_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        if (const std::optional<ThemeMode> named = themeNamedIn(name); named && isInWindow(subject)) switchTheme(*named);
        QDir().mkpath(dir);
        QTest::qWait(60);
        // A grab draws at once, where the window paints only after the layouts waiting for their
        // turn of the loop are done: a page the data has just rebuilt is laid out first, as the
        // window would show it, however busy the machine is.
        for (int pass = 0; pass < 4; ++pass) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        subject->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
    // The theme a picture's name asks for: a word "light" or "dark" between '_' or '-'.
    static std::optional<ThemeMode> themeNamedIn(const QString& name) {
        const QStringList words = name.split(QRegularExpression(QStringLiteral("[_-]")));
        if (words.contains(QLatin1String("dark"))) return ThemeMode::dark;
        if (words.contains(QLatin1String("light"))) return ThemeMode::light;
        return std::nullopt;
    }

    AppContext& context() { return *context_; }
    KelvaroApp& window() { return *window_; }
    InMemorySecureStore& store() { return *store_; }
    QDateTime now_{QDate(2025, 6, 15), QTime(10, 0)};

private:
    bool isInWindow(const QWidget* widget) const {
        for (; widget; widget = widget->parentWidget()) {
            if (widget == window_.get()) return true;
        }
        return false;
    }
    // Switches as the user would and waits until the change has finished painting.
    void switchTheme(ThemeMode mode) {
        if (context_->themeMode().mode() != mode) context_->themeMode().toggle();
        const QColor target = (mode == ThemeMode::dark ? AppTheme::dark() : AppTheme::light()).palette().color(QPalette::Window);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window_->theme().palette().color(QPalette::Window) == target; }, 5000));
    }

    // The open dialog, or else the window, once it holds the keyboard.
    QWidget* keyTarget() {
        QWidget* target = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : window_.get();
        waitUntilTakingKeys(target);
        return target;
    }

    TempFolders temp_;
    InMemorySecureStore* store_;
    std::unique_ptr<AppContext> context_;
    std::unique_ptr<KelvaroApp> window_;
};

// The themes a sequence of pictures goes through: both while pictures are kept, otherwise the
// light one alone, since the walk at each picture point finds the same in either theme.
inline QStringList picturedThemes() {
    if (qEnvironmentVariableIsEmpty("KELVARO_SCREENSHOT_DIR")) return {QStringLiteral("light")};
    return {QStringLiteral("dark"), QStringLiteral("light")};
}

// Types text one character at a time, as a keyboard would (Arabic included).
inline void typeInto(QWidget* field, const QString& text) {
    ScreenWalker::rememberTypedText(text);
    field->setFocus();
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

#pragma once

#include "core/theme/app_theme.h"
#include "data/providers/active_company_controller.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/repositories/operator_repository.h"
#include "support/test_app_window.h"
#include "support/test_ui_scope.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QVBoxLayout>

#include <memory>

// A company with its owner signed in, and a window scope of a chosen theme and language in which
// one masters screen is tested on its own.
class MastersScreensFixture : public ::testing::Test {
protected:
    MastersScreensFixture() {
        window_.openCompany(QStringLiteral("Acme"));
        owner_ = scope().operators().createFirstOperator(QStringLiteral("Owner"), QStringLiteral("2468"));
        session().signIn(owner_);
    }
    ~MastersScreensFixture() override {
        host_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    CompanyScope& scope() { return *window_.context().activeCompany().scope(); }
    AppDatabase& db() { return scope().database(); }
    OperatorSessionController& session() { return window_.context().operatorSession(); }
    AppContext& context() { return window_.context(); }

    // A viewer, added by the owner; not signed in.
    std::int64_t addViewer() {
        return scope().operators().addOperator(owner_, QStringLiteral("Vera"), QStringLiteral("1357"), OperatorRole::viewer);
    }

    // Builds the screen inside a fresh window scope and shows it active.
    template <class Screen>
    Screen* open(bool isArabic = false, bool isDark = false) {
        QVBoxLayout* layout = prepareHost(isArabic, isDark);
        auto* screen = new Screen(context(), scope(), host_.get());
        layout->addWidget(screen);
        showHost();
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->isLoaded(); }, 10000));
        return screen;
    }

    // A fresh window scope of the chosen theme and language, with an empty layout for a screen.
    QVBoxLayout* prepareHost(bool isArabic, bool isDark) {
        host_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        host_ = std::make_unique<TestUiScope>(isDark ? AppTheme::dark() : AppTheme::light(),
                                              QLocale(isArabic ? QLocale::Arabic : QLocale::English));
        const AppTheme& theme = isDark ? AppTheme::dark() : AppTheme::light();
        host_->setPalette(theme.palette());
        host_->setStyleSheet(theme.styleSheet());
        host_->setFont(theme.typography().body.font());
        host_->setAutoFillBackground(true);
        host_->setLayoutDirection(isArabic ? Qt::RightToLeft : Qt::LeftToRight);
        auto* layout = new QVBoxLayout(host_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        return layout;
    }
    void showHost() {
        host_->resize(1280, 780);
        host_->show();
        QApplication::setActiveWindow(host_.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(host_.get()));
    }

    void shoot(const QString& name) { window_.shoot(name, host_.get()); }

    // Picks the entry of a drop-down whose text is `text` from the keyboard.
    static void pick(QComboBox* box, const QString& text) {
        const int target = box->findText(text);
        ASSERT_GE(target, 0) << text.toStdString();
        box->setFocus();
        while (box->currentIndex() < target) QTest::keyClick(box, Qt::Key_Down);
        while (box->currentIndex() > target) QTest::keyClick(box, Qt::Key_Up);
        ASSERT_EQ(box->currentIndex(), target);
    }

    std::int64_t count(const QString& table) {
        return db().customSelect(QStringLiteral("SELECT COUNT(*) FROM ") + table).front().at(0).integer();
    }

    TestAppWindow window_;
    std::unique_ptr<TestUiScope> host_;
    std::int64_t owner_ = 0;
};

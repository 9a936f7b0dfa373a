#include "core/errors/friendly_error_message.h"
#include "core/widgets/app_messenger.h"
#include "core/widgets/error_state.h"
#include "core/widgets/figure_text.h"
#include "core/widgets/keyboard_row.h"
#include "core/widgets/report_export_toolbar.h"
#include "core/widgets/uncaught_error_notice.h"
#include "support/test_ui_scope.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

Money money(long long minor, const QString& symbol) { return Money(BigInt(minor), 2, symbol); }

}  // namespace

TEST(FigureText, RiyalAmountsLeadWithTheSignAndSignsChooseTheColour) {
    TestUiScope scope;
    const AppTheme& theme = scope.theme();
    struct Case {
        Money amount;
        bool colorBySign;
        bool riyal;
        QString text;
        QColor color;
    };
    const std::vector<Case> cases = {
        {money(-1250, "SAR"), true, true, "-12.50", theme.semantic().danger},
        {money(-1250, "USD"), true, false, "-USD12.50", theme.semantic().danger},
        {money(1250, QString(QChar(0x20C1))), true, true, "12.50", theme.semantic().success},
        {money(123456, QStringLiteral("ر.س")), false, true, "1,234.56", theme.typography().figure.color},
        {money(1, QStringLiteral("ر.س.")), true, true, "0.01", theme.semantic().success},
        {money(0, "SAR"), true, true, "0.00", theme.typography().figure.color},
        {money(-5, ""), false, false, "-0.05", theme.typography().figure.color},
    };
    for (const Case& c : cases) {
        FigureText figure(c.amount, &scope, std::nullopt, c.colorBySign);
        EXPECT_EQ(figure.drawsRiyalSign(), c.riyal) << c.text.toStdString();
        EXPECT_EQ(figure.displayedText(), c.text);
        EXPECT_EQ(figure.chosenColor(), c.color) << c.text.toStdString();
    }
}

TEST(FigureText, EmphasisPicksTheLargeStyleUnlessAStyleIsGiven) {
    TestUiScope scope;
    FigureText plain(money(100, "SAR"), &scope);
    FigureText emphasised(money(100, "SAR"), &scope, std::nullopt, false, true);
    TextStyle own = scope.theme().typography().body;
    own.size = 31;
    FigureText styled(money(100, "SAR"), &scope, own, false, true);
    EXPECT_EQ(plain.baseStyle(), scope.theme().typography().figure);
    EXPECT_EQ(emphasised.baseStyle(), scope.theme().typography().figureLarge);
    EXPECT_EQ(styled.baseStyle().size, 31);
    EXPECT_GT(emphasised.sizeHint().height(), plain.sizeHint().height());
}

TEST(FigureText, AmountsOfEqualLengthTakeEqualWidthWhateverTheirDigits) {
    TestUiScope scope;
    FigureText ones(money(111111, "SAR"), &scope);
    FigureText eights(money(888888, "SAR"), &scope);
    EXPECT_EQ(ones.sizeHint().width(), eights.sizeHint().width());
}

TEST(KeyboardRow, TakesFocusWhenAskedAndRunsOncePerActivation) {
    TestUiScope scope;
    int runs = 0;
    auto* row = new KeyboardRow(new QLabel("Acme"), [&] { ++runs; }, /*autofocus=*/true, &scope);
    auto* other = new KeyboardRow(new QLabel("Beta"), [] {}, false, &scope);
    other->move(0, 100);
    scope.show();
    scope.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scope));
    EXPECT_TRUE(row->hasFocus());
    EXPECT_FALSE(other->hasFocus());

    QTest::keyClick(row, Qt::Key_Return);
    EXPECT_EQ(runs, 1);
    QTest::keyClick(row, Qt::Key_Space);
    EXPECT_EQ(runs, 2);
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(runs, 3);
    QTest::keyClick(row, Qt::Key_A);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(row->cursor().shape(), Qt::PointingHandCursor);
}

TEST(ErrorState, ShowsTheSentenceInTheWindowsLanguageAndFollowsASwitch) {
    TestUiScope scope;
    const auto error = std::make_exception_ptr(std::runtime_error("attempt to write a readonly database"));
    ErrorState state(error, &scope);
    EXPECT_EQ(state.message(), friendlyErrorMessage(AppLanguage::english, error));
    scope.setLanguage(QLocale(QLocale::Arabic));
    EXPECT_EQ(state.message(), friendlyErrorMessage(AppLanguage::arabic, error));
}

TEST(ReportExportToolbar, OneExportAtATimeAndAFailureBecomesOneNotice) {
    TestUiScope scope;
    int calls = 0;
    ReportExportToolbar* toolbar = nullptr;
    ReportExportToolbar::Exports exports;
    exports.exportPdf = [&](const ReportTable& table) {
        ++calls;
        EXPECT_EQ(table.title, "Trial Balance");
        EXPECT_TRUE(toolbar->isBusy());
        EXPECT_FALSE(toolbar->pdfButton()->isVisibleTo(&scope));
        // A second press while the first runs (a dialog's own event loop) starts nothing.
        toolbar->pdfButton()->click();
    };
    exports.exportExcel = [](const ReportTable&) { throw std::runtime_error("disk full"); };
    toolbar = new ReportExportToolbar([] { return ReportTable{"Acme", "Trial Balance", "", {}, {}, {}}; }, exports,
                                      &scope);
    scope.show();
    EXPECT_EQ(toolbar->printButton()->text(), "Print");

    toolbar->pdfButton()->click();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(toolbar->isBusy());

    toolbar->excelButton()->click();
    EXPECT_EQ(scope.messenger()->currentText(), friendlyErrorMessage(AppLanguage::english, std::make_exception_ptr(std::runtime_error("disk full"))));
    EXPECT_FALSE(toolbar->isBusy());
    EXPECT_TRUE(toolbar->excelButton()->isVisibleTo(&scope));

    scope.setLanguage(QLocale(QLocale::Arabic));
    EXPECT_EQ(toolbar->printButton()->text(), "طباعة");
    EXPECT_EQ(toolbar->pdfButton()->text(), "PDF");
}

TEST(UncaughtErrorNotice, TheNewestNoticeReplacesTheOlderAndNothingShowsWithoutAWindow) {
    UncaughtErrorNotice notice;
    notice.report(std::make_exception_ptr(std::runtime_error("before the window")));

    TestUiScope scope;
    scope.show();
    notice.attach(&scope);
    notice.report(std::make_exception_ptr(std::runtime_error("first")));
    notice.report(std::make_exception_ptr(std::runtime_error("attempt to write a readonly database")));
    EXPECT_TRUE(scope.messenger()->isVisible());
    EXPECT_EQ(scope.messenger()->currentText(),
              friendlyErrorMessage(AppLanguage::english,
                                   std::make_exception_ptr(std::runtime_error("readonly database"))));
}

TEST(AppMessenger, ANoticeThatFitsTheWindowIsShownWholeAndOnlyALongOneIsCut) {
    const std::vector<QString> shortNotices = {
        QStringLiteral("Wages file saved."),  QStringLiteral("Saved."),
        QStringLiteral("Voucher posted."),    QStringLiteral("Payroll run saved."),
        QStringLiteral("Copied to the clipboard."), QStringLiteral("Employee deactivated."),
        QStringLiteral("Backup restored."),   QStringLiteral("Report exported as PDF."),
        QStringLiteral("تم حفظ ملف الأجور."), QStringLiteral("تم ترحيل السند."),
    };
    for (const auto& theme : {AppTheme::light(), AppTheme::dark()}) {
        TestUiScope scope(theme);
        scope.show();
        AppMessenger& messenger = *scope.messenger();
        for (const int width : {640, 421, 333, 260}) {
            scope.resize(width, 480);
            for (const QString& text : shortNotices) {
                messenger.showMessage(text);
                EXPECT_EQ(messenger.shownText(), text) << width;
                EXPECT_LE(messenger.geometry().right(), scope.width()) << width;
            }
        }
        scope.resize(400, 480);
        const QString longNotice = QStringLiteral("The wages file could not be written because the folder is read-only; ") +
                                   QStringLiteral("choose another folder and save it again.");
        messenger.showMessage(longNotice);
        EXPECT_LT(messenger.shownText().size(), longNotice.size());
        EXPECT_TRUE(messenger.shownText().startsWith(QStringLiteral("The wages file could not"))) << messenger.shownText().toStdString();
        EXPECT_LE(messenger.width(), scope.width());
        EXPECT_EQ(messenger.currentText(), longNotice);
    }
}

/*
 * Drives the import screen through its real widgets and checks what it shows, which buttons it
 * offers and what reaches the database. The fixture seeds a company database, wraps it in a scope
 * and hosts one screen at a time in a themed window. A typical test installs a stubbed file
 * picker, presses Choose a file by keyboard, waits for the check to end, then reads the shown
 * texts. The scope must outlive the window, because the screen is built on a reference to it. One
 * test checks the problem texts alone, and another measures the drawn pixels of the preview.
 */
#include "features/data_import/presentation/data_import_screen.h"

#include "core/theme/app_theme.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/styled_label.h"
#include "data/db/app_database.h"
#include "data/db/seed/default_chart_of_accounts.h"
#include "data/import/import_workbook.h"
#include "data/import/import_workbook_writer.h"
#include "data/providers/company_scope.h"
#include "features/data_import/presentation/import_problem_text.h"
#include "support/screen_walker.h"
#include "support/temp_folders.h"
#include "support/test_ui_scope.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace {

// A ledgers sheet and one journal of 2025, the open year; the credit line names `creditLedger`.
QByteArray journalWorkbook(const QString& creditLedger) {
    // The opening balances are equal, 500 Dr against 500 Cr, and so are the journal's two lines of
    // 100. With "Capital" the file is therefore clean, while a name missing from the Ledgers
    // sheet, such as "Bank", leaves one problem on the last voucher row.
    return textWorkbook({
        {"Ledgers", {{"Name", "Group", "Opening balance", "Dr or Cr"}, {"Cash", "Assets", "500", "Dr"}, {"Capital", "Equity", "500", "Cr"}}},
        {"Vouchers",
         {{"Voucher number", "Date", "Type", "Ledger", "Debit", "Credit"},
          {"JV-1", "2025-04-01", "Journal", "Cash", "100", ""},
          {"JV-1", "2025-04-01", "Journal", creditLedger, "", "100"}}},
    });
}

// A company of 2025 with an owner and a viewer, its scope bound to whoever the test signs in, and a
// window of a chosen theme and language holding the screen.
class DataImportScreenTest : public ::testing::Test {
protected:
    // The database is held by a shared pointer that the company state keeps, so it lives on after
    // the constructor's own copy ends. Both operators are inserted here, but the owner starts
    // signed in.
    DataImportScreenTest() {
        QDir().mkpath(folders_.folders().documents);
        std::shared_ptr<AppDatabase> db(AppDatabase::forFile(folders_.folders(), QStringLiteral("company_5a5b5c5d")).release());
        seedDefaultChartOfAccountsIfEmpty(*db, 2, QStringLiteral("SAR"), QStringLiteral("SAR"));
        owner_ = operatorWith(*db, "Owner", OperatorRole::owner);
        viewer_ = operatorWith(*db, "Vera", OperatorRole::viewer);
        signedIn_ = owner_;
        auto state = std::make_shared<ActiveCompanyState>();
        state->companyId = 1;
        state->fiscalYearId = 1;
        state->companyName = QStringLiteral("Acme");
        state->database = db;
        state->period = FiscalPeriod{QDateTime(QDate(2025, 1, 1), QTime(0, 0)), QDateTime(QDate(2025, 12, 31), QTime(0, 0))};
        // The scope asks this function for the operator instead of holding an id, so a test
        // changes who is signed in by assigning `signedIn_`.
        scope_ = std::make_unique<CompanyScope>(state, [this] { return signedIn_; });
    }
    // The window goes first, then whatever was left to deleteLater, and the scope last, since the
    // screen and its children may still refer to the scope while they are being destroyed.
    ~DataImportScreenTest() override {
        host_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        scope_.reset();
    }

    // Inserts an operator with placeholder credentials, which is enough here because the tests
    // never log in with a password. Returns the id of the new row.
    static std::int64_t operatorWith(AppDatabase& db, const char* name, OperatorRole role) {
        auto holder = OperatorsCompanion::insert(QString::fromUtf8(name), QStringLiteral("hash"), QStringLiteral("salt"));
        holder.role = role;
        return db.operators().insert(holder);
    }
    // A table name cannot be a bound parameter in SQL, so it is put into the query text, and
    // callers pass a literal.
    std::int64_t count(const char* table) {
        return scope_->database().customSelect(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).front().at(0).integer();
    }

    // Replaces the window and its screen. A pointer returned by an earlier call dangles
    // afterwards, so a test must go on with the new one.
    DataImportScreen* openScreen(bool isArabic = false, bool isDark = false) {
        host_.reset();
        // Widgets given to deleteLater wait for an event loop to delete them. Sending those events
        // now keeps leftovers of the previous screen from living alongside the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        host_ = TestUiScope::dressed(isDark ? AppTheme::dark() : AppTheme::light(), QLocale(isArabic ? QLocale::Arabic : QLocale::English),
                                     QSize(1100, 960));
        auto* screen = new DataImportScreen(*scope_, host_.get());
        host_->layout()->addWidget(screen);
        host_->show();
        QApplication::setActiveWindow(host_.get());
        // ASSERT_TRUE would not compile in a function that returns a value, so a window that fails
        // to activate is recorded and the screen is returned all the same.
        EXPECT_TRUE(QTest::qWaitForWindowActive(host_.get()));
        return screen;
    }
    // The soundness check runs on each call, while the picture is saved only when the environment
    // variable names a folder.
    void shoot(const QString& name) {
        expectSoundScreen(host_.get(), name);
        const QString dir = qEnvironmentVariable("KELVARO_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        // Runs the event loop briefly so that pending layout and paint work is done before the
        // window is grabbed.
        QTest::qWait(60);
        host_->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
    // The name and bytes are captured by value, so the picker outlives the caller's arguments. It
    // stays installed and gives the same file on each press until another picker is set.
    static void pickReturns(DataImportScreen* screen, const QString& name, const QByteArray& bytes) {
        screen->setFilePicker([name, bytes](QWidget*) { return std::make_optional(std::make_pair(name, bytes)); });
    }
    // Presses Space on a button that holds the keyboard focus, as a keyboard user would.
    static void press(QPushButton* button) {
        // The button may be disabled while the screen is at work. A failed ASSERT leaves this
        // helper only, and the calling test carries on after it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 10000));
        // A dialog that just closed may have taken the window's activation with it.
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 5000));
        button->window()->activateWindow();
        QApplication::setActiveWindow(button->window());
        ASSERT_TRUE(QTest::qWaitForWindowActive(button->window()));
        button->setFocus();
        // The key is sent only once the focus has really arrived, so a button that refuses the
        // keyboard focus fails here instead of being clicked anyway.
        ASSERT_TRUE(QTest::qWaitFor([&] { return button->hasFocus(); }));
        QTest::keyClick(button, Qt::Key_Space);
    }
    // A check ends with either a plan or an error text, and both count as finished. A plan may
    // still hold problems, so the caller has to look at which outcome it got.
    static void waitChecked(DataImportScreen* screen) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isBusy() && (screen->hasPlan() || !screen->errorText().isEmpty()); }, 20000));
    }

    TempFolders folders_;
    std::unique_ptr<CompanyScope> scope_;
    std::unique_ptr<TestUiScope> host_;
    std::int64_t owner_ = 0, viewer_ = 0;
    // Read by the scope's function at the moment it is asked, which is why it is a member and not
    // a local of the constructor.
    std::optional<std::int64_t> signedIn_;
};

TEST_F(DataImportScreenTest, SavesTheTemplateChecksAFileWithProblemsThenImportsTheFixedOne) {
    DataImportScreen* screen = openScreen();
    // The folder and the template in it are removed when the test ends.
    QTemporaryDir dir;
    const QString saved = dir.filePath("template.xlsx");
    // Stands in for the save dialog: it checks the suggested name and extension, then answers with
    // a path in the temporary folder.
    screen->setSaveAsDialog([saved](const QString& name, const QString& extension) -> std::optional<QString> {
        EXPECT_EQ(name, "Kelvaro import template");
        EXPECT_EQ(extension, "xlsx");
        return saved;
    });
    press(screen->saveTemplateButton());
    QFile file(saved);
    // There is no wait between the press and this line, so the template has to be written by the
    // time the key press returns.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The template is read back with the import's own reader, which shows that its headings are
    // the ones an import accepts.
    const ImportWorkbook templateBook = ImportWorkbook::read(file.readAll());
    EXPECT_TRUE(templateBook.headerProblems().empty());
    EXPECT_TRUE(screen->errorText().isEmpty());

    pickReturns(screen, "books.xlsx", journalWorkbook("Bank"));
    press(screen->chooseFileButton());
    waitChecked(screen);
    QStringList texts = screen->shownTexts();
    EXPECT_TRUE(texts.contains("File: books.xlsx"));
    // Two ledgers are good, but the only voucher names the unknown ledger "Bank" and so counts as
    // 0. The problem is on row 3 because the headings are row 1 and the debit line is row 2.
    EXPECT_TRUE(texts.contains("Ledgers | 2"));
    EXPECT_TRUE(texts.contains("Vouchers | 0"));
    EXPECT_TRUE(texts.contains("Opening balances, with opening stock, balance."));
    EXPECT_TRUE(texts.contains("1 problems. Nothing will be imported until they are fixed."));
    EXPECT_TRUE(texts.contains(QString::fromUtf8("Vouchers, row 3 | There is no ledger “Bank”.")));
    // With a problem in the file there is no Import button at all, not merely a disabled one.
    EXPECT_EQ(screen->importButton(), nullptr);
    shoot("data_import_problems_en_light");

    pickReturns(screen, "books.xlsx", journalWorkbook("Capital"));
    press(screen->chooseFileButton());
    waitChecked(screen);
    texts = screen->shownTexts();
    EXPECT_TRUE(texts.contains("Imported vouchers are posted at once, without going through approval."));
    QPushButton* import = screen->importButton();
    ASSERT_NE(import, nullptr);
    // The screen itself must move the focus to Import after a clean check; the test waits for that
    // and does not set it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return import->hasFocus(); }));
    shoot("data_import_ready_en_light");
    // The seeded company may have ledgers of its own, so the import is measured by the difference:
    // the count before, plus the two in the file.
    const std::int64_t ledgers = count("ledgers");
    QTest::keyClick(import, Qt::Key_Space);
    ConfirmDialog* dialog = nullptr;
    // The question is looked for while it is open, so the key press above must return without
    // waiting for an answer. The lambda stores the dialog it finds for the checks below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = qobject_cast<ConfirmDialog*>(QApplication::activeModalWidget())); }, 5000));
    EXPECT_EQ(dialog->windowTitle(), "Import this file?");
    EXPECT_TRUE(dialog->titleLabel()->isVisibleTo(dialog)) << "the question is drawn as the dialog's bold title";
    EXPECT_EQ(dialog->titleLabel()->text(), "Import this file?");
    EXPECT_EQ(dialog->focusWidget(), dialog->cancelButton()) << "an import undone only by a restore starts on Cancel";
    // The key goes straight to the confirm button, so the focus resting on Cancel does not matter
    // here.
    QTest::keyClick(dialog->confirmButton(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->hasResult(); }, 20000));
    // The whole list is compared, so any line left over from the preview would fail this.
    EXPECT_EQ(screen->shownTexts(),
              (QStringList{"File: books.xlsx",
                           "Imported. 0 units, 0 locations, 0 groups, 2 ledgers, 0 customers and suppliers, 0 stock items and 1 vouchers were added."}));
    EXPECT_EQ(count("ledgers"), ledgers + 2);
    shoot("data_import_done_en_light");

    // The same file again: every name and the number are taken now.
    press(screen->chooseFileButton());
    waitChecked(screen);
    EXPECT_TRUE(screen->shownTexts().contains("3 problems. Nothing will be imported until they are fixed."));
}

TEST_F(DataImportScreenTest, UnreadableFilesSayWhyAndAViewerSeesOnlyTheRule) {
    DataImportScreen* screen = openScreen();
    // A file without bytes and one with bytes that are not a workbook have to give different
    // messages.
    pickReturns(screen, "empty.xlsx", QByteArray());
    press(screen->chooseFileButton());
    waitChecked(screen);
    EXPECT_EQ(screen->errorText(), "The file is empty.");
    pickReturns(screen, "notes.xlsx", QByteArray("just text"));
    press(screen->chooseFileButton());
    waitChecked(screen);
    EXPECT_EQ(screen->errorText(), "This is not an Excel workbook. Save the template as .xlsx and fill that in.");
    EXPECT_FALSE(screen->hasPlan());

    // Cancelling the dialog keeps what is on screen.
    screen->setFilePicker([](QWidget*) { return std::optional<std::pair<QString, QByteArray>>(); });
    press(screen->chooseFileButton());
    // No wait is needed after a cancelled dialog, as no check starts; the earlier message must
    // simply still be there.
    EXPECT_EQ(screen->errorText(), "This is not an Excel workbook. Save the template as .xlsx and fill that in.");

    // The operator changes before the new screen is built, and `screen` is gone once openScreen
    // has run.
    signedIn_ = viewer_;
    DataImportScreen* viewerScreen = openScreen();
    EXPECT_FALSE(viewerScreen->chooseFileButton()->isVisibleTo(viewerScreen));
    const auto labels = viewerScreen->findChildren<StyledLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](StyledLabel* label) {
        return label->isVisibleTo(viewerScreen) && label->text() == "Only a manager or owner can import data.";
    }));
}

TEST_F(DataImportScreenTest, OnlyTheFirst200ProblemsAreListed) {
    std::vector<QStringList> units{{"Name", "Symbol"}};
    // Each row has a name but no cell for the symbol, so 250 rows give 250 problems: 200 are
    // listed and the last line speaks of the other 50.
    for (int i = 0; i < 250; ++i) units.push_back({QStringLiteral("Unit %1").arg(i)});
    DataImportScreen* screen = openScreen();
    pickReturns(screen, "units.xlsx", textWorkbook({{"Units", units}}));
    press(screen->chooseFileButton());
    waitChecked(screen);
    const QStringList texts = screen->shownTexts();
    EXPECT_TRUE(texts.contains("250 problems. Nothing will be imported until they are fixed."));
    EXPECT_EQ(texts.filter("Symbol is required.").size(), 200);
    EXPECT_EQ(texts.back(), "…and 50 more");
}

TEST_F(DataImportScreenTest, ProblemTextsFillTheirArgumentsInBothLanguages) {
    const ImportAmountFormat sar{2, "SAR"};
    // The difference is given in minor units, so "150" at two decimals reads as 1.50. With a
    // default format the currency code is left out and the decimals stay.
    const ImportProblem unbalanced{ImportSheet::vouchers, 4, QStringLiteral("number"), ImportProblemCode::voucherUnbalanced,
                                   {{"number", "JV-1"}, {"difference", "150"}}};
    EXPECT_EQ(importProblemMessage(AppLanguage::english, unbalanced, sar), "Voucher JV-1 does not balance: Dr and Cr differ by SAR1.50.");
    EXPECT_EQ(importProblemMessage(AppLanguage::english, unbalanced, {}), "Voucher JV-1 does not balance: Dr and Cr differ by 1.50.");
    const ImportProblem blank{ImportSheet::units, 3, QStringLiteral("symbol"), ImportProblemCode::blankRequired, {}};
    EXPECT_EQ(importProblemMessage(AppLanguage::english, blank, sar), "Symbol is required.");
    EXPECT_EQ(importProblemMessage(AppLanguage::arabic, blank, sar), QString::fromUtf8("الرمز مطلوب."));
    EXPECT_EQ(importProblemRowLabel(AppLanguage::arabic, blank), QString::fromUtf8("الوحدات، الصف 3"));
    // A problem of the whole file has no sheet and no row, so there is no row label to show.
    const ImportProblem nothing{std::nullopt, std::nullopt, std::nullopt, ImportProblemCode::nothingToImport, {}};
    EXPECT_FALSE(importProblemRowLabel(AppLanguage::english, nothing).has_value());
    const ImportProblem exists{ImportSheet::ledgers, 2, QStringLiteral("name"), ImportProblemCode::alreadyExists, {{"name", "Cash"}}};
    EXPECT_EQ(importProblemMessage(AppLanguage::arabic, exists, sar), QString::fromUtf8("«Cash» موجود مسبقاً في هذه الشركة."));
    EXPECT_EQ(importProblemMessage(AppLanguage::english, exists, sar), QString::fromUtf8("“Cash” already exists in this company."));
    // Goes through the codes by number, so a newly added code without a text in either language
    // fails here. The arguments are left empty, and a message must still come out.
    for (std::size_t i = 0; i < enumCount<ImportProblemCode>(); ++i) {
        const ImportProblem any{ImportSheet::vouchers, 2, std::nullopt, static_cast<ImportProblemCode>(i), {}};
        EXPECT_FALSE(importProblemMessage(AppLanguage::arabic, any, sar).isEmpty()) << i;
        EXPECT_FALSE(importProblemMessage(AppLanguage::english, any, sar).isEmpty()) << i;
    }
    // Left-to-right marks around ".xls" keep its dot in front of the letters inside right-to-left
    // text.
    EXPECT_TRUE(unreadableImportText(AppLanguage::arabic, UnreadableImportReason::legacyExcel).contains(QChar(0x200E) + QStringLiteral(".xls") + QChar(0x200E)));
}

// The preview's counts end by their last digit on one line, in Arabic as in English: twelve
// ledgers over one voucher.
TEST_F(DataImportScreenTest, ThePreviewsCountsEndByTheirLastDigitInBothLanguages) {
    std::vector<QStringList> ledgers{{"Name", "Group", "Opening balance", "Dr or Cr"}};
    // Eleven shops and the till make twelve ledgers, giving a two-digit count above the one-digit
    // count of vouchers.
    for (int i = 1; i <= 11; ++i) ledgers.push_back({QStringLiteral("Shop %1").arg(i), "Assets", "", ""});
    ledgers.push_back({"Till", "Assets", "", ""});
    const QByteArray workbook = textWorkbook({
        {"Ledgers", ledgers},
        {"Vouchers",
         {{"Voucher number", "Date", "Type", "Ledger", "Debit", "Credit"},
          {"JV-1", "2025-04-01", "Journal", "Till", "100", ""},
          {"JV-1", "2025-04-01", "Journal", "Shop 1", "", "100"}}},
    });
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        DataImportScreen* screen = openScreen(arabic);
        pickReturns(screen, "books.xlsx", workbook);
        press(screen->chooseFileButton());
        waitChecked(screen);
        // waitChecked is content with an error too, so the plan is asked for before any pixels are
        // measured.
        ASSERT_TRUE(screen->hasPlan()) << screen->errorText().toStdString();
        QTest::qWait(60);
        const QImage shown = host_->grab().toImage();
        std::map<QString, int> ends;
        for (const QLabel* label : screen->findChildren<QLabel*>()) {
            // A count is recognised as a visible label of digits alone whose parent lays its
            // children out in a row.
            if (!label->isVisible() || !qobject_cast<QHBoxLayout*>(label->parentWidget()->layout())) continue;
            if (!QRegularExpression(QStringLiteral("^\\d+$")).match(label->text()).hasMatch()) continue;
            const QRect box(label->mapTo(host_.get(), QPoint(0, 0)), label->size());
            // Finds the rightmost column holding a dark pixel, which is where the last digit is
            // drawn, and not where the label's box ends. It relies on the light theme's dark text,
            // and on one image pixel per widget unit.
            int right = -1;
            for (int x = box.left(); x <= box.right(); ++x) {
                for (int y = box.top(); y <= box.bottom(); ++y) {
                    if (qGray(shown.pixel(x, y)) < 128) right = x;
                }
            }
            // Counts that read the same share one entry. That does no harm, as only 12 and 1 are
            // compared and each stands for a single count.
            ends[label->text()] = right;
        }
        ASSERT_TRUE(ends.count(QStringLiteral("12")) && ends.count(QStringLiteral("1"))) << ends.size() << " counts shown";
        // One pixel of slack allows for the differing shapes of the digits 2 and 1.
        EXPECT_LE(std::abs(ends[QStringLiteral("12")] - ends[QStringLiteral("1")]), 1)
            << "12 ends at x " << ends[QStringLiteral("12")] << ", 1 at " << ends[QStringLiteral("1")];
    }
}

TEST_F(DataImportScreenTest, Screenshots) {
    const char* names[] = {"en_light", "ar_light", "en_dark", "ar_dark"};
    for (int i = 0; i < 4; ++i) {
        // Odd indexes are Arabic and the last two are dark, in step with `names`: index 1 is
        // ar_light and index 2 is en_dark.
        DataImportScreen* screen = openScreen(i % 2 == 1, i >= 2);
        pickReturns(screen, "books.xlsx", journalWorkbook("Bank"));
        press(screen->chooseFileButton());
        waitChecked(screen);
        shoot(QStringLiteral("data_import_problems_") + QString::fromLatin1(names[i]));
        pickReturns(screen, "books.xlsx", journalWorkbook("Capital"));
        press(screen->chooseFileButton());
        waitChecked(screen);
        shoot(QStringLiteral("data_import_ready_") + QString::fromLatin1(names[i]));
    }
}

}  // namespace

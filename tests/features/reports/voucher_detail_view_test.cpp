/*
 * Drives the voucher detail view and the parts around it, which are reversal, invoice output,
 * attachments and the audit history, and checks both the texts on screen and the rows left in the
 * database. A typical test posts a voucher, opens it in a host window, sends real key presses to
 * the buttons and then waits on a condition, because loading and actions finish on later turns of
 * the event loop. File dialogs and invoice output are replaced by callbacks, so a test decides
 * what the user picked and sees what was handed over. Plain tests at the side cover the static
 * text helpers, which need neither window nor database.
 */
#include "features/reports/presentation/voucher_attachments_section.h"
#include "features/reports/presentation/voucher_audit_history_dialog.h"
#include "features/reports/presentation/voucher_detail_view.h"

#include "core/export/invoice_pdf_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_messenger.h"
#include "core/widgets/report_export_toolbar.h"
#include "core/widgets/styled_label.h"
#include "drill_views_fixture.h"
#include "support/external_tool.h"
#include "support/screen_walker.h"
#include "support/visual_order.h"

#include <QDialog>
#include <QLabel>
#include <QScrollArea>
#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <tuple>

namespace {

class VoucherDetailViewTest : public DrillViewsFixture {
protected:
    // No widget is attached to the uncaught-error notice until openDetail has built a host for it.
    // Without that later attach, snack() could not show an error that escaped from an action.
    VoucherDetailViewTest() { context().uncaughtErrors().attach(nullptr); }

    // Hosts the view for one voucher and returns once its title has text. The title says nothing
    // about the attachments, the focus or the audit history, which load or settle by themselves,
    // so tests wait for those separately. A timeout is recorded as a failure but the view is still
    // returned, so the caller's own checks run on.
    VoucherDetailView* openDetail(std::int64_t voucherId, bool isArabic = false, bool isDark = false) {
        auto* view = host<VoucherDetailView>(isArabic, isDark, voucherId);
        // This must follow host(), since host_ is read here and has to be the window that the new
        // view stands in.
        context().uncaughtErrors().attach(host_.get());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view->titleText().isEmpty(); }, 10000));
        return view;
    }
    // Reads the notice of the current host_. It is empty until something is shown, which is what
    // the tests wait on.
    QString snack() { return AppMessenger::of(host_.get())->currentText(); }
    // Returns the first column of the first row as an integer, so the query must yield a row.
    // COUNT(*) does so on an empty table too; the balance query further down relies on the Cash
    // ledger being there.
    std::int64_t count(const char* sql) { return db().customSelect(QString::fromUtf8(sql)).front().at(0).integer(); }
    // Writes the bytes under the test's own directory and returns the full path. The file is
    // closed when the QFile goes out of scope at the return, so the contents are complete before a
    // caller uses the path. A name used twice, such as note.txt, is overwritten.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = files_.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // Holds the files to attach and the downloaded copy. GoogleTest builds a new fixture for each
    // test, so the directory and its contents go away when the test ends.
    QTemporaryDir files_;
};

// Whether every pixel that `mark` inks is of `colour`: one of the program's own flat marks in the
// theme's ink, not a platform picture with its own shades and colours.
::testing::AssertionResult isFlatMarkOf(const QPixmap& mark, const QColor& colour) {
    // ARGB32 keeps the colour channels apart from the alpha, so a partly transparent edge pixel is
    // compared by its own colour.
    const QImage image = mark.toImage().convertToFormat(QImage::Format_ARGB32);
    int inked = 0, off = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            // Pixels less than half opaque are the soft edges of the drawing and do not count as
            // ink: alpha 127 is skipped, 128 is counted.
            if (qAlpha(px) < 128) continue;
            ++inked;
            // The three channel differences are added up, and a sum of 48 is still accepted. A
            // pixel that is 16 off in red, green and blue gives exactly 48 and passes; one step
            // more in any channel makes it 49 and counts as off.
            if (std::abs(qRed(px) - colour.red()) + std::abs(qGreen(px) - colour.green()) + std::abs(qBlue(px) - colour.blue()) > 48) ++off;
        }
    }
    // A blank picture has no pixel of the wrong colour either, so without this check a missing
    // mark would pass.
    if (inked == 0) return ::testing::AssertionFailure() << "the mark draws nothing";
    if (off > 0) return ::testing::AssertionFailure() << off << " of its " << inked << " inked pixels are not " << colour.name().toStdString();
    return ::testing::AssertionSuccess();
}

// The bounds of what is drawn in `area` of `picture`: every pixel that stands apart from the
// ground, the colour at the area's top corner.
QRect inkBounds(const QImage& picture, const QRect& area) {
    const QRgb ground = picture.pixel(area.topLeft());
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb px = picture.pixel(x, y);
            if (std::abs(qRed(px) - qRed(ground)) + std::abs(qGreen(px) - qGreen(ground)) + std::abs(qBlue(px) - qBlue(ground)) > 60)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// The attachment rows' marks: each row's file mark in the secondary ink, its buttons' in the primary.
void expectFlatMarks(const VoucherAttachmentsSection* section, const char* look) {
    // The inks come from the section's own theme, so the same check serves the light and the dark
    // look.
    const AppColorScheme& scheme = AppTheme::of(section).scheme();
    int files = 0;
    for (const QLabel* label : section->findChildren<QLabel*>()) {
        // Labels that carry text, and hidden ones, are passed over; what is left are the file
        // marks.
        if (!label->isVisibleTo(section) || label->pixmap().isNull()) continue;
        ++files;
        EXPECT_TRUE(isFlatMarkOf(label->pixmap(), scheme.onSurfaceVariant)) << look << ": a file's mark";
    }
    // The rows must hold real files. With none attached, rowTexts() still has one entry, the
    // placeholder sentence, and the count of marks would not match it.
    EXPECT_EQ(files, section->rowTexts().size()) << look << ": one file mark a row";
    for (int row = 0; row < section->rowTexts().size(); ++row) {
        for (const QPushButton* button : {section->downloadButton(row), section->removeButton(row)}) {
            // A failed ASSERT leaves this helper but not the test that called it. The buttons can
            // be absent while an action runs, so callers wait for the list to settle first.
            ASSERT_NE(button, nullptr) << look;
            EXPECT_TRUE(isFlatMarkOf(button->icon().pixmap(button->iconSize()), scheme.primary))
                << look << ": " << button->objectName().toStdString() << " of row " << row + 1;
        }
    }
}

}  // namespace

TEST_F(VoucherDetailViewTest, ShowsTheVoucherAndReversesItThroughTheGate) {
    // Amounts are in minor units with the sign telling the side, and the lines of a voucher add up
    // to zero: 11500 on Cash against -11500 on Sales.
    const std::int64_t sale = post(VoucherType::journal, "J-9", QDate(2025, 4, 1), {{cash_, 11500}, {sales_, -11500}}, QStringLiteral("Counter sale"));
    auto* view = openDetail(sale);
    EXPECT_EQ(view->titleText(), "Journal · J-9");
    EXPECT_EQ(view->detailTexts(), QStringList({"2025-04-01", "Counter sale"}));
    EXPECT_EQ(view->lineTexts(), QStringList({"Cash | " + money(11500), "Sales | " + money(-11500)}));
    const ReportTable table = view->exportTable();
    // The export title puts a plain space where the heading on screen has a middle dot.
    EXPECT_EQ(table.title, "Journal J-9");
    EXPECT_EQ(table.periodText, "2025-04-01");
    EXPECT_EQ(table.headers, QStringList({"Ledger", "Amount"}));
    EXPECT_EQ(table.rows, std::vector<QStringList>({{"Cash", money(11500)}, {"Sales", money(-11500)}}));
    EXPECT_FALSE(table.totals.has_value());
    // Not a sale: no invoice actions.
    EXPECT_EQ(view->printInvoiceButton(), nullptr);
    ASSERT_NE(view->reverseButton(), nullptr);
    EXPECT_TRUE(view->reverseButton()->isEnabled());
    shoot(QStringLiteral("voucher_detail_en_light"));
    shootAt(QStringLiteral("voucher_detail_en_light_narrow"), 560);

    // Cancelling the question changes nothing.
    QTest::keyClick(view->reverseButton(), Qt::Key_Space);
    ConfirmDialog* dialog = nullptr;
    // The predicate assigns and tests in one go: the cast gives null until a ConfirmDialog is the
    // active modal widget. It also requires the key press to return while the question is still
    // open, because a question that blocked the press would keep the test from ever reaching this
    // line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = qobject_cast<ConfirmDialog*>(QApplication::activeModalWidget())); }, 10000));
    // The question is the dialog's bold title, above the sentence that explains it.
    ASSERT_NE(dialog->titleLabel(), nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), "Reverse J-9?");
    EXPECT_TRUE(dialog->titleLabel()->isVisible());
    EXPECT_GE(dialog->titleLabel()->font().weight(), QFont::DemiBold);
    EXPECT_TRUE(dialog->message().startsWith("This posts a new voucher, REV-J-9, dated today, with every line of this one negated."));
    window_.shoot(QStringLiteral("voucher_reverse_question_en_light"), dialog);
    QTest::keyClick(dialog->cancelButton(), Qt::Key_Space);
    // There is no condition to wait for when nothing should happen, so a short pause gives a
    // wrongly started posting the time to show up in the count below.
    QTest::qWait(50);
    EXPECT_EQ(count("SELECT COUNT(*) FROM vouchers"), 1);

    // Confirming posts the mirror voucher dated today; the view says so and the button goes.
    const int before = view->recomputeCount();
    QTest::keyClick(view->reverseButton(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = qobject_cast<ConfirmDialog*>(QApplication::activeModalWidget())); }, 10000));
    QTest::keyClick(dialog->confirmButton(), Qt::Key_Space);
    // This text comes from the reloaded view, so once it is there the notice, the missing button
    // and the recompute count can be checked without further waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->detailTexts().contains("Reversed by REV-J-9"); }, 10000));
    EXPECT_EQ(snack(), "Posted reversal REV-J-9.");
    EXPECT_EQ(view->reverseButton(), nullptr);
    // One posted reversal may cause one recompute, not a second for the same change.
    EXPECT_EQ(view->recomputeCount(), before + 1);
    const auto reversal = db().customSelect(QStringLiteral("SELECT id, voucher_date FROM vouchers WHERE voucher_number = 'REV-J-9'"));
    ASSERT_EQ(reversal.size(), 1u);
    // The stored ledger balance has to follow the reversal: 11500 from the sale and -11500 from
    // its mirror leave 0.
    EXPECT_EQ(count("SELECT current_balance_minor FROM ledgers WHERE name = 'Cash'"), 0);

    // The reversal names what it reverses and offers no reversal of its own.
    auto* mirror = openDetail(reversal.front().at(0).integer(), true, true);
    // The reversal carries the fixture's current day, not the 2025-04-01 of the voucher it
    // reverses.
    EXPECT_EQ(mirror->detailTexts().value(0), "2025-06-15");
    // The number stands in a left-to-right isolate, as every value inside an Arabic sentence does,
    // so a number such as 2025-014 keeps its order too.
    const QString reversesJ9 = QStringLiteral(u"عكسٌ للمستند \u2066J-9\u2069");
    EXPECT_EQ(mirror->detailTexts().value(1), reversesJ9);
    // The narration the program wrote for the reversal reads in Arabic too; the stored text is kept.
    EXPECT_EQ(mirror->detailTexts().value(2), reversesJ9);
    EXPECT_EQ(readsLeftToRightInRtl(mirror->detailTexts().value(1), QStringLiteral("J-9"), mirror->font()), true);
    // The Arabic sentence above is made for display; the row in the database still holds the
    // English narration.
    EXPECT_EQ(count("SELECT COUNT(*) FROM vouchers WHERE narration = 'Reversal of J-9'"), 1);
    EXPECT_EQ(mirror->lineTexts(), QStringList({"Cash | " + money(-11500), "Sales | " + money(11500)}));
    EXPECT_EQ(mirror->reverseButton(), nullptr);
    shoot(QStringLiteral("voucher_detail_reversal_ar_dark"));
    shootAt(QStringLiteral("voucher_detail_reversal_ar_dark_narrow"), 560);
}

TEST_F(VoucherDetailViewTest, AViewerSeesNoReversalButASaleStillOffersItsInvoice) {
    const std::int64_t sale = post(VoucherType::sales, "S-1", QDate(2025, 5, 2), {{customer_, 23000}, {sales_, -23000}});
    // The viewer signs in before the view opens, so the view is built for that role from the
    // start.
    session().signIn(addViewer());
    auto* view = openDetail(sale);
    EXPECT_EQ(view->reverseButton(), nullptr);
    ASSERT_NE(view->printInvoiceButton(), nullptr);
    ASSERT_NE(view->exportInvoiceButton(), nullptr);

    // Export builds the tax invoice from the books and hands it on; while it runs the buttons give way.
    std::vector<std::pair<QString, bool>> outputs;
    // Stands in for the real output and notes the invoice number with the print flag, which is
    // false for an export and true for a print. No printer or file dialog is needed.
    view->setInvoiceOutput([&](const InvoicePdfDocument& document, bool print) { outputs.emplace_back(document.invoiceNumber, print); });
    QTest::keyClick(view->exportInvoiceButton(), Qt::Key_Space);
    // Checked straight after the key press, without a wait: the buttons must go at once, so a
    // second press cannot start another run while the first is still at work.
    EXPECT_EQ(view->exportInvoiceButton(), nullptr);
    // The output is called before the run is over, so the wait also asks for the button to be
    // back; the next step presses it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return outputs.size() == 1 && view->printInvoiceButton(); }, 10000));
    QTest::keyClick(view->printInvoiceButton(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outputs.size() == 2 && view->printInvoiceButton(); }, 10000));
    EXPECT_EQ(outputs, (std::vector<std::pair<QString, bool>>{{"S-1", false}, {"S-1", true}}));

    // A failure of the printer itself, which is none of the program's own refusals, reaches the
    // uncaught-error notice in the general sentence, and the buttons come back.
    view->setInvoiceOutput([](const InvoicePdfDocument&, bool) { throw std::runtime_error("printer on fire"); });
    QTest::keyClick(view->printInvoiceButton(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !snack().isEmpty() && view->printInvoiceButton(); }, 10000));
    EXPECT_EQ(snack(), "Something went wrong. Please try again.");
    shoot(QStringLiteral("voucher_detail_sale_viewer_en_light"));
}

TEST_F(VoucherDetailViewTest, TheExportedInvoiceIsAPdfThatReadsBackItsNumber) {
    const std::int64_t sale = post(VoucherType::sales, "INV-42", QDate(2025, 5, 2), {{customer_, 23000}, {sales_, -23000}});
    auto* view = openDetail(sale);
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("invoice.pdf"));
    view->setInvoiceOutput([&](const InvoicePdfDocument& document, bool) {
        // The callback answers with a fixed path where the user would otherwise choose one.
        InvoicePdfService::exportInvoice(document, [&](const QString&, const QString&) { return std::optional<QString>(path); });
    });
    QTest::keyClick(view->exportInvoiceButton(), Qt::Key_Space);
    // A file can exist before all of it is written. The button comes back when the run is over, so
    // waiting for both means the file is read complete.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path) && view->exportInvoiceButton(); }, 20000));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5) == "%PDF-");
    // The skip comes after the check of the PDF signature, so that part runs on every machine.
    // Only the reading back of the text depends on the tool, and the test is then reported as
    // skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    // The dash as output name makes pdftotext write to standard output, where the result can be
    // searched.
    const ToolResult text = runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    EXPECT_TRUE(text.out.contains("INV-42")) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains("Customer A")) << text.out.toStdString();
}

TEST_F(VoucherDetailViewTest, RefusedReversalsAreExplainedOrHidden) {
    const std::vector<std::tuple<ReversalRefusal, const char*>> sentences = {
        {ReversalRefusal::notPosted, "Only a posted voucher can be reversed."},
        {ReversalRefusal::alreadyReversed, "This voucher has already been reversed."},
        {ReversalRefusal::submittedToZatca, "This invoice has been issued to ZATCA, so it cannot be reversed. Issue a credit note instead."},
        {ReversalRefusal::noLedgerEntries, "This document posts no ledger entries, so there is nothing to reverse."},
    };
    for (const auto& [refusal, sentence] : sentences) {
        EXPECT_EQ(VoucherDetailView::reversalRefusalText(AppLanguage::english, refusal), QString::fromUtf8(sentence));
    }
    EXPECT_TRUE(VoucherDetailView::reversalRefusalText(AppLanguage::arabic, ReversalRefusal::carriesStock).startsWith("يحرّك هذا المستند مخزونًا"));

    // A voucher that moves stock shows the button disabled, with the reason as its tooltip.
    const std::int64_t unit = db().units().insert(UnitsCompanion::insert(QStringLiteral("Piece"), QStringLiteral("pc")));
    const std::int64_t store = db().godowns().insert(GodownsCompanion::insert(QStringLiteral("Main")));
    const std::int64_t item = db().stockItems().insert(StockItemsCompanion::insert(QStringLiteral("Widget"), unit));
    // The ledger lines alone would make a voucher like those that can be reversed; the inventory
    // line added below is what brings the carriesStock refusal. Its quantity of 5 at a rate of
    // 1000 multiplies to the 5000 on the ledger lines.
    NewVoucher purchase{.voucherType = VoucherType::purchase, .voucherNumber = QStringLiteral("B-1"),
                        .voucherDate = QDateTime(QDate(2025, 3, 1), QTime(9, 0)), .operatorId = owner_};
    purchase.lines = {VoucherLineInput{.ledgerId = purchases_, .amountMinor = 5000, .currencyId = currency_},
                      VoucherLineInput{.ledgerId = cash_, .amountMinor = -5000, .currencyId = currency_}};
    purchase.inventoryLines = {VoucherInventoryLineInput{.stockItemId = item, .godownId = store, .quantityMinor = 5, .rateMinor = 1000}};
    const std::int64_t id = scope().vouchers().postVoucher(purchase);
    auto* view = openDetail(id);
    // A refusal for stock keeps the button in place but disabled, unlike a viewer's view or a
    // voucher already reversed, where reverseButton() is null.
    ASSERT_NE(view->reverseButton(), nullptr);
    EXPECT_FALSE(view->reverseButton()->isEnabled());
    EXPECT_EQ(view->reverseButton()->toolTip(), VoucherDetailView::reversalRefusalText(AppLanguage::english, ReversalRefusal::carriesStock));
}

TEST_F(VoucherDetailViewTest, CtrlShiftHOpensTheAuditHistoryWithItsChanges) {
    const std::int64_t id = post(VoucherType::journal, "J-1", QDate(2025, 4, 1), {{cash_, 100}, {sales_, -100}});
    // Reversed through the repository and not through the view, so the voucher has more than its
    // posting behind it before the history is opened.
    scope().vouchers().reverseVoucher(owner_, id, QDateTime(QDate(2025, 4, 2), QTime(0, 0)), QStringLiteral("REV-J-1"));
    auto* view = openDetail(id);
    // openDetail waits for the title only, and the shortcut is meant for a view that holds the
    // focus.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }, 10000));
    key(Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    VoucherAuditHistoryDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = view->findChild<VoucherAuditHistoryDialog*>()) && dialog->isVisible(); }, 10000));
    // The dialog is visible before its records have arrived, so its texts need a wait of their
    // own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->entryTexts().isEmpty() && dialog->isLoaded(); }, 10000));
    const QStringList texts = dialog->entryTexts();
    // Guards the three indexes read below, and leaves room for further records. A record gives its
    // action and time, then the person, then what changed.
    ASSERT_GE(texts.size(), 3);
    EXPECT_TRUE(texts[0].startsWith("post | ")) << texts.join('\n').toStdString();
    EXPECT_EQ(texts[1], "Owner");
    EXPECT_EQ(texts[2], "First recorded action — there is nothing before it to compare against.");
    window_.shoot(QStringLiteral("voucher_audit_history_en_light"), dialog);
    QTest::keyClick(dialog->closeButton(), Qt::Key_Space);
    // findChild also finds hidden children, so this passes when the closed dialog has been
    // destroyed, not merely hidden.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->findChild<VoucherAuditHistoryDialog*>(); }, 10000));

    // A voucher with no audit rows says so.
    const std::int64_t raw = db().vouchers().insert(
        VouchersCompanion::insert(VoucherType::journal, QStringLiteral("J-RAW"), QDateTime(QDate(2025, 4, 3), QTime(9, 0)), VoucherStatus::posted));
    // J-RAW went straight into the table and not through posting, so no audit record was written
    // for it.
    auto* arabic = openDetail(raw, true, true);
    auto* empty = arabic->openAuditHistory();
    ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<VoucherAuditHistoryDialog*>(empty)->isLoaded(); }, 10000));
    EXPECT_EQ(static_cast<VoucherAuditHistoryDialog*>(empty)->entryTexts(), QStringList({"لم تُسجَّل أي إجراءات على هذا القيد."}));
    EXPECT_EQ(empty->layoutDirection(), Qt::RightToLeft) << "a dialog is a window of its own and reads as its language does";
    window_.shoot(QStringLiteral("voucher_audit_history_empty_ar_dark"), empty);
    // The sentence stands where the first record would, under the title, not in the middle of the
    // dialog's free height.
    {
        // As the picture shows it, once the dialog has settled.
        QTest::qWait(50);
        const QLabel* sentence = nullptr;
        for (const QLabel* label : empty->findChildren<QLabel*>()) {
            if (label->text() == QStringLiteral("لم تُسجَّل أي إجراءات على هذا القيد.")) sentence = label;
        }
        ASSERT_NE(sentence, nullptr);
        // A label stretched by the layout would be taller than its text needs; one pixel is
        // allowed for rounding.
        EXPECT_LE(sentence->height(), sentence->sizeHint().height() + 1) << "the sentence's label is " << sentence->height() << " px tall";
        // The position is taken in the dialog's coordinates. In a dialog 400 px high the sentence
        // would have to start above y 100.
        EXPECT_LT(sentence->mapTo(empty, QPoint(0, 0)).y(), empty->height() / 4) << "the sentence starts at y " << sentence->mapTo(empty, QPoint(0, 0)).y();
    }
    empty->close();
}

// The actions stand as one row of equal buttons in both languages; an Arabic label beside a Latin
// shortcut made its button taller than the export buttons beside it.
TEST_F(VoucherDetailViewTest, TheActionButtonsShareOneHeightInBothLanguages) {
    const std::int64_t id = post(VoucherType::journal, "J-1", QDate(2025, 4, 1), {{cash_, 100}, {sales_, -100}});
    for (const bool isArabic : {false, true}) {
        // The language flag is passed for the theme as well, so the two rounds are English in
        // light and Arabic in dark.
        auto* view = openDetail(id, isArabic, isArabic);
        const auto* audit = view->findChild<QPushButton*>(QStringLiteral("auditHistory"));
        const auto* toolbar = view->findChild<ReportExportToolbar*>();
        ASSERT_NE(audit, nullptr);
        ASSERT_NE(toolbar, nullptr);
        const QList<QPushButton*> exports = toolbar->findChildren<QPushButton*>();
        ASSERT_FALSE(exports.isEmpty());
        // Heights and positions mean nothing before the layout has run, so the measuring starts
        // once the button is shown with a height.
        ASSERT_TRUE(QTest::qWaitFor([&] { return audit->isVisible() && audit->height() > 0; }, 10000));
        // Like the export buttons beside it, the audit history's button carries its mark: a clock
        // turning back.
        EXPECT_FALSE(audit->icon().isNull()) << (isArabic ? "ar" : "en");
        EXPECT_EQ(audit->iconSize(), exports.front()->iconSize());
        for (const QPushButton* button : exports) {
            EXPECT_EQ(audit->height(), button->height()) << (isArabic ? "ar " : "en ") << button->text().toStdString();
            // The buttons have different parents, so their own y values cannot be compared; both
            // are mapped into the view first.
            EXPECT_EQ(audit->mapTo(view, QPoint(0, 0)).y(), button->mapTo(view, QPoint(0, 0)).y()) << button->text().toStdString();
        }
    }
}

TEST(VoucherAuditHistoryDialog, ValuesAndTimesAreWrittenPlainly) {
    // Null is written as a dash at the top level and inside an array alike, strings lose their
    // quotes, and an object's keys keep the order they were read in: b stays before a.
    const std::vector<std::pair<Json, const char*>> values = {
        {Json(), "—"},
        {Json("rent"), "rent"},
        {Json(1500), "1500"},
        {Json(true), "true"},
        {Json::parse(R"([1, "a", null])"), "[1, a, —]"},
        {Json::parse(R"({"b": 1, "a": {"x": [true]}})"), "{b: 1, a: {x: [true]}}"},
    };
    for (const auto& [value, text] : values) EXPECT_EQ(VoucherAuditHistoryDialog::renderValue(value), QString::fromUtf8(text));
    // The day comes before the month, and seconds are cut off and not rounded: 09:05:59 is still
    // 09:05.
    EXPECT_EQ(VoucherAuditHistoryDialog::formatTimestamp(QDateTime(QDate(2025, 3, 7), QTime(9, 5, 59))), "07/03/2025 09:05");
}

TEST_F(VoucherDetailViewTest, AttachmentsAreCheckedStoredSavedAndRemoved) {
    const std::int64_t id = post(VoucherType::journal, "J-1", QDate(2025, 4, 1), {{cash_, 100}, {sales_, -100}});
    auto* view = openDetail(id);
    VoucherAttachmentsSection* section = view->attachments();
    ASSERT_TRUE(QTest::qWaitFor([&] { return section->isLoaded(); }, 10000));
    // The placeholder counts as an entry of rowTexts(), so a size of 1 can mean no file or one
    // file.
    EXPECT_EQ(section->rowTexts(), QStringList({"No files attached yet."}));

    // The open callback reads this by reference when the dialog would appear, so attachFile sets
    // it before pressing the button. An empty optional stands for a cancelled dialog.
    std::optional<QString> picked;
    std::vector<std::pair<QString, QString>> offered;
    const QString saved = files_.filePath(QStringLiteral("saved-copy"));
    // The save callback notes the suggested name and extension and answers with the same path each
    // time, so a later download replaces the earlier copy.
    section->setFileDialogs([&] { return picked; },
                            [&](const QString& name, const QString& extension) {
                                offered.emplace_back(name, extension);
                                return std::optional<QString>(saved);
                            });
    // Runs one attach from the key press to its end. The end of attaching does not promise that
    // the row list has been rebuilt, which is why tests wait for the rows separately.
    const auto attachFile = [&](const std::optional<QString>& path) {
        picked = path;
        QTest::keyClick(section->attachButton(), Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !section->isAttaching(); }, 10000));
    };

    // An empty file and one a byte over 10 MB are refused with the reason; nothing is stored.
    attachFile(writeFile(QStringLiteral("empty.txt"), {}));
    EXPECT_EQ(section->errorText(), "Could not attach this file: Cannot attach an empty file");
    // The limit is 10485760 bytes and this file has 10485761. The message rounds to one decimal,
    // so it shows 10.0 MB although the file is over the limit.
    attachFile(writeFile(QStringLiteral("huge.bin"), QByteArray(10 * 1048576 + 1, 'x')));
    EXPECT_EQ(section->errorText(), "Could not attach this file: This file is 10.0 MB and attachments are limited to 10 MB");
    EXPECT_EQ(count("SELECT COUNT(*) FROM voucher_attachments"), 0);
    // Cancelling the dialog leaves the error as it was.
    attachFile(std::nullopt);
    EXPECT_FALSE(section->errorText().isEmpty());

    // A file of exactly 10 MB is kept, and a small one after it; the error goes at the next attach.
    attachFile(writeFile(QStringLiteral("scan.final.pdf"), QByteArray(10 * 1048576, 'y')));
    EXPECT_EQ(section->errorText(), "");
    attachFile(writeFile(QStringLiteral("receipt"), QByteArray("abc")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return section->rowTexts().size() == 2; }, 10000));
    // The day is taken from a stored row in local time, so the expected text does not depend on
    // the date the test runs.
    const QString day = db().voucherAttachments().selectOne()->uploadedAt.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(section->rowTexts(), QStringList({"scan.final.pdf | 10.0 MB · " + day, "receipt | 3 B · " + day}));
    shoot(QStringLiteral("voucher_attachments_en_light"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return section->downloadButton(1) != nullptr; }, 10000));
    expectFlatMarks(section, "en light");

    // Download offers the stored name split at its last dot and writes the bytes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return section->downloadButton(1) != nullptr; }, 10000));
    QTest::keyClick(section->downloadButton(1), Qt::Key_Space);
    // The name is noted before the bytes are written, so the wait also asks for the button to
    // return before the copy is opened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return offered.size() == 1 && section->downloadButton(1); }, 10000));
    EXPECT_EQ(offered[0], std::make_pair(QStringLiteral("receipt"), QString()));
    QFile copy(saved);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("abc"));
    QTest::keyClick(section->downloadButton(0), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return offered.size() == 2 && section->downloadButton(0); }, 10000));
    EXPECT_EQ(offered[1], std::make_pair(QStringLiteral("scan.final"), QStringLiteral("pdf")));

    // Remove takes the row away at once.
    QTest::keyClick(section->removeButton(0), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return section->rowTexts().size() == 1; }, 10000));

    // A viewer's attach says why it was refused; a viewer's remove reaches the notice and the row stays.
    session().signIn(addViewer());
    // The section was built for the owner and still has its buttons, so the refusal comes from the
    // action itself, checked against the user signed in now.
    attachFile(writeFile(QStringLiteral("note.txt"), QByteArray("n")));
    EXPECT_EQ(section->errorText(), "Could not attach this file: Your role (Viewer) does not allow you to attach files to vouchers.");
    QTest::keyClick(section->removeButton(0), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !snack().isEmpty(); }, 10000));
    // One row is left from the removal above, and neither the refused attach nor the refused
    // remove has changed it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM voucher_attachments"), 1);
    shoot(QStringLiteral("voucher_attachments_error_en_light"));

    auto* arabic = openDetail(id, true, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return arabic->attachments()->rowTexts().size() == 1; }, 10000));
    shoot(QStringLiteral("voucher_attachments_ar_dark"));
    expectFlatMarks(arabic->attachments(), "ar dark");

    // In Arabic every refusal reads in Arabic, the role's among them.
    section = arabic->attachments();
    // The new view has a section of its own, which needs its dialogs replaced again.
    section->setFileDialogs([&] { return picked; }, [&](const QString&, const QString&) { return std::optional<QString>(saved); });
    attachFile(writeFile(QStringLiteral("note.txt"), QByteArray("n")));
    EXPECT_EQ(section->errorText(), QStringLiteral("تعذّر إرفاق هذا الملف: دورك (مشاهد) لا يسمح بهذا الإجراء (إرفاق ملفات بالمستندات)."));
    // Back to the owner, so that the next refusal is about the empty file and not about the role.
    session().signIn(owner_);
    attachFile(writeFile(QStringLiteral("empty.txt"), {}));
    EXPECT_EQ(section->errorText(), QStringLiteral("تعذّر إرفاق هذا الملف: هذا الملف فارغ، فلم يُرفق."));
}

TEST(VoucherAttachmentsSection, SizesAndSuggestedNames) {
    // The unit is chosen from the byte count before rounding: 1048575 is below 1048576, so it
    // stays in KB and its 1023.999 rounds to 1024.0.
    const std::vector<std::pair<std::int64_t, const char*>> sizes = {
        {1023, "1023 B"}, {1024, "1.0 KB"}, {1048575, "1024.0 KB"}, {1048576, "1.0 MB"}, {10 * 1048576, "10.0 MB"}};
    for (const auto& [bytes, text] : sizes) EXPECT_EQ(VoucherAttachmentsSection::formatFileSize(bytes), QString::fromUtf8(text));
    // Without a dot the whole name is kept and the extension is empty. In .profile the last dot is
    // the first character, so the name is empty and the rest is the extension.
    const std::vector<std::tuple<const char*, const char*, const char*>> names = {
        {"scan", "scan", ""}, {"report.final.pdf", "report.final", "pdf"}, {".profile", "", "profile"}};
    for (const auto& [name, suggested, extension] : names) {
        EXPECT_EQ(VoucherAttachmentsSection::splitFileName(QString::fromUtf8(name)),
                  std::make_pair(QString::fromUtf8(suggested), QString::fromUtf8(extension)));
    }
}

// In the detail dialog, Tab to "Reverse voucher" and Enter asks the reverse question, starting on
// Cancel; the export toolbar's button, the dialog's default, stays untouched and no Save As opens.
TEST_F(VoucherDetailViewTest, EnterOnReverseVoucherInTheDetailDialogAsksTheReverseQuestion) {
    const std::int64_t id = post(VoucherType::journal, "J-1", QDate(2025, 4, 1), {{cash_, 100}, {sales_, -100}});
    prepareHost(false, false);
    showHost();
    bool saveAsOpened = false;
    // Looks for a file dialog every 20 ms and rejects it. Timers also fire in the event loop of a
    // modal dialog, so a Save As opened by mistake ends in a failed check and not in a test that
    // hangs.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&saveAsOpened] {
        if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            saveAsOpened = true;
            files->reject();
        }
    });
    guard.start(20);
    QDialog* dialog = showVoucherDetail(context(), scope(), id, host_.get());
    auto* view = dialog->findChild<VoucherDetailView*>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->reverseButton() && view->reverseButton()->isVisible(); }, 10000));
    QApplication::setActiveWindow(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    expectEnterPressesEveryButton(dialog, QStringLiteral("the voucher detail dialog"));
    EXPECT_FALSE(saveAsOpened);
    // Keys go to the window and not to a chosen widget, so the dialog's own focus and default
    // button decide what Enter presses, which is the point of the test. Return carries its text as
    // a real key press does.
    const auto press = [](QWidget* window, Qt::Key key) {
        QTest::sendKeyEvent(QTest::Click, window->windowHandle(), key, key == Qt::Key_Return ? QStringLiteral("\r") : QString(),
                            Qt::NoModifier);
    };
    // The limit of 40 steps ends the loop if Tab never reaches the button; the ASSERT after it
    // then reports that.
    for (int i = 0; i < 40 && !view->reverseButton()->hasFocus(); ++i) press(dialog, Qt::Key_Tab);
    ASSERT_TRUE(view->reverseButton()->hasFocus());

    press(dialog, Qt::Key_Return);
    ConfirmDialog* question = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (question = qobject_cast<ConfirmDialog*>(QApplication::activeModalWidget())); }, 3000));
    EXPECT_FALSE(saveAsOpened);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->titleLabel()->text(), "Reverse J-1?");
    // Without a window manager nothing activates a new window: the test does, as one would.
    QApplication::setActiveWindow(question);
    ASSERT_TRUE(QTest::qWaitForWindowActive(question));
    EXPECT_TRUE(question->cancelButton()->hasFocus());
    // The dialog is destroyed after it closes, and a QPointer turns null at that moment, where the
    // plain pointer would go on holding a dead address.
    QPointer<ConfirmDialog> open(question);
    press(question, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !open; }));
    EXPECT_EQ(count("SELECT COUNT(*) FROM vouchers"), 1) << "Cancel reverses nothing";

    // Confirmed, the reversal is posted and its button goes: the focus moves on to the next action.
    QApplication::setActiveWindow(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    for (int i = 0; i < 40 && !view->reverseButton()->hasFocus(); ++i) press(dialog, Qt::Key_Tab);
    ASSERT_TRUE(view->reverseButton()->hasFocus());
    press(dialog, Qt::Key_Return);
    // Until this wait assigns it, question still points to the first dialog, which is gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (question = qobject_cast<ConfirmDialog*>(QApplication::activeModalWidget())); }, 3000));
    QApplication::setActiveWindow(question);
    ASSERT_TRUE(QTest::qWaitForWindowActive(question));
    for (int i = 0; i < 4 && !question->confirmButton()->hasFocus(); ++i) press(question, Qt::Key_Tab);
    ASSERT_TRUE(question->confirmButton()->hasFocus());
    open = question;
    press(question, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !open; }));
    QApplication::setActiveWindow(dialog);
    // Asks for the stored row, the finished reload and the missing button together, since these do
    // not come about at the same moment.
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("SELECT COUNT(*) FROM vouchers") == 2 && view->isLoaded() && !view->reverseButton(); }, 10000));
    const auto* audit = view->findChild<QPushButton*>(QStringLiteral("auditHistory"));
    ASSERT_NE(audit, nullptr);
    // The button that had the focus is gone after the reload, so the focus has to be moved on, or
    // keyboard users would lose their place.
    EXPECT_TRUE(QTest::qWaitFor([&] { return audit->hasFocus(); }, 2000))
        << "the focus is on " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : std::string("nothing"));
    dialog->close();
}

// Every control of the detail that Tab reaches shows that it has the focus, in both themes: the
// dialog's ground and its lines' list take no Tab stop they could not show.
TEST_F(VoucherDetailViewTest, EveryFocusStopOfTheDetailDialogIsDrawn) {
    // A sale also offers the invoice buttons, so they are among the focus stops that are examined.
    const std::int64_t id = post(VoucherType::sales, "S-1", QDate(2025, 4, 1), {{cash_, 100}, {sales_, -100}});
    for (const auto& [look, arabic, dark] : {std::tuple{"en_light", false, false}, std::tuple{"ar_light", true, false},
                                             std::tuple{"en_dark", false, true}, std::tuple{"ar_dark", true, true}}) {
        SCOPED_TRACE(look);
        prepareHost(arabic, dark);
        showHost();
        QDialog* dialog = showVoucherDetail(context(), scope(), id, host_.get());
        auto* view = dialog->findChild<VoucherDetailView*>();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->reverseButton() && view->reverseButton()->isVisible(); }, 10000));
        QApplication::setActiveWindow(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        const QStringList findings = ScreenWalker::keyboardFindings(dialog);
        EXPECT_TRUE(findings.isEmpty()) << findings.join(u'\n').toStdString();
        auto* lines = dialog->findChild<QScrollArea*>(QStringLiteral("voucherLines"));
        ASSERT_NE(lines, nullptr);
        lines->setFocus(Qt::TabFocusReason);
        window_.shoot(QStringLiteral("voucher_detail_lines_focused_") + QString::fromLatin1(look), dialog);
        dialog->close();
        // Deleted at once, so the next look starts without the dialog of the last one, even if
        // close() has left its deletion for later.
        delete dialog;
    }
}

TEST_F(VoucherDetailViewTest, TheDetailDialogTakesAtMostEightyFivePercentOfTheWindowsHeight) {
    const std::int64_t id = post(VoucherType::journal, "J-1", QDate(2025, 4, 1), {{cash_, 100}, {sales_, -100}});
    prepareHost(false, false);
    showHost();
    // At 600 px the share decides: 85 percent is 510. At 1000 px it would allow 850, but the
    // dialog stays at 620.
    for (const auto& [windowHeight, dialogHeight] : std::vector<std::pair<int, int>>{{600, 510}, {1000, 620}}) {
        // The host gets its size before the dialog opens, because the expected height follows from
        // the window at that moment.
        host_->resize(1100, windowHeight);
        QDialog* dialog = showVoucherDetail(context(), scope(), id, host_.get());
        EXPECT_EQ(dialog->height(), dialogHeight);
        EXPECT_LE(dialog->width(), 820);
        auto* view = dialog->findChild<VoucherDetailView*>();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->titleText() == "Journal · J-1"; }, 10000));
        if (windowHeight == 600) window_.shoot(QStringLiteral("voucher_detail_dialog_en_light"), dialog);
        QTest::keyClick(dialog->findChild<QPushButton*>("closeDetail"), Qt::Key_Space);
        // Waits until the view is gone from the host, so the next round finds only the dialog it
        // opens itself.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !host_->findChild<VoucherDetailView*>(); }, 10000));
    }
}

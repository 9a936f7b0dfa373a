#include "core/export/report_export_service.h"
#include "core/export/pdf_text.h"
#include "core/export/printed_document_checks.h"
#include "core/export/workbook_rows.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QDateTime kNow(QDate(2025, 3, 7), QTime(9, 5));

// An Arabic report long enough for `pages` pages: Arabic names, figures and a totals row.
ReportTable arabicReport(int pages) {
    ReportTable table;
    table.companyName = QStringLiteral("شركة النخيل للتجارة");
    table.title = QStringLiteral("إقرار ضريبة القيمة المضافة");
    table.periodText = QStringLiteral("2025-01-01 — 2025-03-31");
    table.headers = {QStringLiteral("اسم العميل"), QStringLiteral("المدينة"), QStringLiteral("المبلغ")};
    table.totals = QStringList{QStringLiteral("الإجمالي"), QStringLiteral(""), QStringLiteral("9,999.00")};
    // Grow the body until it takes one page more than asked, then give back rows until it fits.
    const auto pagesOf = [&] {
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        QPdfWriter probe(&sink);
        return ReportExportService::paint(table, probe, kNow);
    };
    const auto addRow = [&] {
        table.rows.push_back({QStringLiteral("مؤسسة الفجر %1").arg(table.rows.size() + 1), QStringLiteral("الرياض"),
                              QStringLiteral("1,234.50")});
    };
    do {
        for (int i = 0; i < 10; ++i) addRow();
    } while (pagesOf() <= pages);
    while (pagesOf() > std::max(pages, 1)) table.rows.pop_back();
    return table;
}

TEST(ReportExportService, FileNamesKeepOnlySafeCharacters) {
    EXPECT_EQ(ReportExportService::safeFileName("VAT Return"), "VAT Return");
    EXPECT_EQ(ReportExportService::safeFileName("Sales 2024/25"), "Sales 202425");
    EXPECT_EQ(ReportExportService::safeFileName(" ../../etc/passwd "), "etcpasswd");
    EXPECT_EQ(ReportExportService::safeFileName(QStringLiteral("إقرار ضريبة القيمة المضافة")), "");
    EXPECT_EQ(ReportExportService::formatDateTime(kNow), "2025-03-07 09:05");
}

TEST(ReportExportService, DirectionFollowsMoreThanFortyPercentOfTheWordsWithLetters) {
    struct Case {
        const char* text;
        bool rtl;
    };
    const Case cases[] = {
        {"", false},
        {"1,000.00 — 15 %", false},                             // no counted words
        {"شركة النخيل Trial Balance report 2025", false},         // 2 of 5
        {"شركة النخيل Trial Balance 2025", true},                 // 2 of 4
        {"شركة https://example.com", true},                       // the link is not counted
        {"abcشركة", false},                                       // a Latin letter first
        {"123شركة", true},                                        // digits are neither
    };
    for (const Case& c : cases) EXPECT_EQ(ReportExportService::isRightToLeft(QString::fromUtf8(c.text)), c.rtl) << c.text;
}

TEST(ReportExportService, NonLatinCharactersAnywhereCallForTheArabicFaces) {
    ReportTable latin{"Kelvaro Trading", "Trial Balance", "2025", {"Ledger", "Amount"}, {{"“Cash” — ¥ €", "1,000.00"}}, {}};
    EXPECT_FALSE(ReportExportService::hasNonLatinCharacters(latin));
    ReportTable arabicName = latin;
    arabicName.companyName = QStringLiteral("شركة النخيل");
    EXPECT_TRUE(ReportExportService::hasNonLatinCharacters(arabicName));
    EXPECT_FALSE(ReportExportService::isRightToLeft(arabicName.companyName + " Trial Balance Ledger Amount Cash"));
    ReportTable arabicTotal = latin;
    arabicTotal.totals = QStringList{QStringLiteral("الإجمالي")};
    EXPECT_TRUE(ReportExportService::hasNonLatinCharacters(arabicTotal));
}

// Every footer counts the pages; each Arabic caption and name reads back joined and in order.
void expectReadableArabicReport(const QString& text, const ReportTable& table, int pages) {
    for (const QString& phrase : {table.companyName, table.title, table.headers[0], table.headers[1], table.headers[2],
                                  table.rows.front()[0], table.rows.back()[0], (*table.totals)[0]}) {
        EXPECT_TRUE(text.contains(phrase)) << phrase.toStdString();
    }
    // An Arabic report's footer is Arabic, once on every page.
    EXPECT_EQ(text.count(QStringLiteral("أنشئ في")), pages) << text.right(3000).toStdString();
    EXPECT_EQ(text.count(QStringLiteral("صفحة")), pages);
    EXPECT_FALSE(text.contains(QStringLiteral("Generated")));
}

TEST(ReportExportService, AnArabicReportReadsBackJoinedOnEveryPageOfThePdfAndOfAPrint) {
    const ReportTable table = arabicReport(3);
    QTemporaryDir dir;
    const QByteArray pdf = ReportExportService::buildPdfBytes(table, kNow);
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    const QString text = pdfTextOfBytes(pdf, dir);
    expectReadableArabicReport(text, table, 3);
    EXPECT_EQ(runTool("pdftoppm", {"-png", "-r", "50", "-f", "1", "-l", "1", dir.filePath("document.pdf"),
                                   dir.filePath("page")}).exitCode, 0);
    if (const QByteArray shots = qgetenv("KELVARO_SCREENSHOT_DIR"); !shots.isEmpty()) {
        runTool("pdftoppm", {"-png", "-r", "110", dir.filePath("document.pdf"), QDir(shots).filePath("report_pdf_arabic")});
    }

    // A print to a PDF-file printer paints the same pages.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("printed.pdf"));
    EXPECT_EQ(ReportExportService::paint(table, printer, kNow), 3);
    expectReadableArabicReport(pdfText(dir.filePath("printed.pdf")), table, 3);
}

TEST(ReportExportService, EveryTextReadsBackJoinedAndInOrderAndNothingPrintsPastTheMargins) {
    ReportTable english{"Kelvaro Trading", "Trial Balance", "As of 2025-03-31", {"Ledger", "Debit", "Credit"},
                        {{"Cash at the main branch of the bank", "1,000.00", ""}, {"Capital", "", "1,000.00"}},
                        QStringList{"Total", "1,000.00", "1,000.00"}};
    struct Case {
        const char* name;
        ReportTable table;
        int pages;
        bool arabic;
    };
    const Case cases[] = {{"report_pdf_arabic_300dpi", arabicReport(2), 2, true}, {"report_pdf_english_300dpi", english, 1, false}};
    for (const Case& c : cases) {
        expectPrintedWell(ReportExportService::buildPdfBytes(c.table, kNow), reportDrawnTexts(c.table, c.pages, c.arabic, QStringLiteral("2025-03-07 09:05")), QString::fromLatin1(c.name));
    }
}

TEST(ReportExportService, AnEnglishReportEndsWithItsTotalsOrItsLastRow) {
    ReportTable table{"Kelvaro Trading", "Trial Balance", "As at 2025-03-31", {"Ledger", "Debit", "Credit"},
                      {{"Cash", "1,000.00", ""}, {"Capital", "", "1,000.00"}}, QStringList{"Total", "1,000.00", "1,000.00"}};
    QTemporaryDir dir;
    QString text = pdfTextOfBytes(ReportExportService::buildPdfBytes(table, kNow), dir).simplified();
    for (const char* phrase : {"Kelvaro Trading", "Trial Balance", "As at 2025-03-31", "Ledger", "Capital",
                               "Generated 2025-03-07 09:05 — page 1 of 1"}) {
        EXPECT_TRUE(text.contains(phrase)) << phrase << "\n" << text.toStdString();
    }
    EXPECT_LT(text.indexOf("Capital"), text.lastIndexOf("Total"));
    table.totals.reset();
    text = pdfTextOfBytes(ReportExportService::buildPdfBytes(table, kNow), dir).simplified();
    EXPECT_FALSE(text.contains("Total"));
    EXPECT_TRUE(text.contains("Capital")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("page 1 of 1")) << text.toStdString();
}

TEST(ReportExportService, TheWorkbookHoldsTitlesThenHeadersInRowFiveAndTheBodyAsText) {
    ReportTable table = arabicReport(0);
    table.rows.resize(2);
    table.rows[1] = {QStringLiteral("شركة \"الأمل\", فرع"), QStringLiteral("جدة"), QStringLiteral("00120")};
    QTemporaryDir dir;
    const QStringList rows = workbookRows(ReportExportService::buildExcelBytes(table), dir);
    ASSERT_GE(rows.size(), 8);
    EXPECT_EQ(csvCells(rows[0]), QStringList{table.companyName});
    EXPECT_EQ(csvCells(rows[1]), QStringList{table.title});
    EXPECT_EQ(csvCells(rows[2]), QStringList{table.periodText});
    EXPECT_EQ(csvCells(rows[3]), QStringList{QString()});
    EXPECT_EQ(csvCells(rows[4]), table.headers);
    EXPECT_EQ(csvCells(rows[5]), table.rows[0]);
    // Kept as text: the leading zeros stay; quotes and commas come back whole.
    EXPECT_EQ(csvCells(rows[6]), table.rows[1]);
    EXPECT_EQ(csvCells(rows[7]), *table.totals);
}

}  // namespace

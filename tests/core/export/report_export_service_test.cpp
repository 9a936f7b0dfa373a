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

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace {

const QDateTime kNow(QDate(2025, 3, 7), QTime(9, 5));
constexpr qreal kMargin = 56.69;  // 2 cm, in points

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

TEST(ReportExportService, AReportIsOfferedUnderItsTitleInItsOwnScriptOrUnderTheWordForAReport) {
    struct Case {
        QString title;
        std::optional<AppLanguage> language;
        QString name;
    };
    for (const Case& c : std::vector<Case>{{QStringLiteral("VAT Return"), AppLanguage::english, QStringLiteral("VAT Return")},
                                          {QStringLiteral("Sales 2024/25"), std::nullopt, QStringLiteral("Sales 202425")},
                                          {QStringLiteral(" ../../etc/passwd "), std::nullopt, QStringLiteral("etcpasswd")},
                                          {QStringLiteral("إقرار ضريبة القيمة المضافة"), AppLanguage::arabic,
                                           QStringLiteral("إقرار ضريبة القيمة المضافة")},
                                          {QStringLiteral("إقرار ضريبة القيمة المضافة"), std::nullopt,
                                           QStringLiteral("إقرار ضريبة القيمة المضافة")},
                                          {QStringLiteral("..."), AppLanguage::english, QStringLiteral("Report")},
                                          {QStringLiteral("///"), AppLanguage::arabic, QStringLiteral("تقرير")},
                                          {QString(), std::nullopt, QStringLiteral("Report")}}) {
        ReportTable table{"Acme", c.title, "", {}, {}, {}, c.language};
        EXPECT_EQ(ReportExportService::suggestedFileName(table), c.name) << c.title.toStdString();
    }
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
    ReportTable latin{"Kelvaro Trading", "Trial Balance", "2025", {"Ledger", "Amount"}, {{"“Cash” — ¥ €", "1,000.00"}}, {}, {}};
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
                        QStringList{"Total", "1,000.00", "1,000.00"}, {}};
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
                      {{"Cash", "1,000.00", ""}, {"Capital", "", "1,000.00"}}, QStringList{"Total", "1,000.00", "1,000.00"}, {}};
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

// A trial balance in `language`: headers and title in that language, ledger names in English as
// a user may name them, the figures as the statements write them, and totals for both columns.
ReportTable trialBalance(AppLanguage language) {
    const bool arabic = language == AppLanguage::arabic;
    const auto text = [arabic](const char* en, const char* ar) { return QString::fromUtf8(arabic ? ar : en); };
    ReportTable table{"Acme", text("Trial Balance", "ميزان المراجعة"), text("As of 2025-06-15", "كما في 2025-06-15"),
                      {text("Ledger", "الحساب"), text("Group", "المجموعة"), text("Debit", "مدين"), text("Credit", "دائن")},
                      {{"Cash at the main branch of the bank", text("Assets", "الأصول"), "SAR1,600.00", "SAR0.00"},
                       {"Capital", text("Equity", "حقوق"), "SAR25.00", "SAR1,000.00"},
                       {"Shop sales", text("Income", "الإيرادات"), "SAR300.50", "SAR925.50"}},
                      QStringList{text("Total", "الإجمالي"), "", "SAR1,925.50", "SAR1,925.50"},
                      language};
    return table;
}

std::string describe(const std::vector<PdfWord>& words) {
    std::string text;
    for (const PdfWord& w : words) text += QStringLiteral("%1 @ %2..%3, %4\n").arg(w.text).arg(w.xMin).arg(w.xMax).arg(w.yMin).toStdString();
    return text;
}

// The words of the line that holds `anchor`, the first word of a row, in the order they stand.
std::vector<PdfWord> lineOf(const std::vector<PdfWord>& words, const QString& anchor) {
    const auto found = std::find_if(words.begin(), words.end(), [&](const PdfWord& w) { return w.page == 1 && sameWord(w, anchor); });
    if (found == words.end()) return {};
    std::vector<PdfWord> line;
    for (const PdfWord& w : words) {
        if (w.page == 1 && std::abs(w.yMiddle() - found->yMiddle()) < 2) line.push_back(w);
    }
    return line;
}

// The `nth` word of a line that reads `text`, counted from the start of the line's direction.
std::optional<PdfWord> wordIn(const std::vector<PdfWord>& line, const QString& text, int nth = 0, bool rtl = false) {
    std::vector<PdfWord> found;
    std::copy_if(line.begin(), line.end(), std::back_inserter(found), [&](const PdfWord& w) { return sameWord(w, text); });
    std::sort(found.begin(), found.end(), [rtl](const PdfWord& a, const PdfWord& b) { return rtl ? a.xMin > b.xMin : a.xMin < b.xMin; });
    return nth < static_cast<int>(found.size()) ? std::optional(found[nth]) : std::nullopt;
}

// Read back with pdftotext's word boxes: the columns run from the start of the report's direction,
// the title and the date line stand at that start, every figure of an amount column ends where its
// heading ends (the right edge, so digits line up by place in both languages), the totals stand in
// the columns they total, and the footer speaks the report's language.
TEST(ReportExportService, FiguresAndTotalsLineUpUnderTheirColumnsInTheReportsDirection) {
    constexpr qreal kPageWidth = 595.28;
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::arabic}) {
        const bool arabic = language == AppLanguage::arabic;
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        const ReportTable table = trialBalance(language);
        QTemporaryDir dir;
        const QString text = pdfTextOfBytes(ReportExportService::buildPdfBytes(table, kNow), dir);
        const std::vector<PdfWord> words = pdfWords(dir.filePath("document.pdf"));

        // Where each column starts and ends, from its header's first word: a column reaches from
        // its own header's cell to the next one's, the last to the margin.
        const std::vector<PdfWord> headerLine = lineOf(words, table.headers[0]);
        std::vector<qreal> headerStart;
        std::vector<PdfWord> headerWords;
        for (const QString& header : table.headers) {
            const std::optional<PdfWord> word = wordIn(headerLine, header);
            ASSERT_TRUE(word) << header.toStdString() << " is not among the words of the page:\n" << describe(words);
            headerStart.push_back(arabic ? word->xMax : word->xMin);
            headerWords.push_back(*word);
        }
        const auto startSide = [&](qreal x) { return arabic ? kPageWidth - x : x; };  // distance from the start margin
        for (std::size_t c = 0; c + 1 < headerStart.size(); ++c) EXPECT_LT(startSide(headerStart[c]), startSide(headerStart[c + 1])) << c;
        EXPECT_NEAR(startSide(headerStart[0]), kMargin + 4, 2);
        for (const QString& heading : {QString("Acme"), table.title.split(' ').first(), table.periodText.split(' ').first()}) {
            const std::vector<PdfWord> line = lineOf(words, heading);
            ASSERT_FALSE(line.empty()) << heading.toStdString();
            const auto [first, last] = std::minmax_element(line.begin(), line.end(), [](auto& a, auto& b) { return a.xMin < b.xMin; });
            EXPECT_NEAR(arabic ? kPageWidth - last->xMax : first->xMin, kMargin, 2) << heading.toStdString();
        }

        for (const int column : {2, 3}) {
            SCOPED_TRACE("column " + table.headers[column].toStdString());
            // A figures column's heading ends where its figures end; the figures stay clear of the
            // words of the column before them and of the heading of the one after them.
            const PdfWord& heading = headerWords[column];
            const qreal low = arabic ? (column + 1 < table.headers.size() ? headerStart[column + 1] + 4 : kMargin)
                                     : headerWords[column - 1].xMax + 4;
            const qreal high = arabic ? headerStart[column] + 4
                                      : (column + 1 < table.headers.size() ? headerWords[column + 1].xMin - 4 : kPageWidth - kMargin);
            std::vector<std::optional<PdfWord>> figures;
            for (const QStringList& row : table.rows) figures.push_back(wordIn(lineOf(words, row[0].split(' ').first()), row[column]));
            // Both totals read the same: the credit total is the second of them.
            const QStringList& totals = *table.totals;
            figures.push_back(wordIn(lineOf(words, totals[0]), totals[column], totals.mid(0, column).count(totals[column]), arabic));
            for (std::size_t i = 0; i < figures.size(); ++i) {
                ASSERT_TRUE(figures[i]) << "row " << i;
                EXPECT_GE(figures[i]->xMin, low) << figures[i]->text.toStdString();
                EXPECT_LE(figures[i]->xMax, high) << figures[i]->text.toStdString();
                EXPECT_NEAR(figures[i]->xMax, heading.xMax, 0.5) << figures[i]->text.toStdString() << " ends apart from its heading "
                                                                 << heading.text.toStdString();
            }
        }

        EXPECT_EQ(text.contains(QStringLiteral("أنشئ في")) && text.contains(QStringLiteral("صفحة")), arabic) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("Generated 2025-03-07 09:05 — page 1 of 1")), !arabic) << text.toStdString();
        if (const QByteArray shots = qgetenv("KELVARO_SCREENSHOT_DIR"); !shots.isEmpty()) {
            runTool("pdftoppm", {"-png", "-r", "300", dir.filePath("document.pdf"),
                                 QDir(shots).filePath(arabic ? "trial_balance_columns_ar_300dpi" : "trial_balance_columns_en_300dpi")});
        }
    }
}

// Every body row of the printed table is as tall as the next, whatever script its cells hold:
// read back with pdftotext's word boxes, the figures of rows of Latin names and of Arabic names
// stand one pitch apart, in a report of either language.
TEST(ReportExportService, BodyRowsKeepOnePitchWhateverScriptTheirCellsHold) {
    const QStringList names{"Cash", "Bank", "النقدية", "المصرف", "Stock"};
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::arabic}) {
        SCOPED_TRACE(language == AppLanguage::arabic ? "Arabic" : "English");
        ReportTable table{"Acme", "Balance Sheet", "As of 2025-06-15", {"Ledger", "Amount"}, {}, std::nullopt, language};
        for (int i = 0; i < names.size(); ++i) table.rows.push_back({names[i], QStringLiteral("SAR%1.00").arg(10 * (i + 1))});
        QTemporaryDir dir;
        pdfTextOfBytes(ReportExportService::buildPdfBytes(table, kNow), dir);
        const std::vector<PdfWord> words = pdfWords(dir.filePath("document.pdf"));
        std::vector<qreal> tops;
        for (const QStringList& row : table.rows) {
            const auto figure = std::find_if(words.begin(), words.end(), [&](const PdfWord& w) { return w.text == row[1]; });
            ASSERT_NE(figure, words.end()) << row[1].toStdString() << " is not among the words of the page:\n" << describe(words);
            tops.push_back(figure->yMin);
        }
        for (std::size_t i = 1; i + 1 < tops.size(); ++i) {
            EXPECT_NEAR(tops[i + 1] - tops[i], tops[1] - tops[0], 0.1) << "from " << names[int(i)].toStdString() << " to "
                                                                       << names[int(i) + 1].toStdString();
        }
    }
}

// The totals stand clear of the line over them: 4 points of gap, the line's point and 6 points
// above their text, where a body row's text has 3 above it. Read back with pdftotext's word boxes,
// the step from the last row's figure to its total is a row's pitch and those 8 points more.
TEST(ReportExportService, TheTotalsKeepSixPointsAboveTheirText) {
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::arabic}) {
        SCOPED_TRACE(language == AppLanguage::arabic ? "Arabic" : "English");
        ReportTable table{"Acme", "Trial Balance", "As of 2025-06-15", {"Ledger", "Amount"}, {}, QStringList{"Total", "SAR60.00"}, language};
        for (const char* name : {"Cash", "Bank", "Stock"}) table.rows.push_back({name, QStringLiteral("SAR%1.00").arg(10 * (table.rows.size() + 1))});
        QTemporaryDir dir;
        pdfTextOfBytes(ReportExportService::buildPdfBytes(table, kNow), dir);
        const std::vector<PdfWord> words = pdfWords(dir.filePath("document.pdf"));
        const auto top = [&](const QString& text) -> std::optional<qreal> {
            const auto word = std::find_if(words.begin(), words.end(), [&](const PdfWord& w) { return w.text == text; });
            if (word == words.end()) return std::nullopt;
            return word->yMin;
        };
        const std::optional<qreal> second = top("SAR20.00");
        const std::optional<qreal> last = top("SAR30.00");
        const std::optional<qreal> total = top("SAR60.00");
        ASSERT_TRUE(second && last && total) << describe(words);
        EXPECT_NEAR((*total - *last) - (*last - *second), 4 + 1 + 6 - 3, 0.5);
    }
}

// A report's language sets its direction, whatever share of its texts are Latin or Arabic; only a
// table that does not say is judged from its texts.
TEST(ReportExportService, AReportsLanguageSetsItsDirectionAndWithoutOneItsTextsDo) {
    ReportTable latinRows = trialBalance(AppLanguage::arabic);
    EXPECT_TRUE(ReportExportService::isRightToLeft(latinRows));
    latinRows.language.reset();
    EXPECT_FALSE(ReportExportService::isRightToLeft(latinRows));
    ReportTable arabicRows = arabicReport(0);
    arabicRows.language = AppLanguage::english;
    EXPECT_FALSE(ReportExportService::isRightToLeft(arabicRows));
    arabicRows.language.reset();
    EXPECT_TRUE(ReportExportService::isRightToLeft(arabicRows));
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

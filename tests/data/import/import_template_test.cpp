/*
 * Checks the built import template from the outside, by handing the workbook bytes to other
 * programs and inspecting what they report. One test has LibreOffice convert the workbook to CSV
 * files, then compares sheet order, instruction text and bilingual headers with the lists the
 * application itself holds. The other opens the package as a zip with Python and counts cells in
 * the raw sheet XML, where cell types and formulas show that a CSV would hide. Both write the
 * bytes into a temporary directory that disappears with the test.
 */
#include "data/import/import_template.h"

#include "core/export/workbook_rows.h"
#include "data/import/import_sheet.h"
#include "support/external_tool.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Only trailing empty lines are dropped, so blank rows between instructions keep their index. A
// failed open is reported without stopping, because ASSERT macros need a void function; the empty
// list returned then fails the caller's size check.
QStringList linesOf(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

TEST(ImportTemplate, LibreOfficeReadsTheInstructionsAndOneHeaderRowPerSheetInOrder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray bytes = ImportTemplate::build();
    ASSERT_FALSE(bytes.isEmpty());
    QFile file(dir.filePath("template.xlsx"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the buffered bytes before another process reads the file.
    file.close();

    // Every sheet to its own file, named after the sheet, in the workbook's order.
    const ToolResult result = runTool("soffice", {"-env:UserInstallation=file://" + dir.filePath("profile"), "--headless", "--convert-to",
                                                  "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1",
                                                  "--outdir", dir.path(), dir.filePath("template.xlsx")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    QStringList written;
    const QRegularExpression sheetLine(QStringLiteral("Writing sheet (.+) -> "));
    for (auto it = sheetLine.globalMatch(QString::fromUtf8(result.out)); it.hasNext();) written << it.next().captured(1);
    QStringList expectedSheets{"Instructions"};
    for (const ImportSheet sheet : kImportSheets) expectedSheets << importSheetEnglishName(sheet);
    EXPECT_EQ(written, expectedSheets);
    // The list above follows kImportSheets, so it would move along with a renamed or reordered
    // sheet; this literal would not.
    EXPECT_EQ(expectedSheets.join(u'|'), "Instructions|Units|Locations|Groups|Ledgers|Customers and suppliers|Stock items|Vouchers");

    const QStringList instructions = linesOf(dir.filePath("template-Instructions.csv"));
    ASSERT_EQ(instructions.size(), 22);
    for (int i = 0; i < 22; ++i) EXPECT_EQ(csvCells(instructions[i]), QStringList{ImportTemplate::instructionLines()[i]}) << i;
    EXPECT_EQ(instructions[0], QString::fromUtf8("Kelvaro import template / قالب الاستيراد في كلفارو"));
    EXPECT_TRUE(instructions[1].isEmpty());
    EXPECT_TRUE(instructions[6].isEmpty());
    EXPECT_TRUE(instructions[14].isEmpty());

    for (const ImportSheet sheet : kImportSheets) {
        const QStringList lines = linesOf(dir.filePath("template-" + importSheetEnglishName(sheet) + ".csv"));
        // Exactly one line means headers and no sample rows, and the fatal check guards lines[0]
        // below.
        ASSERT_EQ(lines.size(), 1) << importSheetEnglishName(sheet).toStdString();
        QStringList headers;
        for (const ImportColumn& column : importSheetColumns(sheet)) headers << column.englishHeader + " / " + column.arabicHeader;
        EXPECT_EQ(csvCells(lines[0]), headers);
    }
    const QStringList vouchers = csvCells(linesOf(dir.filePath("template-Vouchers.csv"))[0]);
    EXPECT_EQ(vouchers[2], QString::fromUtf8("Type / النوع"));
    EXPECT_EQ(vouchers[14], QString::fromUtf8("VAT rate % / نسبة الضريبة %"));
    EXPECT_EQ(csvCells(linesOf(dir.filePath("template-Locations.csv"))[0])[1], QString::fromUtf8("Parent location / الموقع الرئيسي"));
    EXPECT_EQ(csvCells(linesOf(dir.filePath("template-Groups.csv"))[0])[1], QString::fromUtf8("Parent group / المجموعة الرئيسية"));
    EXPECT_EQ(csvCells(linesOf(dir.filePath("template-Stock items.csv"))[0])[5],
              QString::fromUtf8("Opening location / موقع المخزون الافتتاحي"));
}

TEST(ImportTemplate, EveryCellIsAStringAndNoneIsAFormula) {
    QTemporaryDir dir;
    QFile file(dir.filePath("template.xlsx"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ImportTemplate::build());
    file.close();
    // Each printed line holds sheet path, cell count, shared-string cell count and count of "<f".
    // The space in '<c ' keeps <col> elements out.
    const char* script = R"(
import sys, zipfile, re
z = zipfile.ZipFile(sys.argv[1])
for name in sorted(n for n in z.namelist() if n.startswith('xl/worksheets/sheet')):
    xml = z.read(name).decode()
    cells = re.findall(r'<c [^>]*>', xml)
    print(name, len(cells), sum(1 for c in cells if 't="s"' in c), xml.count('<f'))
)";
    const ToolResult result = runTool("/usr/bin/python3", {"-c", script, dir.filePath("template.xlsx")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QStringList lines = QString::fromUtf8(result.out).trimmed().split(u'\n');
    ASSERT_EQ(lines.size(), 8);
    for (const QString& line : lines) {
        const QStringList parts = line.split(u' ');
        // Without this, an empty sheet would pass the next comparison as 0 equals 0. Counts of "5
        // 5 0" pass, while "5 4 0" means one cell is not a shared string.
        EXPECT_GT(parts[1].toInt(), 0) << line.toStdString();
        EXPECT_EQ(parts[1], parts[2]) << line.toStdString();
        EXPECT_EQ(parts[3], "0") << line.toStdString();
    }
}

}  // namespace

/*
 * Exercises the reader that turns .xlsx bytes into sheets, rows and typed cells, from well-formed
 * files down to crafted archives. The first tests take files written by LibreOffice and openpyxl
 * and compare kinds, values and positions; later ones assemble the package parts by hand to reach
 * styles, references and sizes those programs would not produce. Refusals surface as an
 * XlsxReadError whose reason text is searched for a key phrase. Throughout, rows are known by
 * their number from 1 and cells by their column from 0, and empty ones are simply not there, so an
 * index into the vectors is not a position in the sheet.
 */
#include "data/import/xlsx_workbook.h"

#include "support/spreadsheet_writers.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <sys/resource.h>

#include <fstream>
#include <random>
#include <string>

namespace {

// Rows are searched by number because blank ones are left out of the vector. A missing cell is
// reported with ADD_FAILURE, which works in a function that returns a value, where ASSERT does
// not. The placeholder is static so that the returned reference stays valid, and its Error kind
// makes most checks on it fail as well instead of crashing.
const XlsxCell& cellAt(const XlsxSheet& sheet, int rowNumber, int column) {
    for (const XlsxRow& row : sheet.rows)
        if (row.number == rowNumber)
            if (const XlsxCell* cell = row.cellAt(column)) return *cell;
    static const XlsxCell none{-1, XlsxCellKind::Error, QStringLiteral("<no such cell>"), 0, {}, {}, false};
    ADD_FAILURE() << "no cell at row " << rowNumber << " column " << column;
    return none;
}

// An empty string means the file was read, so a test that looks for a phrase in the result also
// fails when nothing was refused.
QString readFailure(const QByteArray& bytes, const XlsxLimits& limits = {}) {
    try {
        readXlsxWorkbook(bytes, limits);
    } catch (const XlsxReadError& error) {
        return error.reason();
    }
    return {};
}

// The CSV columns become A to E and its lines rows 1 to 5. LibreOffice evaluates the formulas
// while converting: =B2+1 becomes 1501 and =A3&"!" becomes "Beta, rich!".
TEST(XlsxWorkbook, ReadsWhatLibreOfficeWritesFromACsv) {
    const auto books = convertCsvWithLibreOffice(
        {"Name,Amount,When,Sum,Note\n"
         "Alpha,1500,2024-01-15,=B2+1,\n"
         "\"Beta, rich\",12.5,,=A3&\"!\",حساب\n"
         ",,,,\n"
         "Last,-0.25,,,\n"});
    ASSERT_FALSE(books[0].isEmpty()) << "LibreOffice did not convert the CSV";
    const XlsxWorkbook book = readXlsxWorkbook(books[0]);
    ASSERT_EQ(book.sheets.size(), 1u);
    EXPECT_FALSE(book.uses1904Dates);
    const XlsxSheet& sheet = book.sheets[0];
    // LibreOffice names the sheet after the CSV file it converted.
    EXPECT_EQ(sheet.name, "statement0");

    // The blank fourth row holds no value, so it is not delivered; the next row keeps its number.
    std::vector<int> numbers;
    for (const XlsxRow& row : sheet.rows) numbers.push_back(row.number);
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 5}));

    EXPECT_EQ(cellAt(sheet, 1, 4).kind, XlsxCellKind::Text);
    EXPECT_EQ(cellAt(sheet, 1, 4).text, "Note");
    EXPECT_EQ(cellAt(sheet, 3, 0).text, "Beta, rich");
    EXPECT_EQ(cellAt(sheet, 3, 4).text, u"حساب"_qs);

    EXPECT_EQ(cellAt(sheet, 2, 1).kind, XlsxCellKind::Integer);
    // The value is offered twice, as a double for arithmetic and as the text the file holds.
    EXPECT_EQ(cellAt(sheet, 2, 1).number, 1500.0);
    EXPECT_EQ(cellAt(sheet, 2, 1).text, "1500");
    EXPECT_EQ(cellAt(sheet, 3, 1).kind, XlsxCellKind::Real);
    EXPECT_EQ(cellAt(sheet, 3, 1).number, 12.5);
    EXPECT_EQ(cellAt(sheet, 5, 1).number, -0.25);

    EXPECT_EQ(cellAt(sheet, 2, 2).kind, XlsxCellKind::Date);
    EXPECT_EQ(cellAt(sheet, 2, 2).date, QDate(2024, 1, 15));

    // Formulas give their cached results, typed by the result: a number and a string.
    EXPECT_EQ(cellAt(sheet, 2, 3).kind, XlsxCellKind::Integer);
    EXPECT_EQ(cellAt(sheet, 2, 3).number, 1501.0);
    EXPECT_EQ(cellAt(sheet, 3, 3).kind, XlsxCellKind::Text);
    EXPECT_EQ(cellAt(sheet, 3, 3).text, "Beta, rich!");

    EXPECT_EQ(sheet.rows[1].cellAt(4), nullptr) << "an empty CSV field is no cell";
}

// The PY delimiter lets the script use double quotes freely, even right after a closing
// parenthesis. Backslashes reach Python unchanged, where the doubled one in the E2 format becomes
// the single backslash that escapes a blank in the format code. D2 and E2 hold the same serial,
// 45306, so any difference in how they read comes from their formats.
const char* const kOpenpyxlBook = R"PY(
import sys, datetime, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Bank"
ws["A1"] = "Label"
ws["A2"] = datetime.date(2024, 1, 15)
ws["A2"].number_format = 'dd/mm/yyyy'
ws["B2"] = datetime.datetime(2024, 3, 9, 14, 30, 15)
ws["B2"].number_format = 'yyyy-mm-dd hh:mm:ss'
ws["C2"] = datetime.time(8, 5, 0)
ws["C2"].number_format = 'h:mm AM/PM'
ws["D2"] = 45306
ws["D2"].number_format = '"Day "0'
ws["E2"] = 45306
ws["E2"].number_format = '[$-409]mmm\\ yyyy;@'
ws["A3"] = True
ws["B3"] = False
ws["C3"] = 1500.0
ws["D3"] = "Label"
ws["AA7"] = "far"
second = wb.create_sheet("كشف")
second["B2"] = "Arabic sheet"
third = wb.create_sheet("Empty")
wb.move_sheet("كشف", offset=-1)
wb.save(sys.argv[1])
)PY";

TEST(XlsxWorkbook, ReadsTypesSheetsAndFormatsThatOpenpyxlWrites) {
    const QByteArray bytes = workbookFromPython(kOpenpyxlBook);
    ASSERT_FALSE(bytes.isEmpty()) << "openpyxl did not write the workbook";
    const XlsxWorkbook book = readXlsxWorkbook(bytes);
    ASSERT_EQ(book.sheets.size(), 3u);
    // The script creates the Arabic sheet after Bank and then moves it one place forward. The
    // order checked is thus the one the tabs show, not the order of creation.
    EXPECT_EQ(book.sheets[0].name, u"كشف"_qs);
    EXPECT_EQ(book.sheets[1].name, "Bank");
    EXPECT_EQ(book.sheets[2].name, "Empty");
    // A sheet without cells is still delivered, with no rows, so the sheet indices match the tabs.
    EXPECT_TRUE(book.sheets[2].rows.empty());
    EXPECT_EQ(cellAt(book.sheets[0], 2, 1).text, "Arabic sheet");

    const XlsxSheet& sheet = book.sheets[1];
    EXPECT_EQ(cellAt(sheet, 2, 0).kind, XlsxCellKind::Date);
    EXPECT_EQ(cellAt(sheet, 2, 0).date, QDate(2024, 1, 15));
    EXPECT_EQ(cellAt(sheet, 2, 1).kind, XlsxCellKind::DateTime);
    EXPECT_EQ(cellAt(sheet, 2, 1).date, QDate(2024, 3, 9));
    EXPECT_EQ(cellAt(sheet, 2, 1).time, QTime(14, 30, 15));
    // A time of day is stored as a fraction of a day. With a format that has no day token it
    // becomes a Time, and the date field is of no interest.
    EXPECT_EQ(cellAt(sheet, 2, 2).kind, XlsxCellKind::Time);
    EXPECT_EQ(cellAt(sheet, 2, 2).time, QTime(8, 5, 0));
    // The d of a quoted literal is no day token; a locale bracket hides nothing of the date after it.
    EXPECT_EQ(cellAt(sheet, 2, 3).kind, XlsxCellKind::Integer);
    EXPECT_EQ(cellAt(sheet, 2, 4).kind, XlsxCellKind::Date);
    EXPECT_EQ(cellAt(sheet, 2, 4).date, QDate(2024, 1, 15));

    EXPECT_EQ(cellAt(sheet, 3, 0).kind, XlsxCellKind::Boolean);
    EXPECT_TRUE(cellAt(sheet, 3, 0).boolean);
    EXPECT_EQ(cellAt(sheet, 3, 1).kind, XlsxCellKind::Boolean);
    EXPECT_FALSE(cellAt(sheet, 3, 1).boolean);
    EXPECT_EQ(cellAt(sheet, 3, 2).number, 1500.0);
    // openpyxl writes strings inline; the same text at two places reads alike.
    EXPECT_EQ(cellAt(sheet, 1, 0).text, "Label");
    EXPECT_EQ(cellAt(sheet, 3, 3).text, "Label");

    // AA is the column after Z, so index 26 counted from 0. columnCount is one more than the last
    // column, 27, however few cells the row holds.
    EXPECT_EQ(cellAt(sheet, 7, 26).text, "far");
    EXPECT_EQ(sheet.rows.back().columnCount(), 27);
}

TEST(XlsxWorkbook, CountsDaysFrom1904WhenTheWorkbookSaysSo) {
    const QByteArray bytes = workbookFromPython(R"PY(
import sys, datetime, openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904
wb = openpyxl.Workbook()
wb.epoch = CALENDAR_MAC_1904
ws = wb.active
ws["A1"] = datetime.date(2024, 1, 15)
ws["A1"].number_format = 'yyyy-mm-dd'
wb.save(sys.argv[1])
)PY");
    ASSERT_FALSE(bytes.isEmpty()) << "openpyxl did not write the workbook";
    const XlsxWorkbook book = readXlsxWorkbook(bytes);
    EXPECT_TRUE(book.uses1904Dates);
    // The first cell of the sheet has to give the same day as in the default epoch, although the
    // stored serial is another.
    const XlsxCell& cell = cellAt(book.sheets[0], 1, 0);
    EXPECT_EQ(cell.kind, XlsxCellKind::Date);
    EXPECT_EQ(cell.date, QDate(2024, 1, 15));
    EXPECT_EQ(cell.number, 43844.0) << "the serial is the 1904 one, 1462 days below the 1900 one";
}

// A cell's s attribute is a position in cellXfs, not a format number: s="1" picks format 14 and
// s="4" picks the custom format 200. Formats 14, 20, 22 and 47 are built in and need no numFmt
// entry. Format 200 contains the letters of "day" and of colour names, none of which is a date
// token there.
const QByteArray kStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts><numFmt numFmtId=\"200\" formatCode=\"[Red]0.00;[Blue]\\d\\a\\y 0\"/>"
    "<numFmt numFmtId=\"201\" formatCode=\"[h]:mm:ss\"/></numFmts>"
    "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"22\"/><xf numFmtId=\"20\"/>"
    "<xf numFmtId=\"200\"/><xf numFmtId=\"201\"/><xf numFmtId=\"47\"/></cellXfs></styleSheet>";

TEST(XlsxWorkbook, TypesHandMadeCellsByTheirStyleAndType) {
    // Row 2 names each cell's place, while the second row and its cells carry no reference at all.
    // They are placed by counting: the row becomes 3 and its cells take columns 0, 1, 2 and so on
    // in the order written. The column passed to cellAt for row 3 is therefore the position of the
    // cell in this text.
    const QByteArray sheet =
        "<row r=\"2\">"
        "<c r=\"A2\" s=\"1\"><v>60</v></c>"
        "<c r=\"B2\" s=\"1\"><v>61</v></c>"
        "<c r=\"C2\" s=\"2\"><v>45306.75</v></c>"
        "<c r=\"D2\" s=\"3\"><v>0.5</v></c>"
        "<c r=\"E2\" s=\"4\"><v>45306</v></c>"
        "<c r=\"F2\" s=\"5\"><v>0.25</v></c>"
        "<c r=\"G2\" s=\"99\"><v>7</v></c>"
        "<c r=\"H2\" s=\"1\"><v>-3</v></c>"
        "<c r=\"I2\" s=\"1\"><v>0</v></c>"
        "<c r=\"J2\" s=\"2\"><v>60.5</v></c>"
        "</row><row>"
        "<c t=\"inlineStr\"><is><r><t>Rich </t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">text </t></r>"
        "<rPh><t>phonetic</t></rPh></is></c>"
        "<c t=\"e\"><v>#DIV/0!</v></c>"
        "<c><v>NaN</v></c>"
        "<c><v>1e400</v></c>"
        "<c t=\"d\"><v>2024-02-29</v></c>"
        "<c t=\"d\"><v>2024-02-29T23:59:59</v></c>"
        "<c t=\"s\"><v>0</v></c>"
        "<c><f>1/0</f></c>"
        "<c t=\"str\"><f>A1</f><v>cached_x000D_line</v></c>"
        "<c t=\"b\"><v>maybe</v></c>"
        "<c><v>1.5E+3</v></c>"
        "</row>";
    const QByteArray strings =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><r><t>one</t></r><r><t>two</t></r></si></sst>";
    // The shared table has one entry made of two runs, and the styles decide the kind of each
    // plain number in row 2.
    const XlsxWorkbook book = readXlsxWorkbook(minimalWorkbook(sheet, strings, kStyles));
    const XlsxSheet& s = book.sheets[0];
    ASSERT_EQ(s.rows.size(), 2u);
    EXPECT_EQ(s.rows[1].number, 3) << "a row without a number follows the one before";

    // Spreadsheet programs show day 60 as 29 February 1900 and day 0 as 0 January 1900: days that
    // never were are no date, rather than carried to a day beside them.
    EXPECT_EQ(cellAt(s, 2, 0).kind, XlsxCellKind::Integer) << "the leap day 1900 never had";
    EXPECT_EQ(cellAt(s, 2, 8).kind, XlsxCellKind::Integer) << "day 0 of January 1900";
    EXPECT_EQ(cellAt(s, 2, 9).kind, XlsxCellKind::Real) << "a moment of the leap day 1900 never had";
    // Day 61 is the first after the day that never was: 61 days from 30 December 1899 is 1 March
    // 1900.
    EXPECT_EQ(cellAt(s, 2, 1).date, QDate(1900, 3, 1));
    EXPECT_EQ(cellAt(s, 2, 2).kind, XlsxCellKind::DateTime);
    // The fraction is the part of the day gone by, so .75 of 24 hours is 18:00.
    EXPECT_EQ(cellAt(s, 2, 2).time, QTime(18, 0));
    EXPECT_EQ(cellAt(s, 2, 3).kind, XlsxCellKind::Time);
    EXPECT_EQ(cellAt(s, 2, 3).time, QTime(12, 0));
    EXPECT_EQ(cellAt(s, 2, 4).kind, XlsxCellKind::Integer) << "colour brackets and escaped letters are no date";
    EXPECT_EQ(cellAt(s, 2, 5).kind, XlsxCellKind::Time) << "elapsed hours are a time";
    EXPECT_EQ(cellAt(s, 2, 6).kind, XlsxCellKind::Integer) << "an unknown style is the general format";
    EXPECT_EQ(cellAt(s, 2, 7).kind, XlsxCellKind::Integer) << "a day before the epoch is no date";

    // The two runs are joined and the phonetic hint is left out. The blank at the end stays,
    // because this layer does not trim; that happens when ImportWorkbook makes its cell text.
    EXPECT_EQ(cellAt(s, 3, 0).text, "Rich text ");
    EXPECT_EQ(cellAt(s, 3, 1).kind, XlsxCellKind::Error);
    EXPECT_EQ(cellAt(s, 3, 1).text, "#DIV/0!");
    EXPECT_EQ(cellAt(s, 3, 2).kind, XlsxCellKind::Error) << "NaN is no number a cell holds";
    EXPECT_EQ(cellAt(s, 3, 3).kind, XlsxCellKind::Error) << "1e400 overflows a double";
    EXPECT_EQ(cellAt(s, 3, 4).kind, XlsxCellKind::Date);
    // A cell of type d holds an ISO date as text, so it is a date without any style, and a time
    // after the T makes it a DateTime.
    EXPECT_EQ(cellAt(s, 3, 4).date, QDate(2024, 2, 29));
    EXPECT_EQ(cellAt(s, 3, 5).kind, XlsxCellKind::DateTime);
    EXPECT_EQ(cellAt(s, 3, 5).time, QTime(23, 59, 59));
    // Shared strings are joined from their runs just as inline ones are.
    EXPECT_EQ(cellAt(s, 3, 6).text, "onetwo");
    EXPECT_EQ(s.rows[1].cellAt(7), nullptr) << "a formula without a cached value is empty";
    // The _x000D_ in the file is the format's escape for a carriage return and is turned back into
    // that character.
    EXPECT_EQ(cellAt(s, 3, 8).text, "cached\rline");
    // A boolean cell that holds neither truth value becomes an Error, and the rest of the row is
    // still read.
    EXPECT_EQ(cellAt(s, 3, 9).kind, XlsxCellKind::Error);
    // The kind follows the spelling, not the value: 1500 written plainly is an Integer elsewhere,
    // while 1.5E+3 is a Real though it is whole.
    EXPECT_EQ(cellAt(s, 3, 10).kind, XlsxCellKind::Real);
    EXPECT_EQ(cellAt(s, 3, 10).number, 1500.0);
}

TEST(XlsxWorkbook, TheLastCellOfASheetIsReadWithoutSizingAnything) {
    // Row 1,048,576 and column XFD are the last a sheet has. Counted from 0, XFD is 24 × 676 + 6 ×
    // 26 + 4 - 1 = 16383. A single row with a single cell comes back, since positions are stored
    // as numbers and are not reached by filling what lies before them.
    const XlsxWorkbook book = readXlsxWorkbook(
        zipOf(minimalWorkbookParts("<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>")));
    ASSERT_EQ(book.sheets[0].rows.size(), 1u);
    EXPECT_EQ(book.sheets[0].rows[0].number, 1048576);
    EXPECT_EQ(book.sheets[0].rows[0].cells[0].column, 16383);
}

// Replaces the declared inflated size of every entry, in the local and central headers, so an
// entry inflates to more than its archive claims.
QByteArray withDeclaredSize(QByteArray zip, quint32 size) {
    // The headers are found by scanning for their signatures. The inflated size lies at offset 22
    // of a local header and at 24 of a central one. The loop bound covers the 30 bytes of a local
    // header, and the longer central one needs its own check for 46. The endian helpers read and
    // write at any alignment, which a header inside an archive needs.
    for (qsizetype at = 0; at + 30 <= zip.size(); ++at) {
        const quint32 signature = qFromLittleEndian<quint32>(zip.constData() + at);
        if (signature == 0x04034b50) qToLittleEndian<quint32>(size, zip.data() + at + 22);
        if (signature == 0x02014b50 && at + 46 <= zip.size()) qToLittleEndian<quint32>(size, zip.data() + at + 24);
    }
    return zip;
}

TEST(XlsxWorkbook, RefusesHostileAndBrokenFilesWithAReason) {
    const QByteArray valid = minimalWorkbook("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>",
                                             "<sst><si><t>only</t></si></sst>");
    // The plain file has to read first. The crafted ones below are variations on it, so their
    // refusal can be put down to what was changed.
    ASSERT_EQ(readXlsxWorkbook(valid).sheets[0].rows[0].cells[0].text, "only");

    // The entities multiply by ten twice, 10 to 100 to 1000 characters. That is far below any size
    // cap, so the refusal rests on the document type declaration itself.
    const QByteArray laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><sst><si><t>&c;</t></si></sst>";
    const QByteArray external =
        "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><sst><si><t>&x;</t></si></sst>";
    const QByteArray oneCell = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";
    QByteArray bomb(64 << 20, ' ');
    std::vector<std::pair<QByteArray, QByteArray>> crowd = minimalWorkbookParts(oneCell, "<sst><si><t>x</t></si></sst>");
    // Sixty fillers on top of the workbook's own parts pass the cap of 50 entries, though the
    // parts that matter are intact.
    for (int i = 0; i < 60; ++i) crowd.push_back({"filler/" + QByteArray::number(i), "x"});
    std::vector<std::pair<QByteArray, QByteArray>> bombParts = minimalWorkbookParts(oneCell, "<sst><si><t>x</t></si></sst>");
    bombParts.push_back({"xl/bomb.xml", bomb});
    // The extra part has to be listed as a sheet and reached by a relationship, since that is what
    // leads the reader to open it. Otherwise its size would not matter.
    bombParts[1].second.replace("<sheets>", "<sheets><sheet name=\"Bomb\" sheetId=\"2\" r:id=\"rId9\"/>");
    bombParts[2].second.replace("</Relationships>",
                                "<Relationship Id=\"rId9\" Type=\"x/worksheet\" Target=\"bomb.xml\"/></Relationships>");
    XlsxLimits small;
    small.maxEntries = 50;
    small.maxEntryBytes = 1 << 20;
    // Room for the sheet, its relationships and a few cells: ten things kept in all.
    XlsxLimits tenItems;
    // The case with nine cells shows that the count is shared: nine alone would fit in ten, but
    // the sheet and its relationships are counted as well. Eleven strings or styles pass the cap
    // by themselves.
    tenItems.maxCells = 10;
    XlsxLimits hundredCharacters;
    // Both budget cases come to 120 characters: four cells naming one string of 30, and two inline
    // strings of 60. The shared table itself holds only 30, so the text is counted each time a
    // cell takes it.
    hundredCharacters.maxCharacters = 100;
    const QByteArray overLong(kMaxCellCharacters + 1, 'x');
    // Each half fits a cell, but two of them are longer than kMaxCellCharacters, whether that is
    // even or odd, because of the one added.
    const QByteArray halfLong(kMaxCellCharacters / 2 + 1, 'x');

    struct Case {
        const char* name;
        QByteArray bytes;
        XlsxLimits limits;
        const char* reasonHas;
    };
    // Several entries differ only in which rule catches them. XFE is the column right after the
    // last. After an empty row 4 a row without a number is row 5, so a cell called A4 contradicts
    // it. The bomb that declares 1000 bytes fits the cap and is found damaged once it inflates
    // further, while the one with its true size is too large by its declaration.
    const Case cases[] = {
        {"two bytes PK", "PK", {}, "not a zip"},
        {"a truncated archive", valid.left(valid.size() / 2), {}, "zip"},
        {"a zip that is not a workbook", zipOf({{"readme.txt", "hello"}}), {}, "not a workbook"},
        {"entity expansion", minimalWorkbook(oneCell, laughs), {}, "document type"},
        {"an external entity", minimalWorkbook(oneCell, external), {}, "document type"},
        {"a shared string index past the end", minimalWorkbook("<row><c t=\"s\"><v>1</v></c></row>", "<sst><si><t>a</t></si></sst>"), {}, "shared string"},
        {"a negative shared string index", minimalWorkbook("<row><c t=\"s\"><v>-1</v></c></row>", "<sst><si><t>a</t></si></sst>"), {}, "shared string"},
        {"shared strings missing", minimalWorkbook("<row><c t=\"s\"><v>0</v></c></row>"), {}, "shared string"},
        {"a column past XFD", minimalWorkbook("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"), {}, "out of range"},
        {"a four-letter column", minimalWorkbook("<row r=\"1\"><c r=\"AAAA1\"><v>1</v></c></row>"), {}, "out of range"},
        {"a row past the last", minimalWorkbook("<row r=\"1048577\"><c><v>1</v></c></row>"), {}, "out of range"},
        {"a row number that overflows", minimalWorkbook("<row r=\"99999999999999999999\"><c><v>1</v></c></row>"), {}, "out of range"},
        {"a cell reference past the last row", minimalWorkbook("<row r=\"1\"><c r=\"A1048577\"><v>1</v></c></row>"), {}, "out of range"},
        {"a cell reference to row 0", minimalWorkbook("<row r=\"1\"><c r=\"A0\"><v>1</v></c></row>"), {}, "out of range"},
        {"a cell naming another row than its own", minimalWorkbook("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B2\"><v>1</v></c></row>"), {}, "another row"},
        {"a cell naming another row than the one implied", minimalWorkbook("<row r=\"4\"/><row><c r=\"A4\"><v>1</v></c></row>"), {}, "another row"},
        {"more row elements than a sheet has rows", minimalWorkbook(QByteArray("<row/>").repeated(1048577)), {}, "too many rows"},
        {"more cells than the cap", minimalWorkbook(QByteArray("<row><c><v>1</v></c></row>").repeated(9)), tenItems, "too many cells"},
        {"more shared strings than the cap", minimalWorkbook(oneCell, "<sst>" + QByteArray("<si><t>x</t></si>").repeated(11) + "</sst>"), tenItems, "too many cells"},
        {"more styles than the cap", minimalWorkbook(oneCell, "<sst><si><t>x</t></si></sst>", "<styleSheet><cellXfs>" + QByteArray("<xf numFmtId=\"0\"/>").repeated(11) + "</cellXfs></styleSheet>"), tenItems, "too many cells"},
        {"a shared string longer than a cell holds", minimalWorkbook(oneCell, "<sst><si><t>" + overLong + "</t></si></sst>"), {}, "longer than a cell"},
        {"rich text runs longer than a cell together", minimalWorkbook(oneCell, "<sst><si><r><t>" + halfLong + "</t></r><r><t>" + halfLong + "</t></r></si></sst>"), {}, "longer than a cell"},
        {"an inline string longer than a cell holds", minimalWorkbook("<row><c t=\"inlineStr\"><is><t>" + overLong + "</t></is></c></row>"), {}, "longer than a cell"},
        {"a formula's string longer than a cell holds", minimalWorkbook("<row><c t=\"str\"><f>A2</f><v>" + overLong + "</v></c></row>"), {}, "longer than a cell"},
        {"a short shared string named past the text budget", workbookNamingOneSharedString(2, 2, QByteArray(30, 'x')), hundredCharacters, "more text"},
        {"inline strings past the text budget", minimalWorkbook(QByteArray("<row><c t=\"inlineStr\"><is><t>" + QByteArray(60, 'x') + "</t></is></c></row>").repeated(2)), hundredCharacters, "more text"},
        {"malformed XML", minimalWorkbook("<row><c><v>1</v></row>"), {}, "not well-formed"},
        {"too many entries", zipOf(crowd), small, "too many entries"},
        {"an entry larger than declared and than the cap", withDeclaredSize(zipOf(bombParts), 1000), small, "damaged"},
        {"an entry declared larger than the cap", zipOf(bombParts), small, "too large"},
    };
    for (const Case& c : cases) {
        // The phrase is compared without regard to case, and the whole reason is printed beside
        // the name of the case when it does not match.
        const QString reason = readFailure(c.bytes, c.limits);
        EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reasonHas), Qt::CaseInsensitive))
            << c.name << ": " << reason.toStdString();
    }
}

// A file of a few hundred kilobytes inflating to more cells than any workbook read here holds is
// refused while it streams, before the cells it would keep exhaust memory; a bank's largest
// statement export (half a million rows of four cells) is still read whole.
TEST(XlsxWorkbook, KeepsNoMoreCellsThanAWorkbookNeeds) {
    // 500 rows of 10,001 cells make 5,000,500, which the default limits refuse, while 520,000 rows
    // of 4 make 2,080,000, which they must let through. A new default has to stay between the two.
    const QByteArray bomb = workbookOfBareCells(500, 10'001);
    ASSERT_LT(bomb.size(), 2 << 20);
    EXPECT_TRUE(readFailure(bomb).contains("too many cells")) << readFailure(bomb).toStdString();
    const XlsxWorkbook statement = readXlsxWorkbook(workbookOfBareCells(520'000, 4));
    EXPECT_EQ(statement.sheets[0].rows.size(), 520'000u);
}

// A cell's longest text reads whole; one such string named by every cell of a sheet of a few
// kilobytes would hand each reader more text than any workbook holds, and is refused instead.
TEST(XlsxWorkbook, HandsOnNoMoreTextThanAWorkbookHolds) {
    const QByteArray longest(kMaxCellCharacters, 'x');
    // Six cells with the longest text are read. The 1,000 cells below name the same string and
    // pass the text budget, although the string is stored once and the file stays under 64 KiB.
    const XlsxWorkbook book = readXlsxWorkbook(workbookNamingOneSharedString(3, 2, longest));
    EXPECT_EQ(book.sheets[0].rows[2].cells[1].text, QString::fromLatin1(longest));

    const QByteArray crafted = workbookNamingOneSharedString(100, 10, longest);
    ASSERT_LT(crafted.size(), 64 << 10);
    EXPECT_TRUE(readFailure(crafted).contains("more text")) << readFailure(crafted).toStdString();
}

TEST(XlsxWorkbook, StopsInflatingAtTheCapWhateverTheArchiveDeclares) {
    // The bomb part declares a small size that still fits the cap but inflates to 64 MiB: reading
    // must stop at the cap (or at the declared size) and say so, not inflate it all.
    const QByteArray oneCell = "<row r=\"1\"><c><v>1</v></c></row>";
    auto parts = minimalWorkbookParts(oneCell);
    // Part 3 is the worksheet. The spaces stand before the row, so a reader has to get through all
    // 64 MiB before it meets the cell.
    parts[3].second = "<worksheet><sheetData>" + QByteArray(64 << 20, ' ') + oneCell + "</sheetData></worksheet>";
    XlsxLimits small;
    small.maxEntryBytes = 1 << 20;
    // The declared 512 KiB is under the cap of 1 MiB, so a check of the declaration alone would
    // let the part through. Either stopping point will do here, hence the test asks only for a
    // failure.
    EXPECT_FALSE(readFailure(withDeclaredSize(zipOf(parts), 1 << 19), small).isEmpty());
    EXPECT_FALSE(readFailure(withDeclaredSize(zipOf(parts), 1 << 19)).isEmpty())
        << "a part longer than it declares is damaged even under the default caps";
    // With its true size declared, the same part is refused for its size and not as damaged.
    EXPECT_TRUE(readFailure(zipOf(parts), small).contains("too large"));
}

// Sets the sizes the entry `name` declares, packed and inflated, in its local and central headers.
QByteArray withDeclaredSizesOf(QByteArray zip, const QByteArray& name, quint32 packed, quint32 inflated) {
    // An entry is recognised by its name, which follows the 30 bytes of a local header or the 46
    // of a central one. The comparison covers the length of the given name, so an entry whose name
    // merely begins with it would match too. Both headers are changed, which keeps the claim
    // consistent within the archive.
    for (qsizetype at = 0; at + 46 <= zip.size(); ++at) {
        const quint32 signature = qFromLittleEndian<quint32>(zip.constData() + at);
        const bool local = signature == 0x04034b50 && zip.mid(at + 30, name.size()) == name;
        const bool central = signature == 0x02014b50 && zip.mid(at + 46, name.size()) == name;
        if (!local && !central) continue;
        // The packed size comes four bytes before the inflated one, and both lie two bytes further
        // on in a central header.
        qToLittleEndian<quint32>(packed, zip.data() + at + (local ? 18 : 20));
        qToLittleEndian<quint32>(inflated, zip.data() + at + (local ? 22 : 24));
    }
    return zip;
}

// Reads the VmSize line that Linux keeps for the running process. Its figure is in kilobytes,
// hence the factor 1024, and stoul skips the blanks before it and stops at the unit. Without such
// a line the result is 0.
std::size_t addressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) return std::stoul(line.substr(7)) * 1024;
    return 0;
}

// A sheet of a few bytes whose headers claim half a gigabyte, packed and inflated, followed by
// enough bytes for the claim to be read against: what the archive says is no reason to set
// memory aside before the part has inflated that far. The reading runs in a child process whose
// address space has no room for the claim.
TEST(XlsxWorkbookDeathTest, ReservesNoMoreThanAPartHasInflated) {
    auto parts = minimalWorkbookParts("<row r=\"1\"><c r=\"A1\"><v>7</v></c></row>");
    // A fixed seed gives the same bytes on each run. Random bytes hardly compress, so the filler
    // keeps its length in the archive.
    std::mt19937 random(7);
    QByteArray filler;
    for (int i = 0; i < 40'000; ++i) filler += static_cast<char>(random());
    parts.push_back({"xl/media/filler.bin", filler});
    const QByteArray claimed = withDeclaredSizesOf(zipOf(parts), "xl/worksheets/sheet1.xml", 500'000, 500u << 20);
    // The limit is set in the child because a lowered hard limit would bind the test program for
    // the rest of its run. It leaves 256 MiB beyond what is already in use, less than the 500 MiB
    // claimed, so setting aside the claimed size fails to allocate.
    EXPECT_EXIT(
        {
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = addressSpaceInUse() + (256u << 20);
            setrlimit(RLIMIT_AS, &limit);
            try {
                const XlsxWorkbook book = readXlsxWorkbook(claimed);
                // The exit code tells the outcomes apart: 0 for the right text, 2 for a wrong one
                // and 1 for a refusal, whose reason goes to stderr. _Exit leaves without running
                // the cleanup of the process the child was copied from.
                std::_Exit(book.sheets.at(0).rows.at(0).cells.at(0).text == "7" ? 0 : 2);
            } catch (const XlsxReadError& error) {
                fprintf(stderr, "%s\n", error.what());
                std::_Exit(1);
            }
        },
        ::testing::ExitedWithCode(0), "");
}

// A workbook whose one sheet is `sheetData`, named by `sheets` tabs at once (each its own
// relationship, all to the one part) when more than one.
QByteArray workbookOfOnePartNamedBy(int sheets, const QByteArray& sheetData) {
    auto parts = minimalWorkbookParts(sheetData);
    QByteArray entries;
    QByteArray relationships;
    // Counting starts at 2 because the minimal workbook already has its first sheet. With sheets
    // equal to 1 nothing is added. The rIdS prefix keeps the new ids apart from those the parts
    // already use.
    for (int i = 2; i <= sheets; ++i) {
        const QByteArray n = QByteArray::number(i);
        entries += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"rIdS" + n + "\"/>";
        relationships += "<Relationship Id=\"rIdS" + n + "\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    }
    parts[1].second.replace("</sheets>", entries + "</sheets>");
    parts[2].second.replace("</Relationships>", relationships + "</Relationships>");
    return zipOf(parts);
}

// Shapes of a few kilobytes that no spreadsheet program writes and that cost a reader far more
// than their size: refused, by what they are, before the reader pays for them.
TEST(XlsxWorkbook, RefusesWhatNoSpreadsheetWritesBeforeItCosts) {
    QByteArray attributes;
    // The attributes need distinct names, since an element that repeats one is not well-formed and
    // would be refused for that instead.
    for (int i = 0; i < 20'000; ++i) attributes += " a" + QByteArray::number(i) + "=\"\"";
    QByteArray names;
    // Each element name occurs once, so a parser that remembers the names it has met gains 200,000
    // entries. The attribute names below do the same by the other route.
    for (int i = 0; i < 200'000; ++i) names += "<n" + QByteArray::number(i) + "/>";
    QByteArray attributeNames;
    for (int i = 0; i < 200'000; ++i) attributeNames += "<c a" + QByteArray::number(i) + "=\"\"/>";
    const QByteArray oneCell = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    auto twoRelationshipsToStrings = minimalWorkbookParts(oneCell, "<sst><si><t>x</t></si></sst>");
    // The relationship for the shared strings now leads to the worksheet part, so one part is
    // wanted in two roles.
    twoRelationshipsToStrings[2].second.replace("sharedStrings.xml", "worksheets/sheet1.xml");

    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reasonHas;
    };
    // The inflating cases add 40 MiB each, either as blanks or as 10 Mi elements of four bytes.
    // They run under the default limits, and the phrase expected is "far more" rather than "too
    // large". The root element's attributes are put in through a lambda, because its tag is
    // written by the helper and not by the sheet text.
    const Case cases[] = {
        {"a row element with 20,000 attributes", minimalWorkbook("<row r=\"1\"" + attributes + "><c><v>1</v></c></row>"), "attributes"},
        {"the root element with 20,000 attributes",
         zipOf([&] { auto p = minimalWorkbookParts(oneCell); p[3].second.replace("<worksheet ", "<worksheet" + attributes + " "); return p; }()),
         "attributes"},
        {"200,000 distinct element names", minimalWorkbook(oneCell + names), "names"},
        {"200,000 distinct attribute names", minimalWorkbook(oneCell + attributeNames), "names"},
        {"one sheet part named by two sheets", workbookOfOnePartNamedBy(2, oneCell), "twice"},
        {"one sheet part named by 2,000 sheets", workbookOfOnePartNamedBy(2000, oneCell), "twice"},
        {"the shared strings in the sheet's part", zipOf(twoRelationshipsToStrings), "twice"},
        {"a sheet inflating to 40 MiB of spaces", minimalWorkbook(oneCell + QByteArray(40 << 20, ' ')), "far more"},
        {"a sheet inflating to 40 MiB of empty elements", minimalWorkbook(oneCell + QByteArray("<a/>").repeated(10 << 20)), "far more"},
        {"shared strings inflating to 40 MiB of spaces",
         minimalWorkbook("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", "<sst><si><t>x</t></si>" + QByteArray(40 << 20, ' ') + "</sst>"),
         "far more"},
    };
    for (const Case& c : cases) {
        const QString reason = readFailure(c.bytes);
        EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reasonHas), Qt::CaseInsensitive)) << c.name << ": " << reason.toStdString();
    }
}

// Spreadsheet programs write a sheet's rows in ascending order, each once; a sheet that numbers
// them otherwise would be read as rows in an order or a number it does not show.
TEST(XlsxWorkbook, RefusesRowsOutOfOrderOrNumberedTwice) {
    // Each row gets one cell without a reference, so no cell can contradict its row and the order
    // alone is at fault.
    const auto row = [](const char* number) { return "<row r=\"" + QByteArray(number) + "\"><c><v>1</v></c></row>"; };
    struct Case {
        const char* name;
        QByteArray sheet;
    };
    // The last two cases turn on numbers that are easy to overlook: an empty row 4 uses up its
    // number though it delivers nothing, and a row without a number after row 5 is row 6, so an
    // explicit 6 repeats it.
    const Case cases[] = {
        {"rows 1, 3, 2", row("1") + row("3") + row("2")},
        {"two rows numbered 2", row("1") + row("2") + row("2")},
        {"row 1,048,576 then rows 2 and 3", row("1048576") + row("2") + row("3")},
        {"an empty row 4, then row 4 with a value", "<row r=\"4\"/>" + row("4")},
        {"a row without a number after row 5, then row 6", row("5") + "<row><c><v>1</v></c></row>" + row("6")},
    };
    for (const Case& c : cases) {
        const QString reason = readFailure(minimalWorkbook(c.sheet));
        EXPECT_TRUE(reason.contains("out of order", Qt::CaseInsensitive)) << c.name << ": " << reason.toStdString();
    }
}

TEST(XlsxWorkbook, IgnoresTheDimensionAndEntryNamesThatLookLikePaths) {
    auto parts = minimalWorkbookParts("<row r=\"3\"><c r=\"B3\"><v>2</v></c></row>");
    // The dimension claims the full grid of 1,048,576 rows by 16,384 columns, while the sheet has
    // one cell at B3. The result has to follow the cells found, not the claim.
    parts[3].second.replace("<sheetData>", "<dimension ref=\"A1:XFD1048576\"/><sheetData>");
    // These entries are reached by no relationship, and their odd names do not stop the workbook
    // from being read.
    parts.push_back({"../../escape.txt", "outside"});
    parts.push_back({"/absolute/escape.txt", "outside"});
    const XlsxWorkbook book = readXlsxWorkbook(zipOf(parts));
    ASSERT_EQ(book.sheets[0].rows.size(), 1u);
    EXPECT_EQ(book.sheets[0].rows[0].number, 3);
    EXPECT_EQ(book.sheets[0].rows[0].cells[0].column, 1);
    // The path is taken from the working directory, where unpacking the entry under its own name
    // would have put it.
    EXPECT_FALSE(QFile::exists("../../escape.txt"));
}

}  // namespace

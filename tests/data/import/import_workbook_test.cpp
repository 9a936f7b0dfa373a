/*
 * Checks how workbook bytes become import rows grouped by sheet, with header problems kept beside
 * them, and when the bytes are refused outright. Inputs come from four sources: hand-built
 * packages for shapes no spreadsheet program writes, libxlsxwriter for plain text sheets, openpyxl
 * for typed cells, and LibreOffice for the legacy format. A damaged or oversized file throws with
 * a reason, while a wrong header is recorded and the reading goes on. Rows keep the number they
 * have in the sheet, so gaps and blank rows do not shift them.
 */
#include "data/import/import_workbook.h"

#include "data/import/import_template.h"
#include "data/import/unreadable_import_exception.h"
#include "data/import/xlsx_workbook.h"
#include "import_fixture.h"
#include "import_workbook_writer.h"
#include "support/spreadsheet_writers.h"

#include <gtest/gtest.h>

namespace {

using Code = ImportProblemCode;
using S = ImportSheet;

// An empty result means the bytes were read. An exception of another type is not caught here and
// fails the calling test.
std::optional<UnreadableImportReason> refusal(const QByteArray& bytes) {
    try {
        ImportWorkbook::read(bytes);
    } catch (const UnreadableImportException& error) {
        return error.reason();
    }
    return std::nullopt;
}

// A Ledgers sheet whose every row names one shared string as the ledger's name.
QByteArray ledgersNaming(const QByteArray& name, int rows) {
    // The rows hold no text of their own: each points at entry 0 of the shared strings. The file
    // therefore grows by a few bytes a row, while the text handed to the reader grows by the whole
    // name. The blanks around the name add two characters that trimming later removes.
    QByteArray sheet = "<row><c t=\"inlineStr\"><is><t>Name</t></is></c></row>";
    for (int row = 0; row < rows; ++row) sheet += "<row><c t=\"s\"><v>0</v></c></row>";
    auto parts = minimalWorkbookParts(sheet, "<sst><si><t> " + name + " </t></si></sst>");
    // Part 1 is the workbook part that lists the sheet names. The sheet has to be renamed because
    // Sheet1 is not one of the names the import looks for.
    parts[1].second.replace("name=\"Sheet1\"", "name=\"Ledgers\"");
    return zipOf(parts);
}

TEST(ImportWorkbook, FilesThatAreNoWorkbookAreRefusedByTheirReason) {
    // A real .xls file is needed here, since the legacy format must be told apart from text that
    // is no workbook at all.
    const auto books = convertCsvWithLibreOffice({"Name,Symbol\nPiece,pc\n"}, QStringLiteral("xls"));
    ASSERT_FALSE(books[0].isEmpty()) << "LibreOffice did not write the .xls file";
    EXPECT_EQ(refusal(QByteArray()), UnreadableImportReason::empty);
    EXPECT_EQ(refusal(QByteArray("P")), UnreadableImportReason::notExcel);
    EXPECT_EQ(refusal(QByteArray("Name,Symbol\nPiece,pc\n")), UnreadableImportReason::notExcel);
    EXPECT_EQ(refusal(books[0]), UnreadableImportReason::legacyExcel);
    EXPECT_EQ(refusal(zipOf({{"notes.txt", "hello"}})), UnreadableImportReason::unopenable);
    // The first 30 bytes are the length of a zip entry's fixed header: they still begin like an
    // archive, but its directory is gone. The answer is therefore unopenable, not notExcel.
    EXPECT_EQ(refusal(zipOf({{"notes.txt", "hello"}}).left(30)), UnreadableImportReason::unopenable);
    EXPECT_EQ(refusal(workbookOfBareCells(500, 10'001)), UnreadableImportReason::unopenable)
        << "a workbook that inflates to more cells than any import holds";
    // The name alone would fit, but its two blanks bring the text to kMaxCellCharacters + 2, and
    // the length is judged before trimming.
    EXPECT_EQ(refusal(ledgersNaming(QByteArray(kMaxCellCharacters, 'x'), 1)), UnreadableImportReason::unopenable)
        << "a name that with its blanks is longer than a cell holds";
    // Here each text is exactly kMaxCellCharacters long with its blanks, so no single cell is too
    // long and only the sum over the rows is refused.
    EXPECT_EQ(refusal(ledgersNaming(QByteArray(kMaxCellCharacters - 2, 'x'), 1000)), UnreadableImportReason::unopenable)
        << "one long name on a thousand rows: more text than any import holds";
    // The same name on two rows stays within the total and reads back without its blanks, two
    // characters shorter than it was stored.
    const ImportWorkbook longest = ImportWorkbook::read(ledgersNaming(QByteArray(kMaxCellCharacters - 2, 'x'), 2));
    ASSERT_EQ(longest.of(S::ledgers).size(), 2u);
    EXPECT_EQ(longest.of(S::ledgers)[1].values.value("name").size(), kMaxCellCharacters - 2);
    // These bytes were shown above to throw, so the handler runs. The message names only the
    // reason, and the underlying detail is carried separately by cause().
    try {
        ImportWorkbook::read(zipOf({{"notes.txt", "hello"}}));
    } catch (const UnreadableImportException& error) {
        EXPECT_FALSE(error.cause().isEmpty());
        EXPECT_EQ(std::string(error.what()), "The file could not be read as an import workbook: unopenable");
    }
}

// A Ledgers sheet whose rows carry the given numbers: the header at the first, a ledger at each
// of the others.
QByteArray ledgersNumbered(std::initializer_list<int> numbers) {
    QByteArray sheet;
    bool header = true;
    for (const int number : numbers) {
        // The row and its cell carry the same number, because a cell that names another row is
        // refused for that alone and would hide what the order of the rows does.
        const QByteArray r = QByteArray::number(number);
        const QByteArray text = header ? QByteArray("Name") : "Ledger " + r;
        sheet += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c></row>";
        header = false;
    }
    auto parts = minimalWorkbookParts(sheet);
    parts[1].second.replace("name=\"Sheet1\"", "name=\"Ledgers\"");
    return zipOf(parts);
}

// No spreadsheet program writes a sheet's rows out of order or twice: such a sheet is refused as
// a workbook that cannot be read, rather than read as rows in another order or number, or dropped.
TEST(ImportWorkbook, ASheetWhoseRowsAreOutOfOrderOrRepeatedIsRefused) {
    // A gap is allowed: after 1, 2, 4 the second ledger still reports row 4, not 3.
    const ImportWorkbook inOrder = ImportWorkbook::read(ledgersNumbered({1, 2, 4}));
    ASSERT_EQ(inOrder.of(S::ledgers).size(), 2u);
    EXPECT_EQ(inOrder.of(S::ledgers)[1].rowNumber, 4);

    // Row 1,048,576 is the last a sheet can have, so that number is valid in itself and the
    // refusal comes from the lower rows after it.
    const std::pair<const char*, QByteArray> cases[] = {
        {"rows 1, 3, 2", ledgersNumbered({1, 3, 2})},
        {"two rows numbered 2", ledgersNumbered({1, 2, 2})},
        {"a header at row 1,048,576 before rows 2 and 3", ledgersNumbered({1048576, 2, 3})},
    };
    for (const auto& [name, bytes] : cases) EXPECT_EQ(refusal(bytes), UnreadableImportReason::unopenable) << name;
}

TEST(ImportWorkbook, TheUntouchedTemplateHasNoRowsNoProblemsAndNothingToImport) {
    const ImportWorkbook workbook = ImportWorkbook::read(ImportTemplate::build());
    EXPECT_TRUE(workbook.rowsBySheet().empty());
    EXPECT_TRUE(workbook.headerProblems().empty());
    ImportCompany company;
    // Planning an empty workbook gives exactly one problem, tied to no sheet and no row, and that
    // alone keeps canImport false.
    const ImportPlan plan = company.plan(workbook);
    EXPECT_EQ(plan.problems, std::vector<ImportProblem>{problemOf(Code::nothingToImport, std::nullopt, std::nullopt)});
    EXPECT_FALSE(plan.canImport());
}

TEST(ImportWorkbook, SheetsAndHeadersAreFoundHoweverTheyAreSpacedOrCapitalised) {
    const QByteArray bytes = textWorkbook({
        {"  CUSTOMERS   AND  suppliers ", {{"NAME", "group"}, {"Acme", "Assets"}}},
        {QString::fromUtf8("الوحدات"), {{QString::fromUtf8("الاسم"), "Symbol / الرمز"}, {"Piece", "pc"}}},
        {"Notes", {{"Name"}, {"ignored"}}},
        {"Ledgers",
         {{},
          {},
          {},
          {"Name", "Name / الاسم", "Opening balance - الرصيد الافتتاحي", "  opening   BALANCE", "Group"},
          {"Cash", "Again", "x", "5", "Assets"},
          {"", "", "only under an unknown column"},
          {},
          {"Bank", "", "", "", "Assets"}}},
        {"Stock items", {{"Name / الاسم"}}},
        {"Groups", {}},
    });
    // A sheet or a column is found by its English name, its Arabic name or, for columns, both
    // joined by a slash, whatever the case and blanks. The Notes sheet matches nothing and is
    // passed over without a problem.
    const ImportWorkbook workbook = ImportWorkbook::read(bytes);
    ASSERT_EQ(workbook.of(S::parties).size(), 1u);
    EXPECT_EQ(workbook.of(S::parties)[0], (ImportRow{2, {{"name", "Acme"}, {"group", "Assets"}}}));
    EXPECT_EQ(workbook.of(S::units)[0], (ImportRow{2, {{"name", "Piece"}, {"symbol", "pc"}}}));
    // The three blank rows put the header at row 4. Of the two name columns the first wins, so
    // "Again" is dropped, and "5" comes from the second opening column because the hyphenated
    // header is unknown. Row 6 has text only under that unknown column and row 7 is blank, so the
    // next ledger is row 8.
    const std::vector<ImportRow>& ledgers = workbook.of(S::ledgers);
    ASSERT_EQ(ledgers.size(), 2u);
    EXPECT_EQ(ledgers[0], (ImportRow{5, {{"name", "Cash"}, {"opening", "5"}, {"group", "Assets"}}}));
    EXPECT_EQ(ledgers[1].rowNumber, 8);
    // Problems follow the sheets, and duplicate or unknown headers are quoted as typed. A missing
    // column quotes the full bilingual header instead, since the sheet has no text for it.
    EXPECT_EQ(workbook.headerProblems(),
              (std::vector<ImportProblem>{
                  problemOf(Code::duplicateColumn, S::ledgers, 4, "name", {{"header", QString::fromUtf8("Name / الاسم")}}),
                  problemOf(Code::unknownColumn, S::ledgers, 4, std::nullopt,
                            {{"header", QString::fromUtf8("Opening balance - الرصيد الافتتاحي")}}),
                  problemOf(Code::missingColumn, S::stockItems, 1, "unit", {{"header", QString::fromUtf8("Unit / الوحدة")}})}));
}

TEST(ImportWorkbook, AUnitsSheetWithoutItsSymbolColumnIsMissingItAndABlankOneYieldsNothing) {
    const ImportWorkbook missing = ImportWorkbook::read(textWorkbook({{"Units", {{"Name"}}}}));
    EXPECT_EQ(missing.headerProblems(),
              std::vector<ImportProblem>{problemOf(Code::missingColumn, S::units, 1, "symbol", {{"header", QString::fromUtf8("Symbol / الرمز")}})});
    // A sheet without a single filled cell has no header row, so no column can be missing from it.
    // It counts as absent.
    const ImportWorkbook blank = ImportWorkbook::read(textWorkbook({{"Units", {{}, {}}}}));
    EXPECT_TRUE(blank.headerProblems().empty());
    EXPECT_TRUE(blank.rowsBySheet().empty());
}

TEST(ImportWorkbook, CellsReadAsPlanningExpectsThemFromWhatOpenpyxlWrites) {
    // The raw literal ends at the first closing parenthesis followed by a double quote, so the
    // script keeps to single quotes.
    const QByteArray bytes = workbookFromPython(R"(
import sys, datetime, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Vouchers'
ws.append(['Voucher number', 'Date', 'Type', 'Debit', 'Credit', 'Narration', 'Rate'])
ws.append(['JV-1', datetime.date(2026, 4, 1), 'Journal', 1500.0, 12.5, '  12  ', 0.1])
ws.append(['JV-2', datetime.datetime(2026, 4, 2, 17, 30), 'Journal', 1.5e15, 99999999999999999999, True, None])
ws['D4'] = '=1+1'
wb.save(sys.argv[1])
)");
    ASSERT_FALSE(bytes.isEmpty()) << "openpyxl did not write the workbook";
    const ImportWorkbook workbook = ImportWorkbook::read(bytes);
    const std::vector<ImportRow>& rows = workbook.of(S::vouchers);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["date"], "2026-04-01");
    EXPECT_EQ(rows[0]["debit"], "1500");
    EXPECT_EQ(rows[0]["credit"], "12.5");
    EXPECT_EQ(rows[0]["narration"], "12");
    EXPECT_EQ(rows[0]["rate"], "0.1");
    // The cell holds 17:30 as well, but the text keeps the day alone.
    EXPECT_EQ(rows[1]["date"], "2026-04-02");
    // openpyxl writes a number this large as a floating-point one, which keeps its shortest form.
    EXPECT_EQ(rows[1]["credit"], "1e+20");
    EXPECT_EQ(rows[1]["narration"], "true");
    // Row 4 holds only a formula without a cached value: nothing to read, so no row.
}

TEST(ImportWorkbook, DatesOfThe1904EpochAndCachedFormulaValuesReadAsTheyShow) {
    const QByteArray bytes = workbookFromPython(R"(
import sys, datetime, openpyxl
wb = openpyxl.Workbook()
wb.epoch = openpyxl.utils.datetime.CALENDAR_MAC_1904
ws = wb.active
ws.title = 'Vouchers'
ws.append(['Voucher number', 'Date'])
ws.append(['JV-1', datetime.date(2026, 4, 1)])
wb.save(sys.argv[1])
)");
    ASSERT_FALSE(bytes.isEmpty());
    // If the 1904 epoch were ignored, the serial would be 1462 days too low for the date and would
    // read as 2022-03-31.
    EXPECT_EQ(ImportWorkbook::read(bytes).of(S::vouchers).at(0)["date"], "2026-04-01");

    // A formula cell as a spreadsheet program saves it: the formula with its last computed value.
    const QByteArray cached = minimalWorkbook(
        R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Debit</t></is></c></row>)"
        R"(<row r="2"><c r="A2"><f>SUM(1,2)</f><v>3</v></c><c r="B2"><v>1500.0</v></c><c r="C2"><v>1E+3</v></c>)"
        R"(<c r="D2"><v>1.5E+15</v></c><c r="E2"><v>-0.25</v></c></row>)");
    // The minimal package names its sheet Sheet1: read its cell text directly.
    const XlsxWorkbook raw = readXlsxWorkbook(cached);
    const XlsxRow& cells = raw.sheets[0].rows[1];
    EXPECT_EQ(ImportWorkbook::cellText(cells.cellAt(0)), "3");
    // Whole floating-point values below 10^15 lose their fraction; the others keep their shortest form.
    EXPECT_EQ(ImportWorkbook::cellText(cells.cellAt(1)), "1500");
    // 1E+3 is whole and below the bound, so it loses its exponent: a number reads alike however
    // the file spelled it.
    EXPECT_EQ(ImportWorkbook::cellText(cells.cellAt(2)), "1000");
    EXPECT_EQ(ImportWorkbook::cellText(cells.cellAt(3)), "1.5e+15");
    EXPECT_EQ(ImportWorkbook::cellText(cells.cellAt(4)), "-0.25");
    // A null pointer is what cellAt gives for a column without a cell, so callers can pass its
    // result straight on.
    EXPECT_EQ(ImportWorkbook::cellText(nullptr), "");
}

}  // namespace

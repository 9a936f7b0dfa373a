// Workbooks of a few kilobytes crafted to make a reader build far more than they hold: one long
// shared string named by every row, a note at the last column (XFD) of every row, an element with
// tens of thousands of attributes, one sheet part named by thousands of tabs, a part inflating to
// half a gigabyte of blanks or of empty elements, and hundreds of thousands of distinct element
// names. Each is read beside a plain workbook of about the same file size, in the same run, by the
// reader a user would open it with (the bank statement or the import). Goal: each crafted file
// refused or read within three times its plain neighbour's time (the ratio column) and 256 MiB of
// peak memory.

#include "data/import/import_workbook.h"
#include "data/import/unreadable_import_exception.h"
#include "data/import/xlsx_workbook.h"
#include "data/reconciliation/bank_statement_parser.h"

#include "support/measure.h"
#include "support/spreadsheet_writers.h"

#include <QDate>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

namespace {

QByteArray inlineCell(const QByteArray& reference, const QByteArray& text) {
    return "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// One sheet under `sheetName`: the header cells, then `rows` rows of what `rowCells` gives for
// each 1-based row number.
QByteArray sheetOf(const QByteArray& sheetName, const QByteArray& header, int rows,
                   const std::function<QByteArray(int)>& rowCells, const QByteArray& sharedStrings = {}) {
    QByteArray sheet = "<row r=\"1\">" + header + "</row>";
    for (int row = 2; row <= rows + 1; ++row) sheet += "<row r=\"" + QByteArray::number(row) + "\">" + rowCells(row) + "</row>";
    auto parts = minimalWorkbookParts(sheet, sharedStrings);
    parts[1].second.replace("name=\"Sheet1\"", "name=\"" + sheetName + "\"");
    return zipOf(parts);
}

QByteArray number(int row) { return QByteArray::number(row); }

// A statement row as a bank writes it: date, a description that changes, amount, balance.
QByteArray plainStatementRow(int row) {
    const QByteArray r = number(row);
    return inlineCell("A" + r, QDate(2024, 1, 1).addDays(row).toString("dd/MM/yyyy").toLatin1()) +
           inlineCell("B" + r, "Transfer " + QByteArray::number((row * 7919) % 9973) + " ref INV-" + r) +
           "<c r=\"C" + r + "\"><v>" + QByteArray::number((row * 104729) % 100000 - 50000) + ".25</v></c>" +
           "<c r=\"D" + r + "\"><v>" + QByteArray::number(1000000 + (row * 31337) % 90000) + ".75</v></c>";
}

QByteArray plainLedgerRow(int row) {
    const QByteArray r = number(row);
    return inlineCell("A" + r, "Customer " + QByteArray::number((row * 7919) % 99991) + " branch " + r) +
           inlineCell("B" + r, "Sundry Debtors");
}

const QByteArray kStatementHeader = inlineCell("A1", "Date") + inlineCell("B1", "Description") +
                                    inlineCell("C1", "Amount") + inlineCell("D1", "Balance");
const QByteArray kLedgerHeader = inlineCell("A1", "Name") + inlineCell("B1", "Group");

// Plain rows enough for a file of about `bytes`.
QByteArray plainOfSize(qsizetype bytes, const QByteArray& sheetName, const QByteArray& header,
                       const std::function<QByteArray(int)>& rowCells) {
    const QByteArray sample = sheetOf(sheetName, header, 200, rowCells);
    const int rows = std::max(1, static_cast<int>(200 * bytes / sample.size()));
    return sheetOf(sheetName, header, rows, rowCells);
}

struct Reading {
    double ms = 0;
    double peakMiB = 0;
    bool refused = false;
};

Reading readStatement(const QByteArray& bytes) {
    Reading reading;
    reading.peakMiB = peakMebibytesOf([&] {
        reading.ms = millisecondsOf([&] {
            try {
                benchmark::DoNotOptimize(BankStatementParser::parseBytes(bytes, 2, QStringLiteral("statement.xlsx")));
            } catch (const UnreadableStatementException&) {
                reading.refused = true;
            }
        });
    });
    return reading;
}

Reading readImport(const QByteArray& bytes) {
    Reading reading;
    reading.peakMiB = peakMebibytesOf([&] {
        reading.ms = millisecondsOf([&] {
            try {
                benchmark::DoNotOptimize(ImportWorkbook::read(bytes));
            } catch (const UnreadableImportException&) {
                reading.refused = true;
            }
        });
    });
    return reading;
}

void compare(benchmark::State& state, const QByteArray& crafted, const QByteArray& plain,
             const std::function<Reading(const QByteArray&)>& read, bool shouldRefuse) {
    Reading worst;
    Reading plainWorst;
    for (auto _ : state) {
        const Reading c = read(crafted);
        const Reading p = read(plain);
        if (c.refused != shouldRefuse) state.SkipWithError(shouldRefuse ? "the crafted file was read" : "the crafted file was refused");
        if (p.refused) state.SkipWithError("the plain file was refused");
        worst = {std::max(worst.ms, c.ms), std::max(worst.peakMiB, c.peakMiB), c.refused};
        plainWorst = {std::max(plainWorst.ms, p.ms), std::max(plainWorst.peakMiB, p.peakMiB), p.refused};
    }
    state.counters["ms"] = worst.ms;
    state.counters["peak_MiB"] = worst.peakMiB;
    state.counters["refused"] = worst.refused ? 1 : 0;
    state.counters["plain_ms"] = plainWorst.ms;
    state.counters["plain_peak_MiB"] = plainWorst.peakMiB;
    state.counters["ratio"] = plainWorst.ms > 0 ? worst.ms / plainWorst.ms : 0;
    state.counters["file_KB"] = static_cast<double>(crafted.size()) / 1e3;
    state.counters["plain_file_KB"] = static_cast<double>(plain.size()) / 1e3;
}

QByteArray sharedStringOf(qsizetype characters) {
    return "<sst><si><t>" + QByteArray("Long narration ").repeated(characters / 15 + 1).left(characters) + "</t></si></sst>";
}

// A hundred statement rows, each naming one shared string of nine million characters.
void BM_CraftedWorkbook_statementNaming9MBString(benchmark::State& state) {
    const QByteArray crafted = sheetOf("Statement", kStatementHeader, 100, [](int row) {
        return inlineCell("A" + number(row), "15/01/2024") + "<c r=\"B" + number(row) + "\" t=\"s\"><v>0</v></c>" +
               "<c r=\"C" + number(row) + "\"><v>-25.5</v></c>";
    }, sharedStringOf(9'000'000));
    compare(state, crafted, plainOfSize(crafted.size(), "Statement", kStatementHeader, plainStatementRow), readStatement, true);
}

// A Ledgers sheet of a hundred rows, each naming one shared string of nine million characters.
void BM_CraftedWorkbook_importNaming9MBString(benchmark::State& state) {
    const QByteArray crafted = sheetOf("Ledgers", kLedgerHeader, 100, [](int row) {
        return "<c r=\"A" + number(row) + "\" t=\"s\"><v>0</v></c>";
    }, sharedStringOf(9'000'000));
    compare(state, crafted, plainOfSize(crafted.size(), "Ledgers", kLedgerHeader, plainLedgerRow), readImport, true);
}

// The longest string a cell holds, named by ten cells on each of a thousand statement rows.
void BM_CraftedWorkbook_statementNamingLongestString(benchmark::State& state) {
    const QByteArray crafted = sheetOf("Statement", kStatementHeader, 1000, [](int row) {
        return inlineCell("A" + number(row), "15/01/2024") + QByteArray("<c t=\"s\"><v>0</v></c>").repeated(10);
    }, sharedStringOf(kMaxCellCharacters));
    compare(state, crafted, plainOfSize(crafted.size(), "Statement", kStatementHeader, plainStatementRow), readStatement, true);
}

// The longest string a cell holds as the name of every ledger on a thousand rows, in ten columns.
void BM_CraftedWorkbook_importNamingLongestString(benchmark::State& state) {
    const QByteArray crafted = sheetOf("Ledgers", kLedgerHeader, 1000, [](int) {
        return QByteArray("<c t=\"s\"><v>0</v></c>").repeated(10);
    }, sharedStringOf(kMaxCellCharacters));
    compare(state, crafted, plainOfSize(crafted.size(), "Ledgers", kLedgerHeader, plainLedgerRow), readImport, true);
}

// 970 statement rows of date, description and amount, each with a note at column XFD: read.
void BM_CraftedWorkbook_statementNoteAtLastColumn(benchmark::State& state) {
    const QByteArray crafted = sheetOf("Statement", {}, 970, [](int row) {
        return inlineCell("A" + number(row), QDate(2024, 1, 1).addDays(row).toString("dd/MM/yyyy").toLatin1()) +
               inlineCell("B" + number(row), "Fee") + "<c r=\"C" + number(row) + "\"><v>-25.5</v></c>" +
               inlineCell("XFD" + number(row), "note");
    });
    compare(state, crafted, plainOfSize(crafted.size(), "Statement", kStatementHeader, plainStatementRow), readStatement, false);
}

// The statement's header row carrying `count` attributes.
QByteArray statementWithAttributes(int count) {
    QByteArray attributes;
    for (int i = 0; i < count; ++i) attributes += " a" + QByteArray::number(i) + "=\"\"";
    QByteArray sheet = "<row r=\"1\"" + attributes + ">" + kStatementHeader + "</row>";
    for (int row = 2; row <= 21; ++row) sheet += "<row r=\"" + number(row) + "\">" + plainStatementRow(row) + "</row>";
    auto parts = minimalWorkbookParts(sheet);
    parts[1].second.replace("name=\"Sheet1\"", "name=\"Statement\"");
    return zipOf(parts);
}

void BM_CraftedWorkbook_statementHeaderWith100000Attributes(benchmark::State& state) {
    const QByteArray crafted = statementWithAttributes(100'000);
    compare(state, crafted, plainOfSize(crafted.size(), "Statement", kStatementHeader, plainStatementRow), readStatement, true);
}

void BM_CraftedWorkbook_importHeaderWith50000Attributes(benchmark::State& state) {
    QByteArray attributes;
    for (int i = 0; i < 50'000; ++i) attributes += " a" + QByteArray::number(i) + "=\"\"";
    QByteArray sheet = "<row r=\"1\"" + attributes + ">" + kLedgerHeader + "</row>";
    for (int row = 2; row <= 21; ++row) sheet += "<row r=\"" + number(row) + "\">" + plainLedgerRow(row) + "</row>";
    auto parts = minimalWorkbookParts(sheet);
    parts[1].second.replace("name=\"Sheet1\"", "name=\"Ledgers\"");
    const QByteArray crafted = zipOf(parts);
    compare(state, crafted, plainOfSize(crafted.size(), "Ledgers", kLedgerHeader, plainLedgerRow), readImport, true);
}

// A statement part of 64 KB named by `tabs` sheets of the workbook.
QByteArray statementPartNamedBy(int tabs) {
    QByteArray sheet = "<row r=\"1\">" + kStatementHeader + "</row>";
    for (int row = 2; sheet.size() < 64'000; ++row) sheet += "<row r=\"" + number(row) + "\">" + plainStatementRow(row) + "</row>";
    auto parts = minimalWorkbookParts(sheet);
    QByteArray entries;
    for (int i = 2; i <= tabs; ++i) entries += "<sheet name=\"S" + number(i) + "\" sheetId=\"" + number(i) + "\" r:id=\"rId1\"/>";
    parts[1].second.replace("</sheets>", entries + "</sheets>");
    return zipOf(parts);
}

void BM_CraftedWorkbook_statementPartNamedBy2000Sheets(benchmark::State& state) {
    const QByteArray crafted = statementPartNamedBy(2000);
    compare(state, crafted, plainOfSize(crafted.size(), "Statement", kStatementHeader, plainStatementRow), readStatement, true);
}

void BM_CraftedWorkbook_statementPartNamedBy20000Sheets(benchmark::State& state) {
    const QByteArray crafted = statementPartNamedBy(20'000);
    compare(state, crafted, plainOfSize(crafted.size(), "Statement", kStatementHeader, plainStatementRow), readStatement, true);
}

// A statement of a few rows whose sheet part then inflates to 480 MiB of `filler`.
QByteArray statementInflatingTo480MiBOf(const QByteArray& filler) {
    QByteArray sheet = "<row r=\"1\">" + kStatementHeader + "</row>";
    for (int row = 2; row <= 21; ++row) sheet += "<row r=\"" + number(row) + "\">" + plainStatementRow(row) + "</row>";
    sheet += filler.repeated((480 << 20) / filler.size());
    auto parts = minimalWorkbookParts(sheet);
    sheet.clear();
    parts[1].second.replace("name=\"Sheet1\"", "name=\"Statement\"");
    return zipOf(parts);
}

void BM_CraftedWorkbook_statementInflatingTo480MiBOfSpaces(benchmark::State& state) {
    const QByteArray crafted = statementInflatingTo480MiBOf(" ");
    compare(state, crafted, plainOfSize(crafted.size(), "Statement", kStatementHeader, plainStatementRow), readStatement, true);
}

void BM_CraftedWorkbook_statementInflatingTo480MiBOfEmptyElements(benchmark::State& state) {
    const QByteArray crafted = statementInflatingTo480MiBOf("<a/>");
    compare(state, crafted, plainOfSize(crafted.size(), "Statement", kStatementHeader, plainStatementRow), readStatement, true);
}

void BM_CraftedWorkbook_importInflatingTo480MiBOfSpaces(benchmark::State& state) {
    QByteArray sheet = "<row r=\"1\">" + kLedgerHeader + "</row>" + QByteArray(480 << 20, ' ');
    auto parts = minimalWorkbookParts(sheet);
    sheet.clear();
    parts[1].second.replace("name=\"Sheet1\"", "name=\"Ledgers\"");
    const QByteArray crafted = zipOf(parts);
    parts.clear();
    compare(state, crafted, plainOfSize(crafted.size(), "Ledgers", kLedgerHeader, plainLedgerRow), readImport, true);
}

// A statement whose sheet holds 800,000 empty elements, each named differently.
void BM_CraftedWorkbook_statement800000ElementNames(benchmark::State& state) {
    QByteArray sheet = "<row r=\"1\">" + kStatementHeader + "</row>";
    for (int i = 0; i < 800'000; ++i) sheet += "<e" + QByteArray::number(i, 36) + "/>";
    auto parts = minimalWorkbookParts(sheet);
    parts[1].second.replace("name=\"Sheet1\"", "name=\"Statement\"");
    const QByteArray crafted = zipOf(parts);
    compare(state, crafted, plainOfSize(crafted.size(), "Statement", kStatementHeader, plainStatementRow), readStatement, true);
}

BENCHMARK(BM_CraftedWorkbook_statementHeaderWith100000Attributes)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CraftedWorkbook_importHeaderWith50000Attributes)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CraftedWorkbook_statementPartNamedBy2000Sheets)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CraftedWorkbook_statementPartNamedBy20000Sheets)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CraftedWorkbook_statementInflatingTo480MiBOfSpaces)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CraftedWorkbook_statementInflatingTo480MiBOfEmptyElements)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CraftedWorkbook_importInflatingTo480MiBOfSpaces)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CraftedWorkbook_statement800000ElementNames)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CraftedWorkbook_statementNaming9MBString)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CraftedWorkbook_importNaming9MBString)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CraftedWorkbook_statementNamingLongestString)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CraftedWorkbook_importNamingLongestString)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CraftedWorkbook_statementNoteAtLastColumn)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

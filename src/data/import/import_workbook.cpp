/*
 * Turns the bytes of an xlsx file into rows of text keyed by column, and collects what is wrong
 * with the header rows. ImportWorkbook::read checks the leading bytes, has readXlsxWorkbook decode
 * the file, then finds each template sheet by name and hands it to readSheet. That function maps
 * the header row to columns and reads the rows below through the mapping. Header and data cells
 * alike become text through cellText. A file that cannot be decoded ends in an exception, while a
 * header problem is only recorded and reading continues.
 */
#include "data/import/import_workbook.h"

#include "data/import/unreadable_import_exception.h"
#include "data/import/xlsx_workbook.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Sheet names and headers compare trimmed, lower-cased and with every run of white space as
// one space, so however a user spaced or capitalised them they still match.
QString normalised(const QString& text) { return text.simplified().toLower(); }

const ImportColumn* columnForHeader(ImportSheet sheet, const QString& header) {
    const QString wanted = normalised(header);
    for (const ImportColumn& column : importSheetColumns(sheet)) {
        if (normalised(column.joinedHeader()) == wanted || normalised(column.englishHeader) == wanted ||
            normalised(column.arabicHeader) == wanted) {
            return &column;
        }
    }
    return nullptr;
}

struct SheetRead {
    std::vector<ImportRow> rows;
    std::vector<ImportProblem> problems;
};

// The first row with any text is taken as the header, wherever it stands. A title line above the
// real headers would therefore be matched against the column names itself.
SheetRead readSheet(ImportSheet sheet, const XlsxSheet& source) {
    SheetRead read;
    const XlsxRow* header = nullptr;
    for (const XlsxRow& row : source.rows) {
        for (const XlsxCell& cell : row.cells) {
            if (!ImportWorkbook::cellText(&cell).isEmpty()) {
                header = &row;
                break;
            }
        }
        if (header) break;
    }
    // A sheet left blank is simply not filled in: its required columns are not missing.
    if (!header) return read;

    std::vector<std::pair<int, QString>> mapped;  // column position, column key; left to right
    QHash<QString, int> mappedKeys;
    std::vector<XlsxCell> cells = header->cells;
    // Cells may come in any order from the file, and the order decides which of two equal headers
    // counts. With the same header at columns 4 and 1, sorting makes column 1 the mapped one and
    // column 4 the reported duplicate.
    std::sort(cells.begin(), cells.end(), [](const XlsxCell& a, const XlsxCell& b) { return a.column < b.column; });
    for (const XlsxCell& cell : cells) {
        const QString text = ImportWorkbook::cellText(&cell);
        if (text.isEmpty()) continue;
        const ImportColumn* column = columnForHeader(sheet, text);
        if (!column) {
            read.problems.push_back(ImportProblem{sheet, header->number, std::nullopt, ImportProblemCode::unknownColumn,
                                                  {{QStringLiteral("header"), text}}});
            continue;
        }
        if (mappedKeys.contains(column->key)) {
            read.problems.push_back(ImportProblem{sheet, header->number, column->key, ImportProblemCode::duplicateColumn,
                                                  {{QStringLiteral("header"), text}}});
            continue;
        }
        mappedKeys.insert(column->key, cell.column);
        mapped.emplace_back(cell.column, column->key);
    }
    for (const ImportColumn& column : importSheetColumns(sheet)) {
        if (column.required && !mappedKeys.contains(column.key)) {
            read.problems.push_back(ImportProblem{sheet, header->number, column.key, ImportProblemCode::missingColumn,
                                                  {{QStringLiteral("header"), column.joinedHeader()}}});
        }
    }

    for (const XlsxRow& row : source.rows) {
        if (row.number <= header->number) continue;
        const int reach = row.columnCount();
        ImportRow kept{row.number, {}};
        bool hasValue = false;
        for (const auto& [position, key] : mapped) {
            // Positions are 0-based and reach is the row's highest column plus one. A row with
            // cells at 0 and 2 has reach 3: a mapped column 1 is stored as empty text, while a
            // mapped column 5 gets no key at all. Users of the row must treat both as blank.
            if (position >= reach) continue;
            const QString text = ImportWorkbook::cellText(row.cellAt(position));
            hasValue = hasValue || !text.isEmpty();
            kept.values.insert(key, text);
        }
        // Only mapped columns count here, so a row whose sole text stands under an unknown header
        // is dropped. The kept rows retain their sheet numbers, which may have gaps.
        if (hasValue) read.rows.push_back(std::move(kept));
    }
    return read;
}

bool startsWith(const QByteArray& bytes, std::initializer_list<unsigned char> signature) {
    if (bytes.size() < static_cast<qsizetype>(signature.size())) return false;
    qsizetype i = 0;
    for (const unsigned char expected : signature) {
        // Plain char may be signed: without the cast, byte 0xD0 would compare as -48 against 208
        // and not match.
        if (static_cast<unsigned char>(bytes[i++]) != expected) return false;
    }
    return true;
}

}  // namespace

ImportWorkbook ImportWorkbook::read(const QByteArray& bytes) {
    if (bytes.isEmpty()) throw UnreadableImportException(UnreadableImportReason::empty);
    // The compound-document container of old .xls files (and of password-protected workbooks).
    if (startsWith(bytes, {0xD0, 0xCF, 0x11, 0xE0})) throw UnreadableImportException(UnreadableImportReason::legacyExcel);
    // Any zip archive passes this check; one that holds no workbook fails in the decoder below and
    // is reported as unopenable.
    if (!startsWith(bytes, {'P', 'K'})) throw UnreadableImportException(UnreadableImportReason::notExcel);
    XlsxWorkbook workbook;
    try {
        workbook = readXlsxWorkbook(bytes);
    } catch (const XlsxReadError& error) {
        // This handler must stand before the std::exception one, which would also catch the error
        // and lose its refusal.
        throw UnreadableImportException(UnreadableImportReason::unopenable, error.reason(), error.refusal());
    } catch (const std::exception& error) {
        throw UnreadableImportException(UnreadableImportReason::unopenable, QString::fromUtf8(error.what()));
    }

    // Two sheets under one normalised name: the later in the workbook wins.
    QHash<QString, const XlsxSheet*> sheetsByName;
    // The map points into workbook.sheets, so that vector must not change while the map is in use.
    for (const XlsxSheet& sheet : workbook.sheets) sheetsByName.insert(normalised(sheet.name), &sheet);

    std::map<ImportSheet, std::vector<ImportRow>> rowsBySheet;
    std::vector<ImportProblem> problems;
    try {
        for (const ImportSheet sheet : kImportSheets) {
            const XlsxSheet* found = sheetsByName.value(normalised(importSheetEnglishName(sheet)));
            // The Arabic name is tried only when no sheet has the English one; if both are
            // present, the Arabic sheet is not read.
            if (!found) found = sheetsByName.value(normalised(importSheetArabicName(sheet)));
            if (!found) continue;
            SheetRead read = readSheet(sheet, *found);
            for (ImportProblem& problem : read.problems) problems.push_back(std::move(problem));
            if (!read.rows.empty()) rowsBySheet.emplace(sheet, std::move(read.rows));
        }
    } catch (const std::bad_alloc&) {
        // Refused like any workbook that cannot be read: nothing of it was taken.
        throw UnreadableImportException(UnreadableImportReason::unopenable, QStringLiteral("The workbook is too large to read in memory"));
    }
    return ImportWorkbook(std::move(rowsBySheet), std::move(problems));
}

QString ImportWorkbook::cellText(const XlsxCell* cell) {
    if (!cell) return {};
    switch (cell->kind) {
    case XlsxCellKind::Date:
    case XlsxCellKind::DateTime: {
        const QDate date = cell->date;
        if (!date.isValid()) return {};
        return QStringLiteral("%1-%2-%3")
            .arg(date.year(), 4, 10, QLatin1Char('0'))
            .arg(date.month(), 2, 10, QLatin1Char('0'))
            .arg(date.day(), 2, 10, QLatin1Char('0'));
    }
    case XlsxCellKind::Time: return cell->time.toString(QStringLiteral("HH:mm:ss"));
    case XlsxCellKind::Real:
        // The bound keeps the cast within long long and the whole number exact. A cell written 5.0
        // or 1e3 gives "5" or "1000", while 2.5 falls through to the shortest form that reads back
        // as the same double.
        if (std::isfinite(cell->number) && std::trunc(cell->number) == cell->number && std::fabs(cell->number) < 1e15) {
            return QString::number(static_cast<long long>(cell->number));
        }
        return QString::number(cell->number, 'g', QLocale::FloatingPointShortest);
    case XlsxCellKind::Boolean: return cell->boolean ? QStringLiteral("true") : QStringLiteral("false");
    case XlsxCellKind::Integer:
    case XlsxCellKind::Text:
    // Integers use the digits as written in the file, not the double, so leading zeros and long
    // digit strings survive.
    case XlsxCellKind::Error: return cell->text.trimmed();
    }
    return {};
}

ImportWorkbook::ImportWorkbook(std::map<ImportSheet, std::vector<ImportRow>> rowsBySheet,
                               std::vector<ImportProblem> headerProblems)
    : headerProblems_(std::move(headerProblems)) {
    for (auto& [sheet, rows] : rowsBySheet) {
        if (!rows.empty()) rowsBySheet_.emplace(sheet, std::move(rows));
    }
}

const std::vector<ImportRow>& ImportWorkbook::of(ImportSheet sheet) const {
    // Static, because the caller receives a reference that must outlive this call.
    static const std::vector<ImportRow> none;
    const auto found = rowsBySheet_.find(sheet);
    return found == rowsBySheet_.end() ? none : found->second;
}

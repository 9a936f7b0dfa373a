#pragma once

#include "data/import/import_problem.h"
#include "data/import/import_row.h"
#include "data/import/import_sheet.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <vector>

// A filled-in import workbook read as text: the data rows of every template sheet found, keyed
// by column, and the problems of its header rows. All value rules are the planner's.
struct XlsxCell;

class ImportWorkbook {
public:
    // Refuses what is not an xlsx workbook at all with UnreadableImportException; problems of the
    // header rows are kept and reading goes on, so planning can report the rows too.
    static ImportWorkbook read(const QByteArray& bytes);

    // The text of a cell as planning reads it: dates as "2026-04-01" (the time of day dropped),
    // whole numbers below 10^15 without a fraction, anything else as its own text, trimmed; an
    // absent cell is empty.
    static QString cellText(const XlsxCell* cell);

    ImportWorkbook() = default;
    // Rows of a sheet with none are not kept.
    ImportWorkbook(std::map<ImportSheet, std::vector<ImportRow>> rowsBySheet, std::vector<ImportProblem> headerProblems);

    // The rows of the sheet in sheet order; empty when the workbook has none.
    const std::vector<ImportRow>& of(ImportSheet sheet) const;
    const std::map<ImportSheet, std::vector<ImportRow>>& rowsBySheet() const { return rowsBySheet_; }
    const std::vector<ImportProblem>& headerProblems() const { return headerProblems_; }

private:
    std::map<ImportSheet, std::vector<ImportRow>> rowsBySheet_;
    std::vector<ImportProblem> headerProblems_;
};

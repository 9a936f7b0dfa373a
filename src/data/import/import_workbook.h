#pragma once

#include "data/import/import_problem.h"
#include "data/import/import_row.h"
#include "data/import/import_sheet.h"

#include <QByteArray>

#include <map>
#include <vector>

// A filled-in import workbook read as text: the data rows of every template sheet found, keyed
// by column, and the problems of its header rows. All value rules are the planner's.
class ImportWorkbook {
public:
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

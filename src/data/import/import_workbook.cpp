#include "data/import/import_workbook.h"

ImportWorkbook::ImportWorkbook(std::map<ImportSheet, std::vector<ImportRow>> rowsBySheet,
                               std::vector<ImportProblem> headerProblems)
    : headerProblems_(std::move(headerProblems)) {
    for (auto& [sheet, rows] : rowsBySheet) {
        if (!rows.empty()) rowsBySheet_.emplace(sheet, std::move(rows));
    }
}

const std::vector<ImportRow>& ImportWorkbook::of(ImportSheet sheet) const {
    static const std::vector<ImportRow> none;
    const auto found = rowsBySheet_.find(sheet);
    return found == rowsBySheet_.end() ? none : found->second;
}

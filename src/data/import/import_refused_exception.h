#pragma once

#include "data/import/import_problem.h"

#include <stdexcept>
#include <vector>

// The import planned the workbook again inside its transaction and found problems (the books
// changed since the preview, or the file was never clean); nothing was written.
class ImportRefusedException : public std::runtime_error {
public:
    explicit ImportRefusedException(std::vector<ImportProblem> problems);

    const std::vector<ImportProblem>& problems() const { return problems_; }

private:
    std::vector<ImportProblem> problems_;
};

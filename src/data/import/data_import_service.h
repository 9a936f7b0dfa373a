#pragma once

#include "core/platform/clock.h"
#include "data/import/import_plan.h"
#include "data/import/import_result.h"
#include "data/import/import_workbook.h"
#include "data/repositories/fiscal_period.h"

#include <cstdint>
#include <optional>

class AppDatabase;

// Brings a read import workbook into the open company: `plan` checks it against the books and
// writes nothing; `apply` writes all of it in one transaction, or nothing.
class DataImportService {
public:
    // Voucher dates are checked against `period` as on the voucher screen; without one no date is.
    explicit DataImportService(AppDatabase& db, std::optional<FiscalPeriod> period = std::nullopt, Clock clock = systemClock());

    // What the workbook would add and every problem found in it. Bad content never throws; a
    // database failure does.
    ImportPlan plan(const ImportWorkbook& workbook) const;

    // Only a manager or an owner may import: anyone else, and an operator who is missing or
    // inactive, is refused with PermissionDeniedException before anything is read. Plans again
    // inside one write transaction and throws ImportRefusedException unless that plan can be
    // imported; any refusal of the repositories or the posting gate rolls everything back.
    ImportResult apply(const ImportWorkbook& workbook, std::int64_t operatorId) const;

private:
    AppDatabase& db_;
    std::optional<FiscalPeriod> period_;
    Clock clock_;
};

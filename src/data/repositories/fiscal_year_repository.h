#pragma once

#include "core/platform/clock.h"
#include "core/platform/user_folders.h"
#include "data/db/registry/app_registry_database.h"
#include "data/repositories/year_close.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

class QObject;
class TableWatch;

// The moments of a close at which a test may make it fail, in the order they come.
enum class YearCloseStage {
    checked,          // every check passed, nothing written yet
    newFileFilled,    // inside the new file's transaction, after its last row
    newFileCommitted,  // the new file committed, before any audit row
    beforeRegistry,   // the closing year's audit rows written, the registry not yet changed
    beforeRegistryCommit,  // both years in the registry's open transaction, the new file's audit row written
};

// The two company files a close writes, as far as they are open at a stage.
struct YearCloseFiles {
    AppDatabase* closing = nullptr;
    AppDatabase* fresh = nullptr;
};

// The fiscal years of the companies in the registry, and the close of a year into the next
// year's file.
//
// A close either completes or leaves everything as it was. It holds the write lock of the closing
// year's file from its first check to the registry step, so nothing can be posted in between and
// left behind. Everything that can fail is written before the registry commits, which is the one
// point of no return: the new file whole with its first audit row, and room on the disk for what
// follows. After it only the closing year's audit rows commit, into that room; should they fail
// all the same, the registry is put back. The new file is created under a name nobody holds, and a
// failure removes it with its side files, and nothing else. A close is refused, with nothing
// changed, while another program has the closing year's file open.
class FiscalYearRepository : public YearCloser {
public:
    // Removes the company file of a name (without ".sqlite") with the files SQLite keeps beside it.
    using DeleteCompanyFile = std::function<void(const QString& stem)>;
    using StageHook = std::function<void(YearCloseStage, const YearCloseFiles&)>;

    FiscalYearRepository(AppRegistryDatabase& registry, UserFolders folders, DeleteCompanyFile deleteCompanyFile,
                         Clock clock = systemClock());

    // The company's years, oldest start first.
    std::vector<FiscalYear> yearsOf(std::int64_t companyId) const;
    // The registry row of one of the company's years, now and after every change of the
    // registry's years, whoever made it (a close, another window).
    TableWatch* watchYear(std::int64_t companyId, std::int64_t fiscalYearId, QObject* context,
                          std::function<void(FiscalYear)> onResult, std::function<void(std::exception_ptr)> onError = {}) const;

    // Checks, in this order: the operator's role in the closing year's own operators, a year
    // already closed, a year not yet over, the dates of the new year, drafts, pending approvals,
    // unsent e-invoices and sales without one (both skipped with `ignoreEInvoiceWarnings`), ledger
    // balances that disagree with their postings, an unbalanced trial balance, stock below zero.
    OpenedYear closeYear(std::int64_t companyId, std::int64_t fiscalYearId, bool ignoreEInvoiceWarnings,
                         const QDateTime& newYearEnd, const QDateTime& newYearStart, std::int64_t operatorId) override;

    // Called at each stage of a close; a test throws from it to see the close undone.
    void setStageHook(StageHook hook) { stageHook_ = std::move(hook); }

    // The id of the location holding the most of an item, above zero; the first of equals wins.
    static std::optional<std::int64_t> largestLocation(const std::vector<std::pair<std::int64_t, BigInt>>& quantities);

private:
    AppRegistryDatabase& registry_;
    UserFolders folders_;
    DeleteCompanyFile deleteCompanyFile_;
    Clock clock_;
    StageHook stageHook_;
};

// The registry row of a company's year; a year not in the registry, or of another company, is a
// state error.
FiscalYear fiscalYearOf(AppRegistryDatabase& registry, std::int64_t companyId, std::int64_t fiscalYearId);

#pragma once

#include "core/money/big_int.h"
#include "core/platform/user_folders.h"
#include "data/db/registry/app_registry_database.h"
#include "data/repositories/consolidated_summary.h"

#include <QDateTime>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppDatabase;
class QObject;
class TableWatch;

// A company made by `createCompany`: its registry ids and its new, open, seeded file.
struct CreatedCompany {
    std::int64_t companyId = 0;
    std::unique_ptr<AppDatabase> database;
    std::int64_t fiscalYearId = 0;
};

// The companies and their fiscal years in the registry, as far as the frame of the program needs
// them: listing, finding the open year, opening a year's file, creating a company with its first
// year and seeded file, and walking the tree of parent and subsidiary companies. It keeps nothing
// between calls; every answer is read at the time of the call. Calls are synchronous: screens run
// them on the registry's worker.
class CompanyRepository {
public:
    CompanyRepository(AppRegistryDatabase& registry, UserFolders folders, std::function<QDateTime()> clock);

    AppRegistryDatabase& registry() const { return registry_; }

    // Every company not archived, in stored order.
    std::vector<Company> companies() const;
    // The list of `companies`, now and after every change of the companies table, handed to
    // `onResult` on the thread of `context` while it exists.
    TableWatch* watchCompanies(QObject* context, std::function<void(std::vector<Company>)> onResult,
                               std::function<void(std::exception_ptr)> onError = {}) const;

    // The one fiscal year of the company that is not closed; none or several is a state error.
    FiscalYear getActiveFiscalYear(std::int64_t companyId) const;

    // Every fiscal year of the company, oldest start first.
    std::vector<FiscalYear> fiscalYearsOf(std::int64_t companyId) const;

    // A new connection to the year's file, read-only exactly when the year is closed. Nothing
    // touches the disk before its first statement. The caller owns it.
    std::unique_ptr<AppDatabase> openFiscalYear(const FiscalYear& year) const;

    // Writes the company row and its first year's row under one new file name, creates that
    // file and seeds it with the base currency and the system ledger groups. Nothing is undone
    // when a later step fails.
    CreatedCompany createCompany(const QString& name, const QString& baseCurrencyIsoCode,
                                 const QString& baseCurrencySymbol, const QDateTime& firstDay,
                                 const QDateTime& lastDay, std::optional<std::int64_t> parentCompanyId) const;

    // Writes into every registered year's file what the registry says of it, where the file does
    // not hold it yet (a file made before files carried it) or holds something else, so that the
    // list of companies can be built again from the files. A file that is missing or cannot be
    // written is left as it is: the books never depend on this. Gives how many files were written.
    int recordYearsInBooks() const;

    // The companies directly under `companyId`, not archived, in stored order.
    std::vector<Company> subsidiariesOf(std::int64_t companyId) const;
    // Every company below `companyId` at any depth, children before grandchildren; a loop in the
    // parent links ends the walk, and archived companies hide everything below them.
    std::vector<Company> descendantsOf(std::int64_t companyId) const;

    // The company's figures and those of every subsidiary below it, as of today. Figures of a
    // subsidiary in another currency are translated with the rates kept in the company's own
    // books: its balances at the latest rate, its income and expenses at the average over its
    // year. `database` is the company's open year, left open; without it the open year is opened
    // for the call. Every file opened here is closed again, also when the summary fails.
    ConsolidatedSummary consolidatedSummary(std::int64_t companyId, AppDatabase* database = nullptr) const;

    // "company_" and the first 8 characters of a new random version-4 UUID.
    static QString newCompanyFileName();
    // The decimal places of a base currency by its ISO code.
    static int decimalPlacesFor(const QString& isoCode);

private:
    AppRegistryDatabase& registry_;
    UserFolders folders_;
    std::function<QDateTime()> clock_;
};

// An amount in minor units of one currency turned into minor units of another at `rate`, exactly:
// the rate is taken to 9 decimal places and the result rounds half away from zero. A rate that is
// not finite is refused.
BigInt translateMinor(const BigInt& amountMinor, int fromDecimals, int toDecimals, double rate);

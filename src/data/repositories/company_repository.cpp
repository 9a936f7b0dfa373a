/*
 * Works over two kinds of database: the registry, which lists companies and their fiscal years,
 * and the book files those years name. Lookups query the registry afresh, and opening a registered
 * year passes a check on the file before SQLite runs a statement. Consolidation fixes the day,
 * walks the tree below a company, and adds up the reports of one open year after another,
 * translating figures where base currencies differ. The parent's books have to be open before any
 * subsidiary is handled, because the exchange rates are read from them.
 */
#include "data/repositories/company_repository.h"

#include "data/db/app_database.h"
#include "data/db/seed/default_chart_of_accounts.h"
#include "data/db/sql/column_types.h"
#include "data/db/sql/table_watch.h"
#include "data/repositories/company_file_claim.h"
#include "data/repositories/company_file_missing_exception.h"
#include "data/repositories/reports_repository.h"

#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Multiplying whole numbers keeps the scale exact at any size, which a floating-point power would
// not. An exponent of zero or below skips the loop and gives 1.
BigInt powerOfTen(int exponent) {
    BigInt result = 1;
    for (int i = 0; i < exponent; ++i) result *= 10;
    return result;
}

// The currency a company file keeps its books in: the one marked as base, else the first.
Currency baseCurrencyOf(AppDatabase& db) {
    // Ordering by id makes the choice repeatable: the lowest id wins among several marked
    // currencies, and also when none is marked.
    const std::vector<Currency> currencies = db.currencies().select(QStringLiteral("ORDER BY id"));
    if (currencies.empty()) throw std::logic_error("Bad state: the company file has no currency (no element)");
    const auto base = std::find_if(currencies.begin(), currencies.end(), [](const Currency& c) { return c.isBaseCurrency; });
    return base == currencies.end() ? currencies.front() : *base;
}

// A registered year's books, refused when the file is missing or empty: opened, SQLite would make
// the one and write a whole new empty schema into the other. Looked at before SQLite sees the file.
std::unique_ptr<AppDatabase> registeredBooks(std::unique_ptr<AppDatabase> books) {
    // This check comes in time only because a connection leaves the disk alone until its first
    // statement, so a caller must run nothing on the books before handing them over.
    const QFileInfo file(books->filePath());
    // The second argument tells the two cases apart: true for a file that is there but empty,
    // false for one that is missing.
    if (!file.exists() || file.size() == 0) throw CompanyFileMissingException(file.fileName(), file.exists());
    return books;
}

struct TranslationRates {
    double average = 0;
    double closing = 0;
    QDate closingDate;
};

// The rates of a currency in the parent's books: the latest on or before the as-of day is the
// closing rate; the average is over the rate in force when the subsidiary's year began and every
// later one.
std::optional<TranslationRates> translationRates(AppDatabase& parent, const QString& isoCode, const QDateTime& yearStart,
                                                 const QDate& asOf) {
    const std::vector<Currency> currency = parent.currencies().select(QStringLiteral("WHERE iso_code = ? LIMIT 1"), {isoCode});
    if (currency.empty()) return std::nullopt;
    // Midnight at the start of the next local day, compared with a strict less-than, takes in the
    // whole as-of day: a rate stamped 18:00 that day counts, one stamped 00:00 the day after does
    // not.
    const QDateTime dayAfter(asOf.addDays(1), QTime(0, 0));
    // Zero and negative rates are dropped here, so they reach neither the average nor the closing
    // rate. The ascending order matters below: the last row has to be the latest, and of equal
    // dates the one with the higher id.
    const std::vector<ExchangeRate> rates = parent.exchangeRates().select(
        QStringLiteral("WHERE currency_id = ? AND rate_to_base > 0 AND rate_date < ? ORDER BY rate_date, id"),
        {currency.front().id, dateTimeToUnixSeconds(dayAfter)});
    if (rates.empty()) return std::nullopt;

    std::vector<double> averaged;
    const ExchangeRate* inForceAtStart = nullptr;
    // Since dates ascend, each match overwrites the one before, leaving the last rate dated at or
    // before the year's start. The pointer stays valid because the vector is not changed
    // afterwards.
    for (const ExchangeRate& rate : rates) {
        if (rate.rateDate <= yearStart) {
            inForceAtStart = &rate;
        } else {
            averaged.push_back(rate.rateToBase);
        }
    }
    // Rates of 80 before the year and 82 and 84 within it average to 246 / 3 = 82, with 84 as the
    // closing rate. Each rate weighs the same however long it was in force. As the rows are not
    // empty, at least one value is averaged and the division is never by zero.
    if (inForceAtStart) averaged.insert(averaged.begin(), inForceAtStart->rateToBase);
    double sum = 0;
    for (const double rate : averaged) sum += rate;
    return TranslationRates{sum / static_cast<double>(averaged.size()), rates.back().rateToBase, rates.back().rateDate.date()};
}

// The six running totals of a consolidation.
struct ConsolidatedTotals {
    // Sums in minor units of the parent's base currency; figures in another currency must be
    // translated before they are added.
    BigInt assets, liabilitiesAndEquity, stockInHand, income, expenses, translationDifference;

    // Without rates the figures are added as they stand and both decimal counts go unused. With
    // rates, balances take the closing rate and income and expenses the average.
    void add(AppDatabase& db, const std::optional<TranslationRates>& rates = std::nullopt, int fromDecimals = 0, int toDecimals = 0) {
        ReportsRepository reports(db);
        const BalanceSheetResult sheet = reports.balanceSheet();
        const ProfitAndLossResult profitAndLoss = reports.profitAndLoss();
        if (!rates) {
            assets += sheet.totalAssetsMinor;
            liabilitiesAndEquity += sheet.totalLiabilitiesAndEquityMinor;
            stockInHand += sheet.stockInHandMinor;
            income += profitAndLoss.totalIncomeMinor;
            expenses += profitAndLoss.totalExpenseMinor;
            return;
        }
        const auto atClosing = [&](const BigInt& amount) { return translateMinor(amount, fromDecimals, toDecimals, rates->closing); };
        // Whole totals are translated, not single lines, so rounding happens once a figure.
        const BigInt incomeAtAverage = translateMinor(profitAndLoss.totalIncomeMinor, fromDecimals, toDecimals, rates->average);
        const BigInt expensesAtAverage = translateMinor(profitAndLoss.totalExpenseMinor, fromDecimals, toDecimals, rates->average);
        assets += atClosing(sheet.totalAssetsMinor);
        liabilitiesAndEquity += atClosing(sheet.totalLiabilitiesAndEquityMinor);
        stockInHand += atClosing(sheet.stockInHandMinor);
        income += incomeAtAverage;
        expenses += expensesAtAverage;
        // Profit sits in the balance sheet at the closing rate but in income and expenses at the
        // average, and this keeps the gap. Income of 1000 and expenses of 600 at an average of 80
        // give 32000; the same profit of 400 at a closing rate of 85 gives 34000, so 2000 is
        // added.
        translationDifference += atClosing(sheet.currentProfitMinor) - (incomeAtAverage - expensesAtAverage);
    }
};

}  // namespace

// The registry is held by reference and must outlive the repository.
CompanyRepository::CompanyRepository(AppRegistryDatabase& registry, UserFolders folders,
                                     std::function<QDateTime()> clock)
    : registry_(registry), folders_(std::move(folders)), clock_(std::move(clock)) {}

std::vector<Company> CompanyRepository::companies() const {
    return registry_.companies().select(QStringLiteral("WHERE is_archived = 0 ORDER BY rowid"));
}

TableWatch* CompanyRepository::watchCompanies(QObject* context, std::function<void(std::vector<Company>)> onResult,
                                              std::function<void(std::exception_ptr)> onError) const {
    // The query captures this repository, which must therefore outlive the watch.
    return watchQuery<std::vector<Company>>(registry_, {QStringLiteral("companies")}, context,
                                            [this] { return companies(); }, std::move(onResult), std::move(onError));
}

FiscalYear CompanyRepository::getActiveFiscalYear(std::int64_t companyId) const {
    // All open years are fetched instead of just one, so that a second open year is noticed and
    // refused, not picked from at random.
    const std::vector<FiscalYear> open =
        registry_.fiscalYears().select(QStringLiteral("WHERE company_id = ? AND is_closed = 0"), {companyId});
    if (open.empty()) throw std::logic_error("Bad state: the company has no open fiscal year (no element)");
    if (open.size() > 1) throw std::logic_error("Bad state: the company has more than one open fiscal year (too many elements)");
    return open.front();
}

std::vector<FiscalYear> CompanyRepository::fiscalYearsOf(std::int64_t companyId) const {
    return registry_.fiscalYears().select(QStringLiteral("WHERE company_id = ? ORDER BY start_date, id"), {companyId});
}

std::unique_ptr<AppDatabase> CompanyRepository::openFiscalYear(const FiscalYear& year) const {
    return registeredBooks(AppDatabase::forFile(folders_, year.dbFileName, year.isClosed));
}

CreatedCompany CompanyRepository::createCompany(const QString& name, const QString& baseCurrencyIsoCode,
                                                const QString& baseCurrencySymbol, const QDateTime& firstDay,
                                                const QDateTime& lastDay,
                                                std::optional<std::int64_t> parentCompanyId) const {
    // The books are made whole first and the registry takes the company last, in one transaction:
    // a failure anywhere leaves no company in the list and no file in the folder.
    const QString fileName = claimCompanyFileName(registry_, folders_, [] { return newCompanyFileName(); });
    // Declared outside the try block so that the handler can still reach a database that was
    // already opened.
    CreatedCompany created;
    try {
        // Opened directly, because registeredBooks would refuse a file that has not been filled
        // yet.
        created.database = AppDatabase::forFile(folders_, fileName);
        seedDefaultChartOfAccountsIfEmpty(*created.database, decimalPlacesFor(baseCurrencyIsoCode), baseCurrencyIsoCode,
                                          baseCurrencySymbol);
        // The company goes in first because the year's row needs its id. Both rows carry the same
        // file name.
        registry_.transaction([&] {
            auto company = CompaniesCompanion::insert(name, fileName, baseCurrencyIsoCode);
            company.parentCompanyId = parentCompanyId;
            created.companyId = registry_.companies().insert(company);
            created.fiscalYearId =
                registry_.fiscalYears().insert(FiscalYearsCompanion::insert(created.companyId, firstDay, lastDay, fileName));
        });
    } catch (...) {
        // Closed before its files are removed, since Windows does not delete a file that is still
        // open. The pointer is null when opening itself failed.
        if (created.database) created.database->close();
        removeCompanyFiles(folders_, fileName);
        throw;
    }
    return created;
}

std::vector<Company> CompanyRepository::subsidiariesOf(std::int64_t companyId) const {
    return registry_.companies().select(
        QStringLiteral("WHERE is_archived = 0 AND parent_company_id = ? ORDER BY rowid"), {companyId});
}

std::vector<Company> CompanyRepository::descendantsOf(std::int64_t companyId) const {
    // Starting with the company itself keeps it out of its own result: if 1 owns 2 and 2 owns 1,
    // the walk from 1 gives only 2.
    QSet<std::int64_t> seen{companyId};
    std::vector<Company> result;
    std::vector<std::int64_t> frontier{companyId};
    // Goes down one level a round, with one query for each company reached. If 1 owns 2 and 3, and
    // 2 owns 4, the result is 2, 3, 4.
    while (!frontier.empty()) {
        std::vector<std::int64_t> next;
        for (const std::int64_t id : frontier) {
            for (Company& child : subsidiariesOf(id)) {
                if (seen.contains(child.id)) continue;
                seen.insert(child.id);
                next.push_back(child.id);
                // Moved last, once its id has been copied into both other lists.
                result.push_back(std::move(child));
            }
        }
        frontier = std::move(next);
    }
    return result;
}

// A missing file, or a company without exactly one open year, fails the whole summary; only the
// lack of a rate leaves a single subsidiary out.
ConsolidatedSummary CompanyRepository::consolidatedSummary(std::int64_t companyId, AppDatabase* database) const {
    // Read once, so that every subsidiary is measured against the same day even if midnight passes
    // meanwhile.
    const QDate asOf = clock_().toLocalTime().date();
    const std::vector<Company> found = registry_.companies().select(QStringLiteral("WHERE id = ?"), {companyId});
    if (found.size() != 1) throw std::logic_error("Bad state: no company with that id (no element)");
    const Company& parent = found.front();
    const std::vector<Company> subsidiaries = descendantsOf(companyId);

    ConsolidatedTotals totals;
    ConsolidatedSummary summary;
    summary.companiesIncluded = 1;
    summary.asOf = asOf;

    // A file opened here is closed when it goes out of scope, whichever way the call ends.
    std::unique_ptr<AppDatabase> openedParent;
    if (!database) {
        openedParent = openFiscalYear(getActiveFiscalYear(companyId));
        database = openedParent.get();
    }
    const int parentDecimals = static_cast<int>(baseCurrencyOf(*database).decimalPlaces);
    totals.add(*database);

    for (const Company& subsidiary : subsidiaries) {
        const FiscalYear year = getActiveFiscalYear(subsidiary.id);
        // Only read: a subsidiary's books are never written, nor its schema upgraded, from here.
        const std::unique_ptr<AppDatabase> books = registeredBooks(AppDatabase::forFile(folders_, year.dbFileName, true));
        if (subsidiary.baseCurrencyIsoCode == parent.baseCurrencyIsoCode) {
            totals.add(*books);
            ++summary.companiesIncluded;
            continue;
        }
        // Rates come from the parent's books, while the averaging period begins with the
        // subsidiary's own year.
        const auto rates = translationRates(*database, subsidiary.baseCurrencyIsoCode, year.startDate, asOf);
        if (!rates) {
            // Left out of the totals and the count. Companies below it are separate entries in the
            // list and still get their turn.
            summary.notIncluded << subsidiary.name;
            continue;
        }
        const int decimals = static_cast<int>(baseCurrencyOf(*books).decimalPlaces);
        totals.add(*books, rates, decimals, parentDecimals);
        summary.translatedSubsidiaries.push_back(
            TranslatedSubsidiary{subsidiary.name, subsidiary.baseCurrencyIsoCode, rates->closing, rates->closingDate, rates->average});
        ++summary.companiesIncluded;
    }

    summary.totalAssetsMinor = totals.assets;
    summary.totalLiabilitiesAndEquityMinor = totals.liabilitiesAndEquity;
    summary.stockInHandMinor = totals.stockInHand;
    summary.totalIncomeMinor = totals.income;
    summary.totalExpensesMinor = totals.expenses;
    // Translated profit is thus at average rates; the difference to the closing rate is reported
    // separately.
    summary.netProfitMinor = totals.income - totals.expenses;
    summary.currencyTranslationDifferenceMinor = totals.translationDifference;
    return summary;
}

QString CompanyRepository::newCompanyFileName() {
    // Eight hex digits allow about 4.3 billion names, so a repeat is unlikely but possible.
    return QStringLiteral("company_") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
}

int CompanyRepository::decimalPlacesFor(const QString& isoCode) {
    // Every currency offered today has two places; the lookup stays so that a currency with
    // another number is one line away.
    static const QHash<QString, int> places{{QStringLiteral("INR"), 2}, {QStringLiteral("USD"), 2},
                                            {QStringLiteral("SAR"), 2}, {QStringLiteral("AED"), 2},
                                            {QStringLiteral("GBP"), 2}, {QStringLiteral("EUR"), 2}};
    // A code not in the table also gets 2.
    return places.value(isoCode, 2);
}

// Works in whole numbers after fixing the rate. With two decimals on both sides, 12345 at 83.5 is
// 1030807.5 and becomes 1030808; -12345 becomes -1030808.
BigInt translateMinor(const BigInt& amountMinor, int fromDecimals, int toDecimals, double rate) {
    if (!std::isfinite(rate)) throw std::invalid_argument("The exchange rate is not a finite number");
    const BigInt scaledRate(static_cast<long long>(std::llround(rate * 1'000'000'000.0)));
    const BigInt numerator = amountMinor * scaledRate * powerOfTen(toDecimals);
    // Dividing by the source scale handles differing decimals: 1500 with three places at rate 1
    // becomes 150 with two.
    const BigInt denominator = BigInt(1'000'000'000) * powerOfTen(fromDecimals);
    const BigInt quotient = numerator / denominator;
    // Division cuts toward zero and the remainder takes the numerator's sign, so it is made
    // positive before being compared with half the denominator.
    BigInt remainder = numerator % denominator;
    if (remainder < 0) remainder = -remainder;
    if (remainder * 2 < denominator) return quotient;
    // The sign is read from the numerator because the quotient may be 0: -0.5 has to become -1.
    if (numerator < 0) return BigInt(quotient - 1);
    return BigInt(quotient + 1);
}

#include "data/repositories/company_repository.h"

#include "data/db/app_database.h"
#include "data/db/seed/default_chart_of_accounts.h"
#include "data/db/sql/table_watch.h"

#include <QSet>
#include <QUuid>

#include <cmath>
#include <stdexcept>

namespace {

BigInt powerOfTen(int exponent) {
    BigInt result = 1;
    for (int i = 0; i < exponent; ++i) result *= 10;
    return result;
}

}  // namespace

CompanyRepository::CompanyRepository(AppRegistryDatabase& registry, UserFolders folders,
                                     std::function<QDateTime()> clock)
    : registry_(registry), folders_(std::move(folders)), clock_(std::move(clock)) {}

std::vector<Company> CompanyRepository::companies() const {
    return registry_.companies().select(QStringLiteral("WHERE is_archived = 0 ORDER BY rowid"));
}

TableWatch* CompanyRepository::watchCompanies(QObject* context, std::function<void(std::vector<Company>)> onResult,
                                              std::function<void(std::exception_ptr)> onError) const {
    return watchQuery<std::vector<Company>>(registry_, {QStringLiteral("companies")}, context,
                                            [this] { return companies(); }, std::move(onResult), std::move(onError));
}

FiscalYear CompanyRepository::getActiveFiscalYear(std::int64_t companyId) const {
    const std::vector<FiscalYear> open =
        registry_.fiscalYears().select(QStringLiteral("WHERE company_id = ? AND is_closed = 0"), {companyId});
    if (open.empty()) throw std::logic_error("Bad state: the company has no open fiscal year (no element)");
    if (open.size() > 1) throw std::logic_error("Bad state: the company has more than one open fiscal year (too many elements)");
    return open.front();
}

std::unique_ptr<AppDatabase> CompanyRepository::openFiscalYear(const FiscalYear& year) const {
    return AppDatabase::forFile(folders_, year.dbFileName, year.isClosed);
}

CreatedCompany CompanyRepository::createCompany(const QString& name, const QString& baseCurrencyIsoCode,
                                                const QString& baseCurrencySymbol, const QDateTime& firstDay,
                                                const QDateTime& lastDay,
                                                std::optional<std::int64_t> parentCompanyId) const {
    const QString fileName = newCompanyFileName();

    auto company = CompaniesCompanion::insert(name, fileName, baseCurrencyIsoCode);
    company.parentCompanyId = parentCompanyId;
    CreatedCompany created;
    created.companyId = registry_.companies().insert(company);
    created.fiscalYearId =
        registry_.fiscalYears().insert(FiscalYearsCompanion::insert(created.companyId, firstDay, lastDay, fileName));

    created.database = AppDatabase::forFile(folders_, fileName);
    seedDefaultChartOfAccountsIfEmpty(*created.database, decimalPlacesFor(baseCurrencyIsoCode), baseCurrencyIsoCode,
                                      baseCurrencySymbol);
    return created;
}

std::vector<Company> CompanyRepository::subsidiariesOf(std::int64_t companyId) const {
    return registry_.companies().select(
        QStringLiteral("WHERE is_archived = 0 AND parent_company_id = ? ORDER BY rowid"), {companyId});
}

std::vector<Company> CompanyRepository::descendantsOf(std::int64_t companyId) const {
    QSet<std::int64_t> seen{companyId};
    std::vector<Company> result;
    std::vector<std::int64_t> frontier{companyId};
    while (!frontier.empty()) {
        std::vector<std::int64_t> next;
        for (const std::int64_t id : frontier) {
            for (Company& child : subsidiariesOf(id)) {
                if (seen.contains(child.id)) continue;
                seen.insert(child.id);
                next.push_back(child.id);
                result.push_back(std::move(child));
            }
        }
        frontier = std::move(next);
    }
    return result;
}

QString CompanyRepository::newCompanyFileName() {
    return QStringLiteral("company_") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
}

int CompanyRepository::decimalPlacesFor(const QString& isoCode) {
    // Every currency offered today has two places; the lookup stays so that a currency with
    // another number is one line away.
    static const QHash<QString, int> places{{QStringLiteral("INR"), 2}, {QStringLiteral("USD"), 2},
                                            {QStringLiteral("SAR"), 2}, {QStringLiteral("AED"), 2},
                                            {QStringLiteral("GBP"), 2}, {QStringLiteral("EUR"), 2}};
    return places.value(isoCode, 2);
}

BigInt translateMinor(const BigInt& amountMinor, int fromDecimals, int toDecimals, double rate) {
    if (!std::isfinite(rate)) throw std::invalid_argument("The exchange rate is not a finite number");
    const BigInt scaledRate(static_cast<long long>(std::llround(rate * 1'000'000'000.0)));
    const BigInt numerator = amountMinor * scaledRate * powerOfTen(toDecimals);
    const BigInt denominator = BigInt(1'000'000'000) * powerOfTen(fromDecimals);
    const BigInt quotient = numerator / denominator;
    BigInt remainder = numerator % denominator;
    if (remainder < 0) remainder = -remainder;
    if (remainder * 2 < denominator) return quotient;
    if (numerator < 0) return BigInt(quotient - 1);
    return BigInt(quotient + 1);
}

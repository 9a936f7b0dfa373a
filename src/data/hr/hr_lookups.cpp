/*
 * Answers each lookup with a fresh query on the database it holds by reference, keeping no copy,
 * while `baseOf` only searches the list it is given.
 */
#include "data/hr/hr_lookups.h"

#include "data/db/app_database.h"
#include "data/db/sql/table_watch.h"

std::vector<Currency> HrLookups::currencies() const { return db_.currencies().select(QStringLiteral("ORDER BY id")); }

std::vector<Ledger> HrLookups::ledgers() const { return db_.ledgers().select(QStringLiteral("ORDER BY id")); }

TableWatch* HrLookups::watchLedgers(QObject* context, std::function<void(std::vector<Ledger>)> onResult,
                                    std::function<void(std::exception_ptr)> onError) const {
    // The query captures this object, which must therefore outlive the watch that runs it again on
    // changes.
    return watchQuery<std::vector<Ledger>>(db_, {QStringLiteral("ledgers")}, context, [this] { return ledgers(); },
                                           std::move(onResult), std::move(onError));
}

std::optional<CompanyProfileData> HrLookups::companyProfile() const { return db_.companyProfile().selectOne(QStringLiteral("ORDER BY id")); }

std::optional<Currency> HrLookups::baseOf(const std::vector<Currency>& currencies) {
    if (currencies.empty()) return std::nullopt;
    for (const Currency& c : currencies) {
        if (c.isBaseCurrency) return c;
    }
    // No currency is marked as base, so the first in the caller's order serves.
    return currencies.front();
}

#pragma once

#include "data/db/tables/company_profile_table.h"
#include "data/db/tables/currencies_table.h"
#include "data/db/tables/ledgers_table.h"

#include <exception>
#include <functional>
#include <optional>
#include <vector>

class AppDatabase;
class QObject;
class TableWatch;

// What the HR screens read of the company besides its people: the currencies (for the base
// currency), the ledgers a journal may post to and the profile the wages file is addressed from.
class HrLookups {
public:
    explicit HrLookups(AppDatabase& db) : db_(db) {}

    std::vector<Currency> currencies() const;
    std::vector<Ledger> ledgers() const;
    // Every ledger in table order, now and after every change of the ledgers table.
    TableWatch* watchLedgers(QObject* context, std::function<void(std::vector<Ledger>)> onResult,
                             std::function<void(std::exception_ptr)> onError = {}) const;
    std::optional<CompanyProfileData> companyProfile() const;

    // The first currency marked as base, else the first; none for an empty list.
    static std::optional<Currency> baseOf(const std::vector<Currency>& currencies);

private:
    AppDatabase& db_;
};

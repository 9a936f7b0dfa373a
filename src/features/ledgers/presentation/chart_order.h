#pragma once

#include "core/localization/app_language.h"
#include "core/money/money.h"
#include "data/db/tables/currencies_table.h"
#include "data/db/tables/ledger_groups_table.h"
#include "data/db/tables/ledgers_table.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

// How the chart of accounts orders and adds up what it shows. Names compare by UTF-16 code unit,
// never by a locale's collation, so the order is the same on every machine.

struct GroupTreeRow {
    std::int64_t groupId = 0;
    int depth = 0;
};

// The groups depth first: roots, then under each group its children, siblings by display name.
// A group whose parent is missing is left out, and so is a group caught in a loop of parents.
std::vector<GroupTreeRow> groupTreeOrder(const std::vector<LedgerGroup>& groups, AppLanguage language);

// The root and every group below it at any depth; each group is visited once.
std::unordered_set<std::int64_t> descendantGroupIds(const std::vector<LedgerGroup>& groups, std::int64_t rootId);

// Liability, equity and income balances are usually credits; asset and expense ones debits.
bool opensOnCredit(LedgerNature nature);

// The first currency marked base, else the first of the list, else none.
std::optional<Currency> baseCurrencyOf(const std::vector<Currency>& currencies);

// An amount of the chart: minor units in the base currency's places and symbol (2 and none
// without a base currency).
Money chartMoney(const BigInt& minorUnits, const std::optional<Currency>& base);

// The ledgers sorted by name, by code unit; ties keep their stored order.
std::vector<Ledger> ledgersByName(std::vector<Ledger> ledgers);

#pragma once

#include "core/platform/clock.h"
#include "data/db/app_database.h"
#include "data/rbac/access_guard.h"
#include "data/repositories/party_details_input.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

class QObject;
class TableWatch;

// The one writer of the chart of accounts: ledgers, ledger groups, renames, group flags and a
// ledger's party details. Every write passes the access guard and runs in one transaction with its
// change-outbox row (where it has one) and its audit row. The guard is required: a repository
// built by the import checks permissions and audits like any other.
class LedgerRepository {
public:
    LedgerRepository(AppDatabase& db, const AccessGuard& guard, Clock clock = systemClock());

    // Both balances start at the opening amount (signed minor units, debit positive).
    std::int64_t createLedger(std::int64_t currencyId, std::int64_t groupId, const QString& name,
                              const BigInt& openingBalanceMinor = 0) const;
    // A child group must be of its parent's nature (RefusedArgument groupNatureMismatch).
    std::int64_t createGroup(bool isCashOrBank, bool isCurrent, const QString& name, LedgerNature nature,
                             std::optional<std::int64_t> parentGroupId) const;
    // The acting operator must be the one signed in.
    void renameLedger(std::int64_t ledgerId, const QString& name, std::int64_t operatorId) const;
    void updateGroupFlags(std::int64_t groupId, bool isCashOrBank, bool isCurrent, std::int64_t operatorId) const;
    void updatePartyDetails(const PartyDetailsInput& input, std::int64_t ledgerId, std::int64_t operatorId) const;

    std::vector<Ledger> ledgers() const;
    std::vector<LedgerGroup> groups() const;
    std::optional<PartyTaxProfile> partyProfile(std::int64_t ledgerId) const;

    // The lists in storage order, now and after every change, on the thread of `context`.
    TableWatch* watchLedgers(QObject* context, std::function<void(std::vector<Ledger>)> onResult,
                             std::function<void(std::exception_ptr)> onError = {}) const;
    TableWatch* watchGroups(QObject* context, std::function<void(std::vector<LedgerGroup>)> onResult,
                            std::function<void(std::exception_ptr)> onError = {}) const;
    TableWatch* watchPartyProfile(QObject* context, std::int64_t ledgerId,
                                  std::function<void(std::optional<PartyTaxProfile>)> onResult,
                                  std::function<void(std::exception_ptr)> onError = {}) const;

private:
    void logMasterEdit(const QString& action, const Json& after, const Json& before, std::int64_t entityId,
                       const QString& entityType, std::int64_t operatorId) const;

    AppDatabase& db_;
    const AccessGuard& guard_;
    Clock clock_;
};

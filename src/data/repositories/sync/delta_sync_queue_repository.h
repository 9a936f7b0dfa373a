#pragma once

#include "core/money/big_int.h"
#include "data/db/enums.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class AppDatabase;

// The change outbox: one row per recorded change of a record that carries a sync UUID, kept so the
// changes could later be sent elsewhere in order. It is only appended to. Each row is written in
// the transaction of the change it describes, so the queue never holds a change that was rolled
// back and never misses one that was committed.
class DeltaSyncQueueRepository {
public:
    // One counted item of a physical count.
    struct CountedLine {
        std::int64_t stockItemId = 0;
        BigInt countedQuantityMinor;
    };

    // One component line of a production run, as entered.
    struct RunComponent {
        std::int64_t stockItemId = 0;
        std::int64_t godownId = 0;
        BigInt quantityMinor;
    };

    explicit DeltaSyncQueueRepository(AppDatabase& db);

    // Appends one pending row. Runs inside whatever transaction the caller has open and opens none
    // of its own; its errors (the insert check, SQLite, a payload that is not valid UTF-8) reach the
    // caller, whose transaction then rolls back.
    void enqueue(const QString& entitySyncUuid, const QString& entityTable, const QString& operation,
                 const nlohmann::ordered_json& payload) const;

    // The payloads of the writers. Members stand in the order written here; amounts and quantities
    // are decimal text, dates ISO 8601 text, enumeration values their names, ids JSON integers.
    static nlohmann::ordered_json postedVoucherPayload(std::int64_t id, VoucherType voucherType, const QString& voucherNumber,
                                                       const QDateTime& voucherDate);
    static nlohmann::ordered_json reversalVoucherPayload(std::int64_t id, std::int64_t reversalOfVoucherId,
                                                         const QString& voucherNumber);
    static nlohmann::ordered_json referenceVoucherPayload(std::int64_t id, VoucherType voucherType, const QString& voucherNumber);
    static nlohmann::ordered_json createdLedgerPayload(std::int64_t id, const QString& name, std::int64_t groupId,
                                                       std::int64_t currencyId, const BigInt& openingBalanceMinor);
    static nlohmann::ordered_json renamedLedgerPayload(std::int64_t id, const QString& name);
    static nlohmann::ordered_json partyDetailsPayload(std::int64_t id, bool maintainBillWise, std::optional<double> taxRatePercent,
                                                      std::optional<std::int64_t> taxLedgerId,
                                                      std::optional<VatTreatment> defaultVatTreatment);
    static nlohmann::ordered_json createdGroupPayload(std::int64_t id, const QString& name, LedgerNature natureType,
                                                      std::optional<std::int64_t> parentGroupId);
    static nlohmann::ordered_json stockTransferPayload(std::int64_t id, std::int64_t stockItemId, std::int64_t fromGodownId,
                                                       std::int64_t toGodownId, const BigInt& quantityMinor);
    // "lines" is an object keyed by the item ids as decimal text, in the order given.
    static nlohmann::ordered_json physicalCountPayload(std::int64_t id, const QString& countNumber, const QDateTime& countDate,
                                                       std::int64_t godownId, const std::vector<CountedLine>& lines);
    static nlohmann::ordered_json productionRunPayload(std::int64_t id, const QString& runNumber, const QDateTime& runDate,
                                                       std::int64_t finishedItemId, const BigInt& quantityMinor,
                                                       std::int64_t finishedGodownId, const BigInt& additionalCostMinor,
                                                       const std::vector<RunComponent>& components);

    // The date-time as held: "2025-03-01T00:00:00.000", with a trailing "Z" only for a UTC time.
    static std::string isoDateTimeText(const QDateTime& value);

private:
    AppDatabase* db_;
};

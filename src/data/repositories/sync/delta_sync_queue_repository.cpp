/*
 * Turns changes to vouchers, ledgers, groups and stock into JSON payloads and stores them as rows
 * of the sync queue. The payload functions work from their arguments alone and touch no database;
 * a caller passes the result to `enqueue`, which serialises it and inserts one row. `enqueue`
 * opens no transaction of its own, so a caller that wants the change and its queue row to stand or
 * fall together must hold one around both. Ids go out as JSON numbers, `BigInt` figures as decimal
 * text, and keys keep the order in which they are assigned.
 */
#include "data/repositories/sync/delta_sync_queue_repository.h"

#include "data/db/app_database.h"

namespace {

using Json = nlohmann::ordered_json;

std::string text(const QString& value) { return value.toStdString(); }

// Text keeps every digit: a reader that holds JSON numbers as doubles is exact only up to
// 9007199254740992 and would turn 9007199254740993 into that same number. A negative figure keeps
// its minus sign, as in "-2500".
std::string amountText(const BigInt& value) { return value.str(); }

// The payload carries the enum's name and not its number, so reordering the enumerators leaves
// payloads alone, while changing what `enumName` gives alters them.
template <class E>
std::string nameOf(E value) {
    return enumName(value).toStdString();
}

// An absent value becomes an explicit null, so the key is in the payload either way.
template <class T>
Json valueOrNull(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// The voucher payloads take no status argument and write this one, so they suit only vouchers that
// are posted when queued.
const std::string kPosted = enumName(VoucherStatus::posted).toStdString();

}  // namespace

// Only the address is kept, so the database must outlive this object; creating one for a single
// call costs next to nothing.
DeltaSyncQueueRepository::DeltaSyncQueueRepository(AppDatabase& db) : db_(&db) {}

void DeltaSyncQueueRepository::enqueue(const QString& entitySyncUuid, const QString& entityTable, const QString& operation,
                                       const nlohmann::ordered_json& payload) const {
    // Compact: no white space between tokens; text other than ASCII is written as it is.
    const std::string payloadJson = payload.dump();
    // `dump` gives UTF-8 and `fromStdString` reads UTF-8, so names in any script reach the column
    // unchanged.
    db_->deltaSyncQueue().insert(DeltaSyncQueueCompanion::insert(entityTable, entitySyncUuid, operation,
                                                                 QString::fromStdString(payloadJson)));
}

// Milliseconds always have three digits, and only a UTC value is marked: 14:07:09.040 on 5 March
// 2024 gives "2024-03-05T14:07:09.040Z" in UTC and the same text without the Z for a local time.
// Values with another time zone or a fixed offset also go out unmarked, as their own clock
// reading.
std::string DeltaSyncQueueRepository::isoDateTimeText(const QDateTime& value) {
    const QString format = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
    if (value.timeSpec() == Qt::UTC) return text(value.toString(format) + u'Z');
    return text(value.toString(format));
}

Json DeltaSyncQueueRepository::postedVoucherPayload(std::int64_t id, VoucherType voucherType, const QString& voucherNumber,
                                                    const QDateTime& voucherDate) {
    Json payload = Json::object();
    payload["id"] = id;
    payload["voucherType"] = nameOf(voucherType);
    payload["voucherNumber"] = text(voucherNumber);
    payload["voucherDate"] = isoDateTimeText(voucherDate);
    payload["status"] = kPosted;
    return payload;
}

// Names the voucher being reversed by its id and leaves out the type and date that
// `postedVoucherPayload` gives.
Json DeltaSyncQueueRepository::reversalVoucherPayload(std::int64_t id, std::int64_t reversalOfVoucherId,
                                                      const QString& voucherNumber) {
    Json payload = Json::object();
    payload["id"] = id;
    payload["reversalOfVoucherId"] = reversalOfVoucherId;
    payload["voucherNumber"] = text(voucherNumber);
    payload["status"] = kPosted;
    return payload;
}

Json DeltaSyncQueueRepository::referenceVoucherPayload(std::int64_t id, VoucherType voucherType, const QString& voucherNumber) {
    Json payload = Json::object();
    payload["id"] = id;
    payload["voucherType"] = nameOf(voucherType);
    payload["voucherNumber"] = text(voucherNumber);
    payload["status"] = kPosted;
    return payload;
}

Json DeltaSyncQueueRepository::createdLedgerPayload(std::int64_t id, const QString& name, std::int64_t groupId,
                                                    std::int64_t currencyId, const BigInt& openingBalanceMinor) {
    Json payload = Json::object();
    payload["id"] = id;
    payload["name"] = text(name);
    payload["groupId"] = groupId;
    payload["currencyId"] = currencyId;
    payload["openingBalanceMinor"] = amountText(openingBalanceMinor);
    return payload;
}

Json DeltaSyncQueueRepository::renamedLedgerPayload(std::int64_t id, const QString& name) {
    Json payload = Json::object();
    payload["id"] = id;
    payload["name"] = text(name);
    return payload;
}

// All three optional settings are sent each time, so a setting that was cleared shows as null and
// can be told from one left unmentioned.
Json DeltaSyncQueueRepository::partyDetailsPayload(std::int64_t id, bool maintainBillWise, std::optional<double> taxRatePercent,
                                                   std::optional<std::int64_t> taxLedgerId,
                                                   std::optional<VatTreatment> defaultVatTreatment) {
    Json payload = Json::object();
    payload["id"] = id;
    payload["maintainBillWise"] = maintainBillWise;
    payload["taxRatePercent"] = valueOrNull(taxRatePercent);
    payload["taxLedgerId"] = valueOrNull(taxLedgerId);
    // The enum cannot go through `valueOrNull`: the JSON library would by default write an enum as
    // its underlying number.
    payload["defaultVatTreatment"] = defaultVatTreatment ? Json(nameOf(*defaultVatTreatment)) : Json(nullptr);
    return payload;
}

Json DeltaSyncQueueRepository::createdGroupPayload(std::int64_t id, const QString& name, LedgerNature natureType,
                                                   std::optional<std::int64_t> parentGroupId) {
    Json payload = Json::object();
    payload["id"] = id;
    payload["name"] = text(name);
    payload["natureType"] = nameOf(natureType);
    payload["parentGroupId"] = valueOrNull(parentGroupId);
    return payload;
}

Json DeltaSyncQueueRepository::stockTransferPayload(std::int64_t id, std::int64_t stockItemId, std::int64_t fromGodownId,
                                                    std::int64_t toGodownId, const BigInt& quantityMinor) {
    Json payload = Json::object();
    payload["id"] = id;
    payload["stockItemId"] = stockItemId;
    payload["fromGodownId"] = fromGodownId;
    payload["toGodownId"] = toGodownId;
    payload["quantityMinor"] = amountText(quantityMinor);
    return payload;
}

Json DeltaSyncQueueRepository::physicalCountPayload(std::int64_t id, const QString& countNumber, const QDateTime& countDate,
                                                    std::int64_t godownId, const std::vector<CountedLine>& lines) {
    // Starts as an object so that a count without lines gives {} and not null.
    Json counted = Json::object();
    // JSON keys must be text, hence the id is converted. Item 7 counted at 12 and item 9 at 0 give
    // {"7":"12","9":"0"}; a zero count is kept. Each item has one key, so if an item came twice
    // the later line would replace the earlier.
    for (const CountedLine& line : lines) counted[std::to_string(line.stockItemId)] = amountText(line.countedQuantityMinor);
    Json payload = Json::object();
    payload["id"] = id;
    payload["countNumber"] = text(countNumber);
    payload["countDate"] = isoDateTimeText(countDate);
    payload["godownId"] = godownId;
    payload["lines"] = std::move(counted);
    return payload;
}

Json DeltaSyncQueueRepository::productionRunPayload(std::int64_t id, const QString& runNumber, const QDateTime& runDate,
                                                    std::int64_t finishedItemId, const BigInt& quantityMinor,
                                                    std::int64_t finishedGodownId, const BigInt& additionalCostMinor,
                                                    const std::vector<RunComponent>& components) {
    // An array, unlike the keyed lines of a physical count, keeps the order given and lets one
    // item appear twice, for instance when drawn from two locations. Without components it is [].
    Json componentList = Json::array();
    for (const RunComponent& component : components) {
        Json entry = Json::object();
        entry["stockItemId"] = component.stockItemId;
        entry["godownId"] = component.godownId;
        entry["quantityMinor"] = amountText(component.quantityMinor);
        componentList.push_back(std::move(entry));
    }
    Json payload = Json::object();
    payload["id"] = id;
    payload["runNumber"] = text(runNumber);
    payload["runDate"] = isoDateTimeText(runDate);
    payload["finishedItemId"] = finishedItemId;
    payload["quantityMinor"] = amountText(quantityMinor);
    payload["finishedGodownId"] = finishedGodownId;
    payload["additionalCostMinor"] = amountText(additionalCostMinor);
    payload["components"] = std::move(componentList);
    return payload;
}

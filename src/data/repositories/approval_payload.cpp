/*
 * Converts a voucher held for approval to JSON text and back. Writing goes from the voucher
 * through one builder for ledger lines and one for stock lines; reading parses the text and
 * rebuilds the same structure with checked readers. The two directions share key names only as
 * string literals, so a key changed on one side must be changed on the other. Each reader checks
 * the kind of a value before taking it, so bad content surfaces as ReadError with the key's name
 * instead of as a JSON library exception.
 */
#include "data/repositories/approval_payload.h"

#include "data/audit/json_text.h"
#include "data/db/sql/enum_traits.h"
#include "data/repositories/sync/delta_sync_queue_repository.h"

#include <QRegularExpression>

namespace {

Json text(const QString& value) { return JsonText::text(value); }

// An empty optional becomes an explicit null, so the key is still written. On reading, isAbsent
// treats that null like a missing key.
Json optionalText(const std::optional<QString>& value) { return value ? text(*value) : Json(nullptr); }

template <class T>
Json optionalValue(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// Enumerations are stored by name, so reordering the enumerators leaves held payloads readable.
// Renaming one does not: readName would reject the old name.
template <class E>
Json optionalName(const std::optional<E>& value) {
    return value ? Json(enumName(*value).toStdString()) : Json(nullptr);
}

// Written as text because a BigInt can exceed what a JSON reader holds exactly in a number.
// readAmount accordingly refuses a bare JSON number.
Json amount(const BigInt& value) { return value.str(); }

Json dateText(const QDateTime& value) { return DeltaSyncQueueRepository::isoDateTimeText(value); }

// The order of the assignments below is the order of the keys in the text, so moving one changes
// the stored payload even though reading does not depend on it.
Json lineJson(const VoucherLineInput& line) {
    Json allocations = Json::array();
    for (const BillAllocationInput& allocation : line.billAllocations) {
        Json entry = Json::object();
        entry["billReferenceId"] = allocation.billReferenceId;
        entry["amountMinor"] = amount(allocation.amountMinor);
        allocations.push_back(std::move(entry));
    }
    Json json = Json::object();
    json["ledgerId"] = line.ledgerId;
    json["amountMinor"] = amount(line.amountMinor);
    json["currencyId"] = line.currencyId;
    json["exchangeRateSnapshot"] = line.exchangeRateSnapshot;
    json["narration"] = optionalText(line.narration);
    json["lineOrder"] = line.lineOrder;
    json["billAllocations"] = std::move(allocations);
    json["isNewBillReference"] = line.isNewBillReference;
    json["costCentreId"] = optionalValue(line.costCentreId);
    json["vatRole"] = optionalName(line.vatRole);
    json["vatTreatment"] = optionalName(line.vatTreatment);
    json["vatRatePercent"] = optionalValue(line.vatRatePercent);
    return json;
}

Json stockLineJson(const VoucherInventoryLineInput& line) {
    Json json = Json::object();
    json["stockItemId"] = line.stockItemId;
    json["godownId"] = line.godownId;
    json["quantityMinor"] = amount(line.quantityMinor);
    json["rateMinor"] = amount(line.rateMinor);
    json["batchNumber"] = optionalText(line.batchNumber);
    json["expiryDate"] = line.expiryDate ? dateText(*line.expiryDate) : Json(nullptr);
    return json;
}

// ---- Reading ----

using Reader = nlohmann::json;

// Declared noreturn so that functions ending in a call to it, such as readName and parseRoot, need
// no return value after it.
[[noreturn]] void fail(const std::string& message) { throw ApprovalPayload::ReadError("Approval payload: " + message); }

// Returns a reference into the given object, so the object must outlive its use. A null value
// counts as present here and is then refused by the typed reader that receives it.
const Reader& member(const Reader& object, const char* key) {
    if (!object.is_object()) fail(std::string("expected an object holding ") + key);
    const auto it = object.find(key);
    if (it == object.end()) fail(std::string("missing ") + key);
    return *it;
}

// Makes no check that it was given an object. The line readers call member first, which has
// already refused anything else.
bool isAbsent(const Reader& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() || it->is_null();
}

// Accepts only numbers that were parsed as integers. A value written as 3.0 is a real number to
// the parser and is refused.
std::int64_t readInteger(const Reader& value, const char* key) {
    if (!value.is_number_integer()) fail(std::string(key) + " is not a whole number");
    return value.get<std::int64_t>();
}

// Whole numbers pass too, so a rate of 15 reads as 15.0.
double readReal(const Reader& value, const char* key) {
    if (!value.is_number()) fail(std::string(key) + " is not a number");
    return value.get<double>();
}

QString readText(const Reader& value, const char* key) {
    if (!value.is_string()) fail(std::string(key) + " is not text");
    return QString::fromStdString(value.get<std::string>());
}

// The pattern is tested before BigInt sees the text, so "12.5" or an empty string fails with the
// key's name. A leading plus is cut off: "+250" is handed on as "250", while "-250" goes through
// unchanged.
BigInt readAmount(const Reader& value, const char* key) {
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    const QString number = readText(value, key);
    if (!digits.match(number).hasMatch()) fail(std::string(key) + " is not a whole decimal number");
    return BigInt(number.startsWith(u'+') ? number.mid(1).toStdString() : number.toStdString());
}

// QDateTime::fromString reports failure by returning an invalid date rather than by throwing,
// hence the check.
QDateTime readDate(const Reader& value, const char* key) {
    const QDateTime date = QDateTime::fromString(readText(value, key), Qt::ISODateWithMs);
    if (!date.isValid()) fail(std::string(key) + " is not a date-time");
    return date;
}

// Compares against the name of every enumerator and needs an exact, case-sensitive match.
template <class E>
E readName(const Reader& value, const char* key) {
    const QString name = readText(value, key);
    for (const E candidate : enumValues<E>()) {
        if (enumName(candidate) == name) return candidate;
    }
    fail(std::string(key) + " names no value: " + name.toStdString());
}

const Reader& readArray(const Reader& value, const char* key) {
    if (!value.is_array()) fail(std::string(key) + " is not a list");
    return value;
}

// Tolerates absence but not a wrong kind: a missing key or null gives an empty optional, while a
// value that is present must satisfy the reader passed in.
template <class T, class F>
std::optional<T> optionalOf(const Reader& object, const char* key, F read) {
    if (isAbsent(object, key)) return std::nullopt;
    return read(object.at(key), key);
}

VoucherLineInput lineFromJson(const Reader& object) {
    VoucherLineInput line;
    line.ledgerId = readInteger(member(object, "ledgerId"), "ledgerId");
    line.amountMinor = readAmount(member(object, "amountMinor"), "amountMinor");
    line.currencyId = readInteger(member(object, "currencyId"), "currencyId");
    line.exchangeRateSnapshot = readReal(member(object, "exchangeRateSnapshot"), "exchangeRateSnapshot");
    line.narration = optionalOf<QString>(object, "narration", readText);
    line.lineOrder = readInteger(member(object, "lineOrder"), "lineOrder");
    // Allocations may be missing, which leaves the list empty. Once an entry is there, both of its
    // fields are required.
    if (!isAbsent(object, "billAllocations")) {
        for (const Reader& entry : readArray(object.at("billAllocations"), "billAllocations")) {
            line.billAllocations.push_back(BillAllocationInput{
                readInteger(member(entry, "billReferenceId"), "billReferenceId"),
                readAmount(member(entry, "amountMinor"), "amountMinor"),
            });
        }
    }
    // Without the key the flag keeps the default of VoucherLineInput.
    if (!isAbsent(object, "isNewBillReference")) {
        const Reader& flag = object.at("isNewBillReference");
        if (!flag.is_boolean()) fail("isNewBillReference is not true or false");
        line.isNewBillReference = flag.get<bool>();
    }
    line.costCentreId = optionalOf<std::int64_t>(object, "costCentreId", readInteger);
    line.vatRole = optionalOf<VatLineRole>(object, "vatRole", readName<VatLineRole>);
    line.vatTreatment = optionalOf<VatTreatment>(object, "vatTreatment", readName<VatTreatment>);
    line.vatRatePercent = optionalOf<double>(object, "vatRatePercent", readReal);
    return line;
}

VoucherInventoryLineInput stockLineFromJson(const Reader& object) {
    VoucherInventoryLineInput line;
    line.stockItemId = readInteger(member(object, "stockItemId"), "stockItemId");
    line.godownId = readInteger(member(object, "godownId"), "godownId");
    line.quantityMinor = readAmount(member(object, "quantityMinor"), "quantityMinor");
    line.rateMinor = readAmount(member(object, "rateMinor"), "rateMinor");
    line.batchNumber = optionalOf<QString>(object, "batchNumber", readText);
    line.expiryDate = optionalOf<QDateTime>(object, "expiryDate", readDate);
    return line;
}

}  // namespace

// Both line lists are written even when empty, because read requires their keys. The voucher's
// type, number and operator are not written, so whoever reads the payload has to set them again.
QString ApprovalPayload::write(const NewVoucher& voucher) {
    Json lines = Json::array();
    for (const VoucherLineInput& line : voucher.lines) lines.push_back(lineJson(line));
    Json stockLines = Json::array();
    for (const VoucherInventoryLineInput& line : voucher.inventoryLines) stockLines.push_back(stockLineJson(line));

    Json payload = Json::object();
    payload["voucherDate"] = dateText(voucher.voucherDate);
    payload["narration"] = optionalText(voucher.narration);
    payload["employeeId"] = optionalValue(voucher.employeeId);
    payload["recordsVatDetail"] = voucher.recordsVatDetail;
    payload["lines"] = std::move(lines);
    payload["inventoryLines"] = std::move(stockLines);
    return QString::fromStdString(JsonText::write(payload));
}

namespace {

// Only the syntax is checked here. Text such as "[]" parses, and is refused later when member
// finds no object.
Reader parseRoot(const QString& json) {
    try {
        return Reader::parse(json.toStdString());
    } catch (const nlohmann::json::exception& e) {
        fail(std::string("not JSON: ") + e.what());
    }
}

}  // namespace

// The parsed root is a temporary that lives until the end of this statement, long enough for the
// reference from member, and the date is returned by value.
QDateTime ApprovalPayload::readVoucherDate(const QString& json) {
    return readDate(member(parseRoot(json), "voucherDate"), "voucherDate");
}

NewVoucher ApprovalPayload::read(const QString& json) {
    // The root needs a name because the loops below iterate over references into it. A temporary
    // inside the loop header could be destroyed before the first pass.
    const Reader root = parseRoot(json);
    NewVoucher voucher;
    voucher.voucherDate = readDate(member(root, "voucherDate"), "voucherDate");
    voucher.narration = optionalOf<QString>(root, "narration", readText);
    voucher.employeeId = optionalOf<std::int64_t>(root, "employeeId", readInteger);
    if (!root.is_object()) fail("expected an object");
    const auto flag = root.find("recordsVatDetail");
    // Unlike isNewBillReference, anything other than a JSON true reads as false here.
    voucher.recordsVatDetail = flag != root.end() && flag->is_boolean() && flag->get<bool>();
    for (const Reader& line : readArray(member(root, "lines"), "lines")) voucher.lines.push_back(lineFromJson(line));
    for (const Reader& line : readArray(member(root, "inventoryLines"), "inventoryLines")) {
        voucher.inventoryLines.push_back(stockLineFromJson(line));
    }
    return voucher;
}

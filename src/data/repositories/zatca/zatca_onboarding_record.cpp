/*
 * Converts a company's onboarding record to and from its stored JSON and derives the record for a
 * later stage. Writing nests the seller and the certificates as objects inside the record. Reading
 * checks the format version before any other key, then takes each value through small helpers that
 * throw `ZatcaFormatError` with the key's name. The record is returned only after the last check,
 * so a failure leaves the caller with nothing half filled.
 */
#include "data/repositories/zatca/zatca_onboarding_record.h"

#include "data/repositories/zatca/zatca_format_error.h"

#include <QTimeZone>

namespace {

using JsonValue = nlohmann::json;

// A version text of 20 characters is still shown in full; one of 21 becomes "of 21 characters".
constexpr qsizetype maxShownVersionLength = 20;

// Being `[[noreturn]]`, it lets the helpers below dereference their iterator straight after the
// check. The message names the key and the expected type, not the value found.
[[noreturn]] void missing(const char* where, const char* key, const char* type) {
    throw ZatcaFormatError(QStringLiteral("The ZATCA onboarding record's %1 \"%2\" must be %3")
                               .arg(QLatin1String(where), QLatin1String(key), QLatin1String(type)));
}

QString text(const JsonValue& object, const char* key, const char* where) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) missing(where, key, "a string");
    return QString::fromStdString(it->get<std::string>());
}

// A missing key and an explicit null both mean no value; any other type than a string still fails.
std::optional<QString> optionalText(const JsonValue& object, const char* key, const char* where) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) missing(where, key, "a string or null");
    return QString::fromStdString(it->get<std::string>());
}

const JsonValue& objectAt(const JsonValue& object, const char* key, const char* where) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_object()) missing(where, key, "an object");
    return *it;
}

template <typename E>
E enumAt(const JsonValue& object, const char* key) {
    // A value that is not a string fails inside `text`, so the error below is only for a string
    // that matches no enumerator.
    const QString name = text(object, key, "key");
    const auto value = enumFromName<E>(name);
    if (!value) throw ZatcaFormatError(QStringLiteral("The ZATCA onboarding record's \"%1\" names no known value").arg(QLatin1String(key)));
    return *value;
}

nlohmann::ordered_json csidJson(const ZatcaCsid& csid) {
    nlohmann::ordered_json object;
    object["requestId"] = csid.requestId.toStdString();
    object["token"] = csid.binarySecurityToken.toStdString();
    object["secret"] = csid.secret.toStdString();
    return object;
}

ZatcaCsid csidFrom(const JsonValue& object, const char* where) {
    return {text(object, "requestId", where), text(object, "token", where), text(object, "secret", where)};
}

// Writes an absent value as null, so the key stays in the stored form.
nlohmann::ordered_json optional(const std::optional<QString>& value) {
    return value ? nlohmann::ordered_json(value->toStdString()) : nlohmann::ordered_json(nullptr);
}

}  // namespace

nlohmann::ordered_json ZatcaSellerIdentity::toJson() const {
    nlohmann::ordered_json object;
    object["name"] = name.toStdString();
    object["vatNumber"] = vatNumber.toStdString();
    object["crn"] = optional(crn);
    // The address serialises itself to text, which is parsed again so that it is stored as a
    // nested object. Stored as a string it would fail the `is_object` test in `fromJson` and be
    // read back as no address.
    object["address"] = address ? nlohmann::ordered_json::parse(address->toJson().toStdString()) : nlohmann::ordered_json(nullptr);
    return object;
}

ZatcaSellerIdentity ZatcaSellerIdentity::fromJson(const JsonValue& object) {
    ZatcaSellerIdentity seller;
    seller.name = text(object, "name", "seller key");
    seller.vatNumber = text(object, "vatNumber", "seller key");
    seller.crn = optionalText(object, "crn", "seller key");
    const auto address = object.find("address");
    // Anything but an object leaves the seller without an address, while an object that lacks,
    // say, "city" fails the whole read.
    if (address != object.end() && address->is_object()) {
        ZatcaPartyAddress read;
        read.street = text(*address, "street", "address key");
        read.buildingNumber = text(*address, "buildingNumber", "address key");
        read.citySubdivision = text(*address, "citySubdivision", "address key");
        read.city = text(*address, "city", "address key");
        read.postalZone = text(*address, "postalZone", "address key");
        read.countryCode = optionalText(*address, "countryCode", "address key").value_or(QStringLiteral("SA"));
        seller.address = read;
    }
    return seller;
}

ZatcaOnboardingRecord ZatcaOnboardingRecord::advancedTo(ZatcaOnboardingStage newStage, const QDateTime& time,
                                                        std::optional<ZatcaCsid> newProductionCsid) const {
    ZatcaOnboardingRecord next = *this;
    next.stage = newStage;
    next.updatedAt = time;
    // Without a new certificate the copied one stays, so a stage change cannot lose it.
    if (newProductionCsid) next.productionCsid = std::move(newProductionCsid);
    return next;
}

QString ZatcaOnboardingRecord::timestamp(const QDateTime& time) {
    // The "Z" is appended as plain text, so the conversion to UTC must come first: 12:30 at +03:00
    // is written as 09:30 with "Z".
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z';
}

nlohmann::ordered_json ZatcaOnboardingRecord::toJson() const {
    nlohmann::ordered_json object;
    // `fromJson` accepts exactly this number, so the two must change together. The assignments
    // from here on also fix the order of the stored keys.
    object["v"] = 1;
    object["environment"] = enumName(environment).toStdString();
    object["stage"] = enumName(stage).toStdString();
    object["seller"] = seller.toJson();
    object["invoiceTypeMap"] = invoiceTypeMap.toStdString();
    object["privateKeyPem"] = privateKeyPem.toStdString();
    object["complianceCsid"] = csidJson(complianceCsid);
    object["productionCsid"] = productionCsid ? csidJson(*productionCsid) : nlohmann::ordered_json(nullptr);
    object["updatedAt"] = timestamp(updatedAt).toStdString();
    return object;
}

ZatcaOnboardingRecord ZatcaOnboardingRecord::fromJson(const JsonValue& object) {
    // Without this test an array would find no "v" and be reported as version null.
    if (!object.is_object()) throw ZatcaFormatError(QStringLiteral("The ZATCA onboarding record is not a JSON object"));
    const auto version = object.find("v");
    // The integer test also turns away 1.0 and "1".
    if (version == object.end() || !version->is_number_integer() || version->get<std::int64_t>() != 1) {
        QString shown = version == object.end() ? QStringLiteral("null")
                        : version->is_string() ? QString::fromStdString(version->get<std::string>())
                                               : QString::fromStdString(version->dump());
        // The record may have been changed outside Kelvaro: a long version is told by its length.
        if (shown.size() > maxShownVersionLength) shown = QStringLiteral("of %1 characters").arg(shown.size());
        throw ZatcaFormatError(QStringLiteral("Unsupported ZATCA onboarding record version ") + shown);
    }
    ZatcaOnboardingRecord record;
    record.environment = enumAt<ZatcaApiEnvironment>(object, "environment");
    record.stage = enumAt<ZatcaOnboardingStage>(object, "stage");
    // Only the seller's presence is checked here; its keys are read last, so a bad "updatedAt" is
    // reported before a missing seller name.
    const JsonValue& seller = objectAt(object, "seller", "key");
    record.invoiceTypeMap = text(object, "invoiceTypeMap", "key");
    record.privateKeyPem = text(object, "privateKeyPem", "key");
    record.complianceCsid = csidFrom(objectAt(object, "complianceCsid", "key"), "complianceCsid key");
    const auto production = object.find("productionCsid");
    // Missing, null or any other non-object means no production certificate yet; an object must
    // have all three texts.
    if (production != object.end() && production->is_object()) record.productionCsid = csidFrom(*production, "productionCsid key");
    const QString updatedAt = text(object, "updatedAt", "key");
    QDateTime time = QDateTime::fromString(updatedAt, Qt::ISODateWithMs);
    // The second attempt reads "2024-03-01 09:30:00Z" as "2024-03-01T09:30:00Z". It works on a
    // copy because `replace` changes the string in place.
    if (!time.isValid()) time = QDateTime::fromString(QString(updatedAt).replace(u' ', u'T'), Qt::ISODateWithMs);
    if (!time.isValid()) throw ZatcaFormatError(QStringLiteral("The ZATCA onboarding record's \"updatedAt\" is not an ISO 8601 time"));
    record.updatedAt = time.toUTC();
    record.seller = ZatcaSellerIdentity::fromJson(seller);
    return record;
}

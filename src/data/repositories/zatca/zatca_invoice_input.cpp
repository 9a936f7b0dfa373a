/*
 * Maps the enums of an invoice to the codes and fixed texts written on it, and turns a party
 * address into JSON text and back. The reason lookups all go through one table indexed by the
 * enum's value, so the order of the rows and the order of the enumerators must stay the same. The
 * address reader returns none for text it can't use, so its caller has to handle that case.
 */
#include "data/repositories/zatca/zatca_invoice_input.h"

#include <nlohmann/json.hpp>

namespace {

struct ReasonRow {
    const char* code;
    ZatcaVatCategory category;
    const char* text;  // null: the user's own text
};

// Row n belongs to the enumerator with value n: exportOfGoods has the value 3 and so finds
// VATEX-SA-32 in the fourth row. A new reason needs its row at the matching place.
constexpr std::array<ReasonRow, 16> reasonRows{{
    {"VATEX-SA-29", ZatcaVatCategory::exempt, "Financial services mentioned in Article 29 of the VAT Regulations"},
    {"VATEX-SA-29-7", ZatcaVatCategory::exempt, "Life insurance services mentioned in Article 29 of the VAT Regulations"},
    {"VATEX-SA-30", ZatcaVatCategory::exempt, "Real estate transactions mentioned in Article 30 of the VAT Regulations"},
    {"VATEX-SA-32", ZatcaVatCategory::zeroRated, "Export of goods"},
    {"VATEX-SA-33", ZatcaVatCategory::zeroRated, "Export of services"},
    {"VATEX-SA-34-1", ZatcaVatCategory::zeroRated, "The international transport of Goods"},
    {"VATEX-SA-34-2", ZatcaVatCategory::zeroRated, "international transport of passengers"},
    {"VATEX-SA-34-3", ZatcaVatCategory::zeroRated,
     "services directly connected and incidental to a Supply of international passenger transport"},
    {"VATEX-SA-34-4", ZatcaVatCategory::zeroRated, "Supply of a qualifying means of transport"},
    {"VATEX-SA-34-5", ZatcaVatCategory::zeroRated,
     "Any services relating to Goods or passenger transportation, as defined in article twenty five of these Regulations"},
    {"VATEX-SA-35", ZatcaVatCategory::zeroRated, "Medicines and medical equipment"},
    {"VATEX-SA-36", ZatcaVatCategory::zeroRated, "Qualifying metals"},
    {"VATEX-SA-EDU", ZatcaVatCategory::zeroRated, "Private education to citizen"},
    {"VATEX-SA-HEA", ZatcaVatCategory::zeroRated, "Private healthcare to citizen"},
    {"VATEX-SA-MLTRY", ZatcaVatCategory::zeroRated, "supply of qualified military goods"},
    {"VATEX-SA-OOS", ZatcaVatCategory::outOfScope, nullptr},
}};
// Catches a reason added on one side only. It compares counts, so two swapped rows would still
// compile.
static_assert(reasonRows.size() == EnumTraits<ZatcaExemptionReason>::names.size());

// at() throws std::out_of_range for a value cast from outside the enum instead of reading past the
// table.
const ReasonRow& rowOf(ZatcaExemptionReason reason) { return reasonRows.at(static_cast<std::size_t>(reason)); }

}  // namespace

QString zatcaCategoryCode(ZatcaVatCategory category) {
    switch (category) {
    case ZatcaVatCategory::standard: return QStringLiteral("S");
    case ZatcaVatCategory::zeroRated: return QStringLiteral("Z");
    case ZatcaVatCategory::exempt: return QStringLiteral("E");
    case ZatcaVatCategory::outOfScope: return QStringLiteral("O");
    }
    // Reached only by a value outside the four enumerators. Without a default case the compiler
    // can warn when a new category is not handled.
    return {};
}

QString zatcaReasonCode(ZatcaExemptionReason reason) { return QString::fromLatin1(rowOf(reason).code); }

ZatcaVatCategory zatcaReasonCategory(ZatcaExemptionReason reason) { return rowOf(reason).category; }

std::optional<QString> zatcaReasonText(ZatcaExemptionReason reason) {
    const char* text = rowOf(reason).text;
    // A null text gives none rather than an empty string, so a caller can tell that the wording
    // has to come from elsewhere.
    if (!text) return std::nullopt;
    return QString::fromLatin1(text);
}

QString zatcaDocumentTypeCode(ZatcaDocumentType type) {
    switch (type) {
    case ZatcaDocumentType::invoice: return QStringLiteral("388");
    case ZatcaDocumentType::creditNote: return QStringLiteral("381");
    case ZatcaDocumentType::debitNote: return QStringLiteral("383");
    }
    return {};
}

QString ZatcaPartyAddress::toJson() const {
    // The ordered variant writes the keys in the order they are set here, so equal addresses give
    // identical text.
    nlohmann::ordered_json object;
    object["street"] = street.toStdString();
    object["buildingNumber"] = buildingNumber.toStdString();
    object["citySubdivision"] = citySubdivision.toStdString();
    object["city"] = city.toStdString();
    object["postalZone"] = postalZone.toStdString();
    object["countryCode"] = countryCode.toStdString();
    return QString::fromStdString(object.dump());
}

std::optional<ZatcaPartyAddress> ZatcaPartyAddress::fromJson(const QString& json) {
    // The last argument turns exceptions off: malformed text gives a discarded value, which ends
    // as none just as an array or a bare number does.
    const auto parsed = nlohmann::json::parse(json.toStdString(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    // A missing key and a value of another type look the same to the caller: a city of 5 gives
    // none.
    const auto text = [&](const char* key) -> std::optional<QString> {
        const auto it = parsed.find(key);
        if (it == parsed.end() || !it->is_string()) return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    ZatcaPartyAddress address;
    const auto street = text("street");
    const auto building = text("buildingNumber");
    const auto district = text("citySubdivision");
    const auto city = text("city");
    const auto postal = text("postalZone");
    // An empty string counts as present; only an absent or non-string field rejects the address.
    if (!street || !building || !district || !city || !postal) return std::nullopt;
    address.street = *street;
    address.buildingNumber = *building;
    address.citySubdivision = *district;
    address.city = *city;
    address.postalZone = *postal;
    address.countryCode = text("countryCode").value_or(QStringLiteral("SA"));
    return address;
}

#pragma once

#include "core/money/big_int.h"
#include "data/db/sql/enum_traits.h"
#include "data/repositories/zatca/zatca_compliance_document.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The tax categories of an invoice line (UNCL5305 letters S, Z, E and O).
enum class ZatcaVatCategory { standard, zeroRated, exempt, outOfScope };

template <>
struct EnumTraits<ZatcaVatCategory> {
    static constexpr std::string_view typeName = "ZatcaVatCategory";
    static constexpr auto names = std::to_array<std::string_view>({"standard", "zeroRated", "exempt", "outOfScope"});
};

QString zatcaCategoryCode(ZatcaVatCategory category);

// The authority's exemption and zero-rating reasons, each with its code, its category and its text.
enum class ZatcaExemptionReason {
    financialServices, lifeInsurance, realEstate, exportOfGoods, exportOfServices, internationalTransportOfGoods,
    internationalTransportOfPassengers, internationalPassengerTransportServices, qualifyingMeansOfTransport,
    transportRelatedServices, medicinesAndMedicalEquipment, qualifyingMetals, privateEducationToCitizen,
    privateHealthcareToCitizen, qualifiedMilitaryGoods, outOfScope
};

template <>
struct EnumTraits<ZatcaExemptionReason> {
    static constexpr std::string_view typeName = "ZatcaExemptionReason";
    static constexpr auto names = std::to_array<std::string_view>({
        "financialServices", "lifeInsurance", "realEstate", "exportOfGoods", "exportOfServices",
        "internationalTransportOfGoods", "internationalTransportOfPassengers",
        "internationalPassengerTransportServices", "qualifyingMeansOfTransport", "transportRelatedServices",
        "medicinesAndMedicalEquipment", "qualifyingMetals", "privateEducationToCitizen",
        "privateHealthcareToCitizen", "qualifiedMilitaryGoods", "outOfScope"});
};

QString zatcaReasonCode(ZatcaExemptionReason reason);
ZatcaVatCategory zatcaReasonCategory(ZatcaExemptionReason reason);
// The fixed text written for the reason; none for outOfScope, whose text the user types.
std::optional<QString> zatcaReasonText(ZatcaExemptionReason reason);

// The code written as the invoice type: 388, 381 or 383.
QString zatcaDocumentTypeCode(ZatcaDocumentType type);

struct ZatcaPartyAddress {
    QString street;
    QString buildingNumber;
    QString citySubdivision;
    QString city;
    QString postalZone;
    QString countryCode = QStringLiteral("SA");

    // The stored form: an object with exactly the six keys.
    QString toJson() const;
    // Reads the stored form; a missing country code is "SA". None for text that is not such an object.
    static std::optional<ZatcaPartyAddress> fromJson(const QString& json);

    bool operator==(const ZatcaPartyAddress&) const = default;
};

struct ZatcaInvoiceLineInput {
    QString description;
    double quantity = 1;
    BigInt unitPriceMinor;
    BigInt lineTotalMinor;
    double vatRatePercent = 0;
    BigInt vatMinor;
    ZatcaVatCategory category = ZatcaVatCategory::standard;
    std::optional<ZatcaExemptionReason> exemptionReason;
    // The written reason, used only with the reason outOfScope.
    std::optional<QString> exemptionReasonText;
};

// Everything one e-invoice says, already decided and in minor units; its consumers never read the books.
struct ZatcaInvoiceInput {
    std::int64_t voucherId = 0;
    QString invoiceNumber;
    QDateTime issueDateTime;
    bool isSimplified = false;
    ZatcaDocumentType documentType = ZatcaDocumentType::invoice;
    std::optional<QString> billingReferenceId;
    std::optional<QString> adjustmentReason;
    QString sellerName;
    QString sellerVatNumber;
    std::optional<QString> buyerName;
    std::optional<QString> buyerVatNumber;
    std::optional<QString> buyerNationalId;
    std::optional<QString> sellerCrn;
    std::optional<ZatcaPartyAddress> sellerAddress;
    std::optional<ZatcaPartyAddress> buyerAddress;
    QDateTime supplyDate;
    QList<ZatcaInvoiceLineInput> lines;
    BigInt taxExclusiveMinor;
    BigInt vatTotalMinor;
    BigInt taxInclusiveMinor;
};

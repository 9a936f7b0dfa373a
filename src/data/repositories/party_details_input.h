#pragma once

#include "core/money/big_int.h"
#include "data/db/enums.h"

#include <QString>

#include <cstdint>
#include <optional>

// A ledger's party details as a form or the import hands them over: the first four fields go to
// the ledger row, the rest to its party tax profile. A blank text is handed over as absent.
struct PartyDetailsInput {
    bool maintainBillWise = false;
    std::optional<double> taxRatePercent;
    std::optional<std::int64_t> taxLedgerId;
    std::optional<VatTreatment> defaultVatTreatment;
    std::optional<QString> vatRegistrationNumber;
    std::optional<QString> commercialRegistrationNumber;
    std::optional<QString> buyerLegalName;
    std::optional<QString> addressLine1;
    std::optional<QString> city;
    std::optional<QString> postalCode;
    std::optional<QString> buildingNumber;
    std::optional<QString> district;
    std::optional<QString> nationalId;
    QString countryCode = QStringLiteral("SA");
    bool isZatcaApplicable = false;
    std::optional<QString> phoneNumber;
    std::optional<QString> email;
    std::optional<BigInt> creditLimitMinor;
    std::optional<std::int64_t> creditPeriodDays;

    bool operator==(const PartyDetailsInput&) const = default;

    // Nothing a profile row would hold beyond its country code: no such row is created for it.
    bool isEmptyAsProfile() const {
        return !vatRegistrationNumber && !commercialRegistrationNumber && !buyerLegalName && !addressLine1 && !city &&
               !postalCode && !buildingNumber && !district && !nationalId && !phoneNumber && !email && !creditLimitMinor &&
               !creditPeriodDays && !isZatcaApplicable;
    }
};

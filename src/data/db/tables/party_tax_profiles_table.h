/*
 * Declares the row, companion and table types that add tax, address, contact and credit details to
 * a ledger. A profile is a separate row tied to its ledger by ledgerId, so a ledger can exist
 * without one. Only the ledger id is needed to start a profile, since the other columns, id aside,
 * are optional or have a default.
 */
#pragma once

#include "data/db/sql/table.h"

/* The unique reference allows one profile per ledger, so a plain second insert for ledger 12 fails
   and the existing row has to be updated instead. The country code falls back to SA and the ZATCA
   flag to false when left out. The credit columns are optional, which keeps having no limit on
   record apart from a limit of 0. */
#define KELVARO_PARTY_TAX_PROFILES_COLUMNS(C)                                                                \
    C(id, std::int64_t, "id", col::autoId())                                                                 \
    C(ledgerId, std::int64_t, "ledger_id", col::plain().uniqueReferences("ledgers"))                         \
    C(vatRegistrationNumber, std::optional<QString>, "vat_registration_number", col::plain())                \
    C(commercialRegistrationNumber, std::optional<QString>, "commercial_registration_number", col::plain())  \
    C(buyerLegalName, std::optional<QString>, "buyer_legal_name", col::plain())                              \
    C(addressLine1, std::optional<QString>, "address_line1", col::plain())                                   \
    C(addressLine2, std::optional<QString>, "address_line2", col::plain())                                   \
    C(city, std::optional<QString>, "city", col::plain())                                                    \
    C(postalCode, std::optional<QString>, "postal_code", col::plain())                                       \
    C(buildingNumber, std::optional<QString>, "building_number", col::plain())                               \
    C(district, std::optional<QString>, "district", col::plain())                                            \
    C(nationalId, std::optional<QString>, "national_id", col::plain())                                       \
    C(countryCode, QString, "country_code", col::plain().defaultText("SA"))                                  \
    C(isZatcaApplicable, bool, "is_zatca_applicable", col::plain().defaultValue(false))                      \
    C(phoneNumber, std::optional<QString>, "phone_number", col::plain())                                     \
    C(email, std::optional<QString>, "email", col::plain())                                                  \
    C(creditLimitMinor, std::optional<BigInt>, "credit_limit_minor", col::plain())                           \
    C(creditPeriodDays, std::optional<std::int64_t>, "credit_period_days", col::plain())

KELVARO_ROW(PartyTaxProfile, KELVARO_PARTY_TAX_PROFILES_COLUMNS)
KELVARO_HOLDER(PartyTaxProfilesCompanion, KELVARO_PARTY_TAX_PROFILES_COLUMNS,
    static PartyTaxProfilesCompanion insert(std::int64_t ledgerId);)
KELVARO_TABLE(PartyTaxProfilesTable, PartyTaxProfile, PartyTaxProfilesCompanion)

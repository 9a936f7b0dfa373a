/*
 * Declares the company_profile table, which holds the company's legal, address, contact, bank and
 * establishment details along with a stock setting. Most details are optional, so a profile can be
 * created empty and filled in later, and readers must cope with missing values.
 */
#pragma once

#include "data/db/sql/table.h"

/* Numbers such as the postal code, phone and bank account are text, which keeps leading zeros and
   punctuation: 0123 stored as an integer would come back as 123. countryCode is the one text
   column that is not optional, and it falls back to SA. */
#define KELVARO_COMPANY_PROFILE_COLUMNS(C)                                                                   \
    C(id, std::int64_t, "id", col::autoId())                                                                 \
    C(legalName, std::optional<QString>, "legal_name", col::plain())                                         \
    C(addressLine1, std::optional<QString>, "address_line1", col::plain())                                   \
    C(addressLine2, std::optional<QString>, "address_line2", col::plain())                                   \
    C(city, std::optional<QString>, "city", col::plain())                                                    \
    C(postalCode, std::optional<QString>, "postal_code", col::plain())                                       \
    C(countryCode, QString, "country_code", col::plain().defaultText("SA"))                                  \
    C(vatRegistrationNumber, std::optional<QString>, "vat_registration_number", col::plain())                \
    C(commercialRegistrationNumber, std::optional<QString>, "commercial_registration_number", col::plain())  \
    C(phoneNumber, std::optional<QString>, "phone_number", col::plain())                                     \
    C(email, std::optional<QString>, "email", col::plain())                                                  \
    C(bankName, std::optional<QString>, "bank_name", col::plain())                                           \
    C(bankAccountName, std::optional<QString>, "bank_account_name", col::plain())                            \
    C(bankAccountNumber, std::optional<QString>, "bank_account_number", col::plain())                        \
    C(bankIban, std::optional<QString>, "bank_iban", col::plain())                                           \
    C(molEstablishmentId, std::optional<QString>, "mol_establishment_id", col::plain())                      \
    C(wpsEstablishmentId, std::optional<QString>, "wps_establishment_id", col::plain())                      \
    C(wpsBankCode, std::optional<QString>, "wps_bank_code", col::plain())                                    \
    C(allowNegativeStock, bool, "allow_negative_stock", col::plain().defaultValue(false))

/* A profile written from a bare insert() has country SA, negative stock disallowed and no other
   details. Nothing in the columns limits the table to one row. */
KELVARO_ROW(CompanyProfileData, KELVARO_COMPANY_PROFILE_COLUMNS)
KELVARO_HOLDER(CompanyProfileCompanion, KELVARO_COMPANY_PROFILE_COLUMNS,
    static CompanyProfileCompanion insert();)
KELVARO_TABLE(CompanyProfileTable, CompanyProfileData, CompanyProfileCompanion)

#pragma once

#include "data/db/sql/enum_traits.h"
#include "data/repositories/zatca/zatca_api_environment.h"
#include "data/repositories/zatca/zatca_csid.h"
#include "data/repositories/zatca/zatca_invoice_input.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string_view>

// How far a company's onboarding with the authority has come, in order of progress.
enum class ZatcaOnboardingStage { complianceIssued, compliancePassed, onboarded };

template <>
struct EnumTraits<ZatcaOnboardingStage> {
    static constexpr std::string_view typeName = "ZatcaOnboardingStage";
    static constexpr auto names = std::to_array<std::string_view>({"complianceIssued", "compliancePassed", "onboarded"});
};

// The seller as presented to the authority and printed into every signed invoice.
struct ZatcaSellerIdentity {
    QString name;
    // Fifteen digits.
    QString vatNumber;
    std::optional<QString> crn;
    std::optional<ZatcaPartyAddress> address;

    nlohmann::ordered_json toJson() const;
    // Fails with ZatcaFormatError naming the key that is missing or of the wrong type.
    static ZatcaSellerIdentity fromJson(const nlohmann::json& object);

    bool operator==(const ZatcaSellerIdentity&) const = default;
};

// Everything onboarding produced for one company: the signing key, the certificates with their
// secrets and how far it got. It lives only in the secret store, never in a company file, backup,
// audit payload or log. A change of stage makes a new record.
struct ZatcaOnboardingRecord {
    ZatcaApiEnvironment environment = ZatcaApiEnvironment::production;
    ZatcaOnboardingStage stage = ZatcaOnboardingStage::complianceIssued;
    ZatcaSellerIdentity seller;
    // Four characters "0" or "1" in the authority's TSCZ order: standard, simplified, then two zeros.
    QString invoiceTypeMap;
    // PEM of the SEC1 EC private key on secp256k1.
    QString privateKeyPem;
    ZatcaCsid complianceCsid;
    std::optional<ZatcaCsid> productionCsid;
    // When the record last changed stage, in UTC.
    QDateTime updatedAt;

    bool issuesStandard() const { return !invoiceTypeMap.isEmpty() && invoiceTypeMap.at(0) == u'1'; }
    bool issuesSimplified() const { return invoiceTypeMap.size() >= 2 && invoiceTypeMap.at(1) == u'1'; }

    // This record at a new stage and time; the production certificate is replaced only when one is given.
    ZatcaOnboardingRecord advancedTo(ZatcaOnboardingStage newStage, const QDateTime& time,
                                     std::optional<ZatcaCsid> newProductionCsid = std::nullopt) const;

    // The stored form, keys in a fixed order, format version 1.
    nlohmann::ordered_json toJson() const;
    // Reads the stored form; anything missing, mistyped or unknown fails with ZatcaFormatError and
    // no partial record.
    static ZatcaOnboardingRecord fromJson(const nlohmann::json& object);

    // "2024-03-01T09:30:00.000Z": the time in UTC with milliseconds.
    static QString timestamp(const QDateTime& time);

    bool operator==(const ZatcaOnboardingRecord&) const = default;
};

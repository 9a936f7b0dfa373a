#pragma once

#include "core/platform/secret_store.h"
#include "data/repositories/zatca/zatca_onboarding_record.h"

#include <cstdint>
#include <optional>

// The onboarding records of the companies, keyed by company id, so every fiscal-year file of a
// company sees the same onboarding.
class ZatcaCredentialStore {
public:
    virtual ~ZatcaCredentialStore() = default;
    // None when the company has no record; a record that cannot be read fails with ZatcaFormatError.
    virtual std::optional<ZatcaOnboardingRecord> read(std::int64_t companyId) = 0;
    // Replaces any earlier record of the company.
    virtual void write(std::int64_t companyId, const ZatcaOnboardingRecord& record) = 0;
    virtual void remove(std::int64_t companyId) = 0;
};

// The records as compact JSON in the secret store, one entry per company. Holds no state of its
// own: every read makes a fresh record. Failures of the store reach the caller unchanged, and an
// unreadable record is neither repaired nor removed.
class SecureZatcaCredentialStore : public ZatcaCredentialStore {
public:
    explicit SecureZatcaCredentialStore(SecretStore& store) : store_(store) {}

    std::optional<ZatcaOnboardingRecord> read(std::int64_t companyId) override;
    void write(std::int64_t companyId, const ZatcaOnboardingRecord& record) override;
    void remove(std::int64_t companyId) override;

    static QString key(std::int64_t companyId);

private:
    SecretStore& store_;
};

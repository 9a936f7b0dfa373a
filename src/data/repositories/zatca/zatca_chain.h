#pragma once

#include "core/platform/secret_store.h"
#include "data/repositories/zatca/zatca_api_environment.h"

#include <QString>

#include <cstdint>
#include <optional>

// Invoice chains: one counter and hash sequence per gateway environment, and "none" for invoices
// made without a signer.
class ZatcaChain {
public:
    static QString of(const std::optional<ZatcaApiEnvironment>& environment);
    // Whether the authority may treat the chain's invoices as real.
    static bool mayBeReal(const std::optional<QString>& chain);
};

// The counter value and hash of the last invoice generated on a chain.
struct ZatcaChainTip {
    std::int64_t icv = 0;
    QString hash;

    bool operator==(const ZatcaChainTip&) const = default;
};

class ZatcaChainTipStore {
public:
    virtual ~ZatcaChainTipStore() = default;
    virtual std::optional<ZatcaChainTip> read(const QString& chain) = 0;
    virtual void write(const QString& chain, const ZatcaChainTip& tip) = 0;
};

// Chain tips of one company in the per-user secret store, outside every company file, so all
// fiscal years of the company and a restored older copy continue the same chains. They live with
// the signing key rather than among the preferences, which are stored in the clear. A malformed
// stored value reads as no tip; errors of the store itself reach the caller.
class SecureZatcaChainTipStore : public ZatcaChainTipStore {
public:
    SecureZatcaChainTipStore(SecretStore& store, std::int64_t companyId) : store_(store), companyId_(companyId) {}

    std::optional<ZatcaChainTip> read(const QString& chain) override;
    void write(const QString& chain, const ZatcaChainTip& tip) override;

    QString key(const QString& chain) const;

private:
    SecretStore& store_;
    std::int64_t companyId_;
};

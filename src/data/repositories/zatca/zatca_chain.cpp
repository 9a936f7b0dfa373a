/*
 * Names the invoice chains and keeps the tip of each one as a small JSON object in the secret
 * store, in a separate entry for each company and chain.
 */
#include "data/repositories/zatca/zatca_chain.h"

#include <nlohmann/json.hpp>

// The name becomes part of the store key, so changing an enum name would make existing tips
// unfindable.
QString ZatcaChain::of(const std::optional<ZatcaApiEnvironment>& environment) {
    return environment ? enumName(*environment) : QStringLiteral("none");
}

// No chain counts as not real. "unrecorded" counts as possibly real although no environment has
// that name.
bool ZatcaChain::mayBeReal(const std::optional<QString>& chain) {
    return chain && (*chain == QLatin1String("production") || *chain == QLatin1String("unrecorded"));
}

QString SecureZatcaChainTipStore::key(const QString& chain) const {
    return QStringLiteral("kelvaro.zatca.chain.") + QString::number(companyId_) + u'.' + chain;
}

std::optional<ZatcaChainTip> SecureZatcaChainTipStore::read(const QString& chain) {
    const auto stored = store_.read(key(chain));
    if (!stored) return std::nullopt;
    // Parsing without exceptions yields a discarded value for bad JSON.
    const auto json = nlohmann::json::parse(stored->toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    const auto icv = json.find("icv");
    const auto hash = json.find("hash");
    // Types are checked before get, which would throw on a mismatch; 12.5 or "12" as the counter
    // reads as no tip.
    if (icv == json.end() || !icv->is_number_integer() || hash == json.end() || !hash->is_string()) return std::nullopt;
    return ZatcaChainTip{icv->get<std::int64_t>(), QString::fromStdString(hash->get<std::string>())};
}

void SecureZatcaChainTipStore::write(const QString& chain, const ZatcaChainTip& tip) {
    nlohmann::ordered_json json;
    json["icv"] = tip.icv;
    json["hash"] = tip.hash.toStdString();
    store_.write(key(chain), QString::fromStdString(json.dump()));
}

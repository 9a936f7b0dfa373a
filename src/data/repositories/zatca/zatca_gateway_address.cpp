/*
 * Reads an optional gateway address from the preferences and checks it by the same public rule a
 * caller can apply to an address of its own.
 */
#include "data/repositories/zatca/zatca_gateway_address.h"

ZatcaGatewayAddressRefused::ZatcaGatewayAddressRefused(QString address)
    : std::runtime_error("The e-invoicing gateway address must be an https address"), address_(std::move(address)) {}

bool ZatcaGatewayAddressSetting::accepts(const QUrl& address) {
    // An address carrying a user name or password is refused even when its scheme and host pass.
    return address.isValid() && address.scheme() == QLatin1String("https") && !address.host().isEmpty() &&
           address.userInfo().isEmpty();
}

std::optional<QUrl> ZatcaGatewayAddressSetting::read(SecureStore& preferences) {
    const std::optional<QString> stored = preferences.read(key());
    if (!stored || stored->trimmed().isEmpty()) return std::nullopt;
    const QUrl address(stored->trimmed(), QUrl::StrictMode);
    if (!accepts(address)) throw ZatcaGatewayAddressRefused(stored->trimmed());
    return address;
}

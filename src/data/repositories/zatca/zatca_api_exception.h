#pragma once

#include "data/db/sql/enum_traits.h"
#include "data/repositories/zatca/zatca_validation_message.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

enum class ZatcaApiFailure { invalidRequest, unauthorized, serverError, unreachable, unexpectedResponse };

template <>
struct EnumTraits<ZatcaApiFailure> {
    static constexpr std::string_view typeName = "ZatcaApiFailure";
    static constexpr auto names = std::to_array<std::string_view>({
        "invalidRequest", "unauthorized", "serverError", "unreachable", "unexpectedResponse"});
};

// A call to the tax authority's gateway failed. `authorityMessages` are the texts the authority
// returned, shown to the user after the sentence for the failure.
class ZatcaApiException : public std::runtime_error {
public:
    ZatcaApiException(ZatcaApiFailure failure, std::optional<int> statusCode, QStringList authorityMessages, QString message);
    // The gateway's messages as it sent them; `authorityMessages` holds their text forms.
    static ZatcaApiException withMessages(ZatcaApiFailure failure, std::optional<int> statusCode,
                                          std::vector<ZatcaValidationMessage> messages, QString message);

    ZatcaApiFailure failure() const { return failure_; }
    std::optional<int> statusCode() const { return statusCode_; }
    const QStringList& authorityMessages() const { return authorityMessages_; }
    const QString& message() const { return message_; }
    const std::vector<ZatcaValidationMessage>& messages() const { return messages_; }

private:
    ZatcaApiFailure failure_;
    std::optional<int> statusCode_;
    QStringList authorityMessages_;
    QString message_;
    std::vector<ZatcaValidationMessage> messages_;
};

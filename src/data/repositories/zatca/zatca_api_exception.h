#pragma once

#include "data/db/sql/enum_traits.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <stdexcept>
#include <string_view>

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

    ZatcaApiFailure failure() const { return failure_; }
    std::optional<int> statusCode() const { return statusCode_; }
    const QStringList& authorityMessages() const { return authorityMessages_; }
    const QString& message() const { return message_; }

private:
    ZatcaApiFailure failure_;
    std::optional<int> statusCode_;
    QStringList authorityMessages_;
    QString message_;
};

#pragma once

#include <QString>

// One message of the gateway's validation results or error list.
struct ZatcaValidationMessage {
    QString code;
    QString message;

    QString text() const { return code + QStringLiteral(": ") + message; }
    bool operator==(const ZatcaValidationMessage&) const = default;
};

#pragma once

#include <QString>

#include <stdexcept>

// Bytes or text from outside (a certificate, a key, DER) are not in the expected format. The
// message names what was wrong and is safe to show: it never carries the secret itself.
class ZatcaFormatError : public std::runtime_error {
public:
    explicit ZatcaFormatError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

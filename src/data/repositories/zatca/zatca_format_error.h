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

// What a refused field belonged to, for the sentence a user reads.
enum class ZatcaMaterial { certificate, signingKey };

// A field far longer than its standard allows (a certificate serial over 20 octets, an object
// identifier arc over 64 bits, a key version that is no small number), refused by its length
// before any of it is converted: turning a long integer into decimal costs the square of its
// length. The message never carries the field.
class ZatcaOversizedFieldError : public ZatcaFormatError {
public:
    ZatcaOversizedFieldError(ZatcaMaterial material, const QString& message) : ZatcaFormatError(message), material_(material) {}
    ZatcaMaterial material() const { return material_; }

private:
    ZatcaMaterial material_;
};

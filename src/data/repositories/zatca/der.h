#pragma once

#include "core/money/big_int.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class QRegularExpression;

// A minimal DER writer: each encoder returns one complete element (tag, definite length in the
// shortest form, content). Refusals are programming errors of the caller (std::invalid_argument).
class Der {
public:
    static QByteArray sequence(const QList<QByteArray>& parts);
    // Members in the order given: no DER sorting.
    static QByteArray set(const QList<QByteArray>& parts);
    static QByteArray contextConstructed(int tagNumber, const QList<QByteArray>& parts);
    static QByteArray integer(const BigInt& value);
    static QByteArray integerFromInt(std::int64_t value);
    static QByteArray octetString(const QByteArray& bytes);
    static QByteArray bitString(const QByteArray& bytes);
    static QByteArray objectIdentifier(const QString& dotted);
    static QByteArray utf8String(const QString& text);
    static QByteArray printableString(const QString& text);
    static QByteArray toPem(const QByteArray& der, const QString& label);

    static QByteArray tlv(std::uint8_t tag, const QByteArray& content);
    static QByteArray length(qsizetype n);
    // A non-negative integer as unsigned big-endian bytes, at least one.
    static QByteArray unsignedBytes(const BigInt& value);
    static BigInt unsignedValue(const QByteArray& bigEndian);

    // The bytes of PEM or bare base64 text: every match of `armour` and every whitespace character
    // removed, then decoded strictly. None for text that is not valid base64. The working copies
    // are wiped, since the text may hold a private key.
    static std::optional<QByteArray> fromArmouredBase64(const QString& text, const QRegularExpression& armour);
};

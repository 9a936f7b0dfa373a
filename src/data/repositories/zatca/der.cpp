/*
 * Builds DER byte strings from the inside out: the type-specific encoders prepare content bytes
 * and hand them to tlv, which puts the tag and the length in front. Constructed elements take
 * parts that are already encoded and join them unchanged, so a caller encodes the leaves first and
 * wraps them afterwards. No state is kept between calls. Two further helpers turn finished bytes
 * into PEM text and armoured or bare base64 text back into bytes.
 */
#include "data/repositories/zatca/der.h"

#include <QRegularExpression>

#include <openssl/crypto.h>

#include <stdexcept>

namespace {

QByteArray joined(const QList<QByteArray>& parts) {
    QByteArray content;
    for (const auto& part : parts) content += part;
    return content;
}

// Splits the value into seven-bit groups, lowest first, and reverses them at the end. The group
// produced first becomes the final byte, so it alone lacks the 0x80 continuation bit. For 840 the
// groups are 72 (0x48) and 6 (0x86 with the bit), giving 86 48. Zero has its own return because
// the loop would produce no byte for it.
QByteArray base128(const BigInt& value) {
    if (value == 0) return QByteArray(1, '\0');
    QByteArray reversed;
    BigInt rest = value;
    bool last = true;
    while (rest > 0) {
        auto group = static_cast<unsigned char>(static_cast<unsigned>(rest & 0x7F));
        if (!last) group |= 0x80;
        reversed += static_cast<char>(group);
        rest >>= 7;
        last = false;
    }
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
}

}  // namespace

QByteArray Der::length(qsizetype n) {
    // Below 128 the length is its own single byte. Otherwise the first byte is 0x80 plus the
    // number of length bytes after it: 300 is 0x012C, so the result is 82 01 2C.
    if (n < 128) return QByteArray(1, static_cast<char>(n));
    QByteArray bytes;
    for (auto rest = static_cast<quint64>(n); rest > 0; rest >>= 8) bytes.prepend(static_cast<char>(rest & 0xFF));
    bytes.prepend(static_cast<char>(0x80 | bytes.size()));
    return bytes;
}

QByteArray Der::tlv(std::uint8_t tag, const QByteArray& content) {
    QByteArray out(1, static_cast<char>(tag));
    out += length(content.size());
    out += content;
    return out;
}

QByteArray Der::unsignedBytes(const BigInt& value) {
    if (value == 0) return QByteArray(1, '\0');
    std::vector<unsigned char> bytes;
    boost::multiprecision::export_bits(value, std::back_inserter(bytes), 8, true);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

BigInt Der::unsignedValue(const QByteArray& bigEndian) {
    BigInt value = 0;
    if (bigEndian.isEmpty()) return value;
    boost::multiprecision::import_bits(value, reinterpret_cast<const unsigned char*>(bigEndian.constData()),
                                       reinterpret_cast<const unsigned char*>(bigEndian.constData()) + bigEndian.size(), 8,
                                       true);
    return value;
}

QByteArray Der::sequence(const QList<QByteArray>& parts) { return tlv(0x30, joined(parts)); }

QByteArray Der::set(const QList<QByteArray>& parts) { return tlv(0x31, joined(parts)); }

QByteArray Der::contextConstructed(int tagNumber, const QList<QByteArray>& parts) {
    // The number sits in the low five bits of the tag byte, so 3 gives 0xA3. All five bits set,
    // 31, would announce a multi-byte tag.
    if (tagNumber < 0 || tagNumber >= 31) throw std::invalid_argument("tagNumber: a context tag number below 31 is needed");
    return tlv(static_cast<std::uint8_t>(0xA0 | tagNumber), joined(parts));
}

QByteArray Der::integer(const BigInt& value) {
    if (value < 0) throw std::invalid_argument("value: negative integers are not needed here");
    QByteArray bytes = unsignedBytes(value);
    // DER integers are signed, so a set top bit would read as negative; a zero byte in front
    // prevents that. 128 becomes 02 02 00 80, while 127 stays 02 01 7F.
    if (static_cast<unsigned char>(bytes[0]) & 0x80) bytes.prepend('\0');
    return tlv(0x02, bytes);
}

QByteArray Der::integerFromInt(std::int64_t value) { return integer(BigInt(value)); }

QByteArray Der::octetString(const QByteArray& bytes) { return tlv(0x04, bytes); }

// The leading zero byte is the count of unused bits in the last byte: the content is whole bytes.
QByteArray Der::bitString(const QByteArray& bytes) { return tlv(0x03, QByteArray(1, '\0') + bytes); }

QByteArray Der::objectIdentifier(const QString& dotted) {
    const QStringList texts = dotted.split(u'.');
    std::vector<BigInt> arcs;
    for (const auto& text : texts) {
        if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            throw std::invalid_argument("dotted: an OID arc is not a decimal number");
        arcs.emplace_back(text.toStdString());
    }
    if (arcs.size() < 2) throw std::invalid_argument("dotted: an OID needs at least two arcs");
    const BigInt first = arcs[0] * 40 + arcs[1];
    // The first two arcs share one byte as 40 times the first plus the second: 1.2.840 starts with
    // 42 (0x2A), followed by 86 48 from base128.
    if (first >= 128) throw std::invalid_argument("dotted: the first two arcs do not fit one byte");
    QByteArray content(1, static_cast<char>(static_cast<int>(first)));
    for (std::size_t i = 2; i < arcs.size(); ++i) content += base128(arcs[i]);
    return tlv(0x06, content);
}

QByteArray Der::utf8String(const QString& text) { return tlv(0x0C, text.toUtf8()); }

QByteArray Der::printableString(const QString& text) {
    static const QRegularExpression printable(QStringLiteral("^[A-Za-z0-9 '()+,\\-./:=?]*$"));
    if (!printable.match(text).hasMatch()) throw std::invalid_argument("value: not encodable as a PrintableString");
    return tlv(0x13, text.toUtf8());
}

QByteArray Der::toPem(const QByteArray& der, const QString& label) {
    const QByteArray body = der.toBase64();
    QByteArray out = "-----BEGIN " + label.toUtf8() + "-----\n";
    QList<QByteArray> lines;
    for (qsizetype i = 0; i < body.size(); i += 64) lines << body.mid(i, 64);
    out += lines.join('\n');
    out += "\n-----END " + label.toUtf8() + "-----\n";
    return out;
}

std::optional<QByteArray> Der::fromArmouredBase64(const QString& text, const QRegularExpression& armour) {
    static const QRegularExpression whitespace(QStringLiteral("\\s"));
    QString bare = text;
    bare.remove(armour);
    bare.remove(whitespace);
    const bool ascii = std::all_of(bare.begin(), bare.end(), [](QChar c) { return c.unicode() <= 0x7F; });
    QByteArray latin1 = bare.toLatin1();
    // QString is copy-on-write, so overwriting this copy leaves the caller's text as it was.
    bare.fill(QChar(0));
    std::optional<QByteArray> bytes;
    if (ascii) {
        auto decoded =
            QByteArray::fromBase64Encoding(latin1, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (decoded) bytes = std::move(decoded.decoded);
    }
    // Reached for valid and invalid text alike. OPENSSL_cleanse is used because a plain memset on
    // a buffer that is not read again may be optimised away.
    OPENSSL_cleanse(latin1.data(), static_cast<std::size_t>(latin1.size()));
    return bytes;
}

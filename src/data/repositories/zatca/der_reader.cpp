/*
 * Walks a run of DER elements with a position that moves only after a header and its content have
 * been checked against the bytes left. Apart from peekTag, the reads go through readElement and
 * differ in what they do with its result: open a new reader on the content, convert it to a number
 * or copy the whole element. A read that throws leaves the position at the same element.
 */
#include "data/repositories/zatca/der_reader.h"

#include "data/repositories/zatca/der.h"
#include "data/repositories/zatca/zatca_format_error.h"

std::uint8_t DerReader::peekTag() const {
    if (atEnd()) throw ZatcaFormatError(QStringLiteral("DER data ends where an element was expected"));
    return static_cast<std::uint8_t>(bytes_.constData()[position_]);
}

DerElement DerReader::readElement() {
    const qsizetype start = position_;
    const qsizetype size = bytes_.size();
    // Read through constData(): operator[] on the shared bytes would detach them into a private copy.
    const auto byteAt = [&](qsizetype i) { return static_cast<unsigned char>(bytes_.constData()[i]); };
    if (start >= size) throw ZatcaFormatError(QStringLiteral("DER data ends where an element was expected"));
    const std::uint8_t tag = byteAt(start);
    if ((tag & 0x1F) == 0x1F) throw ZatcaFormatError(QStringLiteral("DER element uses a multi-byte tag"));
    if (start + 1 >= size) throw ZatcaFormatError(QStringLiteral("DER element ends inside its header"));
    const unsigned char first = byteAt(start + 1);
    qsizetype contentStart = start + 2;
    quint64 length = first;
    if (first & 0x80) {
        // In the long form the low seven bits count the length bytes: 82 01 2C has a count of 2
        // and gives 1 * 256 + 44 = 300. Limiting the count before the loop keeps the shifts within
        // 64 bits.
        const int count = first & 0x7F;
        if (count == 0) throw ZatcaFormatError(QStringLiteral("DER element has an indefinite length"));
        if (count > maxLengthBytes) throw ZatcaFormatError(QStringLiteral("DER element length is too long"));
        if (contentStart + count > size) throw ZatcaFormatError(QStringLiteral("DER element ends inside its header"));
        length = 0;
        for (int i = 0; i < count; ++i) length = (length << 8) | byteAt(contentStart + i);
        contentStart += count;
    }
    // Compared with the bytes left instead of added to contentStart, so the sum cannot overflow.
    // The header checks ensure that contentStart is at most size, and passing this test makes the
    // cast to qsizetype below lossless.
    if (length > static_cast<quint64>(size - contentStart))
        throw ZatcaFormatError(QStringLiteral("DER element is longer than the data left (%1 bytes for %2)")
                                   .arg(length)
                                   .arg(size - contentStart));
    const auto contentLength = static_cast<qsizetype>(length);
    position_ = contentStart + contentLength;
    return {tag, QByteArray::fromRawData(bytes_.constData() + start, position_ - start),
            QByteArray::fromRawData(bytes_.constData() + contentStart, contentLength)};
}

DerReader DerReader::readSequence() { return DerReader(readElement().content); }

BigInt DerReader::readInteger() { return Der::unsignedValue(readElement().content); }

std::optional<std::uint64_t> DerReader::readSmallInteger() {
    const QByteArray content = readElement().content;
    const auto* bytes = reinterpret_cast<const unsigned char*>(content.constData());
    qsizetype first = 0;
    while (first < content.size() && bytes[first] == 0) ++first;
    // The element is already consumed when none is returned, so the next read starts after it.
    // Nine octets of which the first is zero still fit; empty content gives 0.
    if (content.size() - first > 8) return std::nullopt;
    std::uint64_t value = 0;
    for (qsizetype i = first; i < content.size(); ++i) value = (value << 8) | bytes[i];
    return value;
}

QByteArray DerReader::rawElement() {
    const DerElement element = readElement();
    // This constructor makes a deep copy, whereas returning element.whole would hand out a view
    // tied to the reader's bytes.
    return QByteArray(element.whole.constData(), element.whole.size());
}

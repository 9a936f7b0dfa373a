#pragma once

#include "core/money/big_int.h"

#include <QByteArray>

#include <cstdint>
#include <optional>

// One DER element: its tag, the whole element (header and content) and its content. Both are
// views into the bytes the reader was made from, never copies, so a secret being read leaves no
// stray copy behind; they are valid only while those bytes are.
struct DerElement {
    std::uint8_t tag = 0;
    QByteArray whole;
    QByteArray content;

    bool isConstructed() const { return tag & 0x20; }
};

// Reads DER elements one after another. Every read is bounds-checked: a header or content that
// runs past the end, an indefinite or over-long length or a multi-byte tag fails with a
// ZatcaFormatError, and nothing past the end of the bytes is ever read.
class DerReader {
public:
    explicit DerReader(QByteArray bytes) : bytes_(std::move(bytes)) {}

    bool atEnd() const { return position_ >= bytes_.size(); }
    // The next element's tag, without moving.
    std::uint8_t peekTag() const;
    DerElement readElement();
    // A reader over the next element's content (the tag is not tested); it views the same bytes.
    DerReader readSequence();
    // The next element's content as an unsigned big-endian integer of any size (tag not tested).
    BigInt readInteger();
    // The next element's content as an unsigned integer when its octets after any leading zero
    // octets fit 64 bits; none when they do not, without folding any of them (tag not tested).
    std::optional<std::uint64_t> readSmallInteger();
    // The next element whole: header and content, as a copy of its own.
    QByteArray rawElement();

    // The longest length field accepted: four bytes, far above any certificate or key.
    static constexpr int maxLengthBytes = 4;

private:
    QByteArray bytes_;
    qsizetype position_ = 0;
};

/*
 * Checks the DER writer against literal hex strings and the DER reader against bytes made by hand
 * or by the writer. The writer's tests cover exact encodings, the choice of length form, refused
 * input and PEM line breaks. The reader's tests cover long lengths, nested reading and broken
 * headers, which must end in a ZatcaFormatError whose message names the problem. The tests share
 * no state and can run in any order.
 */
#include "data/repositories/zatca/der.h"
#include "data/repositories/zatca/der_reader.h"
#include "data/repositories/zatca/zatca_format_error.h"

#include <gtest/gtest.h>

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

TEST(DerTest, EncodersWriteTheExactBytes) {
    struct Case {
        const char* name;
        QByteArray actual;
        const char* expected;
    };
    // DER integers are signed, so 127 fits in 7f while 128 needs a leading 00 to stay positive. An
    // empty bit string still holds one byte, its count of unused bits. The first two arcs of an
    // identifier share a byte, 2.5 giving 2 * 40 + 5 = 85 = 55 hex, and later arcs use seven bits
    // per byte, so 128 becomes 81 00. The set isn't sorted: the caller decides the order.
    const std::vector<Case> cases{
        {"integer 0", Der::integer(0), "020100"},
        {"integer 127", Der::integer(127), "02017f"},
        {"integer 128", Der::integer(128), "02020080"},
        {"integer 255", Der::integer(255), "020200ff"},
        {"integer 256", Der::integerFromInt(256), "02020100"},
        {"empty bit string", Der::bitString({}), "030100"},
        {"empty sequence", Der::sequence({}), "3000"},
        {"set keeps order", Der::set({Der::integer(2), Der::integer(1)}), "3106020102020101"},
        {"context 0", Der::contextConstructed(0, {Der::integer(1)}), "a003020101"},
        {"octet string", Der::octetString(hex("0102")), "04020102"},
        {"oid CN", Der::objectIdentifier("2.5.4.3"), "0603550403"},
        {"oid ecdsa-with-SHA256", Der::objectIdentifier("1.2.840.10045.4.3.2"), "06082a8648ce3d040302"},
        {"oid arc 128", Der::objectIdentifier("1.2.128"), "06032a8100"},
        {"printable SA", Der::printableString("SA"), "13025341"},
        {"utf8 Arabic", Der::utf8String(QString::fromUtf8("ع")), "0c02d8b9"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual.toHex(), QByteArray(c.expected)) << c.name;
}

// Up to 127 the length is a single byte. From 128 on, the first byte is 80 hex plus the number of
// length bytes that follow, so 128 is 81 80 and 256 is 82 01 00.
TEST(DerTest, LengthsTakeTheShortestDefiniteForm) {
    EXPECT_EQ(Der::length(127).toHex(), "7f");
    EXPECT_EQ(Der::length(128).toHex(), "8180");
    EXPECT_EQ(Der::length(256).toHex(), "820100");
    EXPECT_EQ(Der::length(65535).toHex(), "82ffff");
    EXPECT_EQ(Der::octetString(QByteArray(127, 'x')).left(2).toHex(), "047f");
    EXPECT_EQ(Der::octetString(QByteArray(128, 'x')).left(3).toHex(), "048180");
}

// An identifier needs at least two arcs because the first two are encoded together, and an
// asterisk isn't in the PrintableString character set.
TEST(DerTest, RefusesWhatItCannotEncode) {
    EXPECT_THROW(Der::integer(-1), std::invalid_argument);
    EXPECT_THROW(Der::objectIdentifier("1"), std::invalid_argument);
    EXPECT_THROW(Der::objectIdentifier("1.x.3"), std::invalid_argument);
    EXPECT_THROW(Der::printableString("SA*"), std::invalid_argument);
}

TEST(DerTest, PemArmourHasSixtyFourCharacterLines) {
    EXPECT_EQ(Der::toPem({}, "CERTIFICATE REQUEST"),
              "-----BEGIN CERTIFICATE REQUEST-----\n\n-----END CERTIFICATE REQUEST-----\n");
    // 48 bytes are exactly 64 base64 characters: one line, no empty line after it.
    const QByteArray pem = Der::toPem(QByteArray(48, '\xff'), "X");
    EXPECT_EQ(pem, "-----BEGIN X-----\n" + QByteArray(64, '/') + "\n-----END X-----\n");
    // 50 bytes make 68 base64 characters: a full line of 64 from the first 48 bytes, then "AAA="
    // from the last two.
    const QByteArray longer = Der::toPem(QByteArray(50, '\0'), "X");
    EXPECT_EQ(longer.split('\n').at(1).size(), 64);
    EXPECT_EQ(longer.split('\n').at(2), "AAA=");
}

TEST(DerReaderTest, ReadsLongLengthsIntegersAndRawElements) {
    DerReader long128(hex("048180") + QByteArray(128, 'a'));
    EXPECT_EQ(long128.readElement().content.size(), 128);
    EXPECT_TRUE(long128.atEnd());
    DerReader long256(hex("04820100") + QByteArray(256, 'a'));
    EXPECT_EQ(long256.readElement().content.size(), 256);

    // The integer is too large for 64 bits, so it has to survive as a BigInt. The inner reader
    // then continues right behind it, and rawElement returns the octet string with its tag and
    // length, 04 01, still in front.
    DerReader reader(Der::sequence({Der::integer(BigInt("123456789012345678901234567890")), Der::octetString("k")}));
    DerReader inner = reader.readSequence();
    EXPECT_EQ(inner.readInteger(), BigInt("123456789012345678901234567890"));
    EXPECT_EQ(inner.rawElement().toHex(), "04016b");
    EXPECT_TRUE(inner.atEnd());
    // A negative encoding reads as its unsigned value.
    EXPECT_EQ(DerReader(hex("0201ff")).readInteger(), 255);
}

TEST(DerReaderTest, EveryMalformedHeaderFailsWithoutReadingPastTheEnd) {
    // Each row breaks the header in one way. 3005 promises five bytes and brings three; 3080 is
    // the indefinite form, which DER forbids; 3085 announces five length bytes. 3084ffffffff
    // claims 4294967295 bytes with one present, so the bounds check must hold for such a size too.
    // In 1f the five low bits are set, which announces a tag of several bytes.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"", "ends where an element"},
        {"30", "inside its header"},
        {"3005020101", "longer than the data left"},
        {"3080", "indefinite"},
        {"30850100000000", "too long"},
        {"3082ff", "inside its header"},
        {"3084ffffffff00", "longer than the data left"},
        {"1f0100", "multi-byte tag"},
    };
    for (const auto& [bytes, fragment] : cases) {
        DerReader reader(hex(bytes));
        try {
            reader.readElement();
            ADD_FAILURE() << bytes << " was read";
        } catch (const ZatcaFormatError& error) {
            EXPECT_TRUE(error.message().contains(QLatin1String(fragment))) << bytes << ": " << error.message().toStdString();
        }
    }
}

}  // namespace

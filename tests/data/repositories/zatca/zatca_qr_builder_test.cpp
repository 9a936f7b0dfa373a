#include "data/refusal/refused_argument.h"
#include "data/repositories/zatca/zatca_qr_builder.h"
#include "support/zatca_fixtures.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using zatca_fixtures::parseTlv;

ZatcaQrBuilder::Fields fields(const QString& sellerName) {
    return {sellerName, "300000000000003", zatca_fixtures::issueTime(), "115.00", "15.00",
            "aGFzaA==", std::nullopt, std::nullopt, std::nullopt};
}

TEST(ZatcaQrBuilderTest, WritesTagLengthValueFieldsInTagOrder) {
    const QString qr = ZatcaQrBuilder::build(fields("Kelvaro Ltd"));
    const QByteArray bytes = QByteArray::fromBase64(qr.toLatin1());
    EXPECT_EQ(bytes.left(13), QByteArray::fromHex("010B") + "Kelvaro Ltd");
    const auto tlv = parseTlv(qr);
    ASSERT_EQ(tlv.size(), 6u);
    EXPECT_EQ(tlv.at(2), "300000000000003");
    EXPECT_EQ(tlv.at(3), "2024-03-07T09:05:03");
    EXPECT_EQ(tlv.at(4), "115.00");
    EXPECT_EQ(tlv.at(5), "15.00");
    EXPECT_EQ(tlv.at(6), "aGFzaA==");

    auto signedFields = fields("Kelvaro Ltd");
    signedFields.digitalSignature = "c2ln";
    signedFields.publicKey = QByteArray::fromHex("3056");
    signedFields.certificateSignature = QByteArray::fromHex("00ff");
    const auto nine = parseTlv(ZatcaQrBuilder::build(signedFields));
    ASSERT_EQ(nine.size(), 9u);
    EXPECT_EQ(nine.at(7), "c2ln");
    EXPECT_EQ(nine.at(8), QByteArray::fromHex("3056"));
    EXPECT_EQ(nine.at(9), QByteArray::fromHex("00ff"));
}

TEST(ZatcaQrBuilderTest, LengthsUpTo255BytesAndTheRefusalBeyond) {
    const std::vector<std::pair<int, QByteArray>> cases{{127, "7f"}, {128, "8180"}, {255, "81ff"}};
    for (const auto& [size, header] : cases) {
        const QByteArray bytes = QByteArray::fromBase64(ZatcaQrBuilder::build(fields(QString(size, 'n'))).toLatin1());
        EXPECT_EQ(bytes.mid(1, header.size() / 2).toHex(), header) << size;
        EXPECT_EQ(parseTlv(ZatcaQrBuilder::build(fields(QString(size, 'n')))).at(1).size(), size);
    }
    for (const QString& name : {QString(256, 'n'), QString(128, QChar(0x0639))}) {
        try {
            ZatcaQrBuilder::build(fields(name));
            ADD_FAILURE() << "a 256-byte seller name was taken";
        } catch (const RefusedArgument& refused) {
            EXPECT_EQ(refused.reason(), RefusalReason::eInvoiceValueTooLong);
            EXPECT_EQ(refused.argumentName(), "tag 1");
            EXPECT_STREQ(refused.what(), "TLV values are limited to 255 bytes; this is 256");
            EXPECT_TRUE(refused.details().isEmpty());
        }
    }
}

TEST(ZatcaQrBuilderTest, TimestampHasNoFractionAndNoZone) {
    EXPECT_EQ(ZatcaQrBuilder::formatTimestamp(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3, 999), Qt::UTC)),
              "2024-03-07T09:05:03");
    EXPECT_EQ(ZatcaQrBuilder::formatTimestamp(QDateTime(QDate(987, 12, 31), QTime(23, 59, 59), Qt::UTC)),
              "0987-12-31T23:59:59");
}

}  // namespace

/*
 * Packs the invoice's fields into one run of tag, length and value bytes and returns it as base64
 * text. build adds the fields in rising tag order through addBytes, which enforces the size limit,
 * and leaves out tags 7 to 9 when their values are not set.
 */
#include "data/repositories/zatca/zatca_qr_builder.h"

#include "data/refusal/refused_argument.h"

namespace {

void addBytes(QByteArray& out, int tag, const QByteArray& value) {
    // The limit counts UTF-8 bytes, not characters: Arabic letters take two bytes each, so 128 of
    // them are already too long.
    if (value.size() > ZatcaQrBuilder::maxValueBytes)
        throw RefusedArgument(QStringLiteral("TLV values are limited to %1 bytes; this is %2")
                                  .arg(ZatcaQrBuilder::maxValueBytes)
                                  .arg(value.size()),
                              RefusalReason::eInvoiceValueTooLong, {}, QStringLiteral("tag %1").arg(tag));
    out += static_cast<char>(tag);
    // Lengths above 127 need the prefix 0x81, meaning one length byte follows. 100 bytes give
    // 0x64, 200 bytes give 0x81 0xC8.
    if (value.size() > 127) out += static_cast<char>(0x81);
    out += static_cast<char>(value.size());
    out += value;
}

}  // namespace

QString ZatcaQrBuilder::build(const Fields& fields) {
    QByteArray tlv;
    addBytes(tlv, 1, fields.sellerName.toUtf8());
    addBytes(tlv, 2, fields.sellerVatNumber.toUtf8());
    addBytes(tlv, 3, formatTimestamp(fields.issueDateTime).toUtf8());
    addBytes(tlv, 4, fields.payableTotal.toUtf8());
    addBytes(tlv, 5, fields.vatTotal.toUtf8());
    addBytes(tlv, 6, fields.invoiceHash.toUtf8());
    if (fields.digitalSignature) addBytes(tlv, 7, fields.digitalSignature->toUtf8());
    if (fields.publicKey) addBytes(tlv, 8, *fields.publicKey);
    if (fields.certificateSignature) addBytes(tlv, 9, *fields.certificateSignature);
    return QString::fromLatin1(tlv.toBase64());
}

// Prints the date and time as the value holds them, without converting the time zone or adding a
// zone suffix.
QString ZatcaQrBuilder::formatTimestamp(const QDateTime& dateTime) {
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    return QStringLiteral("%1-%2-%3T%4:%5:%6")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'));
}

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The QR code of an e-invoice: tag-length-value fields in base64, six for an unsigned invoice,
// nine for a signed one.
class ZatcaQrBuilder {
public:
    struct Fields {
        QString sellerName;
        QString sellerVatNumber;
        QDateTime issueDateTime;
        QString payableTotal;
        QString vatTotal;
        QString invoiceHash;
        std::optional<QString> digitalSignature;
        std::optional<QByteArray> publicKey;
        std::optional<QByteArray> certificateSignature;
    };

    // Refuses (RefusedArgument, eInvoiceValueTooLong) a value of more than 255 bytes.
    static QString build(const Fields& fields);
    static QString formatTimestamp(const QDateTime& dateTime);

    static constexpr int maxValueBytes = 255;
};

#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One line of a printed tax invoice; figures are already formatted.
struct InvoicePdfLine {
    QString description;
    std::optional<double> quantity;  // stock lines only
    std::optional<QString> unit;
    QString rate;
    QString amount;

    bool operator==(const InvoicePdfLine&) const = default;
};

// A posted sale as the printed bilingual tax invoice shows it: every figure a formatted text.
struct InvoicePdfDocument {
    QString sellerName;
    QStringList sellerAddressLines;
    std::optional<QString> sellerVatNumber;
    std::optional<QString> sellerCrNumber;
    std::optional<QString> sellerPhone;
    std::optional<QString> sellerEmail;
    std::optional<QString> bankDetails;  // one line per bank detail
    QString buyerName;
    QStringList buyerAddressLines;
    std::optional<QString> buyerVatNumber;
    std::optional<QString> buyerPhone;
    std::optional<QString> buyerEmail;
    QString invoiceNumber;
    QString invoiceDate;  // year-month-day
    std::optional<QString> notes;
    std::vector<InvoicePdfLine> lines;
    QString subtotal;
    std::optional<QString> tax;  // absent when the VAT is zero
    QString total;
    std::optional<QString> qrData;  // the e-invoice's QR payload, as stored

    bool operator==(const InvoicePdfDocument&) const = default;
};

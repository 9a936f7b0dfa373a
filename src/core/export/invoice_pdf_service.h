#pragma once

#include "core/export/save_exported_file.h"
#include "data/repositories/invoice/invoice_pdf_document.h"

#include <QByteArray>

class QPagedPaintDevice;
class QWidget;

// The bilingual tax invoice on A4: seller and invoice heading with the e-invoice's QR code, the
// buyer's box, the lines, the totals, notes and bank details, with "x of y" on every page.
class InvoicePdfService {
public:
    static QByteArray buildPdfBytes(const InvoicePdfDocument& document);
    // Paints the invoice on any paged device (a PDF writer or a printer); gives the page count.
    static int paint(const InvoicePdfDocument& document, QPagedPaintDevice& device);

    static void exportInvoice(const InvoicePdfDocument& document, const SaveAsDialog& dialog);
    static void printInvoice(const InvoicePdfDocument& document, QWidget* parent);

    // 2 for 2.0, 2.50 for 2.5, "" for none.
    static QString formatQuantity(std::optional<double> quantity);
};

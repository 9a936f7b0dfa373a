/*
 * Checks the bilingual tax invoice by reading its output back with outside tools instead of
 * comparing bytes. One Arabic sample is the base, and the English one is an edited copy of it. A
 * sample is turned into PDF bytes, written to a temporary folder as document.pdf, and then read as
 * text, as word boxes or as a rendered page. That file has to be written before a tool that opens
 * it by name can run. The tests share only the sample builders and the two helpers that list or
 * check the expected phrases.
 */
#include "core/export/invoice_pdf_service.h"
#include "core/export/pdf_text.h"
#include "core/export/printed_document_checks.h"

#include <QDir>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// A TLV payload in base64 as the e-invoice stores it.
const QString kQr = QStringLiteral("AQ/YtNix2YPYqSDZg9mE2YHYp9ix2YgCDzMxMDAwMDAwMDAwMDAwMwMUMjAyNS0wMy0wNlQxMDowMDowMFoEBjExNS4wMAUFMTUuMDA=");

// Gives `lineCount` item lines and then a Delivery line, so 26 makes 27 rows and the list is never
// empty. The subtotal, tax and total are fixed texts that do not follow from the lines, so a test
// can change the row count without touching them.
InvoicePdfDocument arabicInvoice(int lineCount) {
    InvoicePdfDocument d;
    d.sellerName = QStringLiteral("شركة كلفارو للتجارة");
    d.sellerAddressLines = {QStringLiteral("Olaya Street"), QStringLiteral("Riyadh")};
    d.sellerVatNumber = QStringLiteral("310000000000003");
    d.buyerName = QStringLiteral("مؤسسة الفجر للمقاولات");
    d.buyerAddressLines = {QStringLiteral("طريق الملك فهد")};
    d.buyerVatNumber = QStringLiteral("300000000000003");
    d.invoiceNumber = QStringLiteral("INV/2024/0007");
    d.invoiceDate = QStringLiteral("2025-03-06");
    for (int i = 0; i < lineCount; ++i) {
        // Quantities alternate between 2.0 and 2.5, so both the bare and the two-decimal form get
        // drawn.
        d.lines.push_back({QStringLiteral("صندوق شاي أخضر %1").arg(i + 1), i % 2 ? 2.5 : 2.0, QStringLiteral("box"),
                           QStringLiteral("SAR50.00"), QStringLiteral("SAR100.00")});
    }
    // No quantity and no unit: the row whose cells for them stay empty.
    d.lines.push_back({QStringLiteral("Delivery"), std::nullopt, std::nullopt, QStringLiteral("SAR15.00"), QStringLiteral("SAR15.00")});
    d.subtotal = QStringLiteral("SAR1,000.00");
    d.tax = QStringLiteral("SAR150.00");
    d.total = QStringLiteral("SAR1,150.00");
    d.notes = QStringLiteral("شكرا لتعاملكم معنا");
    d.bankDetails = QStringLiteral("Bank: Al Rajhi\nIBAN: SA0380000000608010167519");
    d.qrData = kQr;
    return d;
}

TEST(InvoicePdfService, QuantitiesShowWholeNumbersBareAndOthersWithTwoDecimals) {
    EXPECT_EQ(InvoicePdfService::formatQuantity(2.0), "2");
    EXPECT_EQ(InvoicePdfService::formatQuantity(2.5), "2.50");
    EXPECT_EQ(InvoicePdfService::formatQuantity(std::nullopt), "");
}

// Works for an invoice that keeps the sample's bank details and total, since those are matched as
// literals. It also needs notes, a buyer address and at least one line, because the first of each
// is read without a check.
void expectReadableInvoice(const QString& text, const InvoicePdfDocument& d, int pages) {
    for (const QString& phrase :
         {QStringLiteral("فاتورة ضريبية"), QStringLiteral("TAX INVOICE"), QStringLiteral("رقم الفاتورة"), QStringLiteral("Invoice No"),
          QStringLiteral("فاتورة إلى"), QStringLiteral("Bill To"), QStringLiteral("الوصف"), QStringLiteral("Description"),
          QStringLiteral("الكمية"), QStringLiteral("الوحدة"), QStringLiteral("السعر"), QStringLiteral("المبلغ"),
          QStringLiteral("المجموع الفرعي"), QStringLiteral("Subtotal"), QStringLiteral("الضريبة"), QStringLiteral("الإجمالي"),
          QStringLiteral("ملاحظات"), QStringLiteral("بيانات البنك"), QStringLiteral("IBAN: SA0380000000608010167519"),
          d.sellerName, d.buyerName, d.buyerAddressLines[0], d.lines[0].description, d.notes.value(), d.invoiceNumber,
          QStringLiteral("SAR1,150.00")}) {
        EXPECT_TRUE(text.contains(phrase)) << phrase.toStdString() << "\n" << text.left(1500).toStdString();
    }
    for (int page = 1; page <= pages; ++page) {
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages))) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("صفحة"))) << page;
    }
    // The footers above prove the pages that are expected; this one rules out a further page. With
    // two pages, "Page 3 of" must not occur.
    EXPECT_FALSE(text.contains(QStringLiteral("Page %1 of").arg(pages + 1)));
}

TEST(InvoicePdfService, AnArabicInvoiceOverTwoPagesReadsBackAndItsQrDecodes) {
    const InvoicePdfDocument d = arabicInvoice(26);
    QTemporaryDir dir;
    const QByteArray pdf = InvoicePdfService::buildPdfBytes(d);
    // Also leaves document.pdf in `dir`, which the pdftoppm calls below open.
    const QString text = pdfTextOfBytes(pdf, dir);
    expectReadableInvoice(text, d, 2);

    // The QR, cut from the top right of the first page as rendered, reads back to the stored text.
    ASSERT_EQ(runTool("pdftoppm", {"-png", "-r", "150", "-f", "1", "-l", "1", "-singlefile", dir.filePath("document.pdf"),
                                   dir.filePath("page")}).exitCode, 0);
    // With -singlefile pdftoppm adds no page number to the name, so the image is exactly page.png.
    const QImage page(dir.filePath("page.png"));
    ASSERT_FALSE(page.isNull());
    // The right half of the top third. An A4 page at 150 dpi is about 1240 by 1754 pixels, so the
    // cut is about 620 by 584. A QR drawn elsewhere on the page would not be found.
    const QImage corner = page.copy(page.width() / 2, 0, page.width() / 2, page.height() / 3);
    ASSERT_TRUE(corner.save(dir.filePath("qr.png")));
    // All symbologies are switched off and then QR alone is switched on, so a stray barcode
    // reading cannot add a line. --raw leaves out the symbology prefix.
    const ToolResult decoded = runTool("zbarimg", {"--raw", "-q", "-Sdisable", "-Sqrcode.enable", dir.filePath("qr.png")});
    EXPECT_EQ(decoded.exitCode, 0) << decoded.err.toStdString();
    // zbarimg ends its output with a newline, hence the trim.
    EXPECT_EQ(QString::fromLatin1(decoded.out.trimmed()), kQr);
    if (const QByteArray shots = qgetenv("KELVARO_SCREENSHOT_DIR"); !shots.isEmpty()) {
        runTool("pdftoppm", {"-png", "-r", "110", dir.filePath("document.pdf"), QDir(shots).filePath("invoice_pdf_arabic")});
    }

    // A print to a PDF-file printer gives the same pages.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("printed.pdf"));
    // paint returns the number of pages it drew.
    EXPECT_EQ(InvoicePdfService::paint(d, printer), 2);
    expectReadableInvoice(pdfText(dir.filePath("printed.pdf")), d, 2);
}

// The same invoice for a buyer and seller written in Latin letters, with English notes.
InvoicePdfDocument englishInvoice() {
    InvoicePdfDocument d = arabicInvoice(3);
    d.sellerName = QStringLiteral("Kelvaro Trading Co.");
    d.buyerName = QStringLiteral("Al Fajr Contracting");
    d.buyerAddressLines = {QStringLiteral("King Fahd Road"), QStringLiteral("Riyadh 12271")};
    // Only the first line turns Latin. The other two items stay Arabic, and this mix of scripts is
    // what the row pitch test relies on.
    d.lines[0].description = QStringLiteral("Green tea, case of 12");
    d.notes = QStringLiteral("Thank you for your business.\nPayment due within 30 days.");
    return d;
}

// Every text the invoice draws, as a reader of the file should find it.
QStringList drawnTexts(const InvoicePdfDocument& d, int pages) {
    // The VAT numbers, tax, notes and bank details are dereferenced unchecked, so the invoice must
    // have them all.
    QStringList texts{QStringLiteral("فاتورة ضريبية / TAX INVOICE"), QStringLiteral("رقم الفاتورة / Invoice No: ") + d.invoiceNumber,
                      QStringLiteral("التاريخ / Date: ") + d.invoiceDate, QStringLiteral("فاتورة إلى / Bill To"),
                      QStringLiteral("الوصف / Description"), QStringLiteral("الكمية / Qty"), QStringLiteral("الوحدة / Unit"),
                      QStringLiteral("السعر / Rate"), QStringLiteral("المبلغ / Amount"), QStringLiteral("المجموع الفرعي / Subtotal"),
                      QStringLiteral("الضريبة / Tax"), QStringLiteral("الإجمالي / Total"), QStringLiteral("ملاحظات / Notes"),
                      QStringLiteral("بيانات البنك / Bank Details"), QStringLiteral("الرقم الضريبي / VAT No: ") + *d.sellerVatNumber,
                      QStringLiteral("الرقم الضريبي / VAT No: ") + *d.buyerVatNumber, d.sellerName, d.buyerName, d.subtotal, *d.tax,
                      d.total};
    // Notes and bank details are looked for line by line: the sample's bank details give one text
    // for the bank and one for the IBAN.
    texts << d.sellerAddressLines << d.buyerAddressLines << d.notes->split(u'\n') << d.bankDetails->split(u'\n');
    for (const InvoicePdfLine& line : d.lines) texts << line.description << line.amount;
    // Each arg call fills both places of its marker, so page 1 of 2 reads "1 من 2" and "Page 1 of
    // 2" in one footer.
    for (int page = 1; page <= pages; ++page) texts << QStringLiteral("صفحة %1 من %2  ·  Page %1 of %2").arg(page).arg(pages);
    return texts;
}

TEST(InvoicePdfService, EveryTextReadsBackJoinedAndInOrderAndNothingPrintsPastTheMargins) {
    struct Case {
        const char* name;
        InvoicePdfDocument document;
        int pages;
    };
    const Case cases[] = {{"invoice_pdf_arabic_300dpi", arabicInvoice(26), 2}, {"invoice_pdf_english_300dpi", englishInvoice(), 1}};
    for (const Case& c : cases) {
        // The name also becomes the file name of any kept page images, so two cases must not share
        // one.
        expectPrintedWell(InvoicePdfService::buildPdfBytes(c.document), drawnTexts(c.document, c.pages), QString::fromLatin1(c.name));
    }
}

// Every line row of the invoice is as tall as the next, whether its description is Arabic or Latin:
// read back with pdftotext's word boxes, the amounts of neighbouring rows on a page stand one pitch
// apart, on the English invoice that mixes both scripts and over both pages of the Arabic one.
TEST(InvoicePdfService, LineRowsKeepOnePitchWhateverScriptTheirDescriptionsHold) {
    struct Case {
        const char* name;
        InvoicePdfDocument document;
    };
    // Not const, because the amounts are rewritten below.
    Case cases[] = {{"English", englishInvoice()}, {"Arabic", arabicInvoice(26)}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each amount is told apart from every other figure the invoice prints.
        for (int i = 0; i < int(c.document.lines.size()); ++i) c.document.lines[i].amount = QStringLiteral("SAR%1.25").arg(i + 1);
        QTemporaryDir dir;
        // Called for the document.pdf it writes, which pdfWords then reads; the returned text is
        // not needed.
        pdfTextOfBytes(InvoicePdfService::buildPdfBytes(c.document), dir);
        const std::vector<PdfWord> words = pdfWords(dir.filePath("document.pdf"));
        std::vector<PdfWord> amounts;
        for (const InvoicePdfLine& line : c.document.lines) {
            // The whole word must match, so SAR1.25 is not mistaken for SAR11.25.
            const auto amount = std::find_if(words.begin(), words.end(), [&](const PdfWord& w) { return w.text == line.amount; });
            ASSERT_NE(amount, words.end()) << line.amount.toStdString() << " is not among the words of the invoice";
            amounts.push_back(*amount);
        }
        // Set by the first pair of rows that share a page, then held against every later pair, on
        // the second page too.
        std::optional<qreal> pitch;
        for (std::size_t i = 1; i < amounts.size(); ++i) {
            // Across a page break the next amount starts again near the top, so the difference
            // would not be a row's height.
            if (amounts[i].page != amounts[i - 1].page) continue;
            const qreal step = amounts[i].yMin - amounts[i - 1].yMin;
            if (!pitch) pitch = step;
            EXPECT_NEAR(step, *pitch, 0.5) << "from " << c.document.lines[i - 1].description.toStdString() << " to "
                                           << c.document.lines[i].description.toStdString() << " on page " << amounts[i].page;
        }
        // Without this, an invoice with no two rows on one page would pass with nothing compared.
        EXPECT_TRUE(pitch.has_value());
    }
}

TEST(InvoicePdfService, WithoutQrOrTaxTheInvoiceShowsNeither) {
    InvoicePdfDocument d = arabicInvoice(1);
    d.qrData.reset();
    d.tax.reset();
    QTemporaryDir dir;
    const QString text = pdfTextOfBytes(InvoicePdfService::buildPdfBytes(d), dir);
    // The match is case-sensitive, so the "TAX INVOICE" title does not count; only the tax row's
    // label would.
    EXPECT_FALSE(text.contains(QStringLiteral("Tax")));
    EXPECT_FALSE(text.contains(QStringLiteral("الضريبة")));
    EXPECT_TRUE(text.contains(QStringLiteral("Subtotal")));
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1 of 1")));
    // Must stop the test on failure: with no page.png zbarimg would fail as well, and the check
    // below would pass for the wrong reason.
    ASSERT_EQ(runTool("pdftoppm", {"-png", "-r", "100", "-singlefile", dir.filePath("document.pdf"), dir.filePath("page")}).exitCode, 0);
    // zbarimg exits with an error code when it finds no symbol. The whole page is searched here,
    // not just the corner.
    EXPECT_NE(runTool("zbarimg", {"--raw", "-q", "-Sdisable", "-Sqrcode.enable", dir.filePath("page.png")}).exitCode, 0);
}

}  // namespace

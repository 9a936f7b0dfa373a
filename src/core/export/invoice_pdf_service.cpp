/*
 * Turns an invoice into A4 pages in two passes. InvoiceLayout first measures every text and places
 * it, in points, on a list of pages, moving one shared cursor, y_, down the current page.
 * InvoicePdfService::paint() then replays those pages on a device, scaling points to its
 * resolution; the PDF bytes and the printer both go through it. Each section starts where the one
 * before left the cursor, so the order of the calls in the layout's constructor is the order on
 * paper.
 */
#include "core/export/invoice_pdf_service.h"

#include "core/export/document_text.h"
#include "core/export/export_fonts.h"
#include "core/export/qr_code_image.h"
#include "core/platform/portable_file_name.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextOption>

#include <cmath>
#include <stdexcept>
#include <variant>

namespace {

constexpr qreal kPageWidth = 595.28;
constexpr qreal kPageHeight = 841.89;
constexpr qreal kMargin = 56.69;
// What lies between the margins: 595.28 - 2 * 56.69 = 481.90 points, shared out by the columns
// below.
constexpr qreal kWidth = kPageWidth - 2 * kMargin;
constexpr qreal kCellPadding = 3;
constexpr qreal kQrSize = 88;
const QColor kFooterGrey(0x75, 0x75, 0x75);

// AlignAbsolute ties left and right to the sides of the paper. Without it Qt swaps them in a
// right-to-left paragraph, and Arabic texts would change sides.
const Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignAbsolute;
const Qt::Alignment kRight = Qt::AlignRight | Qt::AlignAbsolute;

// What a page shows, gathered first so that every footer can name the page count.
struct TextItem {
    // In points from the page's top left corner. The width must be the one the text was measured
    // at, because paint() wraps the text to it again.
    QRectF box;
    QString text;
    QFont font;
    Qt::Alignment alignment;
};
struct FrameItem {
    QRectF box;
};
struct LineItem {
    QPointF from, to;
};
struct ImageItem {
    QRectF box;
    QImage image;
};
using Item = std::variant<TextItem, FrameItem, LineItem, ImageItem>;

// Places the whole invoice while it is constructed; afterwards the pages are only read. Items are
// added to the last page alone, so a page is finished as soon as the next one starts.
class InvoiceLayout {
public:
    explicit InvoiceLayout(const InvoicePdfDocument& d) : d_(d), fonts_(exportFonts()) {
        // The first page must exist before heading() runs, because add() appends to the last page.
        pages_.emplace_back();
        heading();
        y_ += 16;
        billTo();
        y_ += 16;
        table();
        y_ += 8;
        totals();
        if (d_.notes) block(QStringLiteral("ملاحظات / Notes"), *d_.notes);
        if (d_.bankDetails) block(QStringLiteral("بيانات البنك / Bank Details"), *d_.bankDetails);
    }

    int pageCount() const { return static_cast<int>(pages_.size()); }

    // `page` counts from 0 and must be below pageCount(); the footer shows it plus one.
    void paint(QPainter& painter, int page) const {
        for (const Item& item : pages_[page]) {
            if (const auto* text = std::get_if<TextItem>(&item)) {
                // Each text reads in the direction of its own first letters, centred in its box.
                const DocumentText paragraph(text->text, text->font, text->box.width(), text->alignment);
                painter.setPen(Qt::black);
                // A 12-point line in a 36-point cell starts (36 - 12) / 2 = 12 points down. Boxes
                // made by text() are as high as their text, so there the offset is 0.
                paragraph.draw(painter, text->box.left(), text->box.top() + (text->box.height() - paragraph.height()) / 2);
            } else if (const auto* frame = std::get_if<FrameItem>(&item)) {
                painter.setPen(QPen(Qt::black, 1));
                painter.drawRect(frame->box);
            } else if (const auto* line = std::get_if<LineItem>(&item)) {
                painter.setPen(QPen(Qt::black, 1));
                painter.drawLine(line->from, line->to);
            } else if (const auto* image = std::get_if<ImageItem>(&item)) {
                painter.drawImage(image->box, image->image);
            }
        }
        // The footer's last line rests on the bottom margin.
        const DocumentText footer(footerText(page + 1, pageCount()), fonts_.font(8, false), kWidth, kRight);
        painter.setPen(kFooterGrey);
        footer.draw(painter, kMargin, kPageHeight - kMargin - footer.height());
    }

private:
    static qreal lineHeight(const QFont& font) { return QFontMetricsF(font).lineSpacing(); }
    static qreal textHeight(const QString& text, const QFont& font, qreal width) {
        return DocumentText(text, font, width, kLeft).height();
    }
    // The first arg() fills both %1 places and the second both %2 places, so the Arabic and the
    // English half show the same pair of numbers.
    static QString footerText(int page, int pageCount) {
        return QStringLiteral("صفحة %1 من %2  ·  Page %1 of %2").arg(page).arg(pageCount);
    }
    // Above the footer, with a gap that keeps the two apart for readers that group lines.
    qreal bottom() const { return kPageHeight - kMargin - textHeight(footerText(99, 99), fonts_.font(8, false), kWidth) - 6; }

    void add(Item item) { pages_.back().push_back(std::move(item)); }
    void newPage() {
        pages_.emplace_back();
        y_ = kMargin;
    }
    // Starts a new page when `height` does not fit above the footer. At the top of a page it does
    // nothing: an item taller than a page would gain no room there and would only leave an empty
    // page behind.
    void ensureRoom(qreal height) {
        if (y_ + height > bottom() && y_ > kMargin) newPage();
    }
    // A text in a column at `top`; gives the top of what follows.
    qreal text(qreal left, qreal width, qreal top, const QString& value, int size, bool bold, Qt::Alignment alignment) {
        const QFont font = fonts_.font(size, bold);
        const qreal height = textHeight(value, font, width);
        // Goes on the current page without a check for room, and y_ stays where it is; the caller
        // moves the cursor with the returned value.
        add(TextItem{QRectF(left, top, width, height), value, font, alignment});
        return top + height;
    }

    // Two columns run down from the same y_, each with its own cursor: the seller on the left
    // three fifths (289.14 points), the invoice's details on the right two fifths (192.76).
    void heading() {
        const qreal leftWidth = kWidth * 3 / 5;
        const qreal rightLeft = kMargin + leftWidth;
        const qreal rightWidth = kWidth - leftWidth;
        qreal left = text(kMargin, leftWidth, y_, d_.sellerName, 16, true, kLeft);
        for (const QString& line : d_.sellerAddressLines) left = text(kMargin, leftWidth, left, line, 9, false, kLeft);
        // Adds a seller line only when there is a value, moving `left` by reference; an empty
        // caption prints the value alone, without a colon.
        const auto optional = [&](const std::optional<QString>& value, const QString& caption) {
            if (value) left = text(kMargin, leftWidth, left, caption.isEmpty() ? *value : caption + QStringLiteral(": ") + *value, 9, false, kLeft);
        };
        optional(d_.sellerVatNumber, QStringLiteral("الرقم الضريبي / VAT No"));
        optional(d_.sellerCrNumber, QStringLiteral("السجل التجاري / CR No"));
        optional(d_.sellerPhone, {});
        optional(d_.sellerEmail, {});

        // The heading stays on one line, reaching left past its column when it must.
        const QFont headingFont = fonts_.font(14, true);
        const QString heading = QStringLiteral("فاتورة ضريبية / TAX INVOICE");
        const qreal headingHeight = textHeight(heading, headingFont, kWidth);
        add(TextItem{QRectF(kMargin, y_, kWidth, headingHeight), heading, headingFont, kRight});
        qreal right = y_ + headingHeight + 4;
        right = text(rightLeft, rightWidth, right, QStringLiteral("رقم الفاتورة / Invoice No: ") + d_.invoiceNumber, 9, false, kRight);
        right = text(rightLeft, rightWidth, right, QStringLiteral("التاريخ / Date: ") + d_.invoiceDate, 9, false, kRight);
        if (d_.qrData) {
            right += 6;
            // The image is scaled into a square of 88 points at the right margin, whatever its
            // size in pixels, so the 8 pixels per module set its sharpness and not its size on
            // paper.
            add(ImageItem{QRectF(kMargin + kWidth - kQrSize, right, kQrSize, kQrSize), qrCodeImage(*d_.qrData, 8)});
            right += kQrSize;
        }
        // The longer column decides where the next section starts, so neither runs into the
        // buyer's box.
        y_ = std::max(left, right);
    }

    // The texts keep 8 points from the frame on each side, hence the 16 taken off the width.
    void billTo() {
        const qreal inner = kWidth - 16;
        const qreal top = y_;
        qreal y = y_ + 8;
        y = text(kMargin + 8, inner, y, QStringLiteral("فاتورة إلى / Bill To"), 9, true, kLeft) + 2;
        y = text(kMargin + 8, inner, y, d_.buyerName, 10, false, kLeft);
        for (const QString& line : d_.buyerAddressLines) y = text(kMargin + 8, inner, y, line, 9, false, kLeft);
        if (d_.buyerVatNumber) y = text(kMargin + 8, inner, y, QStringLiteral("الرقم الضريبي / VAT No: ") + *d_.buyerVatNumber, 9, false, kLeft);
        if (d_.buyerPhone) y = text(kMargin + 8, inner, y, *d_.buyerPhone, 9, false, kLeft);
        if (d_.buyerEmail) y = text(kMargin + 8, inner, y, *d_.buyerEmail, 9, false, kLeft);
        y += 8;
        // Added last because its height is known only once the texts are placed. It is an outline
        // without a fill, so painting it over them hides nothing.
        add(FrameItem{QRectF(kMargin, top, kWidth, y - top)});
        y_ = y;
    }

    // Fractions of kWidth that add up to 1, so the table ends at the right margin. The description
    // column is 192.76 points wide, 186.76 inside its padding.
    static constexpr qreal kShares[] = {0.40, 0.12, 0.12, 0.18, 0.18};
    static qreal cellWidth(int column) { return kWidth * kShares[column] - 2 * kCellPadding; }
    static QStringList cellsOf(const InvoicePdfLine& line) {
        // The same five columns, in the same order, as kShares, headerCells() and rightAligned in
        // row(); a change to one needs the others.
        return {line.description, InvoicePdfService::formatQuantity(line.quantity), line.unit.value_or(QString()), line.rate,
                line.amount};
    }
    static QStringList headerCells() {
        return {QStringLiteral("الوصف / Description"), QStringLiteral("الكمية / Qty"), QStringLiteral("الوحدة / Unit"),
                QStringLiteral("السعر / Rate"), QStringLiteral("المبلغ / Amount")};
    }
    // The height of one wrapped line of the rows' cells: a line of Arabic is laid out taller than a
    // line of Latin letters, so it is the tallest line any of the cells needs.
    static qreal linePitch(const std::vector<QStringList>& rows, const QFont& font) {
        qreal pitch = lineHeight(font);
        for (const QStringList& cells : rows) {
            for (int c = 0; c < 5; ++c) {
                const DocumentText cell(cells[c], font, cellWidth(c), kLeft);
                // A cell 30 points high with two lines needs a pitch of 15. The lower limit of 1
                // keeps a cell without lines from dividing by zero.
                pitch = std::max(pitch, cell.height() / std::max(1, cell.lineCount()));
            }
        }
        return pitch;
    }

    // A row is as many pitches high as its most wrapped cell, so the line rows stand one pitch per
    // line apart whether their cells hold Arabic or Latin text.
    void row(const QStringList& cells, bool header, qreal pitch) {
        static const bool rightAligned[] = {false, true, false, true, true};
        const QFont font = fonts_.font(9, header);
        int lines = 1;
        for (int c = 0; c < 5; ++c) lines = std::max(lines, DocumentText(cells[c], font, cellWidth(c), kLeft).lineCount());
        // Three lines at a pitch of 12 give 3 * 12 + 2 * 3 = 42 points.
        const qreal height = lines * pitch + 2 * kCellPadding;
        if (y_ + height > bottom() && y_ > kMargin) {
            newPage();
            // The column headings are repeated above a row that moves to a new page. Passing
            // header = true ends the recursion, since a header row never asks for another header.
            if (!header) tableHeader();
        }
        qreal x = kMargin;
        for (int c = 0; c < 5; ++c) {
            // Built after the page break, which may have changed y_.
            const QRectF box(x, y_, kWidth * kShares[c], height);
            add(FrameItem{box});
            add(TextItem{box.adjusted(kCellPadding, kCellPadding, -kCellPadding, -kCellPadding), cells[c], font,
                         rightAligned[c] ? kRight : kLeft});
            x += box.width();
        }
        y_ += height;
    }
    void tableHeader() { row(headerCells(), true, linePitch({headerCells()}, fonts_.font(9, true))); }
    void table() {
        std::vector<QStringList> rows;
        rows.reserve(d_.lines.size());
        for (const InvoicePdfLine& line : d_.lines) rows.push_back(cellsOf(line));
        // Taken over all rows before the first is placed, so that rows on every page share one
        // pitch. The headings have their own, measured in the bold font.
        const qreal pitch = linePitch(rows, fonts_.font(9, false));
        tableHeader();
        for (const QStringList& cells : rows) row(cells, false, pitch);
    }

    // Label and value share one box of 220 points at the right margin, one at each side of it. The
    // taller of the two sets the row's height.
    void totalsRow(const QString& label, const QString& value, bool bold) {
        const QFont font = fonts_.font(bold ? 11 : 9, bold);
        const qreal height = std::max(textHeight(label, font, 220), textHeight(value, font, 220));
        const qreal left = kMargin + kWidth - 220;
        add(TextItem{QRectF(left, y_, 220, height), label, font, kLeft});
        add(TextItem{QRectF(left, y_, 220, height), value, font, kRight});
        y_ += height;
    }
    // The 16 points reserved with the rows are 4 above the rule, 6 below it and 6 after the total.
    // Three rows are counted even when there is no tax row.
    void totals() {
        // The block stays whole: three rows at the total's size, the rule and its spaces.
        ensureRoom(3 * textHeight(d_.total, fonts_.font(11, true), 220) + 16);
        totalsRow(QStringLiteral("المجموع الفرعي / Subtotal"), d_.subtotal, false);
        if (d_.tax) totalsRow(QStringLiteral("الضريبة / Tax"), *d_.tax, false);
        y_ += 4;
        add(LineItem{QPointF(kMargin + kWidth - 220, y_), QPointF(kMargin + kWidth, y_)});
        y_ += 6;
        totalsRow(QStringLiteral("الإجمالي / Total"), d_.total, true);
        y_ += 6;
    }

    // The 16 points of space come before the check for room, so they vanish when the block moves
    // to a new page and its caption starts at the top margin.
    void block(const QString& caption, const QString& body) {
        y_ += 16;
        // split() gives at least one element, even for an empty text, so lines.front() below
        // always exists.
        const QStringList lines = body.split(u'\n');
        // The caption goes with the first line of its text.
        ensureRoom(textHeight(caption, fonts_.font(9, true), kWidth) + textHeight(lines.front(), fonts_.font(9, false), kWidth));
        y_ = text(kMargin, kWidth, y_, caption, 9, true, kLeft);
        for (const QString& line : lines) {
            // Checked line by line, so a long text may run over several pages, while a line that
            // wraps moves to the next page as a whole.
            ensureRoom(textHeight(line, fonts_.font(9, false), kWidth));
            y_ = text(kMargin, kWidth, y_, line, 9, false, kLeft);
        }
    }

    // Held by reference: the document must outlive the layout.
    const InvoicePdfDocument& d_;
    const ExportFonts& fonts_;
    std::vector<std::vector<Item>> pages_;
    // The top of the next item on the last page, in points.
    qreal y_ = kMargin;
};

}  // namespace

QString InvoicePdfService::formatQuantity(std::optional<double> quantity) {
    if (!quantity) return {};
    // The limit keeps the cast within the range of long long. Infinity fails it and NaN fails the
    // comparison before it, so both go to the line below. That line rounds to two places: 2.999
    // becomes "3.00".
    if (*quantity == std::floor(*quantity) && std::abs(*quantity) < 1e15) return QString::number(static_cast<long long>(*quantity));
    return QString::number(*quantity, 'f', 2);
}

int InvoicePdfService::paint(const InvoicePdfDocument& document, QPagedPaintDevice& device) {
    // Set before the painter begins, with no device margins, so that the origin is the paper's
    // corner; the layout brings its own margins.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    // Laid out before the painter begins, so a font that cannot be loaded throws before anything
    // is drawn.
    const InvoiceLayout layout(document);
    QPainter painter;
    if (!painter.begin(&device)) throw std::runtime_error("The invoice could not be started");
    painter.setRenderHint(QPainter::Antialiasing);
    // Device units per point: 288 dpi gives 288 / 72 = 4.
    const qreal scale = device.logicalDpiX() / 72.0;
    for (int page = 0; page < layout.pageCount(); ++page) {
        if (page > 0) device.newPage();
        // scale() multiplies what is already set; without the reset the second page would be drawn
        // at 16 instead of 4.
        painter.resetTransform();
        painter.scale(scale, scale);
        layout.paint(painter, page);
    }
    painter.end();
    return layout.pageCount();
}

QByteArray InvoicePdfService::buildPdfBytes(const InvoicePdfDocument& document) {
    QByteArray bytes;
    {
        // The inner scope destroys the writer first, then the buffer it writes to, before `bytes`
        // is returned.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(288);
        writer.setTitle(QStringLiteral("Invoice ") + document.invoiceNumber);
        writer.setCreator(QStringLiteral("Kelvaro"));
        paint(document, writer);
    }
    return bytes;
}

// The whole PDF is built in memory before saveExportedFile() is called, so a failure while
// painting throws before any saving starts.
void InvoicePdfService::exportInvoice(const InvoicePdfDocument& document, const SaveAsDialog& dialog) {
    saveExportedFile(buildPdfBytes(document), QStringLiteral("pdf"), QStringLiteral("application/pdf"),
                     portableFileName(QStringLiteral("Invoice ") + document.invoiceNumber), dialog);
}

void InvoicePdfService::printInvoice(const InvoicePdfDocument& document, QWidget* parent) {
    // Qt cannot hand PDF bytes to a printer: the same A4 pages are painted on the printer instead.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Invoice ") + document.invoiceNumber + QStringLiteral(".pdf"));
    QPrintDialog dialog(&printer, parent);
    // A cancelled dialog ends here, before any layout or painting.
    if (dialog.exec() != QDialog::Accepted) return;
    paint(document, printer);
}

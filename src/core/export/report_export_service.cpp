#include "core/export/report_export_service.h"

#include "core/export/document_text.h"
#include "core/export/export_fonts.h"
#include "core/localization/export_labels.h"
#include "core/money/report_figure.h"
#include "core/platform/portable_file_name.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextOption>

#include <xlsxwriter.h>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr qreal kMargin = 56.69;  // 2 cm in points
constexpr qreal kCellPadding = 3;
// The totals stand clear of the line above them and of the footer below: 6 points above and below
// their text. At the sides they keep the cells' padding, so each total ends where its column's
// figures end.
constexpr qreal kTotalsAboveBelow = 6;
const QColor kPeriodGrey(0x61, 0x61, 0x61);
const QColor kFooterGrey(0x75, 0x75, 0x75);

bool inRange(char32_t c, char32_t low, char32_t high) { return c >= low && c <= high; }

bool isRtlLetter(char32_t c) { return inRange(c, 0x0591, 0x07FF) || inRange(c, 0xFB1D, 0xFDFD) || inRange(c, 0xFE70, 0xFEFC); }

bool isStrongLtr(char32_t c) {
    return inRange(c, 'A', 'Z') || inRange(c, 'a', 'z') || inRange(c, 0x00C0, 0x00D6) || inRange(c, 0x00D8, 0x00F6) ||
           inRange(c, 0x00F8, 0x02B8) || inRange(c, 0x0300, 0x0590) || inRange(c, 0x0800, 0x1FFF) ||
           inRange(c, 0x2C00, 0xFB1C) || inRange(c, 0xFDFE, 0xFE6F) || inRange(c, 0xFEFD, 0xFFFF);
}

QString joinedText(const ReportTable& table) {
    QStringList parts{table.companyName, table.title, table.headers.join(u' ')};
    for (const QStringList& row : table.rows) parts << row.join(u' ');
    return parts.join(u' ');
}

// One page of the body: the rows it holds, by index.
struct Page {
    std::size_t firstRow = 0;
    std::size_t endRow = 0;
    bool hasTotals = false;
};

// The geometry of a report, in points, before any painting.
class ReportLayout {
public:
    ReportLayout(const ReportTable& table, const QSizeF& pageSize) : table_(table) {
        const ExportFonts& fonts = exportFonts();
        rtl_ = ReportExportService::isRightToLeft(table);
        companyFont_ = fonts.font(16, true);
        titleFont_ = fonts.font(12, false);
        periodFont_ = fonts.font(10, false);
        headerFont_ = fonts.font(9, true);
        cellFont_ = fonts.font(9, false);
        footerFont_ = fonts.font(8, false);
        content_ = QRectF(kMargin, kMargin, pageSize.width() - 2 * kMargin, pageSize.height() - 2 * kMargin);

        const qreal width = content_.width();
        headerHeight_ = wrappedHeight(table.companyName, companyFont_, width) + wrappedHeight(table.title, titleFont_, width) +
                        wrappedHeight(table.periodText, periodFont_, width) + 12;
        // Clear of the last row, for readers that group lines.
        footerHeight_ = wrappedHeight(footerText(QStringLiteral("2025-01-01 00:00"), 1, 1), footerFont_, width) + 18;
        columnWidths();
        figureColumns();
        tableHeaderHeight_ = rowHeight(table.headers, headerFont_);
        if (table.totals) totalsHeight_ = 4 + 1 + rowHeight(*table.totals, headerFont_, kTotalsAboveBelow);
        paginate();
    }

    bool rtl() const { return rtl_; }
    const std::vector<Page>& pages() const { return pages_; }

    void paintPage(QPainter& painter, const Page& page, int number, const QString& generated) const {
        qreal y = content_.top();
        const Qt::Alignment start = rtl_ ? (Qt::AlignRight | Qt::AlignAbsolute) : (Qt::AlignLeft | Qt::AlignAbsolute);
        const Qt::Alignment end = rtl_ ? (Qt::AlignLeft | Qt::AlignAbsolute) : (Qt::AlignRight | Qt::AlignAbsolute);
        painter.setPen(Qt::black);
        y = text(painter, table_.companyName, companyFont_, y, start);
        y = text(painter, table_.title, titleFont_, y, start);
        painter.setPen(kPeriodGrey);
        y = text(painter, table_.periodText, periodFont_, y, start);
        y += 12;

        painter.setPen(QPen(Qt::black, 1));
        // Each header stands where the cells under it stand: at the start over words, at the right
        // over figures, so a heading ends where its amounts end.
        y = paintRow(painter, table_.headers, headerFont_, y, tableHeaderHeight_, true);
        for (std::size_t i = page.firstRow; i < page.endRow; ++i) y = paintRow(painter, table_.rows[i], cellFont_, y, rowHeights_[i], true);

        if (page.hasTotals) {
            y += 4;
            painter.setPen(QPen(Qt::black, 1));
            painter.drawLine(QPointF(content_.left(), y), QPointF(content_.right(), y));
            y += 1;
            // Under the line, without cell lines: each total in the column it totals, aligned as
            // that column's figures are.
            paintRow(painter, *table_.totals, headerFont_, y, rowHeight(*table_.totals, headerFont_, kTotalsAboveBelow), false,
                     kTotalsAboveBelow);
        }

        // The footer's last line rests on the bottom margin.
        painter.setPen(kFooterGrey);
        const DocumentText footer(footerText(generated, number, static_cast<int>(pages_.size())), footerFont_, content_.width(), end);
        footer.draw(painter, content_.left(), content_.bottom() - footer.height());
    }

private:
    static qreal lineHeight(const QFont& font) { return QFontMetricsF(font).lineSpacing(); }

    static qreal wrappedHeight(const QString& text, const QFont& font, qreal width) {
        return DocumentText(text, font, width, Qt::AlignLeft).height();
    }

    // In the language the report is written in, judged as its direction is.
    QString footerText(const QString& generated, int page, int pageCount) const {
        return reportFooterLabel(rtl_ ? AppLanguage::arabic : AppLanguage::english, generated, page, pageCount);
    }

    // Each column as wide as its widest text needs, shrunk in proportion when they do not fit.
    void columnWidths() {
        const int columns = std::max<int>(1, table_.headers.size());
        std::vector<qreal> natural(columns, 20);
        const auto widen = [&](const QStringList& row, const QFont& font) {
            for (int c = 0; c < std::min<int>(columns, row.size()); ++c) {
                natural[c] = std::max(natural[c], DocumentText::naturalWidth(row[c], font) + 2 * kCellPadding + 1);
            }
        };
        widen(table_.headers, headerFont_);
        // A sample of the body is enough to size the columns of a long report.
        const std::size_t sample = std::min<std::size_t>(table_.rows.size(), 500);
        for (std::size_t i = 0; i < sample; ++i) widen(table_.rows[i], cellFont_);
        qreal total = 0;
        for (qreal w : natural) total += w;
        widths_.clear();
        for (qreal w : natural) widths_.push_back(w * content_.width() / total);
    }

    // `aboveBelow` is the room above and below the row's text.
    qreal rowHeight(const QStringList& row, const QFont& font, qreal aboveBelow = kCellPadding) const {
        qreal height = lineHeight(font);
        for (int c = 0; c < std::min<int>(row.size(), widths_.size()); ++c) {
            height = std::max(height, wrappedHeight(row[c], font, widths_[c] - 2 * kCellPadding));
        }
        return height + 2 * aboveBelow;
    }

    // A column whose filled cells, totals included, are mostly figures: its cells end on one line,
    // the right, in both directions (a figure reads left to right in Arabic too), so that digits
    // stand under digits of the same place. A payslip's amounts keep their line though the same
    // column ends with the employee's IBAN.
    void figureColumns() {
        figures_.assign(widths_.size(), false);
        for (std::size_t c = 0; c < widths_.size(); ++c) {
            int figures = 0;
            int others = 0;
            const auto look = [&](const QStringList& row) {
                if (static_cast<int>(c) >= row.size() || row[c].trimmed().isEmpty()) return;
                ++(isReportFigure(row[c]) ? figures : others);
            };
            for (const QStringList& row : table_.rows) look(row);
            if (table_.totals) look(*table_.totals);
            figures_[c] = figures > others;
        }
    }

    // The body's rows stand one pitch per line apart, whatever script their cells hold: a line of
    // Arabic is laid out taller than a line of Latin letters, so the pitch is the tallest line any
    // cell of the body needs, and a row is as many pitches high as its most wrapped cell.
    void paginate() {
        const qreal bodyTop = content_.top() + headerHeight_ + tableHeaderHeight_;
        const qreal bodyBottom = content_.bottom() - footerHeight_;
        std::vector<int> lines;
        lines.reserve(table_.rows.size());
        qreal pitch = lineHeight(cellFont_);
        for (const QStringList& row : table_.rows) {
            int most = 1;
            for (int c = 0; c < std::min<int>(row.size(), widths_.size()); ++c) {
                const DocumentText cell(row[c], cellFont_, widths_[c] - 2 * kCellPadding, Qt::AlignLeft);
                const int count = std::max(1, cell.lineCount());
                most = std::max(most, count);
                pitch = std::max(pitch, cell.height() / count);
            }
            lines.push_back(most);
        }
        rowHeights_.reserve(table_.rows.size());
        Page page;
        qreal y = bodyTop;
        for (std::size_t i = 0; i < table_.rows.size(); ++i) {
            const qreal height = lines[i] * pitch + 2 * kCellPadding;
            rowHeights_.push_back(height);
            if (y + height > bodyBottom && i > page.firstRow) {
                page.endRow = i;
                pages_.push_back(page);
                page = Page{i, i, false};
                y = bodyTop;
            }
            y += height;
        }
        page.endRow = table_.rows.size();
        if (table_.totals) {
            if (y + totalsHeight_ > bodyBottom && page.endRow > page.firstRow) {
                pages_.push_back(page);
                page = Page{page.endRow, page.endRow, false};
            }
            page.hasTotals = true;
        }
        pages_.push_back(page);
    }

    qreal text(QPainter& painter, const QString& value, const QFont& font, qreal y, Qt::Alignment alignment) const {
        // Each paragraph reads in the direction of its own text, placed at the document's start.
        const DocumentText paragraph(value, font, content_.width(), alignment);
        paragraph.draw(painter, content_.left(), y);
        return y + paragraph.height();
    }

    void cellText(QPainter& painter, const QString& value, const QFont& font, const QRectF& box, Qt::Alignment alignment) const {
        // A cell reads in the direction of its own text ("-SAR975.00" keeps its sign in front in an
        // Arabic report) and sits at the document's start, centred from top to bottom.
        const QRectF inner = box.adjusted(kCellPadding, 0, -kCellPadding, 0);
        const DocumentText paragraph(value, font, inner.width(), alignment);
        paragraph.draw(painter, inner.left(), inner.top() + (inner.height() - paragraph.height()) / 2);
    }

    // One table row, with a line around each cell when `lines`; columns run from the start of the
    // document's direction. A figures column's cells end at the right of their cells, all else
    // stands at the start. `aboveBelow` is the room above and below the row's text.
    qreal paintRow(QPainter& painter, const QStringList& row, const QFont& font, qreal y, qreal height, bool lines,
                   qreal aboveBelow = kCellPadding) const {
        const Qt::Alignment start = rtl_ ? (Qt::AlignRight | Qt::AlignAbsolute) : (Qt::AlignLeft | Qt::AlignAbsolute);
        const Qt::Alignment figureEnd = Qt::AlignRight | Qt::AlignAbsolute;
        qreal x = rtl_ ? content_.right() : content_.left();
        for (std::size_t c = 0; c < widths_.size(); ++c) {
            const qreal width = widths_[c];
            const QRectF box(rtl_ ? x - width : x, y, width, height);
            painter.setPen(QPen(Qt::black, 1));
            if (lines) painter.drawRect(box);
            if (static_cast<int>(c) < row.size()) {
                cellText(painter, row[c], font, box.adjusted(0, aboveBelow, 0, -aboveBelow), figures_[c] ? figureEnd : start);
            }
            x += rtl_ ? -width : width;
        }
        return y + height;
    }

    const ReportTable& table_;
    bool rtl_ = false;
    QFont companyFont_, titleFont_, periodFont_, headerFont_, cellFont_, footerFont_;
    QRectF content_;
    qreal headerHeight_ = 0, footerHeight_ = 0, tableHeaderHeight_ = 0, totalsHeight_ = 0;
    std::vector<qreal> widths_;
    std::vector<bool> figures_;
    std::vector<qreal> rowHeights_;
    std::vector<Page> pages_;
};

}  // namespace

QString ReportExportService::formatDateTime(const QDateTime& moment) {
    return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString ReportExportService::suggestedFileName(const ReportTable& table) {
    return portableFileName(table.title, reportFileNameFallback(isRightToLeft(table) ? AppLanguage::arabic : AppLanguage::english));
}

bool ReportExportService::isRightToLeft(const QString& text) {
    int rtlWords = 0;
    int counted = 0;
    static const QRegularExpression space(QStringLiteral("\\s+"));
    for (const QString& word : text.split(space, Qt::SkipEmptyParts)) {
        bool rtl = false;
        bool ltr = false;
        bool decided = false;
        for (const char32_t c : word.toUcs4()) {
            if (!decided && isRtlLetter(c)) {
                rtl = true;
                decided = true;
            } else if (isStrongLtr(c)) {
                ltr = true;
                decided = true;
            }
        }
        if (rtl) {
            ++rtlWords;
            ++counted;
        } else if (ltr && !word.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
                   !word.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
            ++counted;
        }
    }
    return counted > 0 && rtlWords * 10 > counted * 4;
}

bool ReportExportService::isRightToLeft(const ReportTable& table) {
    if (table.language) return *table.language == AppLanguage::arabic;
    return isRightToLeft(joinedText(table));
}

bool ReportExportService::hasNonLatinCharacters(const ReportTable& table) {
    const auto nonLatin = [](const QString& text) {
        for (const char32_t c : text.toUcs4()) {
            if (!(c <= 0x024F || inRange(c, 0x2010, 0x203A) || inRange(c, 0x20A0, 0x20BF))) return true;
        }
        return false;
    };
    QStringList texts{table.companyName, table.title, table.periodText};
    texts << table.headers;
    if (table.totals) texts << *table.totals;
    if (std::any_of(texts.begin(), texts.end(), nonLatin)) return true;
    for (const QStringList& row : table.rows) {
        if (std::any_of(row.begin(), row.end(), nonLatin)) return true;
    }
    return false;
}

int ReportExportService::paint(const ReportTable& table, QPagedPaintDevice& device, const QDateTime& now) {
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    const QSizeF page = QPageSize(QPageSize::A4).size(QPageSize::Point);
    // Laid out twice in effect: the whole geometry first, so every footer knows the page count.
    const ReportLayout layout(table, page);
    QPainter painter;
    if (!painter.begin(&device)) throw std::runtime_error("The document could not be started");
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setLayoutDirection(layout.rtl() ? Qt::RightToLeft : Qt::LeftToRight);
    // Work in points whatever the device's resolution.
    const qreal scale = device.logicalDpiX() / 72.0;
    const QString generated = formatDateTime(now);
    const auto& pages = layout.pages();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) device.newPage();
        painter.resetTransform();
        painter.scale(scale, scale);
        layout.paintPage(painter, pages[i], static_cast<int>(i) + 1, generated);
    }
    painter.end();
    return static_cast<int>(pages.size());
}

QByteArray ReportExportService::buildPdfBytes(const ReportTable& table, const QDateTime& now) {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(288);
        writer.setTitle(table.title);
        writer.setCreator(QStringLiteral("Kelvaro"));
        paint(table, writer, now);
    }
    return bytes;
}

QByteArray ReportExportService::buildExcelBytes(const ReportTable& table) {
    // The workbook writer only writes files: a private temporary folder, read back and removed.
    QTemporaryDir folder;
    if (!folder.isValid()) throw std::runtime_error("No temporary folder for the workbook");
    const QByteArray path = folder.filePath(QStringLiteral("report.xlsx")).toUtf8();
    lxw_workbook* workbook = workbook_new(path.constData());
    if (!workbook) throw std::runtime_error("The workbook could not be created");
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    const auto put = [&](lxw_row_t row, lxw_col_t column, const QString& text) {
        worksheet_write_string(sheet, row, column, text.toUtf8().constData(), nullptr);
    };
    const auto putRow = [&](lxw_row_t row, const QStringList& cells) {
        for (int c = 0; c < cells.size(); ++c) put(row, static_cast<lxw_col_t>(c), cells[c]);
    };
    put(0, 0, table.companyName);
    put(1, 0, table.title);
    put(2, 0, table.periodText);
    putRow(4, table.headers);
    lxw_row_t row = 5;
    for (const QStringList& cells : table.rows) putRow(row++, cells);
    if (table.totals) putRow(row, *table.totals);
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) throw std::runtime_error(std::string("The workbook could not be written: ") + lxw_strerror(error));
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void ReportExportService::exportPdf(const ReportTable& table, const SaveAsDialog& dialog) {
    saveExportedFile(buildPdfBytes(table), QStringLiteral("pdf"), QStringLiteral("application/pdf"), suggestedFileName(table), dialog);
}

void ReportExportService::exportExcel(const ReportTable& table, const SaveAsDialog& dialog) {
    saveExportedFile(buildExcelBytes(table), QStringLiteral("xlsx"),
                     QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"),
                     suggestedFileName(table), dialog);
}

void ReportExportService::printPdf(const ReportTable& table, QWidget* parent) {
    // Qt cannot hand PDF bytes to a printer: the same A4 pages are painted on the printer instead.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(table.title + QStringLiteral(".pdf"));
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted) return;
    paint(table, printer);
}

ReportExportToolbar::Exports ReportExportService::toolbarExports(QWidget* parent) {
    return {[parent](const ReportTable& table) { exportPdf(table, nativeSaveAsDialog(parent)); },
            [parent](const ReportTable& table) { printPdf(table, parent); },
            [parent](const ReportTable& table) { exportExcel(table, nativeSaveAsDialog(parent)); }};
}

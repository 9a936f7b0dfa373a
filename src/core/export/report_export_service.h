#pragma once

#include "core/export/report_table.h"
#include "core/export/save_exported_file.h"
#include "core/widgets/report_export_toolbar.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class QPagedPaintDevice;
class QWidget;

// Lays a report's table out as an A4 document (for a PDF file or the printer) and writes it as a
// workbook. The fonts are bundled with the program: Inter for Latin text, Noto Sans Arabic for
// what Inter lacks, so Arabic comes out joined wherever the file is opened, online or not.
class ReportExportService {
public:
    // `now` is the moment the footers name.
    static QByteArray buildPdfBytes(const ReportTable& table, const QDateTime& now = QDateTime::currentDateTime());
    // Paints the same pages on any paged device (a PDF writer or a printer); gives the page count.
    static int paint(const ReportTable& table, QPagedPaintDevice& device, const QDateTime& now = QDateTime::currentDateTime());
    // Company, title and period in rows 1 to 3, headers in row 5, body from row 6; every cell text.
    static QByteArray buildExcelBytes(const ReportTable& table);

    // The user's actions: each asks where to save (or which printer); cancelling is silent.
    static void exportPdf(const ReportTable& table, const SaveAsDialog& dialog);
    static void printPdf(const ReportTable& table, QWidget* parent);
    static void exportExcel(const ReportTable& table, const SaveAsDialog& dialog);
    // The three actions for a report's export toolbar, with dialogs over `parent`.
    static ReportExportToolbar::Exports toolbarExports(QWidget* parent);

    // The name a report's file is offered under: its title, fit for a file name on every
    // platform, or the word for a report in the report's language when nothing of it is left.
    static QString suggestedFileName(const ReportTable& table);
    // Whether more than 40 % of the words with letters in them are written right to left.
    static bool isRightToLeft(const QString& text);
    // Whether a report is laid out right to left: when it is written in Arabic, or, for a table that
    // does not name its language, when its company name, title, headers and rows are judged right to
    // left. Its footer is then written in Arabic.
    static bool isRightToLeft(const ReportTable& table);
    // Whether any text holds a character beyond Latin, common punctuation and currency signs.
    static bool hasNonLatinCharacters(const ReportTable& table);
    // Local time as 2025-03-07 09:05.
    static QString formatDateTime(const QDateTime& moment);
};

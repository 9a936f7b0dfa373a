// A long report to PDF and a very long one to a workbook, as the export toolbar makes them: 10,000
// rows of a bilingual ledger listing laid out on A4 (time, peak memory, pages), and 100,000 rows
// written as an xlsx (time, peak memory, bytes). Beside each, a bare baseline in the same run: the
// same texts drawn one line per row on a plain PDF writer without layout, shaping decisions or
// footers, and the same cells written as delimited text; the ratios are printed.

#include "core/export/report_export_service.h"

#include "support/measure.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

namespace {

ReportTable listing(int rows) {
    ReportTable table;
    table.companyName = QStringLiteral("شركة الأفق للتجارة");
    table.title = QStringLiteral("Ledger postings");
    table.periodText = QStringLiteral("2025-01-01 to 2025-12-31");
    table.headers = {QStringLiteral("Date"), QStringLiteral("Voucher"), QStringLiteral("Ledger"), QStringLiteral("Narration"),
                     QStringLiteral("Debit"), QStringLiteral("Credit")};
    table.rows.reserve(std::size_t(rows));
    for (int i = 0; i < rows; ++i) {
        const QString amount = QStringLiteral("SAR%L1.%2").arg(1'000 + (i * 37) % 90'000).arg(i % 100, 2, 10, QLatin1Char('0'));
        table.rows.push_back({QDate(2025, 1, 1).addDays(i % 365).toString(Qt::ISODate), QStringLiteral("SAL-%1").arg(i + 1, 6, 10, QLatin1Char('0')),
                              i % 3 == 0 ? QStringLiteral("مؤسسة النور") : QStringLiteral("Customer %1").arg(i % 250),
                              i % 4 == 0 ? QStringLiteral("بيع بضاعة نقداً") : QStringLiteral("Goods sold on account"), i % 2 ? amount : QString(),
                              i % 2 ? QString() : amount});
    }
    table.totals = QStringList{QStringLiteral("Total"), {}, {}, {}, QStringLiteral("SAR1.00"), QStringLiteral("SAR1.00")};
    return table;
}

// The floor for the PDF: the same texts drawn one row per line on A4, no columns, no footers.
QByteArray barePdf(const ReportTable& table) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    const int lineHeight = painter.fontMetrics().height();
    const int pageHeight = painter.viewport().height();
    int y = lineHeight;
    for (const QStringList& row : table.rows) {
        if (y > pageHeight - lineHeight) {
            writer.newPage();
            y = lineHeight;
        }
        painter.drawText(0, y, row.join(QStringLiteral("  ")));
        y += lineHeight;
    }
    painter.end();
    return bytes;
}

// The floor for the workbook: the same cells as delimited text.
QByteArray bareDelimited(const ReportTable& table) {
    QByteArray bytes;
    for (const QStringList& row : table.rows) bytes += row.join(QLatin1Char(',')).toUtf8() + '\n';
    return bytes;
}

void reportToPdf(benchmark::State& state) {
    const ReportTable table = listing(10'000);
    const QDateTime now(QDate(2025, 12, 31), QTime(18, 0));
    QByteArray pdf;
    double peak = 0;
    for (auto _ : state) {
        peak = peakMebibytesOf([&] { pdf = ReportExportService::buildPdfBytes(table, now); });
    }
    const double floorMs = millisecondsOf([&] { benchmark::DoNotOptimize(barePdf(table)); });
    const double ms = millisecondsOf([&] { pdf = ReportExportService::buildPdfBytes(table, now); });
    // The page count, from painting the same layout once more.
    QByteArray again;
    QBuffer buffer(&again);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    state.counters["pages"] = ReportExportService::paint(table, writer, now);
    state.counters["peak_MiB"] = peak;
    state.counters["pdf_MiB"] = pdf.size() / 1048576.0;
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio"] = floorMs > 0 ? ms / floorMs : 0;
}

void reportToXlsx(benchmark::State& state) {
    const ReportTable table = listing(100'000);
    QByteArray xlsx;
    double peak = 0;
    for (auto _ : state) {
        peak = peakMebibytesOf([&] { xlsx = ReportExportService::buildExcelBytes(table); });
    }
    const double floorMs = millisecondsOf([&] { benchmark::DoNotOptimize(bareDelimited(table)); });
    const double ms = millisecondsOf([&] { xlsx = ReportExportService::buildExcelBytes(table); });
    state.counters["peak_MiB"] = peak;
    state.counters["xlsx_MiB"] = xlsx.size() / 1048576.0;
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio"] = floorMs > 0 ? ms / floorMs : 0;
}

}  // namespace

BENCHMARK(reportToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(reportToXlsx)->Unit(benchmark::kMillisecond)->Iterations(1);

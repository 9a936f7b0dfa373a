// Reading bank statements of realistic size: a CSV export of 100,000 rows and an xlsx export of
// about 20 MB (520,000 rows: date cells, descriptions, amounts and a running balance), as a bank's
// portal gives them. The files are written once with a fixed seed (the workbook by libxlsxwriter)
// and kept in KELVARO_BENCH_DATA (default: the system's temporary folder) for later runs.
//
// Each reading is timed from the file to the statement lines, with its peak memory above the
// resident set before it, and stated in MB/s of the file. Beside it, in the same run, the floor:
// a bare read of the same bytes from the file and, for the workbook, inflating every part of the
// archive as well, which no xlsx reader can avoid.

#include "data/reconciliation/bank_statement_parser.h"

#include "support/beside_plain.h"
#include "support/measure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>
#include <minizip/unzip.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int kCsvRows = 100'000;
constexpr int kWorkbookRows = 520'000;

QString benchFolder() {
    QString root = qEnvironmentVariable("KELVARO_BENCH_DATA");
    if (root.isEmpty()) root = QDir::temp().filePath(QStringLiteral("kelvaro-bench"));
    const QString folder = QDir(root).filePath(QStringLiteral("statements"));
    QDir().mkpath(folder);
    return folder;
}

struct StatementRow {
    int day = 0;  // days after 1 January 2024
    QByteArray description;
    std::int64_t amountMinor = 0;
    std::int64_t balanceMinor = 0;
};

// The same made-up account for both files: transfers in and out, a running balance.
std::vector<StatementRow> statementRows(int count) {
    std::mt19937 random(20240101);
    std::uniform_int_distribution<std::int64_t> amount(-200'000, 300'000);
    std::vector<StatementRow> rows;
    rows.reserve(count);
    std::int64_t balance = 10'000'000;
    for (int i = 0; i < count; ++i) {
        StatementRow row;
        row.day = i / 300;
        row.amountMinor = amount(random);
        if (row.amountMinor == 0) row.amountMinor = 1;
        balance += row.amountMinor;
        row.balanceMinor = balance;
        row.description = "Transfer " + QByteArray::number(static_cast<unsigned>(random()) % 9973) + " to account " +
                          QByteArray::number(static_cast<unsigned>(random()) % 99991) + " ref INV-" + QByteArray::number(i);
        rows.push_back(std::move(row));
    }
    return rows;
}

QByteArray decimalText(std::int64_t minor) {
    const QByteArray sign = minor < 0 ? "-" : "";
    const std::int64_t magnitude = minor < 0 ? -minor : minor;
    return sign + QByteArray::number(magnitude / 100) + "." + QByteArray::number(magnitude % 100).rightJustified(2, '0');
}

QString csvStatement() {
    const QString path = QDir(benchFolder()).filePath(QStringLiteral("statement_100k.csv"));
    if (QFile::exists(path)) return path;
    QByteArray csv = "Date,Description,Amount,Balance\n";
    for (const StatementRow& row : statementRows(kCsvRows)) {
        const QDate date = QDate(2024, 1, 1).addDays(row.day);
        csv += date.toString(QStringLiteral("dd/MM/yyyy")).toLatin1() + ",\"" + row.description + "\"," +
               decimalText(row.amountMinor) + "," + decimalText(row.balanceMinor) + "\n";
    }
    QFile file(path + QStringLiteral(".part"));
    file.open(QIODevice::WriteOnly);
    file.write(csv);
    file.close();
    QFile::rename(file.fileName(), path);
    return path;
}

QString workbookStatement() {
    const QString path = QDir(benchFolder()).filePath(QStringLiteral("statement_20mb.xlsx"));
    if (QFile::exists(path)) return path;
    const QByteArray part = QFile::encodeName(path + QStringLiteral(".part"));
    lxw_workbook* workbook = workbook_new(part.constData());
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Statement");
    lxw_format* dateFormat = workbook_add_format(workbook);
    format_set_num_format(dateFormat, "dd/mm/yyyy");
    const char* headers[] = {"Date", "Description", "Amount", "Balance"};
    for (lxw_col_t column = 0; column < 4; ++column) worksheet_write_string(sheet, 0, column, headers[column], nullptr);
    lxw_row_t rowIndex = 1;
    for (const StatementRow& row : statementRows(kWorkbookRows)) {
        worksheet_write_number(sheet, rowIndex, 0, 45292 + row.day, dateFormat);
        worksheet_write_string(sheet, rowIndex, 1, row.description.constData(), nullptr);
        worksheet_write_number(sheet, rowIndex, 2, static_cast<double>(row.amountMinor) / 100.0, nullptr);
        worksheet_write_number(sheet, rowIndex, 3, static_cast<double>(row.balanceMinor) / 100.0, nullptr);
        ++rowIndex;
    }
    workbook_close(workbook);
    QFile::rename(QFile::decodeName(part), path);
    return path;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Inflates every entry of an archive file, keeping nothing: the least an xlsx reader must do.
std::int64_t inflateAll(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    unzFile zip = unzOpen64(name.constData());
    std::int64_t total = 0;
    std::vector<char> buffer(1 << 16);
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        unzOpenCurrentFile(zip);
        for (int count; (count = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0;) total += count;
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    return total;
}

double megabytesPerSecond(qint64 bytes, double milliseconds) {
    return milliseconds > 0 ? (static_cast<double>(bytes) / 1e6) / (milliseconds / 1000.0) : 0;
}

void readStatement(benchmark::State& state, const QString& path, const QString& name, std::size_t expectedLines,
                   bool inflateForFloor) {
    const qint64 size = QFileInfo(path).size();
    const double floorMs = millisecondsOf([&] {
        benchmark::DoNotOptimize(readAll(path));
        if (inflateForFloor) benchmark::DoNotOptimize(inflateAll(path));
    });
    double total = 0;
    double peak = 0;
    int runs = 0;
    for (auto _ : state) {
        peak = std::max(peak, peakMebibytesOf([&] {
            total += millisecondsOf([&] {
                const BankStatementImport result = BankStatementParser::parseBytes(readAll(path), 2, name);
                if (result.lines.size() != expectedLines) state.SkipWithError("the statement lost lines");
            });
        }));
        ++runs;
    }
    const double mean = total / runs;
    state.counters["ms"] = mean;
    state.counters["floor_ms"] = floorMs;
    state.counters["MB_per_s"] = megabytesPerSecond(size, mean);
    state.counters["floor_MB_per_s"] = megabytesPerSecond(size, floorMs);
    state.counters["ratio"] = floorMs > 0 ? mean / floorMs : 0;
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
    state.counters["peak_MiB"] = peak;
}

void BM_BankStatement_csv100kRows(benchmark::State& state) {
    readStatement(state, csvStatement(), QStringLiteral("statement.csv"), kCsvRows, false);
}

void BM_BankStatement_xlsx20MB(benchmark::State& state) {
    readStatement(state, workbookStatement(), QStringLiteral("statement.xlsx"), kWorkbookRows, true);
}

// A statement whose one description is 300 KB of reference words each followed by a long run of
// spaces and no reference ("cheque no" + 4,000 spaces + "!", 75 times), beside a description of the
// same size with nothing in it to find: the search for a reference must not slow down with the
// length of a run of spaces.
QByteArray statementDescribedAs(const QByteArray& description) {
    return "Date,Description,Amount\n15/01/2024,\"" + description + "\",5.00\n";
}

void BM_BankStatement_spacedReferenceWords300KB(benchmark::State& state) {
    const QByteArray crafted = statementDescribedAs(("cheque no" + QByteArray(4000, ' ') + "!").repeated(75));
    const QByteArray plain = statementDescribedAs(QByteArray("chq").repeated(static_cast<qsizetype>(crafted.size() / 3)));
    const auto readOnce = [&state](const QByteArray& bytes) {
        return millisecondsOf([&] {
            const BankStatementImport result = BankStatementParser::parseBytes(bytes, 2, QStringLiteral("statement.csv"));
            if (result.lines.size() != 1 || result.lines[0].reference) state.SkipWithError("the statement was misread");
        });
    };
    timeBesidePlain(state, [&] { return readOnce(crafted); }, [&] { return readOnce(plain); });
    state.counters["file_KB"] = static_cast<double>(crafted.size()) / 1e3;
}

// A statement without a header whose rows differ in width, so the inference looks at the figures
// at the ends of the rows: five rows of three or four cells ending in "(" + 100,000 spaces + "x"
// (500 KB), beside five of the same size ending in a plain word. Telling a figure must not slow down with a run of spaces.
QByteArray unevenStatementEndingIn(const QByteArray& lastCell) {
    QByteArray text;
    for (int row = 1; row <= 5; ++row) {
        const QByteArray date = "0" + QByteArray::number(row) + "/02/2024";
        text += (row % 2 ? date + ",Fee," : date + ",Rent,due,") + lastCell + "\n";
    }
    return text;
}

void BM_BankStatement_headerlessSpacedFigures500KB(benchmark::State& state) {
    const QByteArray crafted = unevenStatementEndingIn("(" + QByteArray(100'000, ' ') + "x");
    QByteArray plain = unevenStatementEndingIn(QByteArray(100'002, 'x'));
    const auto readOnce = [](const QByteArray& bytes) {
        return millisecondsOf([&] {
            benchmark::DoNotOptimize(BankStatementParser::parseBytes(bytes, 2, QStringLiteral("statement.csv")).lines.size());
        });
    };
    timeBesidePlain(state, [&] { return readOnce(crafted); }, [&] { return readOnce(plain); });
    state.counters["file_KB"] = static_cast<double>(crafted.size()) / 1e3;
    state.counters["plain_file_KB"] = static_cast<double>(plain.size()) / 1e3;
}

// Peak memory of reading a statement against its size: a header-less CSV of 24 MiB of "1,2,3" rows
// (millions of tiny rows, each skipped) beside a plain statement CSV of about the same size with a
// header, dates, descriptions, amounts and a running balance. The bytes are in memory before each
// reading, as the screen holds them; the peak is what the reading adds. The goal is at most eight
// times the file plus 64 MiB.
QByteArray tinyRowsCsv(qsizetype size) { return QByteArray("1,2,3\n").repeated(size / 6); }

QByteArray plainStatementCsv(qsizetype size) {
    QByteArray csv = "Date,Description,Amount,Balance\n";
    std::int64_t balance = 10'000'000;
    for (int i = 0; csv.size() < size; ++i) {
        const std::int64_t amount = (i % 7 == 0 ? -1 : 1) * (1000 + (i * 7919) % 250'000);
        balance += amount;
        csv += QDate(2024, 1, 1).addDays(i / 300).toString(QStringLiteral("dd/MM/yyyy")).toLatin1() + ",\"Transfer to account " +
               QByteArray::number(i % 99991) + " ref INV-" + QByteArray::number(i) + "\"," + decimalText(amount) + "," +
               decimalText(balance) + "\n";
    }
    return csv;
}

void BM_BankStatement_peakMemoryBesideSize24MiB(benchmark::State& state) {
    constexpr qsizetype kSize = 24 * 1024 * 1024;
    const QByteArray crafted = tinyRowsCsv(kSize);
    const QByteArray plain = plainStatementCsv(kSize);
    double craftedPeak = 0;
    double plainPeak = 0;
    const auto readOnce = [&state](const QByteArray& bytes, double& peak, bool expectLines) {
        double ms = 0;
        peak = std::max(peak, peakMebibytesOf([&] {
            ms = millisecondsOf([&] {
                const BankStatementImport result = BankStatementParser::parseBytes(bytes, 2, QStringLiteral("statement.csv"));
                if (result.lines.empty() == expectLines) state.SkipWithError("the statement was misread");
            });
        }));
        return ms;
    };
    timeBesidePlain(state, [&] { return readOnce(crafted, craftedPeak, false); }, [&] { return readOnce(plain, plainPeak, true); });
    const double craftedMiB = static_cast<double>(crafted.size()) / (1024.0 * 1024.0);
    const double plainMiB = static_cast<double>(plain.size()) / (1024.0 * 1024.0);
    state.counters["file_MiB"] = craftedMiB;
    state.counters["peak_MiB"] = craftedPeak;
    state.counters["goal_MiB"] = 8 * craftedMiB + 64;
    state.counters["peak_per_file"] = craftedPeak / craftedMiB;
    state.counters["plain_file_MiB"] = plainMiB;
    state.counters["plain_peak_MiB"] = plainPeak;
    state.counters["plain_goal_MiB"] = 8 * plainMiB + 64;
    state.counters["plain_peak_per_file"] = plainPeak / plainMiB;
}

BENCHMARK(BM_BankStatement_csv100kRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BankStatement_xlsx20MB)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BankStatement_spacedReferenceWords300KB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BankStatement_headerlessSpacedFigures500KB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BankStatement_peakMemoryBesideSize24MiB)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

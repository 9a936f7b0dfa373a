// The e-invoice repository on a company of realistic size, each beside a bare baseline in the
// same run:
// - invoiceableVouchers over 100,000 vouchers (60 % sales, 10 % credit notes, 1 % reversed, a
//   third of the sales already invoiced), beside one bare SELECT of the posted sales and credit
//   notes through sqlite3, and beside the plainest SELECT of exactly the rows it gives, in its
//   order, through sqlite3 ("same_rows"). Goal: under 100 ms.
// - the watched list's query over 10,000 e-invoices with stored answers, beside one bare SELECT
//   of the same columns. Goal: under 100 ms.
// - generating one signed 100-line invoice (read, assemble, insert, counter, commit), beside the
//   assembly alone. Goal: the write transaction under 50 ms.
//
// Counters: milliseconds for both, and their ratio.

#include "data/repositories/zatca/zatca_canonicalizer.h"
#include "data/repositories/zatca/zatca_invoice_repository.h"
#include "support/measure.h"
#include "support/test_company.h"
#include "support/zatca_bench_material.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// The reversals come on top of this: one for each id ending in 01 makes 1,000 more, so fill leaves
// 101,000 vouchers in a company that had none.
constexpr int kVouchers = 100'000;
constexpr int kInvoices = 10'000;

// Writes all the rows in one transaction, in an order that matters: reversals and invoices select
// from the vouchers already written, and the counter reads the invoices. `invoices` has to stay
// within the number of sales vouchers, because LIMIT cannot give more rows than there are.
void fill(AppDatabase& db, int vouchers, int invoices) {
    db.transaction([&] {
        // The last digit of i picks the type: 0 to 5 sales, 6 credit note, 7 purchase, 8 and 9
        // journal. Drafts fall on multiples of 50, which end in 0, so each draft is a sale: 2,000
        // of the 60,000 sales when `vouchers` is 100,000.
        db.customStatement(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO vouchers (sync_uuid, voucher_type, voucher_number, voucher_date, status, created_at) "
            "SELECT lower(hex(randomblob(16))), CASE WHEN i % 10 < 6 THEN 'sales' WHEN i % 10 = 6 THEN 'creditNote' "
            "WHEN i % 10 = 7 THEN 'purchase' ELSE 'journal' END, 'V-' || i, 1735689600 + (i % 365) * 86400, "
            "CASE WHEN i % 50 = 0 THEN 'draft' ELSE 'posted' END, 1735689600 FROM n"),
                           {vouchers}, {QStringLiteral("vouchers")});
        // One posted reversal for every hundredth voucher.
        db.customStatement(QStringLiteral(
            "INSERT INTO vouchers (sync_uuid, voucher_type, voucher_number, voucher_date, status, created_at, reversal_of_voucher_id) "
            "SELECT lower(hex(randomblob(16))), voucher_type, 'R-' || id, voucher_date, 'posted', created_at, id "
            "FROM vouchers WHERE id % 100 = 1"));
        // One answer is bound once and stored on each invoice, so a list that reads this column
        // meets the same JSON in each row.
        const char* response = R"({"validationResults":{"infoMessages":[],"warningMessages":[{"type":"WARNING","code":"BR-KSA-08","message":"Check the buyer's address"}],"errorMessages":[],"status":"WARNING"},"reportingStatus":"REPORTED"})";
        // Invoices go to the sales with the lowest ids, drafts and reversed ones included. The icv
        // is the voucher's own id, so the numbers rise with gaps. None gets the status 'rejected',
        // and the hex of 2,000 random bytes makes each XML over 4,000 characters long.
        db.customStatement(QStringLiteral(
            "INSERT INTO zatca_invoices (voucher_id, icv, environment, invoice_uuid, previous_invoice_hash, invoice_hash, "
            "ubl_xml, qr_code_base64, digital_signature_base64, public_key_base64, clearance_status, "
            "zatca_submission_response_json, generated_at) "
            "SELECT id, id, 'production', lower(hex(randomblob(16))), 'cHJldmlvdXM=', 'aGFzaA==', "
            "'<Invoice>' || hex(randomblob(2000)) || '</Invoice>', hex(randomblob(150)), 'c2ln', 'a2V5', "
            "CASE WHEN id % 3 = 0 THEN 'notSubmitted' ELSE 'reported' END, ?, 1735689600 + id "
            "FROM vouchers WHERE voucher_type = 'sales' ORDER BY id LIMIT ?"),
                           {QString::fromUtf8(response), invoices}, {QStringLiteral("zatca_invoices")});
        // The counter takes the highest icv present, not the number of invoices, since the icvs
        // have gaps; a count would fall below numbers already used.
        db.customStatement(QStringLiteral("INSERT INTO zatca_invoice_counter (last_icv, last_invoice_hash, environment) "
                                          "SELECT max(icv), 'aGFzaA==', 'production' FROM zatca_invoices"));
    });
}

// Times preparing, stepping and finalizing `sql`; opening and closing the connection stay outside
// the clock. The connection is separate from the repository's and sees only committed rows, so
// fill must have finished first.
double bareSelect(const QString& path, const char* sql) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    const double ms = millisecondsOf([&] {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(raw, sql, -1, &stmt, nullptr);
        std::size_t bytes = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // Asking for the length touches each column of each row, and SQLite turns numbers into
            // text to answer. The sum goes to DoNotOptimize so that the loop cannot be dropped.
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) bytes += static_cast<std::size_t>(sqlite3_column_bytes(stmt, c));
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(bytes);
    });
    sqlite3_close(raw);
    return ms;
}

// Both times are means per iteration; 30 ms beside a baseline of 20 ms gives an x_baseline of 1.5.
void report(benchmark::State& state, double ms, double baselineMs, const char* name) {
    state.counters[name] = ms;
    state.counters["baseline_ms"] = baselineMs;
    state.counters["x_baseline"] = ms / baselineMs;
}

// Each iteration times the repository call and both baselines in turn, so a slow spell of the
// machine touches all three. If the company starts empty with ids from 1, the first baseline reads
// 69,000 rows: 58,000 posted sales, 10,000 credit notes and 1,000 reversals.
void BM_InvoiceableVouchers(benchmark::State& state) {
    TestCompany company;
    fill(company.db(), kVouchers, kVouchers / 5);
    ZatcaInvoiceRepository repository(company.db());
    benchmark::DoNotOptimize(repository.invoiceableVouchers().size());  // the page cache filled once
    double ms = 0;
    double baseline = 0;
    double sameRows = 0;
    for (auto _ : state) {
        ms += millisecondsOf([&] { benchmark::DoNotOptimize(repository.invoiceableVouchers().size()); });
        baseline += bareSelect(company.filePath(), "SELECT * FROM vouchers WHERE status = 'posted' AND voucher_type IN "
                                                   "('sales', 'creditNote') ORDER BY voucher_date DESC");
        // Of those 69,000 rows this drops the 1,000 reversals, the 1,000 vouchers they reverse and
        // 19,000 other posted sales with an invoice, leaving 48,000. The subqueries leave out NULL
        // because NOT IN against a list holding a NULL is never true and would empty the result.
        // Dates repeat every 365 vouchers, so the id settles ties.
        sameRows += bareSelect(
            company.filePath(),
            "SELECT * FROM vouchers WHERE status = 'posted' AND voucher_type IN ('sales', 'creditNote') "
            "AND reversal_of_voucher_id IS NULL AND (reversal_of_voucher_number IS NULL OR reversal_of_voucher_number = '') "
            "AND id NOT IN (SELECT voucher_id FROM zatca_invoices WHERE clearance_status <> 'rejected') "
            "AND id NOT IN (SELECT reversal_of_voucher_id FROM vouchers WHERE status = 'posted' AND reversal_of_voucher_id IS NOT NULL) "
            "AND voucher_number NOT IN (SELECT reversal_of_voucher_number FROM vouchers WHERE status = 'posted' "
            "AND reversal_of_voucher_number IS NOT NULL AND reversal_of_voucher_number <> '') "
            "ORDER BY voucher_date DESC, id DESC");
    }
    const double rounds = static_cast<double>(state.iterations());
    report(state, ms / rounds, baseline / rounds, "ms");
    state.counters["same_rows_ms"] = sameRows / rounds;
    // Dividing the totals gives the same ratio as dividing the means, since both cover the same
    // rounds.
    state.counters["x_same_rows"] = ms / sameRows;
    state.counters["found"] = static_cast<double>(repository.invoiceableVouchers().size());
}

// Twice as many vouchers as invoices are written because only six in ten are sales: 20,000
// vouchers give 12,000 sales, enough for the 10,000 invoices.
void BM_WatchedInvoiceList(benchmark::State& state) {
    TestCompany company;
    fill(company.db(), kInvoices * 2, kInvoices);
    ZatcaInvoiceRepository repository(company.db());
    benchmark::DoNotOptimize(repository.invoiceList().size());
    double ms = 0;
    double baseline = 0;
    for (auto _ : state) {
        ms += millisecondsOf([&] { benchmark::DoNotOptimize(repository.invoiceList().size()); });
        // The join fetches the voucher number, and the stored answer is among the columns; the
        // long XML is not, so its text is not part of the result.
        baseline += bareSelect(company.filePath(),
                               "SELECT z.id, v.voucher_number, z.icv, z.qr_code_base64, z.invoice_hash, z.clearance_status, "
                               "z.environment, z.digital_signature_base64, z.zatca_submission_response_json "
                               "FROM zatca_invoices z JOIN vouchers v ON v.id = z.voucher_id ORDER BY z.generated_at DESC");
    }
    const double rounds = static_cast<double>(state.iterations());
    report(state, ms / rounds, baseline / rounds, "ms");
    state.counters["invoices"] = static_cast<double>(repository.invoiceList().size());
}

// Only the voucher id and the number change from call to call, so the iterations carry the same
// 100 lines and their times can be compared.
ZatcaInvoiceInput hundredLines(std::int64_t voucherId) {
    ZatcaInvoiceInput input = zatca_bench::invoiceOf(100);
    input.voucherId = voucherId;
    input.invoiceNumber = QStringLiteral("INV-%1").arg(voucherId);
    return input;
}

// Each iteration stores an invoice for good, so it needs a voucher of its own. The signer uses the
// production environment, the same one fill writes on the invoices and the counter.
void BM_GenerateHundredLineInvoice(benchmark::State& state) {
    TestCompany company;
    fill(company.db(), kInvoices, kInvoices / 2);
    const zatca_bench::Material& material = zatca_bench::material();
    const ZatcaSigner signer(material.certificateBase64, material.keyPem, ZatcaApiEnvironment::production);
    ZatcaInvoiceRepository repository(company.db());
    // With 10,000 vouchers there are 6,000 sales and 100 reversals of sales; 5,000 are invoiced,
    // so about 1,100 ids remain for the 20 iterations. Raising the iterations past that would run
    // `sales.at` off the end.
    const auto sales = company.db().customSelect(
        QStringLiteral("SELECT id FROM vouchers WHERE voucher_type = 'sales' AND id NOT IN (SELECT voucher_id FROM zatca_invoices)"));
    std::size_t next = 0;
    double ms = 0;
    double baseline = 0;
    for (auto _ : state) {
        // The input is built before the clock starts and serves both measurements.
        const ZatcaInvoiceInput input = hundredLines(sales.at(next++).at(0).integer());
        ms += millisecondsOf([&] { benchmark::DoNotOptimize(repository.generateAndPersistInvoice(input, signer)); });
        // Assembles and signs the same input with fixed arguments and stores nothing, so the gap
        // between the two times is what reading and writing the database adds.
        baseline += millisecondsOf([&] {
            benchmark::DoNotOptimize(ZatcaDocumentAssembler::assemble(1, input, ZatcaHashChain::genesisHash(), signer,
                                                                      QDateTime::currentDateTimeUtc(), "bench-uuid")
                                         .ublXml.size());
        });
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["generate_ms"] = ms / rounds;
    state.counters["assemble_only_ms"] = baseline / rounds;
    state.counters["x_assemble"] = ms / baseline;
}

}  // namespace

// The iteration count is fixed because the setup is costly and one round is already long. The time
// the library prints for a round includes the baselines, so the counters are the figures to read.
BENCHMARK(BM_InvoiceableVouchers)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_WatchedInvoiceList)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_GenerateHundredLineInvoice)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

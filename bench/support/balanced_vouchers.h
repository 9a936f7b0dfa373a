#pragma once

#include "support/raw_statement.h"

#include <QByteArray>

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

// Writes `count` posted vouchers, each of `linesPerVoucher` entries on ledgers drawn from `ledgers`
// that sum to nil, dated 315 seconds apart from 1 January 2025 and drawn from a fixed seed, inside
// the caller's transaction on `raw`. `typeOf` names each voucher's type by its index; `after` sees
// each voucher's id, index and date with the same random source, for rows that hang on it.
inline void writeBalancedVouchers(sqlite3* raw, int count, int linesPerVoucher, const std::vector<std::int64_t>& ledgers,
                                  std::int64_t currency, const std::function<QByteArray(int)>& typeOf,
                                  const std::function<void(sqlite3_int64, int, sqlite3_int64, std::mt19937_64&)>& after = {}) {
    RawStatement voucher(raw, "INSERT INTO vouchers (sync_uuid, voucher_type, voucher_number, voucher_date, narration, "
                              "status) VALUES (?, ?, ?, ?, ?, 'posted')");
    RawStatement entry(raw, "INSERT INTO voucher_entries (voucher_id, ledger_id, amount_minor, currency_id, line_order) "
                            "VALUES (?, ?, ?, ?, ?)");
    std::mt19937_64 random(20250101);
    const sqlite3_int64 start = 1735718400;  // 2025-01-01
    for (int v = 0; v < count; ++v) {
        const sqlite3_int64 date = start + v * 315LL;
        const sqlite3_int64 id = voucher.run(raw, QByteArray("uuid-") + QByteArray::number(v), typeOf(v),
                                             QByteArray("JV-") + QByteArray::number(v + 1), date, QByteArray("Bench journal"));
        sqlite3_int64 sum = 0;
        for (int line = 0; line < linesPerVoucher; ++line) {
            const sqlite3_int64 amount = line + 1 < linesPerVoucher ? static_cast<sqlite3_int64>(random() % 1'000'000) - 500'000 : -sum;
            sum += amount;
            entry.run(raw, id, static_cast<sqlite3_int64>(ledgers[random() % ledgers.size()]), amount, static_cast<sqlite3_int64>(currency),
                      static_cast<sqlite3_int64>(line));
        }
        if (after) after(id, v, date, random);
    }
}

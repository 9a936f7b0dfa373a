#include "data/reconciliation/bank_statement_parser.h"

#include <cstddef>
#include <cstdint>
#include <limits>

// Reads any bytes as a bank statement file: it either gives lines and skipped rows that keep the
// reader's promises, or refuses the whole input with UnreadableStatementException.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the base currency's decimal places, as a company's setting would.
    const int decimals = data[0] % 4;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    try {
        const BankStatementImport result = BankStatementParser::parseBytes(bytes, decimals, QStringLiteral("statement.csv"));
        int lastRow = 0;
        for (const SkippedStatementRow& row : result.skippedRows) {
            if (row.rowNumber <= lastRow) __builtin_trap();
            lastRow = row.rowNumber;
        }
        for (const BankStatementLine& line : result.lines) {
            if (line.amountMinor.is_zero() || !toInt64IfFits(line.amountMinor)) __builtin_trap();
            if (!line.date.isValid() || line.occurrence < 1) __builtin_trap();
        }
    } catch (const UnreadableStatementException&) {
    }
    return 0;
}

#include "data/reconciliation/bank_reconciliation_matcher.h"
#include "data/reconciliation/bank_statement_parser.h"
#include "data/reconciliation/statement_column_map.h"

#include <cstddef>
#include <cstdint>
#include <limits>

// Reads any bytes as a bank statement file: it either gives lines and skipped rows that keep the
// reader's promises, or refuses the whole input with UnreadableStatementException. What it read
// then goes where a statement goes next: the column inference sees the text's rows whether or not
// a header was found, and the matcher takes the forms of every line's reference and description,
// so a pattern that stalls on them stalls here.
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
            if (line.reference) BankReconciliationMatcher::referenceVariants(*line.reference);
            BankReconciliationMatcher::referenceVariants(line.description);
        }
    } catch (const UnreadableStatementException&) {
    }
    if (BankStatementParser::looksLikeZip(bytes)) return 0;
    StatementRows rows = BankStatementParser::rowsOfText(BankStatementParser::decodeStatementText(bytes));
    try {
        ColumnMap::infer(rows, decimals);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            QStringList texts;
            const StatementRows::Row row = rows[i];
            for (int c = 0; c < row.cellCount(); ++c) texts.push_back(row.cell(c).text.toString());
            BankReconciliationMatcher::referenceVariants(texts.join(u' '));
        }
    } catch (const UnreadableStatementException&) {
    }
    return 0;
}

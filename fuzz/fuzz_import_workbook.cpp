#include "data/import/import_values.h"
#include "data/import/import_workbook.h"
#include "data/import/unreadable_import_exception.h"

#include <cstddef>
#include <cstdint>

// Reads any bytes as an import workbook: either a refusal with its reason, or rows of text under
// the template's column keys, every row below its sheet's header and in the sheet's order. A sheet
// whose rows are out of order or repeated is a refusal the reader makes, so rows that come back
// out of order are the reader's fault. Every cell text then goes through the readers planning
// applies to it, none of which may fail.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const ImportWorkbook workbook = ImportWorkbook::read(bytes);
        for (const ImportProblem& problem : workbook.headerProblems()) {
            if (!problem.sheet || !problem.row || *problem.row < 1) __builtin_trap();
        }
        for (const auto& [sheet, rows] : workbook.rowsBySheet()) {
            if (rows.empty()) __builtin_trap();
            int previous = 1;
            for (const ImportRow& row : rows) {
                if (row.rowNumber <= previous) __builtin_trap();
                previous = row.rowNumber;
                bool hasValue = false;
                for (auto it = row.values.cbegin(); it != row.values.cend(); ++it) {
                    if (!importSheetColumn(sheet, it.key())) __builtin_trap();
                    const QString& text = it.value();
                    hasValue = hasValue || !text.isEmpty();
                    (void)ImportValues::parseImportDate(text);
                    (void)ImportValues::parsePercent(text);
                    (void)ImportValues::parseWholeNumber(text);
                    (void)ImportValues::parsePositiveRate(text);
                    (void)ImportValues::parseVoucherType(text);
                    (void)ImportValues::parseDrCr(text);
                }
                if (!hasValue) __builtin_trap();
            }
        }
    } catch (const UnreadableImportException& refused) {
        const bool unopenable = refused.reason() == UnreadableImportReason::unopenable;
        if (!unopenable && (!refused.cause().isEmpty() || refused.refusal() != XlsxRefusal::unreadable)) __builtin_trap();
    }
    return 0;
}

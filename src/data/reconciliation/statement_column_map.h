#pragma once

#include "core/money/big_int.h"
#include "data/reconciliation/bank_statement_parser.h"
#include "data/reconciliation/statement_rows.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <set>
#include <utility>
#include <vector>

// Where each kind of value stands in a statement's rows (0-based cell indexes), found from a
// header row (`detect`) or from the content alone (`infer`). Only the statement reader uses it.
// Rows are named by their index in the row list the map was made for.
struct ColumnMap {
    int date = 0;
    std::optional<int> description;
    std::optional<int> reference;
    std::optional<int> out;   // withdrawals
    std::optional<int> into;  // deposits
    std::optional<int> amountColumn;
    std::optional<int> balance;
    std::optional<int> direction;  // a debit or credit word per row
    std::optional<std::vector<int>> descriptionColumns;
    // Amounts decided from the running balance, by row index in increasing order.
    std::vector<std::pair<std::size_t, BigInt>> settled;
    std::set<std::size_t> undirected;       // rows whose direction cannot be told

    // The map a header row gives, or none when the row is no header.
    static std::optional<ColumnMap> detect(const StatementRows::Row& cells);
    // Decides the columns from the content of header-less rows; rebuilds, in place, rows whose
    // description was split by stray separators. Throws UnreadableStatementException(columnsUnclear)
    // when several columns could be the amount.
    static ColumnMap infer(StatementRows& rows, int decimals);

    QString descriptionOf(const StatementRows::Row& row) const;
    // The row's amount, or none; `unclear` when a figure it needs holds something that is no part
    // of a figure, so that the row is not read as some other amount.
    AmountReading amountOf(const StatementRows::Row& row, std::size_t rowIndex, int decimals) const;
    // One amount column and nothing that tells the direction.
    bool statesNoDirection() const;
    static std::optional<QString> cell(const StatementRows::Row& row, std::optional<int> index);
};

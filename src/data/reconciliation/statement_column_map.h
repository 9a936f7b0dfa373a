#pragma once

#include "core/money/big_int.h"
#include "data/reconciliation/statement_cells.h"

#include <QString>

#include <cstddef>
#include <map>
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
    std::map<std::size_t, BigInt> settled;  // amounts decided from the running balance
    std::set<std::size_t> undirected;       // rows whose direction cannot be told

    // The map a header row gives, or none when the row is no header.
    static std::optional<ColumnMap> detect(const StatementCells& cells);
    // Decides the columns from the content of header-less rows; may rebuild rows whose description
    // was split by stray separators, and hands back the rows to read. Throws
    // UnreadableStatementException(columnsUnclear) when several columns could be the amount.
    static std::pair<ColumnMap, std::vector<StatementCells>> infer(const std::vector<StatementCells>& rows, int decimals);

    QString descriptionOf(const StatementCells& row) const;
    std::optional<BigInt> amountOf(const StatementCells& row, std::size_t rowIndex, int decimals) const;
    // One amount column and nothing that tells the direction.
    bool statesNoDirection() const;
    static std::optional<QString> cell(const StatementCells& row, std::optional<int> index);
};

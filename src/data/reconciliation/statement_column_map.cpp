#include "data/reconciliation/statement_column_map.h"

#include "data/import/digit_folding.h"
#include "data/reconciliation/bank_statement_parser.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

QString normalisedHeader(const QString& cell) {
    static const QRegularExpression gaps(QStringLiteral("[_\\s]+"));
    return cell.trimmed().toLower().replace(gaps, QStringLiteral(" "));
}

// The normalised header cells a row holds, by column; a column without a cell matches no word.
using HeaderCells = std::vector<std::pair<int, QString>>;

std::optional<int> columnOf(const HeaderCells& normalised, const QStringList& words) {
    for (const auto& [column, text] : normalised)
        if (words.contains(text)) return column;
    return std::nullopt;
}

// Every run is possessive: what may follow a run of spaces never starts with a space, and what may
// follow the digits never starts with a digit or a grouping mark, so giving any of them back could
// not help a match, and the check reads a cell of any length in one pass.
bool isFigure(const QString& cell) {
    static const QRegularExpression figure(
        u"^\\(?\\s*+(?:(?:dr|cr|db|debit|credit|[a-z]{3})\\.?\\s*+)?[-+]?\\s*+\\d[\\d,٬]*+(?:[.٫]\\d++)?\\s*+-?\\s*+"
        u"(?:(?:dr|cr|db|debit|credit|مدين|دائن|[a-z]{3})\\.?)?\\s*+\\)?$"_qs,
        QRegularExpression::CaseInsensitiveOption);
    return figure.match(foldDigits(cell).trimmed()).hasMatch();
}

bool isPlainDigits(const QString& cell) {
    const QString trimmed = cell.trimmed();
    return !trimmed.isEmpty() && std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A bare run of digits (an eight-digit reference, say) is never taken for a date here.
bool isDated(const QString& cell) {
    const QString trimmed = cell.trimmed();
    return !isPlainDigits(trimmed) && BankStatementParser::tryParseDate(trimmed).has_value();
}

BigInt magnitude(const BigInt& value) { return value < 0 ? BigInt(-value) : value; }

BigInt amountOrZero(const StatementCells& row, int column, int decimals) {
    return BankStatementParser::parseAmount(ColumnMap::cell(row, column), decimals).value_or(BigInt(0));
}

// Balance steps of the sample rows in one reading order: oldest first, each row's balance less
// the one before it; newest first, less the one after it. The row with no neighbour has none.
std::vector<std::optional<BigInt>> stepsOf(const std::vector<BigInt>& balances, bool oldestFirst) {
    std::vector<std::optional<BigInt>> steps(balances.size());
    for (std::size_t i = 0; i < balances.size(); ++i) {
        if (oldestFirst && i > 0) steps[i] = balances[i] - balances[i - 1];
        if (!oldestFirst && i + 1 < balances.size()) steps[i] = balances[i] - balances[i + 1];
    }
    return steps;
}

bool someStepMoves(const std::vector<std::optional<BigInt>>& steps) {
    return std::any_of(steps.begin(), steps.end(), [](const auto& step) { return step && !step->is_zero(); });
}

// How many cells at the end of a row are empty or figures, counted back from the last and
// stopping at the first that is neither, at most all but two. Columns without a cell are empty.
int trailingFigures(const StatementCells& row) {
    const int limit = row.size() - 2;
    const auto& cells = row.cells();
    for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell) {
        const int after = row.size() - 1 - cell->column;
        if (after >= limit) break;
        const QString trimmed = cell->text.trimmed();
        if (!trimmed.isEmpty() && !isFigure(trimmed)) return after;
    }
    return limit;
}

// No statement spaces the parts of a description further apart than this many empty cells; a wider
// run of columns without cells joins as if it were this wide, so the joined text follows the cells
// a row holds rather than how far apart they stand.
constexpr int kWidestJoinedGap = 16;

// A row of more than k + 2 cells as k + 2: its first cell; its cells from the second up to, not
// including, the last k, joined with single spaces and trimmed; then its last k cells.
StatementCells joinedMiddle(const StatementCells& row, int k) {
    const int tailFrom = row.size() - k;
    std::vector<StatementCells::Cell> cells{{0, row.at(0)}, {1, QString()}};
    QString middle;
    int joinedUpTo = 1;  // the column the joined text has reached
    for (const StatementCells::Cell& cell : row.cells()) {
        if (cell.column < 1) continue;
        if (cell.column >= tailFrom) {
            cells.push_back({cell.column - tailFrom + 2, cell.text});
            continue;
        }
        // One space between neighbouring cells: the empty cells between add theirs.
        middle += QString(std::min(cell.column - joinedUpTo, kWidestJoinedGap), u' ');
        middle += cell.text;
        joinedUpTo = cell.column;
    }
    cells[1].text = middle.trimmed();
    return StatementCells(std::move(cells), k + 2);
}

}  // namespace

std::optional<QString> ColumnMap::cell(const StatementCells& row, std::optional<int> index) {
    if (!index || *index < 0 || *index >= row.size()) return std::nullopt;
    return row.at(*index);
}

std::optional<ColumnMap> ColumnMap::detect(const StatementCells& cells) {
    static const QStringList dateWords{"date", "txn date", "transaction date", "value date", "posting date", "trans date",
                                       u"التاريخ"_qs, u"تاريخ"_qs, u"تاريخ العملية"_qs, u"تاريخ الحركة"_qs};
    static const QStringList outWords{"withdrawal", "withdrawals", "debit", "dr", "paid out", "money out",
                                      "withdrawal amount", u"مدين"_qs, u"سحب"_qs, u"المسحوبات"_qs, u"مبلغ السحب"_qs};
    static const QStringList intoWords{"deposit", "deposits", "credit", "cr", "paid in", "money in", "deposit amount",
                                       u"دائن"_qs, u"إيداع"_qs, u"ايداع"_qs, u"الإيداعات"_qs, u"مبلغ الإيداع"_qs};
    static const QStringList amountWords{"amount", "value", "transaction amount", u"المبلغ"_qs, u"مبلغ"_qs, u"القيمة"_qs};
    static const QStringList descriptionWords{"description", "narration", "particulars", "details", "remarks",
                                              "transaction details", u"البيان"_qs, u"بيان"_qs, u"الوصف"_qs,
                                              u"التفاصيل"_qs, u"الشرح"_qs};
    static const QStringList referenceWords{"reference", "ref", "ref no", "reference no", "reference number", "cheque",
                                            "cheque no", "cheque number", "check no", "chq no", "chq", "instrument no",
                                            "document no", u"المرجع"_qs, u"رقم المرجع"_qs, u"رقم الشيك"_qs,
                                            u"الشيك"_qs, u"رقم المستند"_qs};
    static const QStringList balanceWords{"balance", "running balance", "closing balance", u"الرصيد"_qs, u"رصيد"_qs};
    static const QStringList directionWords{"dr/cr", "cr/dr", "d/c", "debit/credit", "credit/debit", "type",
                                            "transaction type", "txn type", u"النوع"_qs, u"نوع"_qs,
                                            u"نوع العملية"_qs, u"مدين/دائن"_qs};

    HeaderCells normalised;
    normalised.reserve(cells.cells().size());
    for (const StatementCells::Cell& cell : cells.cells()) normalised.emplace_back(cell.column, normalisedHeader(cell.text));

    const auto date = columnOf(normalised, dateWords);
    const auto out = columnOf(normalised, outWords);
    const auto into = columnOf(normalised, intoWords);
    const auto amount = columnOf(normalised, amountWords);
    if (!date || (!out && !into && !amount)) return std::nullopt;

    ColumnMap map;
    map.date = *date;
    map.out = out;
    map.into = into;
    map.amountColumn = amount;
    map.description = columnOf(normalised, descriptionWords);
    map.reference = columnOf(normalised, referenceWords);
    map.balance = columnOf(normalised, balanceWords);
    map.direction = columnOf(normalised, directionWords);
    return map;
}

std::pair<ColumnMap, std::vector<StatementCells>> ColumnMap::infer(const std::vector<StatementCells>& input, int decimals) {
    std::vector<StatementCells> rows = input;
    const auto wide = [](const StatementCells& row) { return row.size() >= 3; };

    const auto firstCandidate = std::find_if(rows.begin(), rows.end(), wide);
    if (firstCandidate == rows.end()) return {ColumnMap{}, rows};

    // Descriptions that held the separator: join the middle cells back into one description,
    // keeping the trailing figures (amount, balance) where they belong.
    const int firstCount = firstCandidate->size();
    const bool ragged = std::any_of(rows.begin(), rows.end(),
                                    [&](const StatementCells& row) { return wide(row) && row.size() != firstCount; });
    if (ragged) {
        std::vector<const StatementCells*> datedRows;
        for (const StatementCells& row : rows)
            if (wide(row) && isDated(row.at(0))) datedRows.push_back(&row);
        if (datedRows.empty()) return {ColumnMap{}, rows};
        int k = datedRows.front()->size() - 2;
        for (const StatementCells* row : datedRows) k = std::min(k, trailingFigures(*row));
        k = std::max(k, 1);
        for (StatementCells& row : rows)
            if (row.size() > k + 2) row = joinedMiddle(row, k);
    }

    int width = std::numeric_limits<int>::max();
    for (const StatementCells& row : rows)
        if (wide(row)) width = std::min(width, row.size());

    // Only the cells a row holds are looked at: a column without a cell is neither dated nor a figure.
    std::vector<int> datedCounts(static_cast<std::size_t>(width), 0);
    for (const StatementCells& row : rows) {
        if (!wide(row)) continue;
        for (const StatementCells::Cell& cell : row.cells()) {
            if (cell.column >= width) break;
            if (isDated(cell.text)) ++datedCounts[static_cast<std::size_t>(cell.column)];
        }
    }
    int dateColumn = -1;
    int bestCount = 0;
    for (int column = 0; column < width; ++column) {
        if (datedCounts[static_cast<std::size_t>(column)] > bestCount) {
            bestCount = datedCounts[static_cast<std::size_t>(column)];
            dateColumn = column;
        }
    }
    if (dateColumn < 0) return {ColumnMap{}, rows};

    std::vector<std::size_t> sample;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].size() == width && isDated(rows[i].at(dateColumn))) sample.push_back(i);

    std::vector<QStringList> valuesByColumn(static_cast<std::size_t>(width));
    for (std::size_t i : sample) {
        for (const StatementCells::Cell& cell : rows[i].cells()) {
            const QString trimmed = cell.text.trimmed();
            if (cell.column != dateColumn && !trimmed.isEmpty()) valuesByColumn[static_cast<std::size_t>(cell.column)].append(trimmed);
        }
    }
    std::optional<int> direction;
    std::vector<int> figures;
    std::vector<int> money;
    for (int column = 0; column < width; ++column) {
        const QStringList& values = valuesByColumn[static_cast<std::size_t>(column)];
        if (values.isEmpty()) continue;
        const bool allDirections = std::all_of(values.begin(), values.end(), [](const QString& value) {
            return BankStatementParser::isMoneyOut(value).has_value();
        });
        if (allDirections) {
            if (!direction) direction = column;
            continue;
        }
        if (std::all_of(values.begin(), values.end(), isFigure)) {
            figures.push_back(column);
            if (!std::all_of(values.begin(), values.end(), isPlainDigits)) money.push_back(column);
        }
    }

    ColumnMap map;
    map.date = dateColumn;
    map.direction = direction;
    const auto finish = [&]() {
        std::vector<int> descriptionColumns;
        for (int column = 0; column < width; ++column) {
            const std::array<std::optional<int>, 6> taken{map.date, map.amountColumn, map.out, map.into, map.balance,
                                                          map.direction};
            if (std::find(taken.begin(), taken.end(), std::optional<int>(column)) == taken.end())
                descriptionColumns.push_back(column);
        }
        map.descriptionColumns = descriptionColumns;
        if (map.direction) map.undirected.clear();
        return std::pair{map, rows};
    };

    if (figures.size() >= 2 && sample.size() >= 2) {
        const int balanceColumn = figures.back();
        std::vector<BigInt> balances;
        bool balancesRead = true;
        for (std::size_t i : sample) {
            const auto balance = BankStatementParser::parseAmount(cell(rows[i], balanceColumn), decimals);
            if (!balance) {
                balancesRead = false;
                break;
            }
            balances.push_back(*balance);
        }
        if (balancesRead) {
            for (int column : figures) {
                if (column == balanceColumn) continue;
                std::vector<BigInt> amounts;
                for (std::size_t i : sample) amounts.push_back(amountOrZero(rows[i], column, decimals));
                for (const bool oldestFirst : {true, false}) {
                    const auto steps = stepsOf(balances, oldestFirst);
                    bool fits = someStepMoves(steps);
                    bool signsCarried = true;
                    for (std::size_t s = 0; fits && s < sample.size(); ++s) {
                        if (!steps[s]) continue;
                        fits = magnitude(*steps[s]) == magnitude(amounts[s]);
                        signsCarried = signsCarried && *steps[s] == amounts[s];
                    }
                    if (!fits) continue;
                    map.amountColumn = column;
                    map.balance = balanceColumn;
                    for (std::size_t s = 0; s < sample.size(); ++s) {
                        if (steps[s]) map.settled.emplace(sample[s], *steps[s]);
                        else if (!signsCarried && !amounts[s].is_zero()) map.undirected.insert(sample[s]);
                    }
                    return finish();
                }
            }
            if (figures.size() == 3) {
                const std::array<std::pair<int, int>, 2> choices{std::pair{figures[0], figures[1]},
                                                                  std::pair{figures[1], figures[0]}};
                for (const auto& [outColumn, intoColumn] : choices) {
                    for (const bool oldestFirst : {true, false}) {
                        const auto steps = stepsOf(balances, oldestFirst);
                        bool fits = someStepMoves(steps);
                        for (std::size_t s = 0; fits && s < sample.size(); ++s) {
                            if (!steps[s]) continue;
                            const StatementCells& row = rows[sample[s]];
                            fits = *steps[s] == magnitude(amountOrZero(row, intoColumn, decimals)) -
                                                    magnitude(amountOrZero(row, outColumn, decimals));
                        }
                        if (!fits) continue;
                        map.out = outColumn;
                        map.into = intoColumn;
                        map.balance = balanceColumn;
                        return finish();
                    }
                }
            }
        }
    }
    if (money.size() == 1) {
        map.amountColumn = money.front();
        return finish();
    }
    if (money.size() >= 2) throw UnreadableStatementException(UnreadableReason::columnsUnclear);
    if (!figures.empty()) map.amountColumn = figures.back();
    return finish();
}

QString ColumnMap::descriptionOf(const StatementCells& row) const {
    if (descriptionColumns) {
        // The description columns are in column order, as the row's cells are.
        QStringList parts;
        for (const StatementCells::Cell& cell : row.cells()) {
            if (!std::binary_search(descriptionColumns->begin(), descriptionColumns->end(), cell.column)) continue;
            const QString trimmed = cell.text.trimmed();
            if (!trimmed.isEmpty()) parts.append(trimmed);
        }
        return parts.join(u' ');
    }
    const QString describedAs = cell(row, description).value_or(QString()).trimmed();
    if (!describedAs.isEmpty()) return describedAs;
    return cell(row, reference).value_or(QString()).trimmed();
}

std::optional<BigInt> ColumnMap::amountOf(const StatementCells& row, std::size_t rowIndex, int decimals) const {
    std::optional<BigInt> amount;
    if (const auto found = settled.find(rowIndex); found != settled.end()) {
        amount = found->second;
    } else if (!out && !into) {
        amount = BankStatementParser::parseAmount(cell(row, amountColumn), decimals);
        if (amount) {
            const auto moneyOut = BankStatementParser::isMoneyOut(cell(row, direction));
            if (moneyOut) amount = *moneyOut ? BigInt(-magnitude(*amount)) : magnitude(*amount);
        }
    } else {
        const auto withdrawal = BankStatementParser::parseAmount(cell(row, out), decimals);
        const auto deposit = BankStatementParser::parseAmount(cell(row, into), decimals);
        if (!withdrawal && !deposit) return std::nullopt;
        BigInt moneyIn;
        BigInt moneyOut;
        if (deposit) moneyIn = magnitude(*deposit);
        if (withdrawal) moneyOut = magnitude(*withdrawal);
        amount = moneyIn - moneyOut;
    }
    // A balance step or a deposit less a withdrawal can leave 64 bits though each figure fits;
    // such an amount is unreadable rather than wrapped where it is stored.
    if (amount && !toInt64IfFits(*amount)) return std::nullopt;
    return amount;
}

bool ColumnMap::statesNoDirection() const { return amountColumn && !out && !into && !direction && settled.empty(); }

#include "data/reconciliation/statement_column_map.h"

#include "data/import/digit_folding.h"
#include "data/reconciliation/bank_statement_parser.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstdint>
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
    return figure.match(BankStatementParser::figureText(cell).trimmed()).hasMatch();
}

bool isPlainDigits(QStringView cell) {
    const QStringView trimmed = cell.trimmed();
    return !trimmed.isEmpty() && std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A bare run of digits (an eight-digit reference, say) is never taken for a date here.
bool isDated(const QString& cell) {
    const QString trimmed = cell.trimmed();
    return !isPlainDigits(trimmed) && BankStatementParser::tryParseDate(trimmed).has_value();
}

BigInt magnitude(const BigInt& value) { return value < 0 ? BigInt(-value) : value; }

// Amounts read within 64 bits; a balance step, the difference of two, is kept exact as a BigInt.
std::int64_t amountOrZero(const StatementRows::Row& row, int column, int decimals) {
    const auto amount = BankStatementParser::parseAmount(ColumnMap::cell(row, column), decimals);
    return amount ? amount->convert_to<std::int64_t>() : 0;
}

// The balance step of sample row `s` in one reading order: oldest first, its balance less the one
// before it; newest first, less the one after it. The row with no neighbour has none.
std::optional<BigInt> stepOf(const std::vector<std::int64_t>& balances, std::size_t s, bool oldestFirst) {
    if (oldestFirst && s > 0) return BigInt(balances[s]) - balances[s - 1];
    if (!oldestFirst && s + 1 < balances.size()) return BigInt(balances[s]) - balances[s + 1];
    return std::nullopt;
}

bool someStepMoves(const std::vector<std::int64_t>& balances) {
    for (std::size_t s = 1; s < balances.size(); ++s)
        if (balances[s] != balances[s - 1]) return true;
    return false;
}

// How many cells at the end of a row are empty or figures, counted back from the last and
// stopping at the first that is neither, at most all but two. Columns without a cell are empty.
int trailingFigures(const StatementRows::Row& row) {
    const int limit = row.size() - 2;
    for (int i = row.cellCount() - 1; i >= 0; --i) {
        const StatementRows::Cell cell = row.cell(i);
        const int after = row.size() - 1 - cell.column;
        if (after >= limit) break;
        const QStringView trimmed = cell.text.trimmed();
        if (!trimmed.isEmpty() && !isFigure(trimmed.toString())) return after;
    }
    return limit;
}

// No statement spaces the parts of a description further apart than this many empty cells; a wider
// run of columns without cells joins as if it were this wide, so the joined text follows the cells
// a row holds rather than how far apart they stand.
constexpr int kWidestJoinedGap = 16;

// A row of more than k + 2 cells as k + 2: its first cell; its cells from the second up to, not
// including, the last k, joined with single spaces and trimmed; then its last k cells.
StatementCells joinedMiddle(const StatementRows::Row& row, int k) {
    const int tailFrom = row.size() - k;
    std::vector<StatementCells::Cell> cells{{0, row.at(0)}, {1, QString()}};
    QString middle;
    int joinedUpTo = 1;  // the column the joined text has reached
    for (int i = 0; i < row.cellCount(); ++i) {
        const StatementRows::Cell cell = row.cell(i);
        if (cell.column < 1) continue;
        if (cell.column >= tailFrom) {
            cells.push_back({cell.column - tailFrom + 2, cell.text.toString()});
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

std::optional<QString> ColumnMap::cell(const StatementRows::Row& row, std::optional<int> index) {
    if (!index || *index < 0 || *index >= row.size()) return std::nullopt;
    return row.at(*index);
}

std::optional<ColumnMap> ColumnMap::detect(const StatementRows::Row& cells) {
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
    normalised.reserve(static_cast<std::size_t>(cells.cellCount()));
    for (int i = 0; i < cells.cellCount(); ++i) {
        const StatementRows::Cell cell = cells.cell(i);
        normalised.emplace_back(cell.column, normalisedHeader(cell.text.toString()));
    }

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

ColumnMap ColumnMap::infer(StatementRows& rows, int decimals) {
    const auto wide = [&rows](std::size_t i) { return rows[i].size() >= 3; };

    std::size_t firstCandidate = 0;
    while (firstCandidate < rows.size() && !wide(firstCandidate)) ++firstCandidate;
    if (firstCandidate == rows.size()) return ColumnMap{};

    // Descriptions that held the separator: join the middle cells back into one description,
    // keeping the trailing figures (amount, balance) where they belong.
    const int firstCount = rows[firstCandidate].size();
    bool ragged = false;
    for (std::size_t i = 0; i < rows.size() && !ragged; ++i) ragged = wide(i) && rows[i].size() != firstCount;
    if (ragged) {
        std::optional<int> k;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!wide(i) || !isDated(rows[i].at(0))) continue;
            if (!k) k = rows[i].size() - 2;
            k = std::min(*k, trailingFigures(rows[i]));
        }
        if (!k) return ColumnMap{};
        const int kept = std::max(*k, 1);
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].size() > kept + 2) rows.replace(i, joinedMiddle(rows[i], kept));
    }

    int width = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (wide(i)) width = std::min(width, rows[i].size());

    // Only the cells a row holds are looked at: a column without a cell is neither dated nor a figure.
    std::vector<int> datedCounts(static_cast<std::size_t>(width), 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!wide(i)) continue;
        const StatementRows::Row row = rows[i];
        for (int c = 0; c < row.cellCount(); ++c) {
            const StatementRows::Cell cell = row.cell(c);
            if (cell.column >= width) break;
            if (isDated(cell.text.toString())) ++datedCounts[static_cast<std::size_t>(cell.column)];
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
    if (dateColumn < 0) return ColumnMap{};

    std::vector<std::size_t> sample;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].size() == width && isDated(rows[i].at(dateColumn))) sample.push_back(i);

    // What every non-empty cell of a column has been so far, told in one pass over the sample.
    struct ColumnKind {
        bool seen = false;
        bool allDirections = true;
        bool allFigures = true;
        bool allPlainDigits = true;
    };
    std::vector<ColumnKind> kinds(static_cast<std::size_t>(width));
    for (std::size_t i : sample) {
        const StatementRows::Row row = rows[i];
        for (int c = 0; c < row.cellCount(); ++c) {
            const StatementRows::Cell cell = row.cell(c);
            const QStringView trimmed = cell.text.trimmed();
            if (cell.column == dateColumn || trimmed.isEmpty()) continue;
            ColumnKind& kind = kinds[static_cast<std::size_t>(cell.column)];
            const QString value = trimmed.toString();
            kind.seen = true;
            kind.allDirections = kind.allDirections && BankStatementParser::isMoneyOut(value).has_value();
            kind.allFigures = kind.allFigures && isFigure(value);
            kind.allPlainDigits = kind.allPlainDigits && isPlainDigits(value);
        }
    }
    std::optional<int> direction;
    std::vector<int> figures;
    std::vector<int> money;
    for (int column = 0; column < width; ++column) {
        const ColumnKind& kind = kinds[static_cast<std::size_t>(column)];
        if (!kind.seen) continue;
        if (kind.allDirections) {
            if (!direction) direction = column;
            continue;
        }
        if (kind.allFigures) {
            figures.push_back(column);
            if (!kind.allPlainDigits) money.push_back(column);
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
        return map;
    };

    if (figures.size() >= 2 && sample.size() >= 2) {
        const int balanceColumn = figures.back();
        std::vector<std::int64_t> balances;
        balances.reserve(sample.size());
        bool balancesRead = true;
        for (std::size_t i : sample) {
            const auto balance = BankStatementParser::parseAmount(cell(rows[i], balanceColumn), decimals);
            if (!balance) {
                balancesRead = false;
                break;
            }
            balances.push_back(balance->convert_to<std::int64_t>());
        }
        if (balancesRead && someStepMoves(balances)) {
            for (int column : figures) {
                if (column == balanceColumn) continue;
                for (const bool oldestFirst : {true, false}) {
                    bool fits = true;
                    bool signsCarried = true;
                    for (std::size_t s = 0; fits && s < sample.size(); ++s) {
                        const auto step = stepOf(balances, s, oldestFirst);
                        if (!step) continue;
                        const BigInt amount(amountOrZero(rows[sample[s]], column, decimals));
                        fits = magnitude(*step) == magnitude(amount);
                        signsCarried = signsCarried && *step == amount;
                    }
                    if (!fits) continue;
                    map.amountColumn = column;
                    map.balance = balanceColumn;
                    for (std::size_t s = 0; s < sample.size(); ++s) {
                        if (const auto step = stepOf(balances, s, oldestFirst)) map.settled.emplace_back(sample[s], *step);
                        else if (!signsCarried && amountOrZero(rows[sample[s]], column, decimals) != 0) map.undirected.insert(sample[s]);
                    }
                    return finish();
                }
            }
            if (figures.size() == 3) {
                const std::array<std::pair<int, int>, 2> choices{std::pair{figures[0], figures[1]},
                                                                  std::pair{figures[1], figures[0]}};
                for (const auto& [outColumn, intoColumn] : choices) {
                    for (const bool oldestFirst : {true, false}) {
                        bool fits = true;
                        for (std::size_t s = 0; fits && s < sample.size(); ++s) {
                            const auto step = stepOf(balances, s, oldestFirst);
                            if (!step) continue;
                            const StatementRows::Row row = rows[sample[s]];
                            fits = *step == magnitude(BigInt(amountOrZero(row, intoColumn, decimals))) -
                                                magnitude(BigInt(amountOrZero(row, outColumn, decimals)));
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

QString ColumnMap::descriptionOf(const StatementRows::Row& row) const {
    if (descriptionColumns) {
        // The description columns are in column order, as the row's cells are.
        QStringList parts;
        for (int i = 0; i < row.cellCount(); ++i) {
            const StatementRows::Cell cell = row.cell(i);
            if (!std::binary_search(descriptionColumns->begin(), descriptionColumns->end(), cell.column)) continue;
            const QStringView trimmed = cell.text.trimmed();
            if (!trimmed.isEmpty()) parts.append(trimmed.toString());
        }
        return parts.join(u' ');
    }
    const QString describedAs = cell(row, description).value_or(QString()).trimmed();
    if (!describedAs.isEmpty()) return describedAs;
    return cell(row, reference).value_or(QString()).trimmed();
}

AmountReading ColumnMap::amountOf(const StatementRows::Row& row, std::size_t rowIndex, int decimals) const {
    std::optional<BigInt> amount;
    const auto found = std::lower_bound(settled.begin(), settled.end(), rowIndex,
                                        [](const auto& entry, std::size_t wanted) { return entry.first < wanted; });
    if (found != settled.end() && found->first == rowIndex) {
        amount = found->second;
    } else if (!out && !into) {
        AmountReading reading = BankStatementParser::readAmount(cell(row, amountColumn), decimals);
        if (!reading.amount) return reading;
        amount = std::move(reading.amount);
        const auto moneyOut = BankStatementParser::isMoneyOut(cell(row, direction));
        if (moneyOut) amount = *moneyOut ? BigInt(-magnitude(*amount)) : magnitude(*amount);
    } else {
        const AmountReading withdrawal = BankStatementParser::readAmount(cell(row, out), decimals);
        const AmountReading deposit = BankStatementParser::readAmount(cell(row, into), decimals);
        // A side that cannot be told is no missing side: the row is not read from the other alone.
        if (withdrawal.unclear || deposit.unclear) return {std::nullopt, true};
        if (!withdrawal.amount && !deposit.amount) return {};
        BigInt moneyIn;
        BigInt moneyOut;
        if (deposit.amount) moneyIn = magnitude(*deposit.amount);
        if (withdrawal.amount) moneyOut = magnitude(*withdrawal.amount);
        amount = moneyIn - moneyOut;
    }
    // A balance step or a deposit less a withdrawal can leave 64 bits though each figure fits;
    // such an amount is unreadable rather than wrapped where it is stored.
    if (amount && !toInt64IfFits(*amount)) return {};
    return {amount, false};
}

bool ColumnMap::statesNoDirection() const { return amountColumn && !out && !into && !direction && settled.empty(); }

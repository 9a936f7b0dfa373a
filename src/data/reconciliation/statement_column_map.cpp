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

std::optional<int> columnOf(const QStringList& normalised, const QStringList& words) {
    for (qsizetype i = 0; i < normalised.size(); ++i)
        if (words.contains(normalised[i])) return static_cast<int>(i);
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

BigInt amountOrZero(const QStringList& row, int column, int decimals) {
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

}  // namespace

std::optional<QString> ColumnMap::cell(const QStringList& row, std::optional<int> index) {
    if (!index || *index < 0 || *index >= row.size()) return std::nullopt;
    return row[*index];
}

std::optional<ColumnMap> ColumnMap::detect(const QStringList& cells) {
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

    QStringList normalised;
    normalised.reserve(cells.size());
    for (const QString& cell : cells) normalised.append(normalisedHeader(cell));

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

std::pair<ColumnMap, std::vector<QStringList>> ColumnMap::infer(const std::vector<QStringList>& input, int decimals) {
    std::vector<QStringList> rows = input;
    const auto wide = [](const QStringList& row) { return row.size() >= 3; };

    const auto firstCandidate = std::find_if(rows.begin(), rows.end(), wide);
    if (firstCandidate == rows.end()) return {ColumnMap{}, rows};

    // Descriptions that held the separator: join the middle cells back into one description,
    // keeping the trailing figures (amount, balance) where they belong.
    const qsizetype firstCount = firstCandidate->size();
    const bool ragged = std::any_of(rows.begin(), rows.end(),
                                    [&](const QStringList& row) { return wide(row) && row.size() != firstCount; });
    if (ragged) {
        std::vector<const QStringList*> datedRows;
        for (const QStringList& row : rows)
            if (wide(row) && isDated(row[0])) datedRows.push_back(&row);
        if (datedRows.empty()) return {ColumnMap{}, rows};
        qsizetype k = datedRows.front()->size() - 2;
        for (const QStringList* row : datedRows) {
            qsizetype trailing = 0;
            for (qsizetype i = row->size() - 1; i >= 0 && trailing < row->size() - 2; --i) {
                const QString trimmed = (*row)[i].trimmed();
                if (!trimmed.isEmpty() && !isFigure(trimmed)) break;
                ++trailing;
            }
            k = std::min(k, trailing);
        }
        k = std::max<qsizetype>(k, 1);
        for (QStringList& row : rows) {
            if (row.size() <= k + 2) continue;
            QStringList rebuilt{row.front()};
            rebuilt.append(row.mid(1, row.size() - 1 - k).join(u' ').trimmed());
            rebuilt.append(row.mid(row.size() - k));
            row = rebuilt;
        }
    }

    qsizetype width = std::numeric_limits<qsizetype>::max();
    for (const QStringList& row : rows)
        if (wide(row)) width = std::min(width, row.size());

    int dateColumn = -1;
    int bestCount = 0;
    for (int column = 0; column < width; ++column) {
        int count = 0;
        for (const QStringList& row : rows)
            if (wide(row) && isDated(row[column])) ++count;
        if (count > bestCount) {
            bestCount = count;
            dateColumn = column;
        }
    }
    if (dateColumn < 0) return {ColumnMap{}, rows};

    std::vector<std::size_t> sample;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].size() == width && isDated(rows[i][dateColumn])) sample.push_back(i);

    std::optional<int> direction;
    std::vector<int> figures;
    std::vector<int> money;
    for (int column = 0; column < width; ++column) {
        if (column == dateColumn) continue;
        QStringList values;
        for (std::size_t i : sample) {
            const QString trimmed = rows[i][column].trimmed();
            if (!trimmed.isEmpty()) values.append(trimmed);
        }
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
                            const QStringList& row = rows[sample[s]];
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

QString ColumnMap::descriptionOf(const QStringList& row) const {
    if (descriptionColumns) {
        QStringList parts;
        for (int column : *descriptionColumns) {
            const QString trimmed = cell(row, column).value_or(QString()).trimmed();
            if (!trimmed.isEmpty()) parts.append(trimmed);
        }
        return parts.join(u' ');
    }
    const QString describedAs = cell(row, description).value_or(QString()).trimmed();
    if (!describedAs.isEmpty()) return describedAs;
    return cell(row, reference).value_or(QString()).trimmed();
}

std::optional<BigInt> ColumnMap::amountOf(const QStringList& row, std::size_t rowIndex, int decimals) const {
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

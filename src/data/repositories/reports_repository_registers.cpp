// The register and summary queries of ReportsRepository: lists and sums over the lines of posted
// vouchers, each aggregated in SQL where the figure allows it.
#include "data/repositories/reports_repository.h"

#include "data/db/app_database.h"
#include "data/repositories/approval_payload.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace {

const QString kPosted = enumName(VoucherStatus::posted);

BigInt amountOf(const SqlValue& value) { return value.isNull() ? BigInt(0) : ColumnTraits<BigInt>::read(value); }

QDateTime dateOf(const SqlValue& value) { return ColumnTraits<QDateTime>::read(value); }

VoucherType typeOf(const SqlValue& value) { return ColumnTraits<VoucherType>::read(value); }

// "?, ?, ?" for a list of values bound one by one.
QString placeholders(std::size_t count) {
    QStringList marks;
    for (std::size_t i = 0; i < count; ++i) marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

// A condition on the posted vouchers aliased `v`, with its bound values.
struct VoucherCondition {
    QString sql;
    SqlParams params;
};

VoucherCondition postedOfType(std::optional<VoucherType> type) {
    VoucherCondition condition{QStringLiteral("v.status = ?"), {kPosted}};
    if (type) {
        condition.sql += QStringLiteral(" AND v.voucher_type = ?");
        condition.params.emplace_back(enumName(*type));
    }
    return condition;
}

// Names compare code unit by code unit; the sort keeps the order of equal names.
template <class Row, class Key>
void stableSortByName(std::vector<Row>& rows, Key name) {
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) { return name(a) < name(b); });
}

}  // namespace

std::vector<DayBookEntry> ReportsRepository::vouchersWithTotals(std::optional<VoucherType> type,
                                                               std::optional<std::int64_t> limit, std::int64_t offset) {
    // Every posted voucher at once is what the day book reads after each change of the books: it
    // is kept in memory and follows what is posted.
    if (!type && !limit) return dayBookMemory_.entries(db_);
    const VoucherCondition condition = postedOfType(type);
    SqlParams params = condition.params;
    QString page;
    if (limit) {
        page = QStringLiteral(" LIMIT ? OFFSET ?");
        params.insert(params.end(), {*limit, offset});
    }
    // A voucher of a type or a page has its debit side summed from its own lines in the lines'
    // voucher index, so the cost follows the vouchers listed (the sum is NULL for a voucher without
    // any line). Of one date, the voucher written later comes first, as the date index gives them.
    std::vector<DayBookEntry> entries;
    std::vector<bool> hasLines;
    db_.onWorker([&] {
        DayBookRowReader reader;
        db_.customSelectEachInPlace(QStringLiteral("SELECT v.id, v.voucher_type, v.voucher_number, v.voucher_date, v.narration, "
                                                   "(SELECT SUM(CASE WHEN e.amount_minor > 0 THEN e.amount_minor ELSE 0 END) "
                                                   "FROM voucher_entries e WHERE e.voucher_id = v.id) "
                                                   "FROM vouchers v WHERE %1 ORDER BY v.voucher_date DESC, v.id DESC%2")
                                        .arg(condition.sql, page),
                                    params, [&](const RowCursor& row) {
                                        DayBookEntry entry = reader.read(row);
                                        entry.totalMinor = row.isNull(5) ? BigInt(0) : amountOf(row.value(5));
                                        hasLines.push_back(!row.isNull(5));
                                        entries.push_back(std::move(entry));
                                    });
        if (entries.empty()) return;
        std::unordered_map<std::int64_t, BigInt> broughtForward;
        db_.customSelectEach(QStringLiteral("SELECT voucher_id, amount_minor FROM brought_forward_bank_items"), {},
                             [&broughtForward](const ResultRow& row) {
                                 broughtForward[row.at(0).integer()] = boost::multiprecision::abs(amountOf(row.at(1)));
                             });
        if (broughtForward.empty()) return;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto carried = broughtForward.find(entries[i].voucherId);
            if (carried == broughtForward.end()) continue;
            entries[i].isBroughtForward = true;
            if (!hasLines[i]) entries[i].totalMinor = carried->second;
        }
    });
    return entries;
}

std::vector<DayBookEntry> ReportsRepository::dayBook(std::optional<std::int64_t> limit, std::int64_t offset) {
    return vouchersWithTotals(std::nullopt, limit, offset);
}

std::vector<VoucherMatch> ReportsRepository::pendingRequests(std::optional<VoucherType> type) {
    QString sql = QStringLiteral("SELECT voucher_type, voucher_number, canonical_payload_json, magnitude_minor "
                                 "FROM approval_requests WHERE status = ?");
    SqlParams params{enumName(ApprovalStatus::pending)};
    if (type) {
        sql += QStringLiteral(" AND voucher_type = ?");
        params.emplace_back(enumName(*type));
    }
    sql += QStringLiteral(" ORDER BY created_at DESC, id DESC");
    std::vector<VoucherMatch> matches;
    db_.customSelectEach(sql, params, [&matches](const ResultRow& row) {
        matches.push_back(VoucherMatch{typeOf(row.at(0)), row.at(1).text(), ApprovalPayload::readVoucherDate(row.at(2).text()),
                                       amountOf(row.at(3)), true});
    });
    return matches;
}

std::vector<VoucherMatch> ReportsRepository::vouchersMatching(std::optional<bool> over, std::optional<BigInt> boundMinor,
                                                              bool pendingOnly, std::optional<VoucherType> voucherType) {
    std::vector<VoucherMatch> matches;
    if (pendingOnly) {
        matches = pendingRequests(voucherType);
    } else {
        for (DayBookEntry& entry : vouchersWithTotals(voucherType, std::nullopt, 0)) {
            matches.push_back(VoucherMatch{entry.voucherType, std::move(entry.voucherNumber), entry.voucherDate,
                                           std::move(entry.totalMinor), false});
        }
    }
    if (!boundMinor) return matches;
    const bool atLeast = over.value_or(true);
    std::erase_if(matches, [&](const VoucherMatch& match) {
        return atLeast ? match.amountMinor < *boundMinor : match.amountMinor > *boundMinor;
    });
    return matches;
}

std::vector<VoucherRegisterEntry> ReportsRepository::voucherRegister(VoucherType type) {
    if (type != VoucherType::sales && type != VoucherType::purchase) {
        throw std::invalid_argument("Only Sales or Purchase vouchers have a register");
    }
    struct LedgerFacts {
        QString name;
        std::optional<std::int64_t> taxLedgerId;
    };
    struct Line {
        std::int64_t ledgerId;
        BigInt amount;
    };
    struct Voucher {
        std::int64_t id = 0;
        QString number;
        QDateTime date;
        bool isReversal = false;
        std::vector<Line> lines;
    };
    const bool partyIsDebit = type == VoucherType::sales;
    std::unordered_map<std::int64_t, LedgerFacts> ledgers;
    std::vector<VoucherRegisterEntry> entries;

    const auto addEntry = [&](Voucher& voucher) {
        // A reversal is read with its lines turned, so that its figures come out as the negatives
        // of the voucher it reverses.
        if (voucher.isReversal) {
            for (Line& line : voucher.lines) line.amount = -line.amount;
        }
        std::unordered_set<std::int64_t> taxLedgers;
        for (const Line& line : voucher.lines) {
            const auto ledger = ledgers.find(line.ledgerId);
            if (ledger != ledgers.end() && ledger->second.taxLedgerId) taxLedgers.insert(*ledger->second.taxLedgerId);
        }
        BigInt tax = 0;
        BigInt total = 0;
        const Line* party = nullptr;
        for (const Line& line : voucher.lines) {
            if (taxLedgers.contains(line.ledgerId)) tax += boost::multiprecision::abs(line.amount);
            if (line.amount > 0) total += line.amount;
            // The largest debit names the customer of a sale, the largest credit the supplier of a purchase.
            const bool isCandidate = partyIsDebit ? line.amount > 0 : line.amount < 0;
            if (isCandidate && (!party || (partyIsDebit ? line.amount > party->amount : line.amount < party->amount))) party = &line;
        }
        QString partyName = QStringLiteral("—");
        if (party) {
            if (const auto ledger = ledgers.find(party->ledgerId); ledger != ledgers.end()) partyName = ledger->second.name;
        }
        BigInt taxable = total - tax;
        if (voucher.isReversal) {
            taxable = tax - total;
            tax = -tax;
            total = -total;
        }
        entries.push_back(VoucherRegisterEntry{voucher.id, std::move(voucher.number), voucher.date, std::move(partyName),
                                               std::move(taxable), std::move(tax), std::move(total)});
    };

    db_.onWorker([&] {
        db_.customSelectEach(QStringLiteral("SELECT id, name, tax_ledger_id FROM ledgers"), {}, [&ledgers](const ResultRow& row) {
            ledgers.emplace(row.at(0).integer(),
                            LedgerFacts{row.at(1).text(), row.at(2).isNull() ? std::nullopt : std::optional(row.at(2).integer())});
        });
        // The vouchers in date order, then all their lines in one pass that carries nothing but
        // ids and amounts, read from the lines' voucher index: the voucher's own columns are not
        // repeated on each of its lines.
        const VoucherCondition condition = postedOfType(type);
        std::vector<Voucher> vouchers;
        std::unordered_map<std::int64_t, std::size_t> positionOf;
        db_.customSelectEach(QStringLiteral("SELECT v.id, v.voucher_number, v.voucher_date, "
                                            "v.reversal_of_voucher_id IS NOT NULL OR v.reversal_of_voucher_number IS NOT NULL "
                                            "FROM vouchers v WHERE %1 ORDER BY v.voucher_date, v.id")
                                 .arg(condition.sql),
                             condition.params, [&](const ResultRow& row) {
                                 positionOf.emplace(row.at(0).integer(), vouchers.size());
                                 vouchers.push_back(Voucher{row.at(0).integer(), row.at(1).text(), dateOf(row.at(2)), row.at(3).integer() != 0, {}});
                             });
        if (vouchers.empty()) return;
        db_.customSelectEach(QStringLiteral("SELECT e.voucher_id, e.ledger_id, e.amount_minor "
                                            "FROM vouchers v CROSS JOIN voucher_entries e ON e.voucher_id = v.id WHERE %1")
                                 .arg(condition.sql),
                             condition.params, [&](const ResultRow& row) {
                                 const auto position = positionOf.find(row.at(0).integer());
                                 if (position == positionOf.end()) return;
                                 vouchers[position->second].lines.push_back(Line{row.at(1).integer(), amountOf(row.at(2))});
                             });
        for (Voucher& voucher : vouchers) addEntry(voucher);
    });
    return entries;
}

std::vector<LedgerVoucherEntry> ReportsRepository::ledgerVouchers(std::int64_t ledgerId) {
    BigInt balance = db_.ledgers().selectSingle(QStringLiteral("WHERE id = ?"), {ledgerId}).openingBalanceMinor;
    std::vector<LedgerVoucherEntry> entries;
    db_.customSelectEach(QStringLiteral("SELECT v.id, v.voucher_type, v.voucher_number, v.voucher_date, e.amount_minor "
                                        "FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id "
                                        "WHERE e.ledger_id = ? AND v.status = ? ORDER BY v.voucher_date, v.id, e.id"),
                         {ledgerId, kPosted}, [&](const ResultRow& row) {
                             BigInt amount = amountOf(row.at(4));
                             balance += amount;
                             entries.push_back(LedgerVoucherEntry{row.at(0).integer(), typeOf(row.at(1)), row.at(2).text(),
                                                                  dateOf(row.at(3)), std::move(amount), balance});
                         });
    return entries;
}

CashBankSummaryResult ReportsRepository::cashBankSummary(std::optional<QDateTime> from, std::optional<QDateTime> to) {
    CashBankSummaryResult result;
    db_.onWorker([&] {
        const std::set<std::int64_t> ids = cashOrBankLedgerIds();
        if (ids.empty()) return;
        const SqlParams idParams(ids.begin(), ids.end());
        const QString idList = placeholders(ids.size());

        std::unordered_map<std::int64_t, std::size_t> rowOf;
        db_.customSelectEach(QStringLiteral("SELECT id, name, opening_balance_minor, current_balance_minor FROM ledgers WHERE id IN (%1)")
                                 .arg(idList),
                             idParams, [&](const ResultRow& row) {
                                 rowOf.emplace(row.at(0).integer(), result.rows.size());
                                 CashBankLedgerSummary summary;
                                 summary.ledgerId = row.at(0).integer();
                                 summary.ledgerName = row.at(1).text();
                                 // With a start, the running balance less what follows it (below).
                                 summary.openingMinor = amountOf(row.at(from ? 3 : 2));
                                 result.rows.push_back(std::move(summary));
                             });

        // With a start, only the lines from it on are read, newest part of the year first through
        // the date index: the balance before the start is the running balance less those lines.
        // Without one, the range is every line of the ledgers up to the end, through the ledger index.
        const QString inRange = to ? QStringLiteral("v.voucher_date <= ?") : QStringLiteral("1");
        SqlParams params;
        if (to) params.insert(params.end(), 2, ColumnTraits<QDateTime>::write(*to));
        params.push_back(kPosted);
        QString scope;
        if (from) {
            scope = QStringLiteral("vouchers v CROSS JOIN voucher_entries e ON e.voucher_id = v.id WHERE v.status = ? AND v.voucher_date >= ?");
            params.push_back(ColumnTraits<QDateTime>::write(*from));
        } else {
            scope = QStringLiteral("voucher_entries e JOIN vouchers v ON v.id = e.voucher_id WHERE v.status = ?") +
                    (to ? QStringLiteral(" AND v.voucher_date <= ?") : QString());
            if (to) params.push_back(ColumnTraits<QDateTime>::write(*to));
        }
        params.insert(params.end(), idParams.begin(), idParams.end());
        // From the vouchers, each voucher's lines are one look into the voucher index and the
        // ledgers are tested on the lines found ("+" keeps SQLite from looking once per ledger).
        const QString ledgerColumn = from ? QStringLiteral("+e.ledger_id") : QStringLiteral("e.ledger_id");
        db_.customSelectEach(QStringLiteral("SELECT e.ledger_id, "
                                            "SUM(CASE WHEN %1 AND e.amount_minor > 0 THEN e.amount_minor ELSE 0 END), "
                                            "SUM(CASE WHEN %1 AND e.amount_minor < 0 THEN -e.amount_minor ELSE 0 END), "
                                            "SUM(e.amount_minor) FROM %2 AND %4 IN (%3) GROUP BY e.ledger_id")
                                 .arg(inRange, scope, idList, ledgerColumn),
                             params, [&](const ResultRow& row) {
                                 const auto found = rowOf.find(row.at(0).integer());
                                 if (found == rowOf.end()) return;
                                 CashBankLedgerSummary& summary = result.rows[found->second];
                                 summary.receivedMinor = amountOf(row.at(1));
                                 summary.paidMinor = amountOf(row.at(2));
                                 if (from) summary.openingMinor -= amountOf(row.at(3));
                             });
    });
    for (CashBankLedgerSummary& summary : result.rows) {
        summary.closingMinor = summary.openingMinor + summary.receivedMinor - summary.paidMinor;
        result.totalOpeningMinor += summary.openingMinor;
        result.totalReceivedMinor += summary.receivedMinor;
        result.totalPaidMinor += summary.paidMinor;
        result.totalClosingMinor += summary.closingMinor;
    }
    stableSortByName(result.rows, [](const CashBankLedgerSummary& row) -> const QString& { return row.ledgerName; });
    return result;
}

std::vector<CostCentreSummaryRow> ReportsRepository::costCentreSummary() {
    std::unordered_map<std::int64_t, QString> names;
    db_.customSelectEach(QStringLiteral("SELECT id, name FROM cost_centres"), {},
                         [&names](const ResultRow& row) { names.emplace(row.at(0).integer(), row.at(1).text()); });
    std::vector<CostCentreSummaryRow> rows;
    if (names.empty()) return rows;
    // One pass over the lines in the voucher index, which holds the centre and the amount, each
    // tagged one finding its voucher by id (no index leads to the tagged lines). Centres with
    // debits come first in the order their first debit was written, then the centres with credits
    // only; the sort by name keeps that order among equal names.
    db_.customSelectEach(QStringLiteral("SELECT e.cost_centre_id, COALESCE(SUM(e.amount_minor) FILTER (WHERE e.amount_minor > 0), 0), "
                                        "COALESCE(SUM(e.amount_minor) FILTER (WHERE e.amount_minor < 0), 0), "
                                        "MIN(e.id) FILTER (WHERE e.amount_minor > 0) AS first_debit, "
                                        "MIN(e.id) FILTER (WHERE e.amount_minor < 0) AS first_credit "
                                        "FROM voucher_entries e CROSS JOIN vouchers v ON v.id = e.voucher_id "
                                        "WHERE v.status = ? AND e.cost_centre_id IS NOT NULL AND e.amount_minor <> 0 "
                                        "GROUP BY e.cost_centre_id "
                                        "ORDER BY first_debit IS NULL, COALESCE(first_debit, first_credit)"),
                         {kPosted}, [&](const ResultRow& row) {
                             const auto name = names.find(row.at(0).integer());
                             if (name == names.end()) return;
                             BigInt debit = amountOf(row.at(1));
                             BigInt credit = -amountOf(row.at(2));
                             BigInt net = debit - credit;
                             rows.push_back(CostCentreSummaryRow{name->second, std::move(debit), std::move(credit), std::move(net)});
                         });
    stableSortByName(rows, [](const CostCentreSummaryRow& row) -> const QString& { return row.costCentreName; });
    return rows;
}

std::vector<MonthlyIncomeExpenseRow> ReportsRepository::monthlyIncomeExpenseSummary() {
    const QDate now = clock_().toLocalTime().date();
    const QDate firstMonth = QDate(now.year(), now.month(), 1).addMonths(-5);
    std::vector<MonthlyIncomeExpenseRow> rows;
    for (int i = 0; i < 6; ++i) rows.push_back(MonthlyIncomeExpenseRow{QDateTime(firstMonth.addMonths(i), QTime(0, 0)), 0, 0});

    db_.onWorker([&] {
        // Each ledger counts by the nature of its own group as it is now; one without a group
        // counts nowhere. Lines of a later month than the current one count nowhere either.
        std::unordered_map<std::int64_t, bool> isIncome;
        db_.customSelectEach(QStringLiteral("SELECT l.id, g.nature_type FROM ledgers l JOIN ledger_groups g ON g.id = l.group_id "
                                            "WHERE g.nature_type IN (?, ?)"),
                             {enumName(LedgerNature::income), enumName(LedgerNature::expense)}, [&](const ResultRow& row) {
                                 isIncome.emplace(row.at(0).integer(), ColumnTraits<LedgerNature>::read(row.at(1)) == LedgerNature::income);
                             });
        if (isIncome.empty()) return;
        const auto sums = monthSums_.sums(db_, firstMonth, int(rows.size()));
        for (std::size_t month = 0; month < rows.size(); ++month) {
            for (const auto& [ledgerId, sum] : sums[month]) {
                const auto nature = isIncome.find(ledgerId);
                if (nature == isIncome.end()) continue;
                if (nature->second) {
                    rows[month].incomeMinor -= sum;
                } else {
                    rows[month].expenseMinor += sum;
                }
            }
        }
    });
    return rows;
}

int ReportsRepository::activeIncomeExpenseMonths(int enough) {
    const QDate now = clock_().toLocalTime().date();
    const QDate firstMonth = QDate(now.year(), now.month(), 1).addMonths(-5);
    return db_.onWorker([&] {
        std::unordered_map<std::int64_t, bool> isIncome;
        db_.customSelectEach(QStringLiteral("SELECT l.id, g.nature_type FROM ledgers l JOIN ledger_groups g ON g.id = l.group_id "
                                            "WHERE g.nature_type IN (?, ?)"),
                             {enumName(LedgerNature::income), enumName(LedgerNature::expense)}, [&](const ResultRow& row) {
                                 isIncome.emplace(row.at(0).integer(), ColumnTraits<LedgerNature>::read(row.at(1)) == LedgerNature::income);
                             });
        if (isIncome.empty()) return 0;

        // Each month from its local midnight on the first to the next one's, as the summary bounds
        // them; a month without a posted voucher has nothing to sum.
        struct Month {
            std::int64_t from;
            std::int64_t until;
            std::int64_t vouchers;
        };
        std::vector<Month> months;
        for (int i = 0; i < 6; ++i) {
            const std::int64_t from = dateTimeToUnixSeconds(QDateTime(firstMonth.addMonths(i), QTime(0, 0)));
            const std::int64_t until = dateTimeToUnixSeconds(QDateTime(firstMonth.addMonths(i + 1), QTime(0, 0)));
            const auto count = db_.customSelect(
                QStringLiteral("SELECT COUNT(*) FROM vouchers WHERE status = ? AND voucher_date >= ? AND voucher_date < ?"),
                {kPosted, from, until});
            const std::int64_t vouchers = count.front().at(0).integer();
            if (vouchers > 0) months.push_back({from, until, vouchers});
        }
        std::stable_sort(months.begin(), months.end(), [](const Month& a, const Month& b) { return a.vouchers < b.vouchers; });

        int active = 0;
        for (const Month& month : months) {
            if (active >= enough) break;
            // Lines are read as the summary reads them, and no sum of 64-bit amounts leaves 128 bits.
            __int128 income = 0;
            __int128 expense = 0;
            db_.customSelectEachInPlace(QStringLiteral("SELECT e.ledger_id, e.amount_minor FROM vouchers v "
                                                       "CROSS JOIN voucher_entries e ON e.voucher_id = v.id "
                                                       "WHERE v.status = ? AND v.voucher_date >= ? AND v.voucher_date < ?"),
                                        {kPosted, month.from, month.until}, [&](const RowCursor& row) {
                                            const auto nature = isIncome.find(row.integer(0));
                                            if (nature == isIncome.end()) return;
                                            (nature->second ? income : expense) += row.integer(1);
                                        });
            if (income != 0 || expense != 0) ++active;
        }
        return active;
    });
}

/*
 * Works out which bills still have an amount open and how old they are, without writing anything.
 * Three separate reads supply the bills, the names and natures of their ledgers, and the sum
 * allocated to each bill; they are joined in memory by id. A bill that comes out at exactly zero,
 * or whose ledger is not found, drops out, and the rest are aged against one calendar day and
 * sorted.
 */
#include "data/repositories/bill_repository.h"

#include "data/db/app_database.h"
#include "data/audit/json_text.h"
#include "data/db/sql/column_types.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

namespace {

struct LedgerFacts {
    QString name;
    // A ledger whose group is missing or unreadable counts as an asset.
    LedgerNature nature = LedgerNature::asset;
};

}  // namespace

std::vector<OutstandingBill> BillRepository::outstandingBills(const std::optional<QDateTime>& asOf, std::optional<std::int64_t> ledgerId) {
    // Age is counted in local calendar days, so a moment given in another time zone is first
    // turned into the local date; the time of day plays no part.
    const QDate day = (asOf ? *asOf : clock_()).toLocalTime().date();
    // Bills of one party share a few dates; each local date-time is worked out once per call, as
    // asking the time zone costs more than reading the row.
    std::unordered_map<std::int64_t, QDateTime> moments;
    // The returned reference stays good while later look-ups add entries, because an unordered_map
    // never moves its elements when it grows.
    const auto momentAt = [&moments](std::int64_t seconds) -> const QDateTime& {
        auto found = moments.find(seconds);
        if (found == moments.end()) found = moments.emplace(seconds, dateTimeFromUnixSeconds(seconds)).first;
        return found->second;
    };
    struct Bill {
        std::int64_t id;
        std::int64_t ledgerId;
        QString billReference;
        std::int64_t billDate;
        std::optional<std::int64_t> dueDate;
        BigInt originalAmountMinor;
    };
    std::vector<Bill> bills;
    const QString columns = QStringLiteral("SELECT id, ledger_id, bill_reference, bill_date, due_date, original_amount_minor FROM bill_references");
    // The id order matters beyond this read: the stable sort at the end keeps it for bills that
    // share ledger name and bill date.
    db_.customSelectEach(ledgerId ? columns + QStringLiteral(" WHERE ledger_id = ? ORDER BY id") : columns + QStringLiteral(" ORDER BY id"),
                         ledgerId ? SqlParams{*ledgerId} : SqlParams{}, [&bills](const ResultRow& row) {
                             bills.push_back(Bill{row.at(0).integer(), row.at(1).integer(), row.at(2).text(), row.at(3).integer(),
                                                  row.at(4).isNull() ? std::nullopt : std::optional(row.at(4).integer()),
                                                  ColumnTraits<BigInt>::read(row.at(5))});
                         });
    if (bills.empty()) return {};

    std::set<std::int64_t> distinctLedgers;
    for (const Bill& bill : bills) distinctLedgers.insert(bill.ledgerId);
    // The ids travel as one JSON array in a single bound value, so the statement text stays the
    // same for any number of ledgers and SQLite's limit on bound parameters is not met.
    Json ledgerIds = Json::array();
    for (const std::int64_t id : distinctLedgers) ledgerIds.push_back(id);
    std::map<std::int64_t, LedgerFacts> ledgers;
    db_.customSelectEach(QStringLiteral("SELECT l.id, l.name, g.nature_type FROM ledgers l LEFT JOIN ledger_groups g ON g.id = l.group_id "
                                        "WHERE l.id IN (SELECT value FROM json_each(?))"),
                         {QString::fromStdString(ledgerIds.dump())}, [&ledgers](const ResultRow& row) {
                             LedgerFacts facts{row.at(1).text()};
                             if (!row.at(2).isNull()) facts.nature = enumFromName<LedgerNature>(row.at(2).text()).value_or(LedgerNature::asset);
                             ledgers.emplace(row.at(0).integer(), std::move(facts));
                         });
    std::map<std::int64_t, BigInt> allocated;
    const auto addSum = [&allocated](const ResultRow& row) {
        if (!row.at(1).isNull()) allocated[row.at(0).integer()] = ColumnTraits<BigInt>::read(row.at(1));
    };
    // For one ledger the join keeps the sums to its own bills; otherwise the whole allocation
    // table is grouped. Both feed the same map, where a bill without allocations has no entry.
    if (ledgerId) {
        db_.customSelectEach(QStringLiteral("SELECT a.bill_reference_id, SUM(a.allocated_amount_minor) FROM bill_allocations a "
                                            "JOIN bill_references b ON b.id = a.bill_reference_id WHERE b.ledger_id = ? "
                                            "GROUP BY a.bill_reference_id"),
                             {*ledgerId}, addSum);
    } else {
        db_.customSelectEach(QStringLiteral("SELECT bill_reference_id, SUM(allocated_amount_minor) FROM bill_allocations "
                                            "GROUP BY bill_reference_id"),
                             {}, addSum);
    }

    // Sorted on instants taken once: comparing local date-times asks the time zone every time.
    std::vector<std::pair<std::int64_t, OutstandingBill>> found;
    for (const Bill& bill : bills) {
        const auto sum = allocated.find(bill.id);
        // Allocations carry their own sign, so they are added, not subtracted: 1000 with
        // allocations of -400 and -100 leaves 500 open. With -1200 it leaves -200, which is not
        // zero and stays in the list.
        const BigInt open = bill.originalAmountMinor + (sum == allocated.end() ? BigInt(0) : sum->second);
        if (open == 0) continue;
        const auto ledger = ledgers.find(bill.ledgerId);
        if (ledger == ledgers.end()) continue;
        // Counted from the due date, or from the bill date when there is none. Due on 10 March and
        // seen on 15 March gives 5; due on 20 March gives -5, a bill not yet due.
        const std::int64_t age = momentAt(bill.dueDate.value_or(bill.billDate)).date().daysTo(day);
        std::optional<QDateTime> dueDate;
        if (bill.dueDate) dueDate = momentAt(*bill.dueDate);
        found.emplace_back(bill.billDate, OutstandingBill{bill.id, bill.ledgerId, ledger->second.name, ledger->second.nature,
                                                          bill.billReference, momentAt(bill.billDate), dueDate, open, age,
                                                          OutstandingBill::bucketFor(age)});
    }
    // Names are compared before dates, not ledger ids, so the bills of two ledgers with the same
    // name are mixed by date.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.second.ledgerName != b.second.ledgerName) return a.second.ledgerName < b.second.ledgerName;
        return a.first < b.first;
    });
    std::vector<OutstandingBill> result;
    result.reserve(found.size());
    for (auto& [instant, bill] : found) result.push_back(std::move(bill));
    return result;
}

#include "data/repositories/bill_repository.h"

#include "data/db/app_database.h"
#include "data/audit/json_text.h"
#include "data/db/sql/column_types.h"

#include <algorithm>
#include <map>

namespace {

struct LedgerFacts {
    QString name;
    std::int64_t groupId = 0;
};

}  // namespace

std::vector<OutstandingBill> BillRepository::outstandingBills(const std::optional<QDateTime>& asOf, std::optional<std::int64_t> ledgerId) {
    const QDate day = (asOf ? *asOf : clock_()).toLocalTime().date();
    const std::vector<BillReference> bills =
        ledgerId ? db_.billReferences().select(QStringLiteral("WHERE ledger_id = ? ORDER BY id"), {*ledgerId})
                 : db_.billReferences().select(QStringLiteral("ORDER BY id"));
    if (bills.empty()) return {};

    Json ledgerIds = Json::array();
    for (const BillReference& bill : bills) ledgerIds.push_back(bill.ledgerId);
    std::map<std::int64_t, LedgerFacts> ledgers;
    db_.customSelectEach(QStringLiteral("SELECT id, name, group_id FROM ledgers WHERE id IN (SELECT value FROM json_each(?))"),
                         {QString::fromStdString(ledgerIds.dump())}, [&ledgers](const ResultRow& row) {
                             ledgers.emplace(row.at(0).integer(), LedgerFacts{row.at(1).text(), row.at(2).integer()});
                         });
    std::map<std::int64_t, LedgerNature> natures;
    db_.customSelectEach(QStringLiteral("SELECT id, nature_type FROM ledger_groups"), {}, [&natures](const ResultRow& row) {
        if (const auto nature = enumFromName<LedgerNature>(row.at(1).text())) natures.emplace(row.at(0).integer(), *nature);
    });
    std::map<std::int64_t, BigInt> allocated;
    const auto addSum = [&allocated](const ResultRow& row) {
        if (!row.at(1).isNull()) allocated[row.at(0).integer()] = ColumnTraits<BigInt>::read(row.at(1));
    };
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

    std::vector<OutstandingBill> result;
    for (const BillReference& bill : bills) {
        const auto sum = allocated.find(bill.id);
        const BigInt open = bill.originalAmountMinor + (sum == allocated.end() ? BigInt(0) : sum->second);
        if (open == 0) continue;
        const auto ledger = ledgers.find(bill.ledgerId);
        if (ledger == ledgers.end()) continue;
        const auto nature = natures.find(ledger->second.groupId);
        const QDateTime& reference = bill.dueDate ? *bill.dueDate : bill.billDate;
        const std::int64_t age = reference.toLocalTime().date().daysTo(day);
        result.push_back(OutstandingBill{bill.id, bill.ledgerId, ledger->second.name,
                                         nature == natures.end() ? LedgerNature::asset : nature->second, bill.billReference, bill.billDate,
                                         bill.dueDate, open, age, OutstandingBill::bucketFor(age)});
    }
    std::stable_sort(result.begin(), result.end(), [](const OutstandingBill& a, const OutstandingBill& b) {
        if (a.ledgerName != b.ledgerName) return a.ledgerName < b.ledgerName;
        return a.billDate < b.billDate;
    });
    return result;
}

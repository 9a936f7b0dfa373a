/*
 * Closes a company's fiscal year and opens the next one in a database file of its own. closeYear
 * checks the closing file and gathers what must live on into one Gathered value, while holding
 * that file's write lock; fillNewYear then turns it into the new file's rows. Three databases take
 * part: the closing file, the new file and the registry. They commit in the order new file,
 * registry, closing file, and closeYear undoes the earlier steps when a later one fails. The
 * remaining functions look up a company's years and watch one for changes.
 */
#include "data/repositories/fiscal_year_repository.h"

#include "data/audit/json_text.h"
#include "data/db/app_database.h"
#include "data/db/open_elsewhere.h"
#include "data/db/space_reserve.h"
#include "data/db/sql/table_watch.h"
#include "data/db/sync_uuid_mixin.h"
#include "data/inventory/location_stock_engine.h"
#include "data/inventory/valuation_engine.h"
#include "data/rbac/permission_denied_exception.h"
#include "data/reconciliation/bank_reconciliation_matcher.h"
#include "data/repositories/audit_compliance_repository.h"
#include "data/repositories/company_file_claim.h"
#include "data/repositories/reference_voucher_repository.h"
#include "data/repositories/reports_repository.h"
#include "data/repositories/zatca/zatca_invoice_repository.h"
#include "data/repositories/zatca/zatca_chain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUuid>

#include <map>
#include <optional>
#include <set>

namespace {

// Year limits are compared by local calendar day, so a time of day stored with a date never
// decides a check.
QDate dayOf(const QDateTime& time) { return time.toLocalTime().date(); }
QDateTime midnight(const QDate& day) { return QDateTime(day, QTime(0, 0)); }
QString isoText(const QDateTime& time) { return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }
// Reads an amount taken by raw SQL through the same column traits as the typed tables; stored() is
// its counterpart for writing. Both sides must keep to the one encoding.
BigInt amountOf(const SqlValue& value) { return ColumnTraits<BigInt>::read(value); }
SqlValue stored(const BigInt& amount) { return ColumnTraits<BigInt>::write(amount); }

// Being noreturn, it can stand as the last word of a check: nothing after a call runs. The
// exception unwinds through the open transactions, which is what takes back work already done.
[[noreturn]] void refuse(YearCloseRefusal refusal, std::int64_t count = 0) {
    throw YearCloseRefusedException(refusal, static_cast<int>(count));
}

// Only for queries that give a row whatever the data, as COUNT(*) does: front() has no answer for
// an empty result.
std::int64_t countOf(AppDatabase& db, const QString& sql, const SqlParams& params) {
    return db.customSelect(sql, params).front().at(0).integer();
}

// Opening balance plus posted entries, for every ledger; refused when a stored running balance
// disagrees with it.
std::map<std::int64_t, BigInt> verifiedClosingBalances(AppDatabase& db) {
    // Holds only ledgers with posted entries; a ledger missing here has moved by nothing and
    // closes at its opening balance.
    std::map<std::int64_t, BigInt> posted;
    db.customSelectEach(QStringLiteral("SELECT e.ledger_id, SUM(e.amount_minor) FROM voucher_entries e "
                                       "JOIN vouchers v ON v.id = e.voucher_id WHERE v.status = ? GROUP BY e.ledger_id"),
                        {enumName(VoucherStatus::posted)},
                        [&posted](const ResultRow& row) { posted[row.at(0).integer()] = amountOf(row.at(1)); });
    std::map<std::int64_t, BigInt> balances;
    std::int64_t disagreeing = 0;
    for (const Ledger& ledger : db.ledgers().select()) {
        const auto sum = posted.find(ledger.id);
        // An opening balance of 100 with posted entries summing to -30 closes at 70. If the ledger
        // row says 75 it counts as disagreeing, and the loop goes on, so that the refusal reports
        // how many ledgers are wrong and not just the first.
        BigInt closing = ledger.openingBalanceMinor + (sum == posted.end() ? BigInt(0) : sum->second);
        if (closing != ledger.currentBalanceMinor) ++disagreeing;
        balances[ledger.id] = std::move(closing);
    }
    if (disagreeing > 0) refuse(YearCloseRefusal::ledgerBalanceMismatch, disagreeing);
    return balances;
}

// What the standing journals numbered with `prefix` booked on the ledgers `accepts` takes, credits
// counted positive. A reversed journal and the reversal itself add nothing.
BigInt standingJournalTotal(AppDatabase& db, const QString& prefix, const std::function<bool(std::int64_t)>& accepts) {
    QString pattern = prefix;
    // The prefix must match literally, and in LIKE both % and _ are wildcards. The backslash is
    // doubled first: done last, it would double the ones just put in front of % and _, and undo
    // their effect.
    pattern.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    BigInt total(0);
    const QString posted = enumName(VoucherStatus::posted);
    db.customSelectEach(
        QStringLiteral("SELECT e.ledger_id, e.amount_minor FROM vouchers v JOIN voucher_entries e ON e.voucher_id = v.id "
                       "WHERE v.voucher_type = ? AND v.status = ? AND v.reversal_of_voucher_id IS NULL "
                       "AND v.voucher_number LIKE ? ESCAPE '\\' "
                       "AND NOT EXISTS (SELECT 1 FROM vouchers r WHERE r.reversal_of_voucher_id = v.id AND r.status = ?) "
                       "ORDER BY v.id, e.id"),
        {enumName(VoucherType::journal), posted, pattern + u'%', posted}, [&](const ResultRow& row) {
            // Entries store credits as negative amounts, so subtracting turns them round: a line
            // of -250 adds 250 to the total and a debit of 50 takes 50 off.
            if (accepts(row.at(0).integer())) total -= amountOf(row.at(1));
        });
    return total;
}

// A bill with the part of it not yet settled, which may differ from its original amount.
struct OpenBill {
    BillReference bill;
    BigInt openMinor;
};

std::vector<OpenBill> openBills(AppDatabase& db) {
    std::map<std::int64_t, BigInt> allocated;
    db.customSelectEach(QStringLiteral("SELECT bill_reference_id, allocated_amount_minor FROM bill_allocations"), {},
                        [&allocated](const ResultRow& row) { allocated[row.at(0).integer()] += amountOf(row.at(1)); });
    std::vector<OpenBill> open;
    for (BillReference& bill : db.billReferences().select(QStringLiteral("ORDER BY id"))) {
        const auto sum = allocated.find(bill.id);
        // Allocations are signed and are added: a bill of 1000 with allocations of -400 leaves
        // 600, and with -1000 leaves 0 and is dropped. The test is for not zero rather than for
        // above zero, so bills of either sign, and those settled past their amount, are carried
        // too.
        BigInt left = bill.originalAmountMinor + (sum == allocated.end() ? BigInt(0) : sum->second);
        if (left != 0) open.push_back({std::move(bill), std::move(left)});
    }
    return open;
}

template <class T>
QString columnsOf(const T& table) {
    // Names are listed one by one so that copyRows pairs columns by name; with SELECT * a
    // different column order in the two files would put values in the wrong place.
    QStringList quoted;
    for (const QString& name : table.schema().columnNames()) quoted << quoteIdentifier(name);
    return quoted.join(QStringLiteral(", "));
}

// Every row of a table of the attached closing file into the same table of the new one, ids and
// sync identifiers included.
template <class T>
void copyRows(AppDatabase& fresh, const T& table) {
    const QString name = quoteIdentifier(table.actualTableName());
    const QString columns = columnsOf(table);
    // The list %2 serves both sides of the statement, so a column of the new file's table must
    // exist in the closing file as well. Needs the closing file attached under the name closing.
    fresh.customStatement(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM closing.%1").arg(name, columns));
}

// Everything the checks and the gathering read from the closing year, for the new file.
struct Gathered {
    // Keyed by ledger id. These ids, like those of items, employees and assets, stay the same in
    // the new file, so the maps can be applied there without translation.
    std::map<std::int64_t, BigInt> closingBalances;
    std::vector<StockItem> items;
    std::map<std::int64_t, InventoryValuationEngine::Figures> valuations;
    std::map<std::int64_t, ItemLocationStock> locations;
    std::map<std::int64_t, std::vector<StockLayerAge>> layers;
    // The two e-invoice counts are filled even when the warnings are to be ignored, because
    // closeYear writes them to the audit log.
    std::int64_t unsentEInvoices = 0;
    std::int64_t salesWithoutEInvoice = 0;
    bool unrecordedChainUsed = false;
    // Positive for a gain. Ledger balances count credits as negative, so fillNewYear subtracts it
    // from the equity ledger.
    BigInt profit;
    std::map<std::int64_t, LedgerNature> groupNatures;
    // Empty for a ledger whose group was not found; such a ledger is treated as neither income nor
    // expense and keeps its balance.
    std::map<std::int64_t, std::optional<LedgerNature>> ledgerNatures;
    std::map<std::int64_t, BigInt> eosbBroughtForward;
    std::map<std::int64_t, BigInt> depreciationBroughtForward;
    // Bank ledger id with its unmatched items, in the order in which the ledgers were first
    // reconciled.
    std::vector<std::pair<std::int64_t, std::vector<LedgerCandidate>>> bankItems;
    // Keyed by the voucher id of the closing file. Vouchers get new ids in the new file, so these
    // keys, and those of orderLines, serve only to find the source row.
    std::map<std::int64_t, Voucher> carriedVouchers;
    std::vector<OpenBill> bills;
    std::vector<Voucher> orders;
    std::map<std::int64_t, std::vector<ReferenceVoucherLine>> orderLines;
};

// Throws at the first rule that fails, the cheap checks on rights and dates before the replay of
// ledgers and stock. It only reads the closing file. It must run inside the transaction that holds
// the write lock, or a posting could make its answers stale before they are used.
void checkAndGather(AppDatabase& closing, const FiscalYear& year, bool ignoreEInvoiceWarnings, const QDateTime& newYearEnd,
                    const QDateTime& newYearStart, std::int64_t operatorId, const QDateTime& now, const Clock& clock,
                    Gathered& g) {
    const std::optional<Operator> closer = closing.operators().selectOne(QStringLiteral("WHERE id = ?"), {operatorId});
    // An operator that is missing or no longer active counts as a viewer and so fails the test
    // below like one without the right.
    const OperatorRole role = closer && closer->isActive ? closer->role : OperatorRole::viewer;
    if (role != OperatorRole::manager && role != OperatorRole::owner) {
        throw PermissionDeniedException(GuardedAction::closeFiscalYear, role);
    }
    if (year.isClosed) refuse(YearCloseRefusal::alreadyClosed);
    const QDate lastDay = dayOf(year.endDate);
    // The last day itself is still part of the year: a year ending on 31 December can be closed
    // from 1 January on.
    if (!(dayOf(now) > lastDay)) refuse(YearCloseRefusal::notYetEnded);
    // No gap and no overlap: after a year ending on 31 December the new one has to start on 1
    // January.
    if (dayOf(newYearStart) != lastDay.addDays(1)) refuse(YearCloseRefusal::newYearMustFollow);
    if (!(dayOf(newYearEnd) > dayOf(newYearStart))) refuse(YearCloseRefusal::newYearEndsBeforeItStarts);
    if (const std::int64_t drafts = draftVoucherCount(closing)) refuse(YearCloseRefusal::draftVouchers, drafts);
    if (const std::int64_t pending = countOf(closing, QStringLiteral("SELECT COUNT(*) FROM approval_requests WHERE status = ?"),
                                             {enumName(ApprovalStatus::pending)})) {
        refuse(YearCloseRefusal::approvalsPending, pending);
    }

    // Counts signed invoices whose chain may be real, whatever their clearance state. Others are
    // passed over in the callback and affect none of the three results.
    std::int64_t realSigned = 0;
    closing.customSelectEach(QStringLiteral("SELECT environment, clearance_status FROM zatca_invoices "
                                            "WHERE digital_signature_base64 IS NOT NULL"),
                             {}, [&](const ResultRow& row) {
                                 const QString chain = row.at(0).isNull() ? QString() : row.at(0).text();
                                 if (!ZatcaChain::mayBeReal(chain)) return;
                                 ++realSigned;
                                 if (row.at(1).text() == enumName(ZatcaClearanceStatus::notSubmitted)) ++g.unsentEInvoices;
                                 // Remembered for fillNewYear, which then marks counters without
                                 // an environment, so that the new file still knows about this
                                 // chain.
                                 if (chain == QStringLiteral("unrecorded")) g.unrecordedChainUsed = true;
                             });
    // A company that never signed a real invoice is never held back by its sales.
    if (realSigned > 0) g.salesWithoutEInvoice = static_cast<std::int64_t>(ZatcaInvoiceRepository(closing).invoiceableVouchers().size());
    // Only these two refusals can be waived by the caller; the checks before and after them hold
    // in any case.
    if (!ignoreEInvoiceWarnings) {
        if (g.unsentEInvoices > 0) refuse(YearCloseRefusal::eInvoicesUnsent, g.unsentEInvoices);
        if (g.salesWithoutEInvoice > 0) refuse(YearCloseRefusal::salesWithoutEInvoice, g.salesWithoutEInvoice);
    }

    g.closingBalances = verifiedClosingBalances(closing);
    ReportsRepository reports(closing, clock);
    if (!reports.trialBalance().isBalanced()) refuse(YearCloseRefusal::booksDoNotBalance);

    g.items = closing.stockItems().select(QStringLiteral("ORDER BY id"));
    g.valuations = InventoryValuationEngine::valuateAll(closing, g.items);
    g.locations = LocationStockEngine::replayAll(closing);
    g.layers = InventoryValuationEngine::remainingFifoLayersAll(closing, g.items);
    // Counts items, not places: an item below zero in three locations adds one.
    std::int64_t oversold = 0;
    for (const StockItem& item : g.items) {
        // The total alone is not enough. With 10 in one location and -2 in another the item closes
        // at 8, yet the opening transfers of the new year could not reproduce the negative
        // location.
        bool below = g.valuations.at(item.id).first.closingQuantityMinor < 0;
        if (const auto at = g.locations.find(item.id); at != g.locations.end()) {
            for (const auto& [location, quantity] : at->second.balanceByGodown.entries()) below = below || quantity < 0;
        }
        if (below) ++oversold;
    }
    if (oversold > 0) refuse(YearCloseRefusal::stockOversold, oversold);
}

// Collects what the new file needs beyond the figures checkAndGather already had to work out. Runs
// after it in the same transaction, so both see the same state of the books.
void gatherCarried(AppDatabase& closing, const Clock& clock, Gathered& g) {
    g.profit = ReportsRepository(closing, clock).profitAndLoss().profitMinor;
    for (const LedgerGroup& group : closing.ledgerGroups().select()) g.groupNatures[group.id] = group.natureType;
    for (const Ledger& ledger : closing.ledgers().select()) {
        const auto nature = g.groupNatures.find(ledger.groupId);
        g.ledgerNatures[ledger.id] = nature == g.groupNatures.end() ? std::nullopt : std::optional(nature->second);
    }
    const auto isLiability = [&g](std::int64_t ledgerId) {
        const auto at = g.ledgerNatures.find(ledgerId);
        return at != g.ledgerNatures.end() && at->second == LedgerNature::liability;
    };
    for (const Employee& employee : closing.employees().select()) {
        // The new amount builds on the one brought into this year: 500 brought forward and 120
        // credited by this year's journals give 620. The hyphen after the id matters, since
        // without it the prefix for employee 1 would also match the journals of employee 12.
        g.eosbBroughtForward[employee.id] =
            employee.eosbBroughtForwardMinor +
            standingJournalTotal(closing, QStringLiteral("EOSB-%1-").arg(employee.id), isLiability);
    }
    for (const FixedAsset& asset : closing.fixedAssets().select()) {
        const std::int64_t accumulated = asset.accumulatedDepreciationLedgerId;
        // Counts only lines on the asset's own accumulated depreciation ledger; the other side of
        // the same journal would cancel them out.
        g.depreciationBroughtForward[asset.id] =
            asset.depreciationBroughtForwardMinor +
            standingJournalTotal(closing, QStringLiteral("DEPR-%1-").arg(asset.id),
                                 [accumulated](std::int64_t ledgerId) { return ledgerId == accumulated; });
    }
    // Only ledgers whose statements have been worked carry their unmatched items.
    std::vector<std::int64_t> bankLedgers;
    closing.customSelectEach(QStringLiteral("SELECT ledger_id FROM reconciled_bank_lines GROUP BY ledger_id ORDER BY MIN(id)"), {},
                             [&bankLedgers](const ResultRow& row) { bankLedgers.push_back(row.at(0).integer()); });
    for (const std::int64_t ledgerId : bankLedgers) {
        std::vector<LedgerCandidate> candidates = BankReconciliationMatcher::loadCandidates(closing, ledgerId);
        for (const LedgerCandidate& candidate : candidates) {
            // One voucher may be a candidate on two bank ledgers; it is read once and shared by
            // both.
            if (g.carriedVouchers.contains(candidate.voucherId)) continue;
            g.carriedVouchers.emplace(candidate.voucherId,
                                      closing.vouchers().selectSingle(QStringLiteral("WHERE id = ?"), {candidate.voucherId}));
        }
        g.bankItems.emplace_back(ledgerId, std::move(candidates));
    }
    g.bills = openBills(closing);
    g.orders = ReferenceVoucherRepository(closing).openOrders();
    // Takes the lines of every reference voucher, not just the open orders; fillNewYear looks up
    // only those it carries. Ordering by id keeps the lines of an order in their original
    // sequence.
    for (ReferenceVoucherLine& line : closing.referenceVoucherLines().select(QStringLiteral("ORDER BY id"))) {
        g.orderLines[line.voucherId].push_back(std::move(line));
    }
}

// The ledger the year's result goes to: an equity ledger named Retained Earnings, else a new one.
std::int64_t retainedEarningsLedger(AppDatabase& fresh, const std::map<std::int64_t, LedgerNature>& groupNatures) {
    // Both the name, whatever its case and outer spaces, and the equity nature must fit: a ledger
    // of that name in another kind of group is passed over. The natures come from the closing
    // year, which is sound because group ids were copied unchanged.
    for (const Ledger& ledger : fresh.ledgers().select(QStringLiteral("ORDER BY rowid"))) {
        const auto nature = groupNatures.find(ledger.groupId);
        if (ledger.name.trimmed().toLower() == QStringLiteral("retained earnings") && nature != groupNatures.end() &&
            nature->second == LedgerNature::equity) {
            return ledger.id;
        }
    }
    // Without a fitting ledger, one is made in the first equity group by id, and that group is
    // made too if the company has none.
    std::int64_t groupId = 0;
    if (const auto equity = fresh.ledgerGroups().selectOne(QStringLiteral("WHERE nature_type = ? ORDER BY id"),
                                                           {enumName(LedgerNature::equity)})) {
        groupId = equity->id;
    } else {
        groupId = fresh.ledgerGroups().insert(LedgerGroupsCompanion::insert(QStringLiteral("Equity"), LedgerNature::equity));
    }
    // The base currency is preferred, then the first one there is. With no currency at all the
    // ledger cannot be made, and the exception ends the close.
    std::optional<Currency> currency = fresh.currencies().selectOne(QStringLiteral("WHERE is_base_currency = 1 ORDER BY rowid"));
    if (!currency) currency = fresh.currencies().selectOne(QStringLiteral("ORDER BY rowid"));
    if (!currency) throw std::logic_error("Bad state: the company has no currency for its retained earnings");
    return fresh.ledgers().insert(LedgersCompanion::insert(QStringLiteral("Retained Earnings"), groupId, currency->id));
}

// Expects an empty new file with the closing file attached, inside a transaction the caller rolls
// back on any exception. Tables are copied whole first and then corrected, because an UPDATE on a
// row not yet copied would change nothing and raise no error.
void fillNewYear(AppDatabase& fresh, const Gathered& g, const QDate& firstDay, std::int64_t operatorId) {
    copyRows(fresh, fresh.currencies());
    copyRows(fresh, fresh.exchangeRates());
    copyRows(fresh, fresh.ledgerGroups());
    copyRows(fresh, fresh.ledgers());
    for (const auto& [ledgerId, closingBalance] : g.closingBalances) {
        const auto nature = g.ledgerNatures.find(ledgerId);
        const bool cleared = nature != g.ledgerNatures.end() &&
                             (nature->second == LedgerNature::income || nature->second == LedgerNature::expense);
        // Income and expense start the year at zero, while the other ledgers go on from where they
        // closed. Opening and current balance get the same value since the new year has no entries
        // yet. Until the profit is booked further down, the balances are out by exactly that
        // amount.
        const SqlValue balance = stored(cleared ? BigInt(0) : closingBalance);
        fresh.customStatement(QStringLiteral("UPDATE ledgers SET opening_balance_minor = ?, current_balance_minor = ? WHERE id = ?"),
                              {balance, balance, ledgerId});
    }
    copyRows(fresh, fresh.partyTaxProfiles());
    copyRows(fresh, fresh.operators());
    copyRows(fresh, fresh.companyProfile());
    copyRows(fresh, fresh.costCentres());
    copyRows(fresh, fresh.approvalThresholds());
    copyRows(fresh, fresh.budgets());
    copyRows(fresh, fresh.employees());
    for (const auto& [employeeId, amount] : g.eosbBroughtForward) {
        fresh.customStatement(QStringLiteral("UPDATE employees SET eosb_brought_forward_minor = ? WHERE id = ?"),
                              {stored(amount), employeeId});
    }
    copyRows(fresh, fresh.fixedAssets());
    for (const auto& [assetId, amount] : g.depreciationBroughtForward) {
        fresh.customStatement(QStringLiteral("UPDATE fixed_assets SET depreciation_brought_forward_minor = ? WHERE id = ?"),
                              {stored(amount), assetId});
    }
    copyRows(fresh, fresh.godowns());
    copyRows(fresh, fresh.units());
    copyRows(fresh, fresh.billsOfMaterials());
    copyRows(fresh, fresh.bomComponents());
    copyRows(fresh, fresh.recurringVoucherTemplates());
    copyRows(fresh, fresh.recurringVoucherTemplateLines());
    copyRows(fresh, fresh.zatcaInvoiceCounter());
    if (g.unrecordedChainUsed) {
        fresh.customStatement(QStringLiteral("UPDATE zatca_invoice_counter SET environment = ? WHERE environment IS NULL"),
                              {QStringLiteral("unrecorded")});
    }
    copyRows(fresh, fresh.voucherNumberSequences());
    // Sequences with another reset policy keep the next number they were copied with and simply
    // run on.
    fresh.customStatement(QStringLiteral("UPDATE voucher_number_sequences SET next_number = 1 WHERE reset_policy = ?"),
                          {enumName(SequenceResetPolicy::yearly)});

    copyRows(fresh, fresh.stockItems());
    // Static because the lambda below returns a reference: an empty vector made on the spot would
    // be gone before the caller could read it.
    static const std::vector<std::pair<std::int64_t, BigInt>> kNowhere;
    const auto quantitiesOf = [&g](std::int64_t itemId) -> const std::vector<std::pair<std::int64_t, BigInt>>& {
        const auto at = g.locations.find(itemId);
        return at == g.locations.end() ? kNowhere : at->second.balanceByGodown.entries();
    };
    for (const StockItem& item : g.items) {
        const StockValuation& valuation = g.valuations.at(item.id).first;
        const BigInt& quantity = valuation.closingQuantityMinor;
        const std::optional<std::int64_t> main = FiscalYearRepository::largestLocation(quantitiesOf(item.id));
        // An item with nothing in stock anywhere has no largest location and keeps the opening
        // location it already had.
        const std::optional<std::int64_t> location = main ? main : item.openingGodownId;
        // The whole quantity opens at one location, as an item has room for just one; the
        // transfers further down spread it. Nothing in stock is given no value, whatever the
        // valuation says.
        fresh.customStatement(QStringLiteral("UPDATE stock_items SET opening_qty_minor = ?, opening_value_minor = ?, "
                                             "current_qty_minor = ?, opening_godown_id = ? WHERE id = ?"),
                              {stored(quantity), stored(quantity > 0 ? valuation.closingValueMinor : BigInt(0)), stored(quantity),
                               location ? SqlValue(*location) : SqlValue(), item.id});
    }
    for (const StockItem& item : g.items) {
        const auto layers = g.layers.find(item.id);
        if (layers == g.layers.end()) continue;
        for (const StockLayerAge& layer : layers->second) {
            // Each remaining layer keeps its own rate and date of receipt, so that cost order and
            // stock age run on across the year end instead of starting again on the first day.
            auto holder = StockOpeningLayersCompanion::insert(item.id, layer.quantityMinor, layer.rateMinor, layer.dateReceived);
            holder.batchNumber = layer.batchNumber;
            holder.expiryDate = layer.expiryDate;
            fresh.stockOpeningLayers().insert(holder);
        }
    }
    int transfers = 0;
    for (const StockItem& item : g.items) {
        const auto& quantities = quantitiesOf(item.id);
        const std::optional<std::int64_t> main = FiscalYearRepository::largestLocation(quantities);
        if (!main) continue;
        for (const auto& [location, quantity] : quantities) {
            // With 6 in A and 4 in B the item opened with 10 in A; one transfer of 4 to B leaves 6
            // and 4. The main location is skipped since it already holds its share, and empty ones
            // since there is nothing to move.
            if (location == *main || !(quantity > 0)) continue;
            // The counter runs across all items, so the numbers OPENING-1, OPENING-2 and so on do
            // not repeat.
            auto holder = StockTransfersCompanion::insert(item.id, *main, location, quantity, midnight(firstDay),
                                                          QStringLiteral("OPENING-%1").arg(++transfers), operatorId);
            holder.narration = std::optional<QString>(QStringLiteral("Opening stock at this location"));
            fresh.stockTransfers().insert(holder);
        }
    }

    // A year that came out at exactly zero needs no booking, and no equity ledger is looked for or
    // made.
    if (g.profit != 0) {
        const std::int64_t retained = retainedEarningsLedger(fresh, g.groupNatures);
        const Ledger ledger = fresh.ledgers().selectSingle(QStringLiteral("WHERE id = ?"), {retained});
        // The ledger was read after the carried balances were set, so this adds to what it closed
        // with: a balance of -1000 and a profit of 300 give -1300, a larger credit. A loss moves
        // it the other way.
        const SqlValue balance = stored(ledger.openingBalanceMinor - g.profit);
        fresh.customStatement(QStringLiteral("UPDATE ledgers SET opening_balance_minor = ?, current_balance_minor = ? WHERE id = ?"),
                              {balance, balance, retained});
    }

    if (!g.bills.empty()) {
        // The carried bills need a voucher to hang on. This journal gets no entries: the ledgers'
        // opening balances already contain the open amounts, and lines here would count them
        // twice.
        auto opening = VouchersCompanion::insert(VoucherType::journal, QStringLiteral("OPENING"), midnight(firstDay),
                                                 VoucherStatus::posted);
        opening.narration = std::optional<QString>(QStringLiteral("Bills brought forward from the year before"));
        const std::int64_t journal = fresh.vouchers().insert(opening);
        for (const OpenBill& open : g.bills) {
            // The open remainder becomes the original amount in the new file, because the
            // allocations that reduced it stay behind. Bill date and due date are kept, so a bill
            // does not look younger than it is.
            auto holder = BillReferencesCompanion::insert(open.bill.ledgerId, journal, open.bill.billReference, open.bill.billDate,
                                                          open.openMinor);
            holder.dueDate = open.bill.dueDate;
            fresh.billReferences().insert(holder);
        }
    }

    // A contra between two worked bank ledgers is carried once per ledger; the copies after the
    // first need identifiers of their own, which must be unique in the file.
    std::set<QString> usedUuids;
    for (const auto& [ledgerId, candidates] : g.bankItems) {
        for (const LedgerCandidate& candidate : candidates) {
            VouchersCompanion copy = g.carriedVouchers.at(candidate.voucherId).toCompanion();
            // Left absent so that the database gives out a new id; the old one may already belong
            // to another voucher of this file.
            copy.id = Value<std::int64_t>::absent();
            copy.voucherType = VoucherType::journal;
            // The link holds a voucher id of the closing file, which here could point at an
            // unrelated voucher.
            copy.reversalOfVoucherId = std::optional<std::int64_t>();
            copy.employeeId = std::optional<std::int64_t>();
            copy.partyLedgerId = std::optional<std::int64_t>();
            copy.vatDetailRecorded = false;
            if (!usedUuids.insert(copy.syncUuid.value()).second) copy.syncUuid = newSyncUuid();
            const std::int64_t carried = fresh.vouchers().insert(copy);
            // The amount is kept in this item because the copied voucher has no lines. The bank
            // ledger's opening balance already includes it.
            auto item = BroughtForwardBankItemsCompanion::insert(ledgerId, candidate.amountMinor);
            item.voucherId = carried;
            fresh.broughtForwardBankItems().insert(item);
        }
    }

    for (const Voucher& order : g.orders) {
        VouchersCompanion copy = order.toCompanion();
        copy.id = Value<std::int64_t>::absent();
        // The same set as for the bank items, so an order cannot repeat an identifier already used
        // there.
        if (!usedUuids.insert(copy.syncUuid.value()).second) copy.syncUuid = newSyncUuid();
        const std::int64_t carried = fresh.vouchers().insert(copy);
        const auto lines = g.orderLines.find(order.id);
        if (lines == g.orderLines.end()) continue;
        for (const ReferenceVoucherLine& line : lines->second) {
            ReferenceVoucherLinesCompanion holder = line.toCompanion();
            holder.id = Value<std::int64_t>::absent();
            // The lines must follow their order to its new id; the id they were read with belongs
            // to the closing file.
            holder.voucherId = carried;
            fresh.referenceVoucherLines().insert(holder);
        }
    }

    // Checked before the caller commits, on the new file itself, so a fault in carrying over
    // balances or profit discards the file's contents instead of opening a year on it.
    if (!ReportsRepository(fresh).trialBalance().isBalanced()) refuse(YearCloseRefusal::booksDoNotBalance);
}

// The room held back for what is written after the registry commits: the closing year's audit rows
// with their index pages in its log, a new region of its shared-memory file, and the registry's
// undo should those fail, many times over.
constexpr qint64 kRoomAfterRegistry = 256 * 1024;

}  // namespace

FiscalYearRepository::FiscalYearRepository(AppRegistryDatabase& registry, UserFolders folders, DeleteCompanyFile deleteCompanyFile,
                                           Clock clock)
    : registry_(registry), folders_(std::move(folders)), deleteCompanyFile_(std::move(deleteCompanyFile)), clock_(std::move(clock)) {}

// Asks for the company as well as the id, so the year of another company is reported as missing
// rather than returned.
FiscalYear fiscalYearOf(AppRegistryDatabase& registry, std::int64_t companyId, std::int64_t fiscalYearId) {
    std::optional<FiscalYear> year =
        registry.fiscalYears().selectOne(QStringLiteral("WHERE id = ? AND company_id = ?"), {fiscalYearId, companyId});
    if (!year) throw std::logic_error("Bad state: the open fiscal year is not in the registry");
    return std::move(*year);
}

std::vector<FiscalYear> FiscalYearRepository::yearsOf(std::int64_t companyId) const {
    return registry_.fiscalYears().select(QStringLiteral("WHERE company_id = ? ORDER BY start_date, id"), {companyId});
}

TableWatch* FiscalYearRepository::watchYear(std::int64_t companyId, std::int64_t fiscalYearId, QObject* context,
                                            std::function<void(FiscalYear)> onResult,
                                            std::function<void(std::exception_ptr)> onError) const {
    // The query keeps a pointer to the registry and not to this repository, so the registry has to
    // live as long as the watch, while the repository need not.
    AppRegistryDatabase* registry = &registry_;
    return watchQuery<FiscalYear>(*registry, {QStringLiteral("fiscal_years")}, context,
                                  [registry, companyId, fiscalYearId] { return fiscalYearOf(*registry, companyId, fiscalYearId); },
                                  std::move(onResult), std::move(onError));
}

std::optional<std::int64_t> FiscalYearRepository::largestLocation(const std::vector<std::pair<std::int64_t, BigInt>>& quantities) {
    BigInt best(0);
    std::optional<std::int64_t> key;
    for (const auto& [location, quantity] : quantities) {
        // Starting from zero with a strict comparison, it never picks an empty or negative
        // location, and of equal quantities the first in the list wins. Quantities of 4, 6 and 6
        // give the second; only zeros give no location.
        if (quantity > best) {
            best = quantity;
            key = location;
        }
    }
    return key;
}

// Returns the new year's id with its database still open. On any failure the exception reaches the
// caller after the cleanup at the end, and the year can be closed again once the cause is gone.
OpenedYear FiscalYearRepository::closeYear(std::int64_t companyId, std::int64_t fiscalYearId, bool ignoreEInvoiceWarnings,
                                           const QDateTime& newYearEnd, const QDateTime& newYearStart, std::int64_t operatorId) {
    const FiscalYear year = registry_.fiscalYears().selectSingle(QStringLiteral("WHERE id = ?"), {fiscalYearId});
    if (year.companyId != companyId) throw std::logic_error("Bad state: the fiscal year belongs to another company");
    // Opening a missing file would make an empty one, and an empty year would close without fault.
    const QFileInfo closingFile(companyFilePath(folders_, year.dbFileName));
    if (!closingFile.isFile() || closingFile.size() == 0) throw YearFileMissingException(year.dbFileName);
    // Another program's connection would keep what it sees of the year open after the close and
    // could write into it: the close waits until it is closed there.
    if (isOpenInAnotherProgram(closingFile.filePath())) throw CompanyFileInUseException(year.dbFileName);

    std::unique_ptr<AppDatabase> closing = AppDatabase::forFile(folders_, year.dbFileName);
    QThread* const callerThread = QThread::currentThread();
    // Declared outside the transaction so that the cleanup can close the new file and delete it by
    // name wherever the work stopped.
    std::shared_ptr<AppDatabase> fresh;
    QString freshName;
    // The two flags tell the cleanup how far the commits got: neither set means only the new file
    // has to go, registered alone means the registry must be put back as well.
    bool registered = false;
    bool closingCommitted = false;
    std::int64_t newYearId = 0;
    const QDate firstDay = dayOf(newYearStart);
    const QDate lastDay = dayOf(newYearEnd);
    // The hook may throw, and is then handled like a failure of the step it stands at. At the
    // first stage there is no new file yet, so it gets a null pointer for it.
    const auto stage = [this, &closing, &fresh](YearCloseStage at) {
        if (stageHook_) stageHook_(at, YearCloseFiles{closing.get(), fresh.get()});
    };
    Json snapshot;
    try {
        // The write lock of the closing file is held from the first check to the registry step:
        // nothing posted meanwhile can be left behind, and the audit rows commit only with the
        // registry's record of the close.
        closing->transaction([&] {
            Gathered g;
            checkAndGather(*closing, year, ignoreEInvoiceWarnings, newYearEnd, newYearStart, operatorId, clock_(), clock_, g);
            stage(YearCloseStage::checked);
            gatherCarried(*closing, clock_, g);

            freshName = claimCompanyFileName(registry_, folders_, [companyId] {
                // For company 7 this gives company_7_fy_ followed by eight hex digits, different
                // on each call.
                return QStringLiteral("company_%1_fy_%2")
                    .arg(companyId)
                    .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower());
            });
            fresh = AppDatabase::forFile(folders_, freshName);
            // Its connection goes to the caller, whose thread it must belong to.
            fresh->moveToThread(callerThread);
            fresh->customStatement(QStringLiteral("ATTACH DATABASE ? AS closing"), {closing->filePath()});
            // A deferred transaction: an immediate one would ask for the write lock of the
            // attached closing file too, which the close itself holds.
            fresh->onWorker([&] {
                SqliteConnection& connection = fresh->connection();
                connection.begin(false);
                // The rollback is done by hand since this transaction was begun directly on the
                // connection; the exception then goes on and ends the close of the old year too.
                try {
                    fillNewYear(*fresh, g, firstDay, operatorId);
                    stage(YearCloseStage::newFileFilled);
                    connection.commit();
                } catch (...) {
                    connection.rollback();
                    throw;
                }
            });
            // Only after the commit, as SQLite does not detach a database while a transaction is
            // still using it.
            fresh->customStatement(QStringLiteral("DETACH DATABASE closing"));
            stage(YearCloseStage::newFileCommitted);

            // Used for two audit rows, the closing one in the old file and the opening one in the
            // new file, so both tell the same story. The profit is written as text because a
            // BigInt may exceed what a JSON number holds exactly.
            snapshot = Json::object({{"closedYearStart", JsonText::text(isoText(year.startDate))},
                                     {"closedYearEnd", JsonText::text(isoText(year.endDate))},
                                     {"newYearStart", JsonText::text(isoText(midnight(firstDay)))},
                                     {"newYearEnd", JsonText::text(isoText(midnight(lastDay)))},
                                     {"profitMinor", JsonText::text(bigIntToString(g.profit))}});
            AuditComplianceRepository audit(*closing, clock_);
            // Can be true only when the caller chose to ignore the warnings, since checkAndGather
            // would have refused otherwise. The row records what was left undone at that moment.
            if (g.unsentEInvoices > 0 || g.salesWithoutEInvoice > 0) {
                audit.logAction(QStringLiteral("close_year_einvoices_left"),
                                Json::object({{"unsentEInvoices", g.unsentEInvoices}, {"salesWithoutEInvoice", g.salesWithoutEInvoice}}),
                                fiscalYearId, QStringLiteral("fiscal_year"), operatorId);
            }
            audit.logAction(QStringLiteral("close_year"), snapshot, fiscalYearId, QStringLiteral("fiscal_year"), operatorId);
            stage(YearCloseStage::beforeRegistry);

            // Lives outside the registry transaction so that the reserve is still held when the
            // registry commits.
            std::optional<SpaceReserve> room;
            newYearId = registry_.transaction([&] {
                auto holder = FiscalYearsCompanion::insert(companyId, midnight(firstDay), midnight(lastDay), freshName);
                holder.previousFiscalYearId = std::optional<std::int64_t>(fiscalYearId);
                const std::int64_t id = registry_.fiscalYears().insert(holder);
                registry_.customStatement(QStringLiteral("UPDATE fiscal_years SET is_closed = 1, closed_at = ? WHERE id = ?"),
                                          {ColumnTraits<QDateTime>::write(clock_()), fiscalYearId});
                // Written here because the row needs the id the registry has just given out. It
                // goes to a third database that this transaction does not cover; if the registry
                // fails, the row disappears with the deleted file.
                AuditComplianceRepository(*fresh, clock_)
                    .logAction(QStringLiteral("open_year"), snapshot, id, QStringLiteral("fiscal_year"), operatorId);
                // Taken as the last step before the registry commits: if the room cannot be had,
                // the exception still rolls the registry back and nothing needs to be undone by
                // hand.
                room.emplace(companyFilePath(folders_, freshName) + QStringLiteral("-room"), kRoomAfterRegistry);
                stage(YearCloseStage::beforeRegistryCommit);
                return id;
            });
            registered = true;
            // Given back before the closing file commits, which happens when this function
            // returns, so that its audit rows can use the space.
            room->release();
        });
        closingCommitted = true;
    } catch (...) {
        // Kept before the cleanup, so that the caller learns the original cause and not something
        // from the steps below.
        std::exception_ptr failure = std::current_exception();
        if (registered && !closingCommitted) {
            // The closing file could not take its audit rows after the registry had recorded the
            // close: the registry is put back, so the year stays open and can be closed again.
            registry_.transaction([&] {
                registry_.customStatement(QStringLiteral("DELETE FROM fiscal_years WHERE id = ?"), {newYearId});
                registry_.customStatement(QStringLiteral("UPDATE fiscal_years SET is_closed = 0, closed_at = NULL WHERE id = ?"),
                                          {fiscalYearId});
            });
            // With the registry put back nothing refers to the new file any more, and clearing the
            // flag lets it be deleted below.
            registered = false;
        }
        // Both connections are closed before the file is deleted, since an open file cannot be
        // removed on every platform. The name is empty if the failure came before a file was
        // claimed, and then there is nothing to delete.
        closing->close();
        if (fresh) fresh->close();
        if (!freshName.isEmpty() && !registered) deleteCompanyFile_(freshName);
        std::rethrow_exception(failure);
    }
    // Only the old year is closed here; the new database passes to the caller open and ready for
    // use.
    closing->close();
    return OpenedYear{fresh, newYearId};
}

/*
 * Plans an import, or carries it out by replaying the plan through the repositories. Records are
 * created in order of dependence: units, locations, groups, ledgers, party details, stock items,
 * then vouchers. The new ids go into indexes by name, and later steps turn the plan's names into
 * ids through them. Everything from planning to the audit entry runs in one transaction, so an
 * exception at any step leaves the books as they were.
 */
#include "data/import/data_import_service.h"

#include "data/db/app_database.h"
#include "data/import/import_planner.h"
#include "data/import/import_refused_exception.h"
#include "data/import/import_values.h"
#include "data/inventory/stock_quantity_cache.h"
#include "data/rbac/access_guard.h"
#include "data/repositories/audit_compliance_repository.h"
#include "data/repositories/inventory_repository.h"
#include "data/repositories/ledger_repository.h"
#include "data/repositories/voucher_repository.h"

#include <QHash>

#include <set>

using ImportValues::keyForm;

namespace {

// Ids by the key form of a name: what the books hold, then every record the import creates.
class NameIndex {
public:
    void add(const QString& name, std::int64_t id) { ids_.insert(keyForm(name), id); }
    // The plan has checked every name it hands over, so a miss is a fault of the import itself.
    std::int64_t at(const QString& name) const {
        const auto found = ids_.constFind(keyForm(name));
        if (found == ids_.cend()) throw std::logic_error("The import lost track of a name it planned");
        return *found;
    }
    // An absent name stays absent, as for a root group; a name that is given must be known, or
    // at() throws.
    std::optional<std::int64_t> find(const std::optional<QString>& name) const {
        if (!name) return std::nullopt;
        return at(*name);
    }

private:
    QHash<QString, std::int64_t> ids_;
};

QDateTime startOfDay(const QDate& date) { return QDateTime(date, QTime(0, 0)); }

}  // namespace

DataImportService::DataImportService(AppDatabase& db, std::optional<FiscalPeriod> period, Clock clock)
    : db_(db), period_(std::move(period)), clock_(std::move(clock)) {}

ImportPlan DataImportService::plan(const ImportWorkbook& workbook) const {
    // The planner gathers its findings in its own members, so each plan starts from a fresh one.
    return db_.onWorker([&] { return ImportPlanner(db_).run(workbook); });
}

ImportResult DataImportService::apply(const ImportWorkbook& workbook, std::int64_t operatorId) const {
    // The guard's rule: a missing or inactive operator, or a year opened read-only, counts as viewer.
    const AccessGuard guard(db_, [operatorId] { return std::optional<std::int64_t>(operatorId); }, clock_);
    // Checked before the transaction opens, so a refused operator causes no planning and no
    // writes.
    guard.require(OperatorPermissions::canManageCompanySettings, GuardedAction::importData);

    return db_.transaction([&] {
        // An earlier preview is not reused: the books may have changed since, and the names and
        // ids below must match what this transaction sees.
        const ImportPlan plan = ImportPlanner(db_).run(workbook);
        if (!plan.canImport()) throw ImportRefusedException(plan.problems);

        const LedgerRepository ledgers(db_, guard, clock_);
        const InventoryRepository inventory(db_);
        VoucherRepository vouchers(db_, period_, nullptr, clock_);

        NameIndex units;
        // Both symbol and name lead to the same id, because a stock item may name its unit by
        // either.
        for (const Unit& unit : db_.units().select()) {
            units.add(unit.symbol, unit.id);
            units.add(unit.name, unit.id);
        }
        for (const PlannedUnit& unit : plan.units) {
            const std::int64_t id = inventory.createUnit(unit.name, unit.symbol);
            units.add(unit.symbol, id);
            units.add(unit.name, id);
        }

        NameIndex locations;
        for (const Godown& godown : db_.godowns().select()) locations.add(godown.name, godown.id);
        // The plan lists a parent before its children, so a parent made in this import is already
        // indexed when find() asks for it. In another order at() would throw.
        for (const PlannedGodown& location : plan.locations) {
            locations.add(location.name, inventory.createGodown(location.name, locations.find(location.parent)));
        }

        NameIndex groups;
        for (const LedgerGroup& group : db_.ledgerGroups().select()) groups.add(group.name, group.id);
        for (const PlannedGroup& group : plan.groups) {
            groups.add(group.name, ledgers.createGroup(group.isCashOrBank, group.isCurrent, group.name, group.nature,
                                                       groups.find(group.parent)));
        }

        NameIndex ledgerIds;
        for (const Ledger& ledger : db_.ledgers().select()) ledgerIds.add(ledger.name, ledger.id);
        // Ledgers are all created before any party details are written: a row may name as its VAT
        // ledger one that stands further down the plan.
        for (const PlannedLedger& ledger : plan.ledgers) {
            ledgerIds.add(ledger.name, ledgers.createLedger(ledger.currencyId, groups.at(ledger.group), ledger.name,
                                                            ledger.openingBalanceMinor));
        }
        for (const PlannedLedger& ledger : plan.ledgers) {
            if (!ledger.partyDetails) continue;
            PartyDetailsInput details = *ledger.partyDetails;
            if (ledger.taxLedger) {
                // The VAT ledger may be one this import has just created.
                PartyDetailsInput withTaxLedger;
                // Only these three fields are carried over, plus the ledger id. That loses
                // nothing, since the planner names a VAT ledger only on rows of the ledgers sheet,
                // where it fills just the rate and the treatment.
                withTaxLedger.maintainBillWise = details.maintainBillWise;
                withTaxLedger.taxRatePercent = details.taxRatePercent;
                withTaxLedger.defaultVatTreatment = details.defaultVatTreatment;
                withTaxLedger.taxLedgerId = ledgerIds.at(*ledger.taxLedger);
                details = withTaxLedger;
            }
            ledgers.updatePartyDetails(details, ledgerIds.at(ledger.name), operatorId);
        }

        NameIndex items;
        for (const StockItem& item : db_.stockItems().select()) items.add(item.name, item.id);
        for (const PlannedItem& item : plan.stockItems) {
            items.add(item.name, inventory.createStockItem(item.costingMethod, item.maintainBatches, item.name,
                                                           locations.find(item.openingLocation), item.openingQuantity,
                                                           item.openingValueMinor, item.reorderLevel, units.at(item.unit)));
        }

        // Bills opened by vouchers posted earlier in this import are read here too.
        const auto billId = [&](std::int64_t ledgerId, const QString& reference) {
            // The search stays within one ledger, so two parties may use the same bill reference.
            // References are compared by key form, and the first match is taken.
            for (const BillReference& bill : db_.billReferences().select(QStringLiteral("WHERE ledger_id = ?"), {ledgerId})) {
                if (keyForm(bill.billReference) == keyForm(reference)) return bill.id;
            }
            throw std::logic_error("The import lost track of a bill it planned");
        };

        std::vector<std::int64_t> voucherIds;
        std::set<std::int64_t> touchedItems;
        std::optional<QDate> earliestStockDate;
        for (const PlannedVoucher& planned : plan.vouchers) {
            // The acknowledgements are given in advance, as nobody is asked during the loop. The
            // stock refresh is deferred and made up for once after the last voucher.
            NewVoucher voucher{.voucherType = planned.voucherType,
                               .voucherNumber = planned.number,
                               .voucherDate = startOfDay(planned.date),
                               .narration = planned.narration,
                               .operatorId = operatorId,
                               .acknowledgeDuplicateWarning = true,
                               .acknowledgeCreditWarning = true,
                               .acknowledgeDuplicateInvoiceWarning = true,
                               .bypassApprovalRouting = true,
                               .deferStockCacheRefresh = true};
            for (const PlannedLine& line : planned.lines) {
                const std::int64_t ledgerId = ledgerIds.at(line.ledger);
                VoucherLineInput input{.ledgerId = ledgerId,
                                       .amountMinor = line.amountMinor,
                                       .currencyId = line.currencyId,
                                       .exchangeRateSnapshot = line.exchangeRate,
                                       .lineOrder = 0,
                                       .isNewBillReference = line.bill && line.bill->isNew,
                                       .vatRole = line.vatRole,
                                       .vatTreatment = line.vatTreatment,
                                       .vatRatePercent = line.vatRatePercent};
                // A new bill is only flagged, while an earlier one is settled by an allocation of
                // the whole line amount. A line without a bill gets neither.
                if (line.bill && !line.bill->isNew) {
                    input.billAllocations.push_back(BillAllocationInput{billId(ledgerId, line.bill->reference), line.amountMinor});
                }
                voucher.recordsVatDetail = voucher.recordsVatDetail || line.vatRole.has_value();
                voucher.lines.push_back(std::move(input));
            }
            const int direction = importStockDirection(planned.voucherType);
            for (const PlannedStockLine& line : planned.stockLines) {
                const std::int64_t itemId = items.at(line.item);
                // The plan holds positive quantities; the sign comes from the voucher type, so 5
                // sold is posted as -5 and 5 purchased as 5.
                voucher.inventoryLines.push_back(VoucherInventoryLineInput{.stockItemId = itemId,
                                                                           .godownId = locations.at(line.location),
                                                                           .quantityMinor = line.quantity * direction,
                                                                           .rateMinor = line.rateMinor});
                touchedItems.insert(itemId);
            }
            if (!planned.stockLines.empty() && (!earliestStockDate || planned.date < *earliestStockDate)) {
                earliestStockDate = planned.date;
            }
            // Posting follows the plan's order, by date and then first row, which puts a bill's
            // opening before a later voucher that settles it.
            voucherIds.push_back(vouchers.postVoucher(voucher));
        }

        // Stock is checked once for the whole import, from the earliest day any voucher moved it.
        StockQuantityCache::refresh(db_, touchedItems);
        // Without stock lines there is no date to start from and nothing to check. The refresh
        // above comes first, as the vouchers were posted with theirs deferred. A shortage thrown
        // here still undoes the whole import.
        if (earliestStockDate) vouchers.refuseIfAnyStockShort(startOfDay(*earliestStockDate), touchedItems);

        // Parties are ledgers too, so they are counted apart: 10 planned ledgers of which 4 are
        // parties give 6 and 4.
        const ImportResult result{plan.units.size(),      plan.locations.size(), plan.groups.size(), plan.ledgerCount(),
                                  plan.partyCount(),      plan.stockItems.size(), plan.vouchers.size()};
        Json ids = Json::array();
        for (const std::int64_t id : voucherIds) ids.push_back(id);
        const Json snapshot = Json::object({{"units", result.units},
                                            {"locations", result.locations},
                                            {"groups", result.groups},
                                            {"ledgers", result.ledgers},
                                            {"parties", result.parties},
                                            {"stockItems", result.stockItems},
                                            {"vouchers", result.vouchers},
                                            {"voucherIds", ids}});
        // Logged inside the transaction, so a rolled back import leaves no entry and a committed
        // one has its entry.
        AuditComplianceRepository(db_, clock_).logAction(QStringLiteral("import"), snapshot, 0, QStringLiteral("data_import"), operatorId);
        return result;
    });
}

/*
 * Posts vouchers and reverses them, each inside one database transaction, so that a refusal at any
 * step undoes what was written before it. A posting passes its checks first, then either becomes a
 * pending approval request or is written: voucher row, entries, ledger balances, bills, stock
 * lines, audit rows and a sync message, in that order. A reversal writes the negated entries and
 * bill allocations of an earlier voucher under a new one. The stock history in memory and the
 * commercial checks are told before and after a posting's own writes, so those calls have to stay
 * around them.
 */
#include "data/repositories/voucher_repository.h"

#include "data/db/app_database.h"
#include "data/db/books_year.h"
#include "data/db/sql/column_types.h"
#include "data/db/sql/enum_traits.h"
#include "data/db/sql/sql_errors.h"
#include "data/fraud/duplicate_voucher_guard.h"
#include "data/fraud/possible_duplicate_voucher_exception.h"
#include "data/intelligence/commercial_warning_checks.h"
#include "data/inventory/location_stock_engine.h"
#include "data/inventory/stock_history_cache.h"
#include "data/inventory/stock_quantity_cache.h"
#include "data/rbac/access_guard.h"
#include "data/rbac/operator_permissions.h"
#include "data/rbac/permission_denied_exception.h"
#include "data/refusal/refused_argument.h"
#include "data/repositories/approval_payload.h"
#include "data/repositories/approval_required_exception.h"
#include "data/repositories/voucher_key_index.h"
#include "data/repositories/voucher_numbering.h"

#include <algorithm>
#include <map>

// What a posting came to inside its transaction: a voucher written, or a request holding it.
struct VoucherRepository::Outcome {
    // Stays 0 when the posting was held; heldRequestId tells the two outcomes apart.
    std::int64_t voucherId = 0;
    std::optional<std::int64_t> heldRequestId;
    std::int64_t requiredTierCount = 0;
};

// The warnings raised and acknowledged, each written as an override row after the posting's own.
struct VoucherRepository::Retained {
    // Filled whenever the check finds something, acknowledged or not. The two commercial warnings
    // stay empty when approval routing is bypassed, as their checks are skipped then.
    std::optional<DuplicateVoucherWarning> duplicate;
    std::optional<CommercialWarning> duplicateInvoice;
    std::optional<CommercialWarning> credit;
};

namespace {

const QString kPosted = enumName(VoucherStatus::posted);

Json text(const QString& value) { return JsonText::text(value); }
Json optionalText(const std::optional<QString>& value) { return value ? text(*value) : Json(nullptr); }
// Amounts go into JSON as text, so that a reader which holds numbers as floating point loses no
// digits.
Json amountText(const BigInt& value) { return value.str(); }
Json dateText(const QDateTime& value) { return DeltaSyncQueueRepository::isoDateTimeText(value); }

BigInt absolute(const BigInt& value) { return value < 0 ? BigInt(-value) : value; }
int signOf(const BigInt& value) { return value > 0 ? 1 : (value < 0 ? -1 : 0); }

// Amounts per ledger, ledgers in the order of their first line.
template <class Range, class LedgerOf, class AmountOf>
std::vector<std::pair<std::int64_t, BigInt>> totalsByLedger(const Range& lines, LedgerOf ledgerOf, AmountOf amountOf) {
    // A vector searched from the front keeps the order of first appearance, which a map would
    // lose. Lines of +100 on ledger 5, -150 on ledger 9 and +50 on ledger 5 give 5: 150, then 9:
    // -150.
    std::vector<std::pair<std::int64_t, BigInt>> totals;
    for (const auto& line : lines) {
        const std::int64_t ledgerId = ledgerOf(line);
        auto it = std::find_if(totals.begin(), totals.end(), [ledgerId](const auto& t) { return t.first == ledgerId; });
        if (it == totals.end()) {
            totals.emplace_back(ledgerId, amountOf(line));
        } else {
            it->second += amountOf(line);
        }
    }
    return totals;
}

// The sign stock takes on a voucher type; 0 where the type moves no stock.
int expectedStockSign(VoucherType type) {
    // A credit note takes goods back from a customer, so stock comes in as on a purchase; a debit
    // note sends goods back to a supplier, so stock goes out as on a sale.
    switch (type) {
    case VoucherType::purchase:
    case VoucherType::creditNote:
        return 1;
    case VoucherType::sales:
    case VoucherType::debitNote:
        return -1;
    default:
        return 0;
    }
}

// The side on which a voucher type carries its party: debit (1), credit (-1) or none (0).
int partySide(VoucherType type) {
    switch (type) {
    case VoucherType::sales:
    case VoucherType::debitNote:
    case VoucherType::payment:
        return 1;
    case VoucherType::purchase:
    case VoucherType::creditNote:
    case VoucherType::receipt:
        return -1;
    default:
        return 0;
    }
}

// Adds the debit lines alone. The lines sum to zero, so this is the voucher's size on either side:
// +115, -100 and -15 give 115, where adding every line would give 0.
BigInt magnitudeOf(const std::vector<VoucherLineInput>& lines) {
    BigInt magnitude = 0;
    for (const VoucherLineInput& line : lines) {
        if (line.amountMinor > 0) magnitude += line.amountMinor;
    }
    return magnitude;
}

// True only if the caller asked for VAT detail, at least one line is taxable and each line with a
// VAT role also has a treatment. Lines without a role do not count against it, but a single role
// without its treatment makes the whole voucher count as not recorded.
bool vatDetailRecorded(const NewVoucher& voucher) {
    if (!voucher.recordsVatDetail) return false;
    const bool anyTaxable = std::any_of(voucher.lines.begin(), voucher.lines.end(),
                                        [](const VoucherLineInput& l) { return l.vatRole == VatLineRole::taxable; });
    const bool everyRoleTreated = std::all_of(voucher.lines.begin(), voucher.lines.end(),
                                              [](const VoucherLineInput& l) { return !l.vatRole || l.vatTreatment; });
    return anyTaxable && everyRoleTreated;
}

struct GroupFacts {
    std::optional<std::int64_t> parentId;
    // Empty when the stored name is not a known nature; such a group then fails the asset or
    // liability test in partyLedger.
    std::optional<LedgerNature> nature;
    bool isCashOrBank = false;
};

// A ledger is cash or bank when its group, or a group above it, is marked so.
bool isUnderCashOrBank(std::int64_t groupId, const std::map<std::int64_t, GroupFacts>& groups) {
    // The groups already visited are remembered, so a parent chain that loops back on itself ends
    // the walk instead of running forever. A parent that is not in the map ends it too, with the
    // answer no.
    std::set<std::int64_t> seen;
    std::optional<std::int64_t> current = groupId;
    while (current && seen.insert(*current).second) {
        const auto it = groups.find(*current);
        if (it == groups.end()) return false;
        if (it->second.isCashOrBank) return true;
        current = it->second.parentId;
    }
    return false;
}

}  // namespace

// Two later initialisers read the member clock_, because the parameter has been moved from by
// then. Members are initialised in the order the class declares them, so clock_ has to be declared
// before commercialChecks_ and audit_. Without checks from the caller, the standard ones are made
// with the same clock.
VoucherRepository::VoucherRepository(AppDatabase& db, std::optional<FiscalPeriod> period, const AccessGuard* guard, Clock clock,
                                     std::shared_ptr<const CommercialPostingChecks> commercialChecks)
    : db_(db),
      period_(std::move(period)),
      guard_(guard),
      clock_(std::move(clock)),
      commercialChecks_(commercialChecks ? std::move(commercialChecks) : std::make_shared<CommercialWarningChecks>(clock_)),
      audit_(db, clock_),
      outbox_(db),
      stockHistory_(std::make_shared<StockHistoryCache>()) {}

// Trimmed and upper-cased first, so " rev-12" is reserved just like "REV-12".
bool VoucherRepository::isReservedVoucherNumber(const QString& voucherNumber) {
    return voucherNumber.trimmed().toUpper().startsWith(QLatin1String(ReservedVoucherNumberException::reversalPrefix));
}

// The approval exception is thrown after the transaction has ended. Thrown inside, it would roll
// back the very request it reports, and the caller would get the id of a row that does not exist.
std::int64_t VoucherRepository::postVoucher(const NewVoucher& voucher) {
    const Outcome outcome = db_.transaction([&] { return guardAndWrite(voucher); });
    if (outcome.heldRequestId) throw ApprovalRequiredException(*outcome.heldRequestId, outcome.requiredTierCount);
    return outcome.voucherId;
}

// Runs the refusals in a fixed order, from the shape of the voucher to what the books hold, and
// writes only once they have passed. The order decides which refusal the user sees when several
// apply. It has to be called inside a transaction, as postVoucher does, since checks and writes
// must see the same books.
VoucherRepository::Outcome VoucherRepository::guardAndWrite(const NewVoucher& voucher) {
    // Read inside the write transaction: a close committed by another copy since this one opened
    // the year is seen here.
    books_year::refuseIfClosed(db_);
    if (voucher.lines.empty()) {
        throw RefusedArgument(QStringLiteral("A voucher must have at least one line"), RefusalReason::voucherNeedsLines);
    }
    if (isReservedVoucherNumber(voucher.voucherNumber)) throw ReservedVoucherNumberException(voucher.voucherNumber);
    const OperatorRole role = actingRole(voucher.operatorId, voucher.bypassApprovalRouting);
    if (!OperatorPermissions::canPostVouchers(role)) throw PermissionDeniedException(GuardedAction::postVouchers, role);

    // The sum is exact at any size, and the test allows no tolerance: a difference of one minor
    // unit refuses the voucher.
    BigInt sum = 0;
    for (const VoucherLineInput& line : voucher.lines) sum += line.amountMinor;
    if (sum != 0) throw UnbalancedVoucherException(sum);

    // Has to come before the shortfall check, which nets quantities and relies on zero lines and
    // wrong signs having been refused.
    refuseStockLineShape(voucher);
    refuseDateOutsidePeriod(voucher.voucherDate);
    if (!voucher.deferStockCacheRefresh) refuseStockShortfall(voucher);
    const std::optional<std::int64_t> party = partyLedger(voucher);
    // When approval routing is bypassed, pending requests are left out of the number test, so a
    // request that still holds this number does not block its own posting.
    VoucherNumbering(db_).refuseIfUnusable(voucher.voucherNumber, voucher.voucherType, !voucher.bypassApprovalRouting);

    Retained retained;
    // Checked on every path, also when posting for an approval. An acknowledged warning stays in
    // retained, so that write can log the override.
    retained.duplicate = DuplicateVoucherGuard::check(db_, voucher.lines, voucher.voucherDate);
    if (retained.duplicate && !voucher.acknowledgeDuplicateWarning) throw PossibleDuplicateVoucherException(*retained.duplicate);
    if (!voucher.bypassApprovalRouting) {
        // Raised before the threshold is looked at, so a voucher with an unacknowledged warning
        // stops here and no request is stored for it.
        raiseCommercialWarnings(voucher, party, role, retained);
        if (auto held = holdIfOverThreshold(voucher)) return *held;
    }
    return Outcome{write(voucher, party, retained), std::nullopt, 0};
}

// Finds the role to judge the operator by. An unknown id throws; a deactivated operator, one who
// is not the signed-in operator, or a stored role name that is not recognised comes out as viewer.
// The signed-in test is skipped without a guard and when posting for an approval, where the
// voucher's operator need not be the one signed in.
OperatorRole VoucherRepository::actingRole(std::int64_t operatorId, bool postsForApproval) {
    const auto rows = db_.customSelect(QStringLiteral("SELECT role, is_active FROM operators WHERE id = ?"), {operatorId});
    if (rows.empty()) throw MissingRowException(QStringLiteral("No operator %1").arg(operatorId));
    // A deactivated operator keeps a role on file but may no longer act on the books.
    if (rows.front().at(1).integer() == 0) return OperatorRole::viewer;
    // Nobody acts in another's name, or in a closed year, where nobody counts as signed in.
    if (guard_ && !postsForApproval && guard_->signedInOperatorId() != operatorId) return OperatorRole::viewer;
    return enumFromName<OperatorRole>(rows.front().at(0).text()).value_or(OperatorRole::viewer);
}

void VoucherRepository::refuseDateOutsidePeriod(const QDateTime& date) const {
    // Without a period, any date is accepted.
    if (period_ && !period_->contains(date)) throw VoucherDateOutsideFiscalYearException(date, *period_);
}

void VoucherRepository::refuseStockLineShape(const NewVoucher& voucher) const {
    // Zero quantities are looked for first, so a zero line on a type that moves no stock is
    // refused for its quantity, not for the type.
    for (const VoucherInventoryLineInput& line : voucher.inventoryLines) {
        if (line.quantityMinor == 0) {
            throw RefusedArgument(QStringLiteral("Every stock line needs a quantity"), RefusalReason::stockLineNeedsQuantity);
        }
    }
    if (voucher.inventoryLines.empty()) return;
    const int expected = expectedStockSign(voucher.voucherType);
    if (expected == 0) throw StockLineRefusedException(StockLineRefusal::notAStockVoucher);
    for (const VoucherInventoryLineInput& line : voucher.inventoryLines) {
        // Every line must run the type's way: a sale with lines of -5 and +2 is refused as
        // wrongDirection, even though it is an outflow overall.
        if (signOf(line.quantityMinor) != expected) throw StockLineRefusedException(StockLineRefusal::wrongDirection);
    }
}

// Compares what the voucher takes from each item and location with what is held there. The lines
// are added up first: with 5 held, two sales lines of 3 and 4 would each pass alone, but together
// they need 7 and are refused.
void VoucherRepository::refuseStockShortfall(const NewVoucher& voucher) {
    std::vector<std::pair<std::pair<std::int64_t, std::int64_t>, BigInt>> outflows;
    for (const VoucherInventoryLineInput& line : voucher.inventoryLines) {
        const std::pair key{line.stockItemId, line.godownId};
        auto it = std::find_if(outflows.begin(), outflows.end(), [&key](const auto& o) { return o.first == key; });
        if (it == outflows.end()) {
            outflows.emplace_back(key, BigInt(-line.quantityMinor));
        } else {
            it->second -= line.quantityMinor;
        }
    }
    // Outflow is the quantity with its sign turned, so stock coming in gives a negative figure and
    // drops out here; a purchase therefore never reaches the lookup.
    std::erase_if(outflows, [](const auto& o) { return o.second <= 0; });
    if (outflows.empty() || allowsNegativeStock()) return;

    std::set<std::int64_t> items;
    for (const auto& [key, outflow] : outflows) items.insert(key.first);
    QList<StockShortfall> shortfalls;
    db_.onWorker([&] {
        // Has to run before lowestHeld is asked, and with every item the loop below looks up.
        stockHistory_->prepare(db_, items);
        for (const auto& [key, outflow] : outflows) {
            const BigInt available = stockHistory_->lowestHeld(key.first, key.second, voucher.voucherDate);
            // All shortfalls are gathered before throwing, so the user sees each short location at
            // once. Needing exactly what is available is allowed.
            if (available < outflow) shortfalls.append(StockShortfall{outflow, available});
        }
    });
    if (!shortfalls.isEmpty()) throw StockLineRefusedException(StockLineRefusal::notEnoughStock, shortfalls);
}

// Stores the stock lines and, unless the refresh is deferred, brings the history in memory and the
// items' cached quantities along. The history must have been prepared for these items before the
// first insert, as write does; prepared later, it would read the new rows from the file and then
// be given them again.
void VoucherRepository::writeStockLines(const NewVoucher& voucher, std::int64_t voucherId) {
    if (voucher.inventoryLines.empty()) return;
    std::set<std::int64_t> items;
    for (const VoucherInventoryLineInput& line : voucher.inventoryLines) items.insert(line.stockItemId);
    const bool tracked = !voucher.deferStockCacheRefresh;
    db_.onWorker([&] {
        // The date is cut to whole seconds and then scaled to milliseconds, so 10:00:00.750
        // reaches the history as 10:00:00.000. The expiry date below is cut to seconds as well.
        const std::int64_t seconds = dateTimeToUnixSeconds(voucher.voucherDate);
        const StockInstant date = StockInstant::fromMSecs(seconds * 1000);
        std::vector<StockBook::VoucherLine> written;
        for (const VoucherInventoryLineInput& line : voucher.inventoryLines) {
            // The line's value is the size of the quantity times the rate and so does not carry
            // the direction: -3 at 250 gives 750.
            auto stockRow = VoucherInventoryLinesCompanion::insert(voucherId, line.stockItemId, line.godownId, line.quantityMinor,
                                                                   line.rateMinor, absolute(line.quantityMinor) * line.rateMinor);
            stockRow.batchNumber = line.batchNumber;
            stockRow.expiryDate = line.expiryDate;
            const std::int64_t lineId = db_.voucherInventoryLines().insert(stockRow);
            written.push_back(StockBook::VoucherLine{
                // The row was stored, so both figures fit in 64 bits.
                lineId, line.stockItemId, line.godownId, voucher.voucherType, date, *toInt64IfFits(line.quantityMinor),
                *toInt64IfFits(line.rateMinor),
                StockBook::Batch{line.batchNumber,
                                 line.expiryDate ? std::optional(dateTimeFromUnixSeconds(dateTimeToUnixSeconds(*line.expiryDate)))
                                                 : std::nullopt}});
        }
        // With the refresh deferred the rows are stored, but neither the history nor
        // current_qty_minor follows them; the caller has to refresh the quantities afterwards.
        if (!tracked) return;
        // Must come before quantityHeld below, which would otherwise give the quantity from before
        // this voucher.
        stockHistory_->addOwnLines(written);

        // The quantity an item holds now, from the history in memory where it is held (counts
        // included), else replayed from the file.
        std::set<std::int64_t> toReplay;
        for (const std::int64_t itemId : items) {
            const std::optional<BigInt> quantity = stockHistory_->quantityHeld(itemId);
            if (!quantity) {
                toReplay.insert(itemId);
                continue;
            }
            db_.customStatement(QStringLiteral("UPDATE stock_items SET current_qty_minor = ? WHERE id = ?"),
                                {ColumnTraits<BigInt>::write(*quantity), itemId});
        }
        StockQuantityCache::refresh(db_, toReplay);
    });
}

bool VoucherRepository::allowsNegativeStock() {
    const auto rows = db_.customSelect(QStringLiteral("SELECT allow_negative_stock FROM company_profile LIMIT 1"));
    // No profile row, or a value that is not an integer, counts as not allowed, so shortages are
    // refused unless the company has clearly switched them on.
    return !rows.empty() && rows.front().at(0).isInteger() && rows.front().at(0).integer() != 0;
}

// Picks the ledger that stands for the customer or supplier: the largest line on the type's party
// side whose ledger sits in an asset or liability group outside cash and bank. A sale with +70 on
// the bank, +45 on a customer and -115 on sales gives the customer, though the bank line is
// larger. Returns nothing for types without a party side or when no line qualifies.
std::optional<std::int64_t> VoucherRepository::partyLedger(const NewVoucher& voucher) {
    const int side = partySide(voucher.voucherType);
    if (side == 0) return std::nullopt;
    std::vector<const VoucherLineInput*> candidates;
    for (const VoucherLineInput& line : voucher.lines) {
        if (signOf(line.amountMinor) == side) candidates.push_back(&line);
    }
    if (candidates.empty()) return std::nullopt;

    // Only the candidates' ledgers and the (small) group tree are read, never every ledger.
    std::map<std::int64_t, GroupFacts> groups;
    db_.customSelectEach(QStringLiteral("SELECT id, parent_group_id, nature_type, is_cash_or_bank FROM ledger_groups"), {},
                         [&groups](const ResultRow& row) {
                             GroupFacts facts;
                             if (!row.at(1).isNull()) facts.parentId = row.at(1).integer();
                             facts.nature = enumFromName<LedgerNature>(row.at(2).text());
                             facts.isCashOrBank = row.at(3).integer() != 0;
                             groups.emplace(row.at(0).integer(), facts);
                         });
    // Remembers the answer per ledger, so a ledger on several lines is read from the database
    // once.
    std::map<std::int64_t, bool> qualifies;
    const auto qualifying = [&](std::int64_t ledgerId) {
        if (const auto it = qualifies.find(ledgerId); it != qualifies.end()) return it->second;
        bool result = false;
        const auto rows = db_.customSelect(QStringLiteral("SELECT group_id FROM ledgers WHERE id = ?"), {ledgerId});
        if (!rows.empty()) {
            const std::int64_t groupId = rows.front().at(0).integer();
            const auto group = groups.find(groupId);
            // A ledger whose row or group is not found does not qualify, rather than stopping the
            // posting.
            result = group != groups.end() &&
                     (group->second.nature == LedgerNature::asset || group->second.nature == LedgerNature::liability) &&
                     !isUnderCashOrBank(groupId, groups);
        }
        qualifies.emplace(ledgerId, result);
        return result;
    };

    const VoucherLineInput* best = nullptr;
    for (const VoucherLineInput* line : candidates) {
        if (!qualifying(line->ledgerId)) continue;
        // Strictly larger, so the first of two equal lines wins and the result follows the order
        // of the lines.
        if (!best || absolute(line->amountMinor) > absolute(best->amountMinor)) best = line;
    }
    return best ? std::optional<std::int64_t>(best->ledgerId) : std::nullopt;
}

// Asks the check that fits the voucher type, keeps its warning in retained, and rethrows it unless
// the caller acknowledged it. Sales are checked for credit and purchases for a repeated invoice,
// so at most one of the two is ever set. Without a party there is nothing to check.
void VoucherRepository::raiseCommercialWarnings(const NewVoucher& voucher, std::optional<std::int64_t> party, OperatorRole role,
                                                Retained& retained) {
    if (!party) return;
    if (voucher.voucherType == VoucherType::sales) {
        // All lines on the party's ledger count, with their signs, so +115 and -15 on the customer
        // are checked as 100.
        BigInt amount = 0;
        for (const VoucherLineInput& line : voucher.lines) {
            if (line.ledgerId == *party) amount += line.amountMinor;
        }
        retained.credit = commercialChecks_->creditWarning(db_, *party, amount, role);
    } else if (voucher.voucherType == VoucherType::purchase) {
        BigInt amount = 0;
        // A purchase with stock lines is compared by the value of its goods, for example 10 at 250
        // as 2500. One without them uses the party's lines, which are credits and so negative,
        // turned positive.
        if (voucher.inventoryLines.empty()) {
            for (const VoucherLineInput& line : voucher.lines) {
                if (line.ledgerId == *party) amount += line.amountMinor;
            }
            amount = absolute(amount);
        } else {
            for (const VoucherInventoryLineInput& line : voucher.inventoryLines) amount += absolute(line.quantityMinor) * line.rateMinor;
        }
        retained.duplicateInvoice =
            commercialChecks_->duplicateInvoiceWarning(db_, amount, voucher.voucherDate, voucher.voucherNumber, *party);
    }
    if (retained.duplicateInvoice && !voucher.acknowledgeDuplicateInvoiceWarning) {
        std::rethrow_exception(retained.duplicateInvoice->warning);
    }
    if (retained.credit && !voucher.acknowledgeCreditWarning) std::rethrow_exception(retained.credit->warning);
}

// Stores the voucher as a pending request instead of posting it when its type has an active
// threshold and its size reaches it. Reaching counts: with a threshold of 1000, 1000 is held and
// 999 is posted. The request and its audit row are written in the caller's transaction, and no
// voucher, entry or balance is touched.
std::optional<VoucherRepository::Outcome> VoucherRepository::holdIfOverThreshold(const NewVoucher& voucher) {
    const auto threshold = db_.approvalThresholds().selectOne(QStringLiteral("WHERE voucher_type = ? AND is_active = 1"),
                                                              {enumName(voucher.voucherType)});
    if (!threshold) return std::nullopt;
    const BigInt magnitude = magnitudeOf(voucher.lines);
    if (magnitude < threshold->thresholdAmountMinor) return std::nullopt;

    auto request = ApprovalRequestsCompanion::insert(voucher.voucherType, voucher.voucherNumber, ApprovalPayload::write(voucher),
                                                     magnitude, voucher.operatorId, threshold->requiredTierCount,
                                                     ApprovalStatus::pending);
    request.minimumApproverRole = threshold->minimumApproverRole;
    const std::int64_t requestId = db_.approvalRequests().insert(request);

    Json snapshot = Json::object();
    snapshot["voucherType"] = enumName(voucher.voucherType).toStdString();
    snapshot["voucherNumber"] = text(voucher.voucherNumber);
    snapshot["magnitudeMinor"] = amountText(magnitude);
    snapshot["thresholdAmountMinor"] = amountText(threshold->thresholdAmountMinor);
    snapshot["requiredTierCount"] = threshold->requiredTierCount;
    audit_.logAction(QStringLiteral("submitted_for_approval"), snapshot, requestId, QStringLiteral("approval_request"),
                     voucher.operatorId);
    return Outcome{0, requestId, threshold->requiredTierCount};
}

// Writes an accepted voucher and everything that follows from it. It checks very little itself, so
// guardAndWrite must have passed the voucher first, and it relies on the caller's transaction: a
// ledger or bill refused halfway has to take the rows already written with it.
std::int64_t VoucherRepository::write(const NewVoucher& voucher, std::optional<std::int64_t> party, const Retained& retained) {
    // The stock history in memory follows this posting when its lines are added to it; with the
    // cached quantities left for later, its lines are not, and the history is read afresh next time.
    const bool followsStock = !voucher.deferStockCacheRefresh || voucher.inventoryLines.empty();
    // Pairs with afterOwnWrites at the end; this posting's writes have to stay between the two.
    commercialChecks_->beforeOwnWrites(db_);
    if (followsStock) {
        std::set<std::int64_t> items;
        for (const VoucherInventoryLineInput& line : voucher.inventoryLines) items.insert(line.stockItemId);
        // Read before this voucher's lines exist, so that they are added exactly once.
        db_.onWorker([&] { stockHistory_->prepare(db_, items); });
    }

    // The voucher row goes first because the entries, bills, stock lines and audit rows below all
    // refer to its id.
    auto row = VouchersCompanion::insert(voucher.voucherType, voucher.voucherNumber, voucher.voucherDate, VoucherStatus::posted);
    row.narration = voucher.narration;
    row.postedAt = std::optional<QDateTime>(clock_());
    row.employeeId = voucher.employeeId;
    row.partyLedgerId = party;
    row.vatDetailRecorded = vatDetailRecorded(voucher);
    const std::int64_t voucherId = db_.vouchers().insert(row);

    // Shares the transaction with the voucher, so a posting that is rolled back does not move the
    // counter.
    VoucherNumbering(db_).advancePast(voucher.voucherType, voucher.voucherNumber);

    for (const VoucherLineInput& line : voucher.lines) {
        auto entry = VoucherEntriesCompanion::insert(voucherId, line.ledgerId, line.amountMinor, line.currencyId);
        entry.exchangeRateSnapshot = line.exchangeRateSnapshot;
        entry.narration = line.narration;
        entry.lineOrder = line.lineOrder;
        entry.costCentreId = line.costCentreId;
        entry.vatRole = line.vatRole;
        entry.vatTreatment = line.vatTreatment;
        entry.vatRatePercent = line.vatRatePercent;
        db_.voucherEntries().insert(entry);
    }

    // Balances take one total per ledger, while bills are worked line by line below. This call
    // comes first because it also reads which ledgers keep bills.
    const std::vector<TouchedLedger> ledgers = applyToBalances(totalsByLedger(
        voucher.lines, [](const VoucherLineInput& l) { return l.ledgerId; }, [](const VoucherLineInput& l) { return l.amountMinor; }));
    for (const VoucherLineInput& line : voucher.lines) {
        // Always finds its ledger, since the list was built from these same lines; that is why the
        // result is used without a test.
        const auto ledger = std::find_if(ledgers.begin(), ledgers.end(), [&line](const TouchedLedger& l) { return l.id == line.ledgerId; });
        if (ledger->maintainsBillWise) applyBillWise(voucher, voucherId, line);
    }

    writeStockLines(voucher, voucherId);

    Json lines = Json::array();
    for (const VoucherLineInput& line : voucher.lines) {
        Json entry = Json::object();
        entry["ledgerId"] = line.ledgerId;
        entry["amountMinor"] = amountText(line.amountMinor);
        lines.push_back(std::move(entry));
    }
    Json snapshot = Json::object();
    snapshot["voucherType"] = enumName(voucher.voucherType).toStdString();
    snapshot["voucherNumber"] = text(voucher.voucherNumber);
    snapshot["voucherDate"] = dateText(voucher.voucherDate);
    snapshot["narration"] = optionalText(voucher.narration);
    snapshot["lines"] = std::move(lines);
    audit_.logAction(QStringLiteral("post"), snapshot, voucherId, QStringLiteral("voucher"), voucher.operatorId);

    // Takes the details by value and adds this voucher's id and number, so the warning kept in
    // retained is not changed.
    const auto overrideRow = [&](const QString& action, Json details) {
        details["voucherId"] = voucherId;
        details["voucherNumber"] = text(voucher.voucherNumber);
        audit_.logAction(action, details, voucherId, QStringLiteral("voucher"), voucher.operatorId);
    };
    if (retained.duplicate) {
        Json details = Json::object();
        details["conflictingVoucherId"] = retained.duplicate->conflictingVoucherId;
        details["conflictingVoucherNumber"] = text(retained.duplicate->conflictingVoucherNumber);
        details["conflictingVoucherDate"] = dateText(retained.duplicate->conflictingVoucherDate);
        overrideRow(QStringLiteral("duplicate_warning_overridden"), std::move(details));
    }
    if (retained.credit) overrideRow(retained.credit->overrideAction, retained.credit->overrideDetails);
    if (retained.duplicateInvoice) overrideRow(retained.duplicateInvoice->overrideAction, retained.duplicateInvoice->overrideDetails);

    enqueueVoucher(voucherId, DeltaSyncQueueRepository::postedVoucherPayload(voucherId, voucher.voucherType, voucher.voucherNumber,
                                                                             voucher.voucherDate));
    // Comes after the voucher's last write, so that the history confirms all of them. Skipped when
    // the history did not follow the stock lines, as it would then vouch for a state it does not
    // hold.
    if (followsStock) db_.onWorker([&] { stockHistory_->confirmOwnWrites(db_); });
    commercialChecks_->afterOwnWrites(db_);
    return voucherId;
}

// Adds each amount to its ledger's stored balance and reports which ledgers keep bills. Every
// ledger should come once, as totalsByLedger delivers them, to save repeated reads and writes. An
// unknown ledger throws, and the caller's transaction undoes the balances already changed.
std::vector<VoucherRepository::TouchedLedger> VoucherRepository::applyToBalances(
    const std::vector<std::pair<std::int64_t, BigInt>>& amounts) {
    std::vector<TouchedLedger> ledgers;
    for (const auto& [ledgerId, amount] : amounts) {
        const auto rows = db_.customSelect(QStringLiteral("SELECT current_balance_minor, maintain_bill_wise FROM ledgers WHERE id = ?"),
                                           {ledgerId});
        if (rows.empty()) throw MissingRowException(QStringLiteral("No ledger %1").arg(ledgerId));
        const BigInt balance = ColumnTraits<BigInt>::read(rows.front().at(0)) + amount;
        db_.customStatement(QStringLiteral("UPDATE ledgers SET current_balance_minor = ? WHERE id = ?"),
                            {ColumnTraits<BigInt>::write(balance), ledgerId});
        ledgers.push_back(TouchedLedger{ledgerId, rows.front().at(1).integer() != 0});
    }
    return ledgers;
}

// Settles a line against existing bills, or opens a new bill for it. A line with allocations
// returns before the second part, so it never opens a bill, even when isNewBillReference is set. A
// line with neither leaves the bills alone.
void VoucherRepository::applyBillWise(const NewVoucher& voucher, std::int64_t voucherId, const VoucherLineInput& line) {
    if (!line.billAllocations.empty()) {
        BigInt allocated = 0;
        for (const BillAllocationInput& allocation : line.billAllocations) allocated += allocation.amountMinor;
        // Signs count here: a receipt line of -400 needs allocations that add up to -400, not 400.
        if (allocated != line.amountMinor) {
            throw RefusedArgument(QStringLiteral("Bill allocations for ledger %1 sum to %2 but the line is %3")
                                      .arg(line.ledgerId)
                                      .arg(bigIntToString(allocated), bigIntToString(line.amountMinor)),
                                  RefusalReason::billAllocationsDoNotAddUp);
        }
        for (const BillAllocationInput& allocation : line.billAllocations) {
            const BillReference bill = db_.billReferences().selectSingle(QStringLiteral("WHERE id = ?"), {allocation.billReferenceId});
            if (bill.ledgerId != line.ledgerId) {
                throw RefusedArgument(QStringLiteral("Bill reference %1 belongs to a different ledger than the line it is being "
                                                     "allocated against.")
                                          .arg(allocation.billReferenceId),
                                      RefusalReason::billOnAnotherLedger);
            }
            // Allocations carry the opposite sign of their bill, so adding them gives what is
            // still open: 1000 with -400 set against it leaves 600. The sum is read again for each
            // allocation, so two in the same voucher against one bill count one after the other:
            // -600 twice against 1000 finds 400 open the second time and is refused.
            BigInt open = bill.originalAmountMinor;
            db_.customSelectEach(QStringLiteral("SELECT allocated_amount_minor FROM bill_allocations WHERE bill_reference_id = ?"),
                                 {bill.id}, [&open](const ResultRow& row) { open += ColumnTraits<BigInt>::read(row.at(0)); });
            const BigInt& amount = allocation.amountMinor;
            // The amount must reduce the bill without passing zero: against 600 open, -600 is
            // accepted while -700 and +100 are refused. A fully settled bill has no sign, so every
            // further amount is refused.
            if (amount == 0 || signOf(amount) != -signOf(open) || absolute(amount) > absolute(open)) {
                throw BillAllocationRefusedException(bill.billReference, open, amount);
            }
            db_.billAllocations().insert(BillAllocationsCompanion::insert(voucherId, bill.id, amount));
        }
        return;
    }
    if (!line.isNewBillReference) return;

    std::optional<QDateTime> dueDate;
    const auto profile = db_.customSelect(QStringLiteral("SELECT credit_period_days FROM party_tax_profiles WHERE ledger_id = ?"),
                                          {line.ledgerId});
    // Without a profile, or with no credit period set, the bill has no due date. A credit period
    // of 0 days makes it due on the voucher date.
    if (!profile.empty() && profile.front().at(0).isInteger()) {
        dueDate = voucher.voucherDate.addSecs(profile.front().at(0).integer() * 86400);
    }
    // The bill keeps the line's sign, so a customer's bill is positive and a supplier's negative;
    // the sign test for allocations depends on that.
    auto bill = BillReferencesCompanion::insert(line.ledgerId, voucherId, voucher.voucherNumber, voucher.voucherDate, line.amountMinor);
    bill.dueDate = dueDate;
    db_.billReferences().insert(bill);
}

void VoucherRepository::enqueueVoucher(std::int64_t voucherId, const Json& payload) {
    // The insert does not set sync_uuid, so it is read back from the stored row. The voucher must
    // already be written in this transaction, or front() would have no row to take.
    const QString syncUuid =
        db_.customSelect(QStringLiteral("SELECT sync_uuid FROM vouchers WHERE id = ?"), {voucherId}).front().at(0).text();
    outbox_.enqueue(syncUuid, QStringLiteral("vouchers"), QStringLiteral("insert"), payload);
}

// Returns the first reason that applies, or nothing when the voucher can be reversed. The facts on
// the row itself are tested before anything is looked up, and the order must match the one stated
// for ReversalRefusal.
std::optional<ReversalRefusal> VoucherRepository::reversalRefusal(const Voucher& voucher) {
    const auto exists = [this](const QString& sql, const SqlParams& params) { return !db_.customSelect(sql, params).empty(); };
    if (voucher.status != VoucherStatus::posted) return ReversalRefusal::notPosted;
    if (voucher.reversalOfVoucherId) return ReversalRefusal::isReversal;
    if (VoucherKeyIndex::isNamedAsReversed(db_, voucher.id)) return ReversalRefusal::alreadyReversed;
    if (exists(QStringLiteral("SELECT 1 FROM voucher_inventory_lines WHERE voucher_id = ? LIMIT 1"), {voucher.id})) {
        return ReversalRefusal::carriesStock;
    }
    // An invoice whose clearance was rejected does not stand in the way; one in any other state
    // does.
    if (exists(QStringLiteral("SELECT 1 FROM zatca_invoices WHERE voucher_id = ? AND clearance_status <> ? LIMIT 1"),
               {voucher.id, enumName(ZatcaClearanceStatus::rejected)})) {
        return ReversalRefusal::submittedToZatca;
    }
    if (!exists(QStringLiteral("SELECT 1 FROM voucher_entries WHERE voucher_id = ? LIMIT 1"), {voucher.id})) {
        return ReversalRefusal::noLedgerEntries;
    }
    return std::nullopt;
}

// Writes a new posted voucher that cancels an earlier one, whose own row stays as it was. What
// marks the original as reversed is the new row's reversalOfVoucherId, which also keeps the
// reversal itself from being reversed.
std::int64_t VoucherRepository::reverseVoucher(std::int64_t operatorId, std::int64_t voucherId, const QDateTime& reversalDate,
                                               const QString& reversalNumber) {
    // Tested and written under one write lock: two tabs cannot both reverse the same voucher.
    return db_.transaction([&] {
        books_year::refuseIfClosed(db_);
        const OperatorRole role = actingRole(operatorId, false);
        if (!OperatorPermissions::canPostVouchers(role)) throw PermissionDeniedException(GuardedAction::reverseVouchers, role);
        const Voucher original = db_.vouchers().selectSingle(QStringLiteral("WHERE id = ?"), {voucherId});
        if (const auto refusal = reversalRefusal(original)) throw VoucherReversalRefusedException(*refusal);
        refuseDateOutsidePeriod(reversalDate);
        const std::vector<VoucherEntry> entries =
            db_.voucherEntries().select(QStringLiteral("WHERE voucher_id = ? ORDER BY id"), {voucherId});

        auto row = VouchersCompanion::insert(original.voucherType, reversalNumber, reversalDate, VoucherStatus::posted);
        row.narration = std::optional<QString>(reversalNarration(original.voucherNumber));
        row.reversalOfVoucherId = std::optional<std::int64_t>(voucherId);
        row.postedAt = std::optional<QDateTime>(clock_());
        row.vatDetailRecorded = original.vatDetailRecorded;
        const std::int64_t reversalId = db_.vouchers().insert(row);

        Json snapshotEntries = Json::array();
        for (const VoucherEntry& entry : entries) {
            // Only the amount changes sign: +115, -100 and -15 become -115, +100 and +15, which
            // again sum to zero. Currency, cost centre and VAT fields are copied, so reports split
            // by them cancel out too.
            VoucherEntriesCompanion mirror = VoucherEntriesCompanion::insert(reversalId, entry.ledgerId, -entry.amountMinor, entry.currencyId);
            mirror.exchangeRateSnapshot = entry.exchangeRateSnapshot;
            mirror.narration = entry.narration;
            mirror.lineOrder = entry.lineOrder;
            mirror.costCentreId = entry.costCentreId;
            mirror.vatRole = entry.vatRole;
            mirror.vatTreatment = entry.vatTreatment;
            mirror.vatRatePercent = entry.vatRatePercent;
            db_.voucherEntries().insert(mirror);
            Json item = Json::object();
            item["ledgerId"] = entry.ledgerId;
            item["amountMinor"] = amountText(-entry.amountMinor);
            snapshotEntries.push_back(std::move(item));
        }
        applyToBalances(totalsByLedger(
            entries, [](const VoucherEntry& e) { return e.ledgerId; }, [](const VoucherEntry& e) { return BigInt(-e.amountMinor); }));

        // Bills the original opened get an allocation of their full amount with the sign turned,
        // so a bill of 1000 receives -1000. These rows do not pass through the checks in
        // applyBillWise.
        for (const BillReference& bill : db_.billReferences().select(QStringLiteral("WHERE voucher_id = ? ORDER BY id"), {voucherId})) {
            db_.billAllocations().insert(BillAllocationsCompanion::insert(reversalId, bill.id, -bill.originalAmountMinor));
        }
        // Allocations the original made are undone, which opens those bills again: a bill of 1000
        // that it had reduced by 400 gets +400 and returns to 1000. The new rows carry the
        // reversal's id, so they are not among the ones selected here.
        for (const BillAllocation& allocation :
             db_.billAllocations().select(QStringLiteral("WHERE voucher_id = ? ORDER BY id"), {voucherId})) {
            db_.billAllocations().insert(
                BillAllocationsCompanion::insert(reversalId, allocation.billReferenceId, -allocation.allocatedAmountMinor));
        }

        Json snapshot = Json::object();
        snapshot["originalVoucherId"] = voucherId;
        snapshot["reversalVoucherId"] = reversalId;
        snapshot["entries"] = std::move(snapshotEntries);
        Json detail = Json::object();
        detail["reversedBy"] = reversalId;
        // Logged under the original voucher's id, so its own history shows the reversal; the
        // detail names the new voucher.
        audit_.logAction(QStringLiteral("reverse"), snapshot, voucherId, QStringLiteral("voucher"), operatorId, detail);

        enqueueVoucher(reversalId, DeltaSyncQueueRepository::reversalVoucherPayload(reversalId, voucherId, reversalNumber));
        return reversalId;
    });
}

// Replays the given items from the stored lines and refuses if a location falls below zero. It
// reads what is already written, so a caller that has just changed stock has to call it inside its
// transaction for the refusal to undo the change.
void VoucherRepository::refuseIfAnyStockShort(const QDateTime& date, const std::set<std::int64_t>& stockItemIds) {
    if (stockItemIds.empty() || allowsNegativeStock()) return;
    LocationReplayOptions options;
    options.stockItemIds = stockItemIds;
    // The search for the lowest quantity starts at local midnight of the day before: for 15 March
    // 14:00 that is 14 March 00:00.
    options.lowestFrom = QDateTime(date.toLocalTime().date().addDays(-1), QTime(0, 0));
    QList<StockShortfall> shortfalls;
    for (const auto& [itemId, stock] : LocationStockEngine::replayAll(db_, options)) {
        for (const auto& [godownId, lowest] : stock.lowestByGodown.entries()) {
            // The shortfall is how far the location falls below zero, with nothing available: a
            // lowest quantity of -3 is reported as 3 needed and 0 available.
            if (lowest < 0) shortfalls.append(StockShortfall{BigInt(-lowest), BigInt(0)});
        }
    }
    if (!shortfalls.isEmpty()) throw StockLineRefusedException(StockLineRefusal::notEnoughStock, shortfalls);
}

// Works the balance out anew from the opening balance and all posted entries, and returns it
// without storing it, so the caller can compare it with current_balance_minor. Reversals are
// posted vouchers too and cancel their originals here. The amounts are added in BigInt row by row,
// so the sum itself cannot overflow.
BigInt VoucherRepository::reconcileLedgerBalance(std::int64_t ledgerId) {
    const Ledger ledger = db_.ledgers().selectSingle(QStringLiteral("WHERE id = ?"), {ledgerId});
    BigInt balance = ledger.openingBalanceMinor;
    db_.customSelectEach(QStringLiteral("SELECT e.amount_minor FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id "
                                        "WHERE e.ledger_id = ? AND v.status = ?"),
                         {ledgerId, kPosted}, [&balance](const ResultRow& row) { balance += ColumnTraits<BigInt>::read(row.at(0)); });
    return balance;
}

/*
 * Turns the rows of the vouchers sheet into planned vouchers and checks them against the books and
 * against the rest of the plan. planVouchers groups the rows, planVoucherGroup builds each voucher
 * line by line, and the accepted ones are sorted by date before trackBills follows bill balances
 * through them. Ledgers, items and locations must already be planned or loaded, because lines are
 * matched to them by keyForm. checkVoucherNumbers and checkOpeningBalances read the filled plan,
 * so they belong after planning. Ledger amounts are signed minor units throughout, debit positive
 * and credit negative. The database is only read, and each finding goes through problem().
 */
#include "core/money/money.h"
#include "data/db/app_database.h"
#include "data/import/import_planner.h"
#include "data/import/import_values.h"
#include "data/repositories/voucher_repository.h"

#include <algorithm>
#include <set>
#include <limits>

using ImportValues::keyForm;

namespace {

// These keys pick cells out of a row and name the column in a problem. kNumber and kBill also
// serve as names of problem arguments.
const QString kNumber = QStringLiteral("number");
const QString kDate = QStringLiteral("date");
const QString kType = QStringLiteral("type");
const QString kLedger = QStringLiteral("ledger");
const QString kDebit = QStringLiteral("debit");
const QString kCredit = QStringLiteral("credit");
const QString kItem = QStringLiteral("item");
const QString kQuantity = QStringLiteral("quantity");
const QString kRate = QStringLiteral("rate");
const QString kLocation = QStringLiteral("location");
const QString kNarration = QStringLiteral("narration");
const QString kBill = QStringLiteral("bill");
const QString kVatRole = QStringLiteral("vatRole");
const QString kVatTreatment = QStringLiteral("vatTreatment");
const QString kVatRate = QStringLiteral("vatRate");
const QString kExchangeRate = QStringLiteral("exchangeRate");
// This key and the next name only problem arguments here, not columns that are read.
const QString kName = QStringLiteral("name");
const QString kValue = QStringLiteral("value");

// The voucher types that carry ledger lines; order and note vouchers are not imported.
bool isLedgerVoucherType(VoucherType type) {
    switch (type) {
        case VoucherType::contra:
        case VoucherType::payment:
        case VoucherType::receipt:
        case VoucherType::journal:
        case VoucherType::sales:
        case VoucherType::purchase:
        case VoucherType::creditNote:
        case VoucherType::debitNote: return true;
        // A voucher type added to the enum later stays refused until it is listed above.
        default: return false;
    }
}

bool carriesVat(VoucherType type) {
    return type == VoucherType::sales || type == VoucherType::purchase || type == VoucherType::creditNote ||
           type == VoucherType::debitNote;
}

// These treatments must state a rate in the row, and only they may stand on a line whose role is
// the tax itself.
bool isRated(VatTreatment treatment) {
    return treatment == VatTreatment::standardRated || treatment == VatTreatment::importPaidAtCustoms ||
           treatment == VatTreatment::reverseCharge;
}

bool fitsInBooks(const BigInt& value) {
    // The comparison is made in BigInt, so a value outside the signed 64-bit range is found before
    // anything narrows it. Both ends of the range are allowed.
    return value >= BigInt(std::numeric_limits<std::int64_t>::min()) && value <= BigInt(std::numeric_limits<std::int64_t>::max());
}

}  // namespace

// Gives 1 when goods come in and -1 when they go out. Zero means the type moves no stock, and
// planStockLine uses it to refuse stock lines.
int importStockDirection(VoucherType type) {
    switch (type) {
        case VoucherType::purchase:
        case VoucherType::creditNote: return 1;
        case VoucherType::sales:
        case VoucherType::debitNote: return -1;
        default: return 0;
    }
}

// The rows are pointers into the vector given to planVouchers, which must stay unchanged while
// groups exist. A group is created together with its first row, so front() always has an element.
struct ImportPlanner::VoucherGroup {
    VoucherType type = VoucherType::journal;
    std::vector<const ImportRow*> rows;
};

// Gives the latest rate on or before the date, or the earliest rate when all of them are later.
// With 3.75 from 1 January and 3.80 from 1 March, 15 February gives 3.75, 1 March gives 3.80 and a
// day in the previous December gives 3.75. Nothing is returned only when the currency has no rates
// at all.
std::optional<double> ImportPlanner::rateToBase(std::int64_t currencyId, const QDate& date) const {
    const auto found = ratesByCurrency_.find(currencyId);
    if (found == ratesByCurrency_.end() || found->second.empty()) return std::nullopt;
    const auto& rates = found->second;
    std::optional<double> rate;
    for (const auto& [rateDay, value] : rates) {
        // Stopping here relies on the rates being in ascending date order, as planVouchers loads
        // them.
        if (rateDay > date) break;
        rate = value;
    }
    return rate ? rate : rates.front().second;
}

void ImportPlanner::planVouchers(const std::vector<ImportRow>& rows) {
    // Existing ledgers and the ones this import plans go into the same lookups, so a voucher may
    // post to a ledger that arrives in the same workbook.
    for (const ExistingLedger& ledger : existingLedgers_) {
        ledgerCurrencies_.insert(keyForm(ledger.name), ledger.currencyId);
        if (ledger.maintainBillWise) billWiseLedgers_.insert(keyForm(ledger.name));
    }
    for (const PlannedLedger& ledger : plan_.ledgers) {
        ledgerCurrencies_.insert(keyForm(ledger.name), ledger.currencyId);
        // A planned ledger can be bill-wise only through its party details; one without them never
        // is.
        if (ledger.partyDetails && ledger.partyDetails->maintainBillWise) billWiseLedgers_.insert(keyForm(ledger.name));
    }
    if (rows.empty()) return;
    // rateToBase depends on this order. Ordering by id within a day makes the rate with the
    // highest id win when a day has several.
    for (const ExchangeRate& rate : db_.exchangeRates().select(QStringLiteral("ORDER BY rate_date, id"))) {
        // The stored moment is turned into a local calendar day, because voucher dates carry no
        // time or zone.
        ratesByCurrency_[rate.currencyId].emplace_back(rate.rateDate.toLocalTime().date(), rate.rateToBase);
    }

    // Rows of one voucher share type and number; they need not be adjacent.
    std::vector<VoucherGroup> groups;
    // Holds positions rather than pointers, since the groups vector may move its elements as it
    // grows.
    std::map<std::pair<VoucherType, QString>, std::size_t> groupIndex;
    for (const ImportRow& row : rows) {
        bool blank = false;
        // All three cells are looked at before the row is dropped, so a row lacking several of
        // them gets a problem for each.
        for (const QString& key : {kNumber, kDate, kType}) {
            if (row.isBlank(key)) {
                problem(ImportProblemCode::blankRequired, ImportSheet::vouchers, row.rowNumber, key);
                blank = true;
            }
        }
        if (blank) continue;
        const std::optional<VoucherType> type = ImportValues::parseVoucherType(row[kType]);
        // An unknown word and a known type without ledger lines are reported alike.
        if (!type || !isLedgerVoucherType(*type)) {
            problem(ImportProblemCode::invalidVoucherType, ImportSheet::vouchers, row.rowNumber, kType, {{kValue, row[kType]}});
            continue;
        }
        // "INV-1" and "inv-1 " are one voucher if the type is the same, while a sales 12 and a
        // purchase 12 remain two.
        const auto key = std::make_pair(*type, keyForm(row[kNumber]));
        // groups.size() is the position the new group will take, so the index becomes valid with
        // the push_back below. For a known key the stored position is kept.
        auto [found, isNew] = groupIndex.try_emplace(key, groups.size());
        if (isNew) groups.push_back(VoucherGroup{*type, {}});
        groups[found->second].rows.push_back(&row);
    }
    for (const VoucherGroup& group : groups) planVoucherGroup(group);

    // trackBills needs date order: a voucher of 5 April can then settle a bill opened on 1 April
    // even if it stands higher in the sheet. Vouchers of one day keep their sheet order.
    std::stable_sort(plan_.vouchers.begin(), plan_.vouchers.end(), [](const PlannedVoucher& a, const PlannedVoucher& b) {
        return a.date != b.date ? a.date < b.date : a.firstRow < b.firstRow;
    });
    trackBills();
}

// Goes through all rows even after a failure, so that problems on different rows are reported
// together. The draft joins the plan only if every row passed and its lines balance.
void ImportPlanner::planVoucherGroup(const VoucherGroup& group) {
    const ImportRow& first = *group.rows.front();
    PlannedVoucher draft;
    draft.firstRow = first.rowNumber;
    draft.voucherType = group.type;
    draft.number = first[kNumber].trimmed();
    bool ok = true;
    bool hasDate = false;
    for (const ImportRow* rowPointer : group.rows) {
        const ImportRow& row = *rowPointer;
        const std::optional<QDate> date = ImportValues::parseImportDate(row[kDate]);
        if (!date) {
            problem(ImportProblemCode::invalidDate, ImportSheet::vouchers, row.rowNumber, kDate, {{kValue, row[kDate]}});
            ok = false;
            // The rest of the row is left unchecked, as a ledger line may need the date to find
            // its exchange rate.
            continue;
        }
        // The first readable date becomes the date of the voucher. A row that differs is reported,
        // yet its line is still checked, using its own date.
        if (!hasDate) {
            draft.date = *date;
            hasDate = true;
        } else if (*date != draft.date) {
            problem(ImportProblemCode::voucherDatesDiffer, ImportSheet::vouchers, row.rowNumber, kDate, {{kNumber, draft.number}});
            ok = false;
        }
        // The first narration found is kept; later ones that differ are passed over without a
        // problem.
        if (!draft.narration && !row.isBlank(kNarration)) draft.narration = row[kNarration];

        // One filled cell is enough to decide the kind of line. A row with only a Debit is thus a
        // ledger line, and planLedgerLine reports the missing ledger instead of the row being
        // passed over.
        const bool isLedgerLine = !row.isBlank(kLedger) || !row.isBlank(kDebit) || !row.isBlank(kCredit);
        const bool isStockLine = !row.isBlank(kItem) || !row.isBlank(kQuantity) || !row.isBlank(kRate) || !row.isBlank(kLocation);
        if (isLedgerLine && isStockLine) {
            problem(ImportProblemCode::voucherLineMixed, ImportSheet::vouchers, row.rowNumber);
            ok = false;
        } else if (isLedgerLine) {
            if (!planLedgerLine(row, *date, draft)) ok = false;
        } else if (isStockLine) {
            if (!planStockLine(row, draft)) ok = false;
        }
    }
    // A voucher with any row problem is left out whole, unexamined further.
    if (!ok) return;
    // Stock lines alone do not make a voucher, since they carry no ledger posting.
    if (draft.lines.empty()) {
        problem(ImportProblemCode::voucherHasNoLedgerLine, ImportSheet::vouchers, draft.firstRow, kNumber, {{kNumber, draft.number}});
        return;
    }
    BigInt sum = 0;
    // Lines of 11500, -10000 and -1500 add up to zero and balance. Stock lines take no part, and a
    // positive difference means the debits are larger.
    for (const PlannedLine& line : draft.lines) sum += line.amountMinor;
    if (!sum.is_zero()) {
        problem(ImportProblemCode::voucherUnbalanced, ImportSheet::vouchers, draft.firstRow, kNumber,
                {{kNumber, draft.number}, {QStringLiteral("difference"), QString::fromStdString(sum.str())}});
        return;
    }
    plan_.vouchers.push_back(std::move(draft));
}

// Stops at the first problem and appends the line only at the very end, so a failed row leaves the
// draft as it was.
bool ImportPlanner::planLedgerLine(const ImportRow& row, const QDate& rowDate, PlannedVoucher& draft) {
    const int at = row.rowNumber;
    const auto fail = [&](ImportProblemCode code, std::optional<QString> column, QMap<QString, QString> arguments = {}) {
        problem(code, ImportSheet::vouchers, at, std::move(column), std::move(arguments));
        return false;
    };
    const QString ledger = row[kLedger];
    if (ledger.isEmpty()) return fail(ImportProblemCode::blankRequired, kLedger);
    const auto currency = ledgerCurrencies_.constFind(keyForm(ledger));
    if (currency == ledgerCurrencies_.cend()) return fail(ImportProblemCode::unknownLedger, kLedger, {{kName, ledger}});

    double exchangeRate = 1.0;
    // For a ledger in the base currency the rate stays 1.0 and the Exchange rate cell is not read.
    if (*currency != baseCurrencyId_) {
        const QString rateText = row[kExchangeRate];
        // A rate in the row takes precedence over the stored ones. Either way it is only recorded
        // on the line: the amount is not multiplied by it.
        if (!rateText.isEmpty()) {
            const std::optional<double> rate = ImportValues::parsePositiveRate(rateText);
            if (!rate) return fail(ImportProblemCode::invalidAmount, kExchangeRate, {{kValue, rateText}});
            exchangeRate = *rate;
        } else {
            const std::optional<double> rate = rateToBase(*currency, rowDate);
            if (!rate) return fail(ImportProblemCode::voucherForeignCurrencyLedger, kExchangeRate, {{kName, ledger}});
            exchangeRate = *rate;
        }
    }

    const bool hasDebit = !row.isBlank(kDebit);
    // The two sides are equal when both cells are filled or both are blank, so this one test
    // refuses both cases.
    if (hasDebit == !row.isBlank(kCredit)) return fail(ImportProblemCode::voucherLineNeedsDebitOrCredit, std::nullopt);
    const QString amountKey = hasDebit ? kDebit : kCredit;
    const std::optional<BigInt> amount = readAmount(row[amountKey]);
    if (!amount || amount->is_zero()) return fail(ImportProblemCode::invalidAmount, amountKey, {{kValue, row[amountKey]}});

    const auto vat = vatOf(row, draft.voucherType);
    // vatOf has already reported the problem, so a second one here would repeat it.
    if (!vat) return false;

    std::optional<PlannedBill> bill;
    const QString billText = row[kBill];
    // Only the wish is recorded here. Whether the ledger is bill-wise and the reference exists is
    // decided in trackBills, once all vouchers are known and sorted.
    if (!billText.isEmpty()) bill = ImportValues::isNewBillMarker(billText) ? PlannedBill{true, {}} : PlannedBill{false, billText};

    // The sign comes from the column: 500 under Credit is stored as -500. The explicit BigInt
    // gives both branches of the conditional the same type.
    draft.lines.push_back(PlannedLine{at, ledger, hasDebit ? *amount : BigInt(-*amount), std::get<0>(*vat), std::get<1>(*vat),
                                      std::get<2>(*vat), bill, *currency, exchangeRate});
    return true;
}

bool ImportPlanner::planStockLine(const ImportRow& row, PlannedVoucher& draft) {
    const int at = row.rowNumber;
    const auto fail = [&](ImportProblemCode code, std::optional<QString> column, QMap<QString, QString> arguments = {}) {
        problem(code, ImportSheet::vouchers, at, std::move(column), std::move(arguments));
        return false;
    };
    if (importStockDirection(draft.voucherType) == 0) return fail(ImportProblemCode::voucherStockNotAllowed, kItem);
    // All four cells are needed, so a partly filled line gets one problem without a column rather
    // than one for each gap.
    if (row.isBlank(kItem) || row.isBlank(kQuantity) || row.isBlank(kRate) || row.isBlank(kLocation)) {
        return fail(ImportProblemCode::voucherStockIncomplete, std::nullopt);
    }
    if (!knownItems_.contains(keyForm(row[kItem]))) return fail(ImportProblemCode::unknownItem, kItem, {{kName, row[kItem]}});
    if (!knownLocations_.contains(keyForm(row[kLocation]))) {
        return fail(ImportProblemCode::unknownLocation, kLocation, {{kName, row[kLocation]}});
    }
    const std::optional<BigInt> quantity = ImportValues::parseWholeNumber(row[kQuantity]);
    // The parsed quantity is unsigned, so it remains positive here whichever way the voucher type
    // moves the goods.
    if (!quantity || quantity->is_zero() || !fitsInBooks(*quantity)) {
        return fail(ImportProblemCode::invalidWholeNumber, kQuantity, {{kValue, row[kQuantity]}});
    }
    const std::optional<BigInt> rate = readAmount(row[kRate]);
    // A rate of zero is accepted, unlike a zero amount on a ledger line.
    if (!rate) return fail(ImportProblemCode::invalidAmount, kRate, {{kValue, row[kRate]}});
    draft.stockLines.push_back(PlannedStockLine{row[kItem], *quantity, *rate, row[kLocation]});
    return true;
}

// The two levels of optional differ in meaning: an empty result says a problem was reported and
// the line must fail, while a tuple of empty members says the line has no VAT details and is fine.
std::optional<std::tuple<std::optional<VatLineRole>, std::optional<VatTreatment>, std::optional<double>>> ImportPlanner::vatOf(
    const ImportRow& row, VoucherType type) {
    using Vat = std::tuple<std::optional<VatLineRole>, std::optional<VatTreatment>, std::optional<double>>;
    const int at = row.rowNumber;
    if (row.isBlank(kVatRole) && row.isBlank(kVatTreatment) && row.isBlank(kVatRate)) return Vat{};
    const auto fail = [&](ImportProblemCode code, const QString& column, QMap<QString, QString> arguments = {}) {
        problem(code, ImportSheet::vouchers, at, column, std::move(arguments));
        return std::optional<Vat>();
    };
    if (!carriesVat(type)) return fail(ImportProblemCode::vatNotAllowedOnType, kVatRole);

    // A line that gives a treatment but no role counts as the taxable amount.
    VatLineRole role = VatLineRole::taxable;
    if (!row.isBlank(kVatRole)) {
        const std::optional<VatLineRole> given = ImportValues::parseVatRole(row[kVatRole]);
        if (!given) return fail(ImportProblemCode::invalidVatRole, kVatRole, {{kValue, row[kVatRole]}});
        role = *given;
    }
    const std::optional<VatTreatment> treatment = ImportValues::parseVatTreatment(row[kVatTreatment]);
    if (!treatment) {
        // Blank text cannot be parsed either, so it is told apart here to be reported as missing
        // rather than invalid.
        if (row.isBlank(kVatTreatment)) return fail(ImportProblemCode::blankRequired, kVatTreatment);
        return fail(ImportProblemCode::invalidVatTreatment, kVatTreatment, {{kValue, row[kVatTreatment]}});
    }
    if (role == VatLineRole::vat && !isRated(*treatment)) return fail(ImportProblemCode::vatLineNeedsRatedTreatment, kVatTreatment);

    std::optional<double> rate;
    if (isRated(*treatment)) {
        if (row.isBlank(kVatRate)) return fail(ImportProblemCode::vatRateNeeded, kVatRate);
        rate = ImportValues::parsePercent(row[kVatRate]);
        if (!rate) return fail(ImportProblemCode::invalidPercent, kVatRate, {{kValue, row[kVatRate]}});
    } else if (*treatment == VatTreatment::zeroRated || *treatment == VatTreatment::export_ ||
               *treatment == VatTreatment::citizenHealthOrEducation) {
        // These treatments get a rate of zero whatever the cell says. The treatments left over
        // keep no rate at all, which is not the same as 0.
        rate = 0.0;
    }
    return Vat{role, *treatment, rate};
}

// Keeps two figures for each pair of ledger and reference: how many bills share it, and the signed
// balance still open. Existing bills are loaded first, then the sorted vouchers are played through
// so that each sees what earlier ones opened or settled.
void ImportPlanner::trackBills() {
    if (plan_.vouchers.empty()) return;
    std::map<BillKey, int> counts;
    std::map<BillKey, BigInt> open;
    QHash<std::int64_t, QString> existingLedgerKeyById;
    for (const ExistingLedger& ledger : existingLedgers_) existingLedgerKeyById.insert(ledger.id, keyForm(ledger.name));
    std::map<std::int64_t, BigInt> allocated;
    for (const BillAllocation& allocation : db_.billAllocations().select()) {
        allocated[allocation.billReferenceId] += allocation.allocatedAmountMinor;
    }
    for (const BillReference& bill : db_.billReferences().select(QStringLiteral("ORDER BY id"))) {
        const auto ledgerKey = existingLedgerKeyById.constFind(bill.ledgerId);
        if (ledgerKey == existingLedgerKeyById.cend()) continue;
        const BillKey key{*ledgerKey, keyForm(bill.billReference)};
        counts[key] += 1;
        const auto settled = allocated.find(bill.id);
        // Allocations are added, so one that settles carries the opposite sign: an original 1000
        // with -400 allocated leaves 600 open.
        open[key] += bill.originalAmountMinor + (settled == allocated.end() ? BigInt(0) : settled->second);
    }

    for (const PlannedVoucher& voucher : plan_.vouchers) {
        for (const PlannedLine& line : voucher.lines) {
            if (!line.bill) continue;
            const QString ledgerKey = keyForm(line.ledger);
            // This test covers new bills as well; the second loop skips such lines without
            // reporting them again.
            if (!billWiseLedgers_.contains(ledgerKey)) {
                problem(ImportProblemCode::billNotBillWise, ImportSheet::vouchers, line.rowNumber, kBill, {{kName, line.ledger}});
                continue;
            }
            if (line.bill->isNew) continue;
            const BillKey key{ledgerKey, keyForm(line.bill->reference)};
            const QMap<QString, QString> names{{kBill, line.bill->reference}, {kName, line.ledger}};
            const int count = counts.contains(key) ? counts[key] : 0;
            if (count == 0) {
                problem(ImportProblemCode::billNotFound, ImportSheet::vouchers, line.rowNumber, kBill, names);
                continue;
            }
            // With several bills under one reference there is no telling which one the line
            // settles.
            if (count > 1) {
                problem(ImportProblemCode::billAmbiguous, ImportSheet::vouchers, line.rowNumber, kBill, names);
                continue;
            }
            // A reference into the map, so what this line settles is gone for the lines and
            // vouchers after it.
            BigInt& remaining = open[key];
            const bool oppositeSides = (remaining > 0 && line.amountMinor < 0) || (remaining < 0 && line.amountMinor > 0);
            const BigInt magnitude = line.amountMinor < 0 ? BigInt(-line.amountMinor) : line.amountMinor;
            const BigInt openMagnitude = remaining < 0 ? BigInt(-remaining) : remaining;
            // With 600 open, a line of -400 passes and leaves 200. A following -300 is refused and
            // the 200 stands. A line on the same side as the bill, or a bill with nothing left,
            // also fails this test and is reported below.
            if (oppositeSides && magnitude <= openMagnitude) {
                remaining += line.amountMinor;
                continue;
            }
            QMap<QString, QString> arguments = names;
            arguments.insert(QStringLiteral("open"), QString::fromStdString(openMagnitude.str()));
            problem(ImportProblemCode::billOverSettled, ImportSheet::vouchers, line.rowNumber, kBill, arguments);
        }
        // A bill a voucher opens can be settled by a later voucher, never by the one opening it.
        for (const PlannedLine& line : voucher.lines) {
            if (!line.bill || !line.bill->isNew || !billWiseLedgers_.contains(keyForm(line.ledger))) continue;
            const BillKey key{keyForm(line.ledger), keyForm(voucher.number)};
            // If the ledger already has a bill with this number the count becomes 2, and a later
            // line naming it is ambiguous.
            counts[key] += 1;
            open[key] += line.amountMinor;
        }
    }
}

void ImportPlanner::checkVoucherNumbers() {
    for (const PlannedVoucher& voucher : plan_.vouchers) {
        // This applies to purchases too, although they are exempt from the check for numbers
        // already taken.
        if (VoucherRepository::isReservedVoucherNumber(voucher.number)) {
            problem(ImportProblemCode::voucherNumberReserved, ImportSheet::vouchers, voucher.firstRow, kNumber,
                    {{kNumber, voucher.number}});
        }
    }
    if (plan_.vouchers.empty()) return;
    std::set<std::pair<QString, QString>> taken;
    db_.customSelectEachInPlace(QStringLiteral("SELECT voucher_type, voucher_number FROM vouchers"), {}, [&](const RowCursor& row) {
        taken.emplace(QString::fromUtf8(row.utf8(0)), keyForm(QString::fromUtf8(row.utf8(1))));
    });
    // A voucher waiting for approval already claims its number, though it is not yet in the
    // vouchers table.
    db_.customSelectEachInPlace(QStringLiteral("SELECT voucher_type, voucher_number FROM approval_requests WHERE status = ?"),
                                {enumName(ApprovalStatus::pending)},
                                [&](const RowCursor& row) { taken.emplace(QString::fromUtf8(row.utf8(0)), keyForm(QString::fromUtf8(row.utf8(1)))); });
    for (const PlannedVoucher& voucher : plan_.vouchers) {
        // Purchases carry the supplier's own invoice numbers, which may repeat.
        if (voucher.voucherType == VoucherType::purchase) continue;
        // Only earlier records need comparing: two planned vouchers cannot share type and number,
        // because planVouchers would have merged their rows.
        if (taken.contains({enumName(voucher.voucherType), keyForm(voucher.number)})) {
            problem(ImportProblemCode::voucherNumberExists, ImportSheet::vouchers, voucher.firstRow, kNumber,
                    {{kNumber, voucher.number}});
        }
    }
}

void ImportPlanner::checkOpeningBalances() {
    BigInt added = 0;
    // Kept apart from the sum, since openings of 500 and -500 add nothing yet still have to be
    // checked.
    bool bringsOpenings = false;
    for (const PlannedLedger& ledger : plan_.ledgers) {
        added += ledger.openingBalanceMinor;
        bringsOpenings = bringsOpenings || !ledger.openingBalanceMinor.is_zero();
    }
    for (const PlannedItem& item : plan_.stockItems) {
        added += item.openingValueMinor;
        bringsOpenings = bringsOpenings || !item.openingValueMinor.is_zero();
    }
    // An import without openings is not held up by a difference already in the books, and
    // openingDifference is left unset.
    if (!bringsOpenings) return;
    // Books standing at -1000 are balanced by openings that add 1000, so an import may complete an
    // unfinished set of openings.
    const BigInt difference = existingOpeningSum_ + added;
    plan_.openingDifference = difference;
    if (difference.is_zero()) return;
    // No sheet, row or column is given, because the difference belongs to the openings as a whole.
    // "before" shows the sum that was there already.
    problem(ImportProblemCode::openingBalancesUnbalanced, std::nullopt, std::nullopt, std::nullopt,
            {{QStringLiteral("difference"), QString::fromStdString(difference.str())},
             {QStringLiteral("before"), QString::fromStdString(existingOpeningSum_.str())}});
}

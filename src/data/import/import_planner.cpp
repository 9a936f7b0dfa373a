/*
 * Checks an import workbook against the books and turns it into a plan, or into a list of
 * problems, without writing to the database. One run loads the existing names first, then goes
 * sheet by sheet in order of dependence; the steps leave behind sets of names that later steps
 * look up. A bad row is reported and usually left out, and checking goes on, so one run can gather
 * many problems. Names are compared by key form. The state lives in members, so a planner serves
 * one run.
 */
#include "data/import/import_planner.h"

#include "core/money/digit_count.h"
#include "core/money/money.h"
#include "data/db/app_database.h"
#include "data/import/import_values.h"

#include <limits>

using ImportValues::keyForm;

namespace {

const QString kName = QStringLiteral("name");

// The books keep whole numbers and amounts in signed 64-bit columns: a larger one is a problem
// of the file, not a figure to wrap.
bool fitsInBooks(const BigInt& value) {
    // The comparison runs in BigInt, so the value is tested before any narrowing:
    // 9223372036854775807 passes and one more fails.
    return value >= BigInt(std::numeric_limits<std::int64_t>::min()) && value <= BigInt(std::numeric_limits<std::int64_t>::max());
}

std::optional<QString> textOrAbsent(const QString& text) { return text.isEmpty() ? std::nullopt : std::optional<QString>(text); }

}  // namespace

std::size_t ImportPlan::partyCount() const {
    std::size_t count = 0;
    for (const PlannedLedger& ledger : ledgers) {
        if (ledger.sheet == ImportSheet::parties) ++count;
    }
    return count;
}

ImportPlanner::ImportPlanner(AppDatabase& db) : db_(db) {}

ImportPlan ImportPlanner::run(const ImportWorkbook& workbook) {
    // An assignment, not an append, so it must come before the steps that add problems.
    plan_.problems = workbook.headerProblems();
    readBooks();
    planUnits(workbook.of(ImportSheet::units));
    planLocations(workbook.of(ImportSheet::godowns));
    planGroups(workbook.of(ImportSheet::groups));
    // One table of seen names serves both sheets, because a customer and a plain ledger may not
    // share a name.
    QHash<QString, int> seenLedgers;
    planLedgers(ImportSheet::ledgers, workbook.of(ImportSheet::ledgers), seenLedgers);
    planLedgers(ImportSheet::parties, workbook.of(ImportSheet::parties), seenLedgers);
    // Runs after both ledger sheets, so a row may name a VAT ledger that comes later in the file.
    checkVatLedgers();
    planStockItems(workbook.of(ImportSheet::stockItems));
    planVouchers(workbook.of(ImportSheet::vouchers));
    checkVoucherNumbers();
    checkOpeningBalances();
    // Only a workbook with nothing planned and nothing wrong gets this problem; a file whose rows
    // all failed already has its own.
    if (plan_.isEmpty() && plan_.problems.empty()) {
        ImportPlan nothing;
        nothing.problems.push_back(ImportProblem{std::nullopt, std::nullopt, std::nullopt, ImportProblemCode::nothingToImport, {}});
        return nothing;
    }
    // Moves the plan out of the member, which leaves the planner unfit for a second run.
    return std::move(plan_);
}

void ImportPlanner::readBooks() {
    const std::vector<Currency> currencies = db_.currencies().select(QStringLiteral("ORDER BY id"));
    const Currency* base = nullptr;
    for (const Currency& currency : currencies) {
        // Codes are stored in upper case, and planLedgers raises its text the same way before
        // looking one up.
        currencyByCode_.insert(currency.isoCode.toUpper(), currency.id);
        if (!base && currency.isBaseCurrency) base = &currency;
    }
    // The first currency flagged as base wins; with none flagged, the one with the lowest id
    // stands in. The pointer refers into the currencies vector, which must stay unchanged until it
    // has been read.
    if (!base && !currencies.empty()) base = &currencies.front();
    if (base) {
        baseCurrencyId_ = base->id;
        decimalPlaces_ = base->decimalPlaces;
    }

    for (const LedgerGroup& group : db_.ledgerGroups().select(QStringLiteral("ORDER BY id"))) {
        existingGroupNatures_.insert(keyForm(group.name), group.natureType);
    }
    for (const Ledger& ledger : db_.ledgers().select(QStringLiteral("ORDER BY id"))) {
        existingLedgers_.push_back({ledger.id, ledger.name, ledger.currencyId, ledger.openingBalanceMinor, ledger.maintainBillWise});
        existingLedgerKeys_.insert(keyForm(ledger.name));
        // Signed sum, debit positive. Opening stock values are added to it below as debits, so a
        // credit ledger of -1000 and stock worth 1000 cancel out.
        existingOpeningSum_ += ledger.openingBalanceMinor;
    }
    for (const Unit& unit : db_.units().select(QStringLiteral("ORDER BY id"))) {
        existingUnitKeys_.insert(keyForm(unit.name));
        existingUnitKeys_.insert(keyForm(unit.symbol));
    }
    for (const Godown& godown : db_.godowns().select(QStringLiteral("ORDER BY id"))) existingLocationKeys_.insert(keyForm(godown.name));
    for (const StockItem& item : db_.stockItems().select(QStringLiteral("ORDER BY id"))) {
        existingItemKeys_.insert(keyForm(item.name));
        existingOpeningSum_ += item.openingValueMinor;
    }
}

void ImportPlanner::problem(ImportProblemCode code, std::optional<ImportSheet> sheet, std::optional<int> row,
                            std::optional<QString> column, QMap<QString, QString> arguments) {
    // Recording does not stop anything: the caller has to skip the row itself. One recorded
    // problem is enough to make canImport() false.
    plan_.problems.push_back(ImportProblem{sheet, row, std::move(column), code, std::move(arguments)});
}

std::optional<BigInt> ImportPlanner::whole(ImportSheet sheet, const ImportRow& row, const QString& key) {
    const QString text = row[key];
    // Blank counts as zero here, so a caller that must tell a blank from a typed 0 asks isBlank as
    // well.
    if (text.isEmpty()) return BigInt(0);
    const std::optional<BigInt> value = ImportValues::parseWholeNumber(text);
    if (value && fitsInBooks(*value)) return value;
    problem(ImportProblemCode::invalidWholeNumber, sheet, row.rowNumber, key, {{QStringLiteral("value"), text}});
    return std::nullopt;
}

std::optional<BigInt> ImportPlanner::readAmount(const QString& text) const {
    const std::optional<BigInt> value = tryParseMinorUnitsWithinBooks(text, decimalPlaces_);
    // Negative amounts are refused because the sign is not part of the text: an opening takes its
    // side from the Dr/Cr column.
    if (!value || *value < 0 || !fitsInBooks(*value)) return std::nullopt;
    return value;
}

std::optional<BigInt> ImportPlanner::amount(ImportSheet sheet, const ImportRow& row, const QString& key) {
    const QString text = row[key];
    if (text.isEmpty()) return BigInt(0);
    const std::optional<BigInt> value = readAmount(text);
    if (value) return value;
    problem(ImportProblemCode::invalidAmount, sheet, row.rowNumber, key, {{QStringLiteral("value"), text}});
    return std::nullopt;
}

std::optional<bool> ImportPlanner::yesNo(ImportSheet sheet, const ImportRow& row, const QString& key) {
    const QString text = row[key];
    if (text.isEmpty()) return false;
    const std::optional<bool> value = ImportValues::parseYesNo(text);
    // Tests whether the text was understood, not what it said: a plain no is a present false and
    // is returned as such.
    if (value) return value;
    problem(ImportProblemCode::invalidYesNo, sheet, row.rowNumber, key, {{QStringLiteral("value"), text}});
    return std::nullopt;
}

// Reports at most one problem for a name, and a name already in the books takes precedence over a
// repeat in the file. A name that passes is claimed for its row at once, even if a later check
// drops that row.
bool ImportPlanner::unique(QHash<QString, int>& seen, const QSet<QString>& existing, ImportSheet sheet, const ImportRow& row,
                           const QString& name) {
    const QString key = keyForm(name);
    if (existing.contains(key)) {
        problem(ImportProblemCode::alreadyExists, sheet, row.rowNumber, kName, {{kName, name}});
        return false;
    }
    // The first row keeps the claim: with one name on rows 3, 5 and 9, both 5 and 9 are reported
    // against row 3.
    if (const auto earlier = seen.constFind(key); earlier != seen.cend()) {
        problem(ImportProblemCode::duplicateInFile, sheet, row.rowNumber, kName,
                {{kName, name}, {QStringLiteral("row"), QString::number(*earlier)}});
        return false;
    }
    seen.insert(key, row.rowNumber);
    return true;
}

void ImportPlanner::planUnits(const std::vector<ImportRow>& rows) {
    const QString symbolKey = QStringLiteral("symbol");
    // Names and symbols share one namespace: an item names its unit by either.
    QHash<QString, int> seen;
    for (const ImportRow& row : rows) {
        const QString name = row[kName];
        const QString symbol = row[symbolKey];
        // Both blanks are reported before the row is skipped, so the user sees them together.
        if (name.isEmpty()) problem(ImportProblemCode::blankRequired, ImportSheet::units, row.rowNumber, kName);
        if (symbol.isEmpty()) problem(ImportProblemCode::blankRequired, ImportSheet::units, row.rowNumber, symbolKey);
        if (name.isEmpty() || symbol.isEmpty()) continue;
        if (!unique(seen, existingUnitKeys_, ImportSheet::units, row, symbol)) continue;
        // A unit whose name equals its symbol would otherwise clash with itself, as the symbol has
        // just been claimed. The result is not used: a clash blocks the import through its
        // problem, while the unit stays known, which spares items that use it an unknown unit
        // problem.
        if (keyForm(name) != keyForm(symbol)) unique(seen, existingUnitKeys_, ImportSheet::units, row, name);
        plan_.units.push_back(PlannedUnit{name, symbol});
    }
    knownUnits_ = existingUnitKeys_;
    for (const PlannedUnit& unit : plan_.units) {
        knownUnits_.insert(keyForm(unit.name));
        knownUnits_.insert(keyForm(unit.symbol));
    }
}

void ImportPlanner::planLocations(const std::vector<ImportRow>& rows) {
    const QString parentKey = QStringLiteral("parent");
    QHash<QString, int> seen;
    std::vector<TreeEntry> entries;
    for (const ImportRow& row : rows) {
        const QString name = row[kName];
        if (name.isEmpty()) {
            problem(ImportProblemCode::blankRequired, ImportSheet::godowns, row.rowNumber, kName);
            continue;
        }
        if (!unique(seen, existingLocationKeys_, ImportSheet::godowns, row, name)) continue;
        // Keeps a pointer to the row, so the rows must outlive the entries.
        entries.push_back(TreeEntry{&row, keyForm(name), textOrAbsent(row[parentKey])});
    }
    knownLocations_ = existingLocationKeys_;
    // Filled before the parents are checked, so a location with a bad parent still counts as known
    // and stock items naming it get no second problem.
    for (const TreeEntry& entry : entries) knownLocations_.insert(entry.key);
    // The first callback is reached only by entries that have a parent, which lets it dereference
    // that field.
    const auto ordered = parentsFirst(
        std::move(entries), existingLocationKeys_,
        [&](const TreeEntry& entry) {
            problem(ImportProblemCode::unknownLocation, ImportSheet::godowns, entry.row->rowNumber, parentKey,
                    {{kName, *entry.parent}});
        },
        [&](const TreeEntry& entry) {
            problem(ImportProblemCode::groupCycle, ImportSheet::godowns, entry.row->rowNumber, parentKey,
                    {{kName, (*entry.row)[kName]}});
        });
    for (const TreeEntry& entry : ordered) {
        plan_.locations.push_back(PlannedGodown{entry.row->rowNumber, (*entry.row)[kName], entry.parent});
    }
}

void ImportPlanner::planGroups(const std::vector<ImportRow>& rows) {
    const QString parentKey = QStringLiteral("parent");
    const QString natureKey = QStringLiteral("nature");
    QHash<QString, int> seen;
    QSet<QString> existing;
    for (auto it = existingGroupNatures_.cbegin(); it != existingGroupNatures_.cend(); ++it) existing.insert(it.key());
    std::vector<TreeEntry> entries;
    for (const ImportRow& row : rows) {
        const QString name = row[kName];
        if (name.isEmpty()) {
            problem(ImportProblemCode::blankRequired, ImportSheet::groups, row.rowNumber, kName);
            continue;
        }
        if (!unique(seen, existing, ImportSheet::groups, row, name)) continue;
        entries.push_back(TreeEntry{&row, keyForm(name), textOrAbsent(row[parentKey])});
    }
    const auto ordered = parentsFirst(
        std::move(entries), existing,
        [&](const TreeEntry& entry) {
            problem(ImportProblemCode::unknownGroup, ImportSheet::groups, entry.row->rowNumber, parentKey, {{kName, *entry.parent}});
        },
        [&](const TreeEntry& entry) {
            problem(ImportProblemCode::groupCycle, ImportSheet::groups, entry.row->rowNumber, parentKey,
                    {{kName, (*entry.row)[kName]}});
        });

    // Grows as groups are accepted. Since parents come first, a child finds its parent's nature
    // here even when both are new.
    knownNatures_ = existingGroupNatures_;
    for (const TreeEntry& entry : ordered) {
        const ImportRow& row = *entry.row;
        const QString natureText = row[natureKey];
        std::optional<LedgerNature> given;
        if (!natureText.isEmpty()) {
            given = ImportValues::parseNature(natureText);
            if (!given) {
                problem(ImportProblemCode::invalidNature, ImportSheet::groups, row.rowNumber, natureKey,
                        {{QStringLiteral("value"), natureText}});
                continue;
            }
        }
        LedgerNature nature;
        if (entry.parent) {
            const auto parentNature = knownNatures_.constFind(keyForm(*entry.parent));
            // A parent dropped in this step has its own problem already.
            if (parentNature == knownNatures_.cend()) continue;
            // Nature is inherited: under an asset parent a blank cell gives asset, a cell saying
            // asset is accepted, and one saying liability is a problem.
            if (given && *given != *parentNature) {
                problem(ImportProblemCode::natureDiffersFromParent, ImportSheet::groups, row.rowNumber, natureKey,
                        {{QStringLiteral("parent"), *entry.parent}});
                continue;
            }
            nature = *parentNature;
        } else {
            // A group without a parent has nothing to inherit from, so its own cell is required.
            if (!given) {
                problem(ImportProblemCode::natureNeeded, ImportSheet::groups, row.rowNumber, natureKey);
                continue;
            }
            nature = *given;
        }
        const std::optional<bool> cashOrBank = yesNo(ImportSheet::groups, row, QStringLiteral("cashOrBank"));
        const std::optional<bool> current = yesNo(ImportSheet::groups, row, QStringLiteral("current"));
        // Both cells are read first, so each bad one is reported.
        if (!cashOrBank || !current) continue;
        knownNatures_.insert(entry.key, nature);
        plan_.groups.push_back(PlannedGroup{row[kName], entry.parent, nature, *cashOrBank, *current});
    }
}

void ImportPlanner::planLedgers(ImportSheet sheet, const std::vector<ImportRow>& rows, QHash<QString, int>& seen) {
    const QString groupKey = QStringLiteral("group");
    const QString currencyKey = QStringLiteral("currency");
    const QString drCrKey = QStringLiteral("drCr");
    const QString valueKey = QStringLiteral("value");
    for (const ImportRow& row : rows) {
        const QString name = row[kName];
        const QString group = row[groupKey];
        if (name.isEmpty()) problem(ImportProblemCode::blankRequired, sheet, row.rowNumber, kName);
        if (group.isEmpty()) problem(ImportProblemCode::blankRequired, sheet, row.rowNumber, groupKey);
        if (name.isEmpty() || group.isEmpty()) continue;
        if (!unique(seen, existingLedgerKeys_, sheet, row, name)) continue;
        // Only accepted groups are in this map. A ledger under a group dropped by planGroups is
        // therefore reported as well.
        const auto nature = knownNatures_.constFind(keyForm(group));
        if (nature == knownNatures_.cend()) {
            problem(ImportProblemCode::unknownGroup, sheet, row.rowNumber, groupKey, {{kName, group}});
            continue;
        }
        if (sheet == ImportSheet::parties && *nature != LedgerNature::asset && *nature != LedgerNature::liability) {
            problem(ImportProblemCode::partyGroupNotAssetOrLiability, sheet, row.rowNumber, groupKey, {{kName, group}});
            continue;
        }

        const QString currencyText = row[currencyKey];
        std::optional<std::int64_t> currencyId;
        // A blank cell means the base currency. A filled one must match a code in the books; there
        // is no fallback for an unknown code.
        if (!currencyText.isEmpty()) {
            const auto found = currencyByCode_.constFind(currencyText.trimmed().toUpper());
            if (found != currencyByCode_.cend()) currencyId = *found;
        } else {
            currencyId = baseCurrencyId_;
        }
        if (!currencyId) {
            problem(ImportProblemCode::unknownCurrency, sheet, row.rowNumber, currencyKey, {{valueKey, currencyText}});
            continue;
        }

        const std::optional<BigInt> opening = amount(sheet, row, QStringLiteral("opening"));
        if (!opening) continue;
        BigInt signedOpening = *opening;
        // The side matters only for a non-zero opening, so a zero or blank one passes without it.
        // Credits are stored negative: with two decimals, 100.00 on the credit side becomes
        // -10000.
        if (!opening->is_zero()) {
            const QString side = row[drCrKey];
            if (side.isEmpty()) {
                problem(ImportProblemCode::drCrNeeded, sheet, row.rowNumber, drCrKey);
                continue;
            }
            const std::optional<bool> isDebit = ImportValues::parseDrCr(side);
            if (!isDebit) {
                problem(ImportProblemCode::invalidDrCr, sheet, row.rowNumber, drCrKey, {{valueKey, side}});
                continue;
            }
            if (!*isDebit) signedOpening = -signedOpening;
        }

        PlannedLedger planned{sheet, row.rowNumber, name, group, *currencyId, signedOpening, std::nullopt, std::nullopt};
        if (sheet == ImportSheet::ledgers) {
            const QString rateText = row[QStringLiteral("vatRate")];
            const QString treatmentText = row[QStringLiteral("vatTreatment")];
            const QString taxLedger = row[QStringLiteral("taxLedger")];
            std::optional<double> rate;
            std::optional<VatTreatment> treatment;
            bool valid = true;
            if (!rateText.isEmpty()) {
                rate = ImportValues::parsePercent(rateText);
                if (!rate) {
                    problem(ImportProblemCode::invalidPercent, sheet, row.rowNumber, QStringLiteral("vatRate"), {{valueKey, rateText}});
                    valid = false;
                }
            }
            if (!treatmentText.isEmpty()) {
                treatment = ImportValues::parseVatTreatment(treatmentText);
                if (!treatment) {
                    problem(ImportProblemCode::invalidVatTreatment, sheet, row.rowNumber, QStringLiteral("vatTreatment"),
                            {{valueKey, treatmentText}});
                    valid = false;
                }
            }
            if (!valid) continue;
            // Kept as a name, since the ledger may not have an id yet; checkVatLedgers tests it
            // once both sheets are read.
            planned.taxLedger = textOrAbsent(taxLedger);
            // With all three VAT cells blank no details are set, and the import then skips the
            // details update for this ledger.
            if (!rateText.isEmpty() || !treatmentText.isEmpty() || !taxLedger.isEmpty()) {
                PartyDetailsInput details;
                details.taxRatePercent = rate;
                details.defaultVatTreatment = treatment;
                planned.partyDetails = details;
            }
        } else {
            const std::optional<bool> billWise = yesNo(sheet, row, QStringLiteral("billWise"));
            const std::optional<BigInt> creditLimit = amount(sheet, row, QStringLiteral("creditLimit"));
            const std::optional<BigInt> creditDays = whole(sheet, row, QStringLiteral("creditDays"));
            if (!billWise || !creditLimit || !creditDays) continue;
            PartyDetailsInput details;
            details.maintainBillWise = *billWise;
            details.vatRegistrationNumber = textOrAbsent(row[QStringLiteral("vatNumber")]);
            details.commercialRegistrationNumber = textOrAbsent(row[QStringLiteral("crNumber")]);
            details.buyerLegalName = textOrAbsent(row[QStringLiteral("legalName")]);
            details.addressLine1 = textOrAbsent(row[QStringLiteral("street")]);
            details.buildingNumber = textOrAbsent(row[QStringLiteral("buildingNumber")]);
            details.district = textOrAbsent(row[QStringLiteral("district")]);
            details.city = textOrAbsent(row[QStringLiteral("city")]);
            details.postalCode = textOrAbsent(row[QStringLiteral("postalCode")]);
            details.nationalId = textOrAbsent(row[QStringLiteral("nationalId")]);
            details.phoneNumber = textOrAbsent(row[QStringLiteral("phone")]);
            details.email = textOrAbsent(row[QStringLiteral("email")]);
            const QString country = row[QStringLiteral("country")];
            // Blank means Saudi Arabia. A given code is only put into upper case, with no check
            // against a list.
            details.countryCode = country.isEmpty() ? QStringLiteral("SA") : country.toUpper();
            // Both readers turn a blank into 0, so isBlank decides: a blank leaves the limit
            // unset, while a typed 0 is stored as a limit of 0.
            if (!row.isBlank(QStringLiteral("creditLimit"))) details.creditLimitMinor = *creditLimit;
            // The narrowing cannot overflow, because whole() has already refused values outside 64
            // bits.
            if (!row.isBlank(QStringLiteral("creditDays"))) details.creditPeriodDays = creditDays->convert_to<std::int64_t>();
            planned.partyDetails = details;
        }
        plan_.ledgers.push_back(std::move(planned));
    }
}

void ImportPlanner::checkVatLedgers() {
    QSet<QString> known = existingLedgerKeys_;
    for (const PlannedLedger& ledger : plan_.ledgers) known.insert(keyForm(ledger.name));
    for (const PlannedLedger& ledger : plan_.ledgers) {
        // An unknown VAT ledger leaves the ledger in the plan; the recorded problem is what blocks
        // the import.
        if (ledger.taxLedger && !known.contains(keyForm(*ledger.taxLedger))) {
            problem(ImportProblemCode::unknownLedger, ledger.sheet, ledger.rowNumber, QStringLiteral("taxLedger"),
                    {{kName, *ledger.taxLedger}});
        }
    }
}

void ImportPlanner::planStockItems(const std::vector<ImportRow>& rows) {
    const ImportSheet sheet = ImportSheet::stockItems;
    const QString unitKey = QStringLiteral("unit");
    const QString locationKey = QStringLiteral("location");
    QHash<QString, int> seen;
    for (const ImportRow& row : rows) {
        const QString name = row[kName];
        const QString unit = row[unitKey];
        if (name.isEmpty()) problem(ImportProblemCode::blankRequired, sheet, row.rowNumber, kName);
        if (unit.isEmpty()) problem(ImportProblemCode::blankRequired, sheet, row.rowNumber, unitKey);
        if (name.isEmpty() || unit.isEmpty()) continue;
        if (!unique(seen, existingItemKeys_, sheet, row, name)) continue;
        if (!knownUnits_.contains(keyForm(unit))) {
            problem(ImportProblemCode::unknownUnit, sheet, row.rowNumber, unitKey, {{kName, unit}});
            continue;
        }
        const QString costingText = row[QStringLiteral("costing")];
        std::optional<CostingMethod> costing;
        if (!costingText.isEmpty()) {
            costing = ImportValues::parseCostingMethod(costingText);
            if (!costing) {
                problem(ImportProblemCode::invalidCostingMethod, sheet, row.rowNumber, QStringLiteral("costing"),
                        {{QStringLiteral("value"), costingText}});
                continue;
            }
        }
        const std::optional<BigInt> quantity = whole(sheet, row, QStringLiteral("openingQty"));
        const std::optional<BigInt> value = amount(sheet, row, QStringLiteral("openingValue"));
        const std::optional<bool> batches = yesNo(sheet, row, QStringLiteral("batches"));
        const std::optional<BigInt> reorder = whole(sheet, row, QStringLiteral("reorder"));
        if (!quantity || !value || !batches || !reorder) continue;
        // Quantity 0 with a value of 500 is refused, because there would be no stock to carry the
        // value; quantity 10 with value 0 passes.
        if (quantity->is_zero() && !value->is_zero()) {
            problem(ImportProblemCode::openingValueWithoutQuantity, sheet, row.rowNumber, QStringLiteral("openingValue"));
            continue;
        }
        std::optional<QString> location;
        // The location is looked at only when there is opening stock; otherwise the cell is
        // ignored and no location is planned.
        if (*quantity > 0) {
            const QString locationText = row[locationKey];
            if (!locationText.isEmpty()) {
                if (!knownLocations_.contains(keyForm(locationText))) {
                    problem(ImportProblemCode::unknownLocation, sheet, row.rowNumber, locationKey, {{kName, locationText}});
                    continue;
                }
                location = locationText;
            } else if (!knownLocations_.isEmpty()) {
                // Reached only if the books or the file have a location to choose from. With none
                // at all, the opening is planned without one.
                problem(ImportProblemCode::openingLocationNeeded, sheet, row.rowNumber, locationKey);
                continue;
            }
        }
        std::optional<BigInt> reorderLevel;
        // As with the credit limit, blank leaves the level unset and a typed 0 is kept.
        if (!row.isBlank(QStringLiteral("reorder"))) reorderLevel = *reorder;
        plan_.stockItems.push_back(PlannedItem{name, unit, costing, *quantity, *value, location, *batches, reorderLevel});
    }
    knownItems_ = existingItemKeys_;
    for (const PlannedItem& item : plan_.stockItems) knownItems_.insert(keyForm(item.name));
}

// Orders the entries so that each stands after its parent, and leaves out those whose chain of
// parents ends in a loop or an unknown name. Each walk climbs from one entry until it reaches a
// root, a known name, an entry settled earlier, or a loop, and the whole path then shares that
// outcome. Keys must be distinct among the entries, which unique() sees to.
std::vector<ImportPlanner::TreeEntry> ImportPlanner::parentsFirst(
    std::vector<TreeEntry> entries, const QSet<QString>& existing, const std::function<void(const TreeEntry&)>& reportUnknownParent,
    const std::function<void(const TreeEntry&)>& reportLoop) const {
    enum class State { notVisited, visiting, placed, failed };
    QHash<QString, std::size_t> byKey;
    for (std::size_t i = 0; i < entries.size(); ++i) byKey.insert(entries[i].key, i);
    std::vector<State> states(entries.size(), State::notVisited);
    std::vector<TreeEntry> output;

    // The walk up a chain of parents is kept as an explicit path, so a long chain costs no stack.
    for (std::size_t start = 0; start < entries.size(); ++start) {
        if (states[start] != State::notVisited) continue;
        std::vector<std::size_t> path;
        std::size_t current = start;
        bool resolved = false;
        std::optional<std::size_t> loopStart;
        while (true) {
            // Marked before the parent is looked up, so an entry that names itself as parent is
            // caught as a loop of one.
            states[current] = State::visiting;
            path.push_back(current);
            const TreeEntry& entry = entries[current];
            if (!entry.parent) {
                resolved = true;
                break;
            }
            const QString parentKey = keyForm(*entry.parent);
            const auto parent = byKey.constFind(parentKey);
            if (parent != byKey.cend()) {
                const State parentState = states[*parent];
                if (parentState == State::notVisited) {
                    current = *parent;
                    continue;
                }
                // Every finished walk leaves its entries placed or failed, so one still being
                // visited lies on the current path and closes a loop.
                if (parentState == State::visiting) {
                    loopStart = *parent;
                } else {
                    // The walk has joined an earlier one and takes over its result. A failed
                    // parent fails this path without a further report.
                    resolved = parentState == State::placed;
                }
                break;
            }
            if (existing.contains(parentKey)) {
                resolved = true;
                break;
            }
            // Only the entry that names the missing parent is reported; its descendants on the
            // path fail silently.
            reportUnknownParent(entry);
            break;
        }

        if (loopStart) {
            // Every member of the loop is reported once: the entry walked back into first, then
            // the others from the last visited back. Whatever led into the loop fails silently.
            reportLoop(entries[*loopStart]);
            states[*loopStart] = State::failed;
            // With the path D, A, B, C and C naming A as its parent, A is reported first, then C
            // and B; D fails without a report.
            while (path.back() != *loopStart) {
                reportLoop(entries[path.back()]);
                states[path.back()] = State::failed;
                path.pop_back();
            }
            path.pop_back();
            for (const std::size_t index : path) states[index] = State::failed;
            continue;
        }
        // The path runs from child to ancestor, so it is read from the back: C under B under A
        // gives A, B, C. Reading it forwards would place children before their parents.
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            states[*it] = resolved ? State::placed : State::failed;
            if (resolved) output.push_back(entries[*it]);
        }
    }
    return output;
}

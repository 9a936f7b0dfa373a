/*
 * Creates and edits ledgers, ledger groups and party details, and reads or watches them. A change
 * first passes the access guard, then writes its rows and its audit entry inside one transaction;
 * creations, renames and party edits also put an entry in the sync queue there, under the row's
 * sync id. Creations are audited through the guard, edits through logMasterEdit, which keeps the
 * old values beside the new ones. The reads ask for no permission, and the watches run those same
 * reads.
 */
#include "data/repositories/ledger_repository.h"

#include "data/db/sql/table_watch.h"
#include "data/refusal/refused_argument.h"
#include "data/repositories/audit_compliance_repository.h"
#include "data/repositories/sync/delta_sync_queue_repository.h"

namespace {

const QString kById = QStringLiteral("WHERE id = ?");

// These helpers write an absent value as JSON null instead of dropping its key, so an audit entry
// shows that the field was empty.
Json textOrNull(const std::optional<QString>& value) { return value ? JsonText::text(*value) : Json(nullptr); }

template <class T>
Json valueOrNull(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// Written as decimal text because a BigInt can exceed what a JSON number holds exactly.
Json amountOrNull(const std::optional<BigInt>& value) { return value ? Json(value->str()) : Json(nullptr); }

Json treatmentOrNull(const std::optional<VatTreatment>& value) {
    return value ? JsonText::text(enumName(*value)) : Json(nullptr);
}

// The party-details audit map: the ledger's four tax fields and those profile fields that may be
// shown in an audit trail. The national id stands in as whether one is on file.
struct PartyAuditFields {
    // The order of the fields matters: both auditFieldsOf overloads fill this struct by position,
    // and the one for a stored ledger relies on the four ledger fields coming first.
    bool maintainBillWise = false;
    std::optional<double> taxRatePercent;
    std::optional<std::int64_t> taxLedgerId;
    std::optional<VatTreatment> defaultVatTreatment;
    std::optional<QString> vatRegistrationNumber;
    std::optional<QString> buildingNumber;
    std::optional<QString> district;
    bool nationalIdOnFile = false;
    std::optional<BigInt> creditLimitMinor;
    std::optional<std::int64_t> creditPeriodDays;

    // Every key is written each time, so the maps from before and after an edit have the same keys
    // and can be compared one by one.
    Json toJson() const {
        Json map = Json::object();
        map["maintainBillWise"] = maintainBillWise;
        map["taxRatePercent"] = valueOrNull(taxRatePercent);
        map["taxLedgerId"] = valueOrNull(taxLedgerId);
        map["defaultVatTreatment"] = treatmentOrNull(defaultVatTreatment);
        map["vatRegistrationNumber"] = textOrNull(vatRegistrationNumber);
        map["buildingNumber"] = textOrNull(buildingNumber);
        map["district"] = textOrNull(district);
        map["nationalIdOnFile"] = nationalIdOnFile;
        map["creditLimitMinor"] = amountOrNull(creditLimitMinor);
        map["creditPeriodDays"] = valueOrNull(creditPeriodDays);
        return map;
    }
};

// The state after an edit, taken from the input. Only has_value() of the national id is passed on,
// so the number itself does not reach the audit map.
PartyAuditFields auditFieldsOf(const PartyDetailsInput& input) {
    return {input.maintainBillWise, input.taxRatePercent, input.taxLedgerId, input.defaultVatTreatment,
            input.vatRegistrationNumber, input.buildingNumber, input.district, input.nationalId.has_value(),
            input.creditLimitMinor, input.creditPeriodDays};
}

// The state before an edit, taken from the stored rows. Without a profile row the profile fields
// stay empty and nationalIdOnFile stays false.
PartyAuditFields auditFieldsOf(const Ledger& ledger, const std::optional<PartyTaxProfile>& profile) {
    PartyAuditFields fields{ledger.maintainBillWise, ledger.taxRatePercent, ledger.taxLedgerId, ledger.defaultVatTreatment};
    if (!profile) return fields;
    fields.vatRegistrationNumber = profile->vatRegistrationNumber;
    fields.buildingNumber = profile->buildingNumber;
    fields.district = profile->district;
    fields.nationalIdOnFile = profile->nationalId.has_value();
    fields.creditLimitMinor = profile->creditLimitMinor;
    fields.creditPeriodDays = profile->creditPeriodDays;
    return fields;
}

// Every profile column but the id and the ledger from the input; the second address line has no
// field and is always cleared.
PartyTaxProfilesCompanion profileColumns(const PartyDetailsInput& input) {
    // Shared by the update and the insert of a profile. The ledger id is left unset here, so an
    // update leaves the row with its ledger; the insert has to add it.
    PartyTaxProfilesCompanion row;
    row.vatRegistrationNumber = input.vatRegistrationNumber;
    row.commercialRegistrationNumber = input.commercialRegistrationNumber;
    row.buyerLegalName = input.buyerLegalName;
    row.addressLine1 = input.addressLine1;
    row.addressLine2 = std::optional<QString>();
    row.city = input.city;
    row.postalCode = input.postalCode;
    row.buildingNumber = input.buildingNumber;
    row.district = input.district;
    row.nationalId = input.nationalId;
    row.countryCode = input.countryCode;
    row.isZatcaApplicable = input.isZatcaApplicable;
    row.phoneNumber = input.phoneNumber;
    row.email = input.email;
    row.creditLimitMinor = input.creditLimitMinor;
    row.creditPeriodDays = input.creditPeriodDays;
    return row;
}

}  // namespace

// The clock is used only for the audit entries that logMasterEdit writes; the guard's own records
// do not take it from here.
LedgerRepository::LedgerRepository(AppDatabase& db, const AccessGuard& guard, Clock clock)
    : db_(db), guard_(guard), clock_(std::move(clock)) {}

std::int64_t LedgerRepository::createLedger(std::int64_t currencyId, std::int64_t groupId, const QString& name,
                                            const BigInt& openingBalanceMinor) const {
    // Checked before the transaction opens, so a refused operator causes no write.
    guard_.require(OperatorPermissions::canEditMasterData, GuardedAction::createLedgers);
    return db_.transaction([&] {
        LedgersCompanion row = LedgersCompanion::insert(name, groupId, currencyId);
        row.openingBalanceMinor = openingBalanceMinor;
        // A new ledger has no postings yet, so its current balance starts equal to the opening
        // one: an opening balance of 5000 gives a current balance of 5000.
        row.currentBalanceMinor = openingBalanceMinor;
        const std::int64_t id = db_.ledgers().insert(row);
        // Read back for the sync id, which is not among the values set above; the queue entry is
        // filed under it.
        const Ledger stored = db_.ledgers().selectSingle(kById, {id});
        DeltaSyncQueueRepository(db_).enqueue(
            stored.syncUuid, QStringLiteral("ledgers"), QStringLiteral("insert"),
            DeltaSyncQueueRepository::createdLedgerPayload(id, name, groupId, currencyId, openingBalanceMinor));
        // The audit row needs the new id and so comes after the insert. It stays inside the
        // transaction, so that the ledger, the queue entry and the audit row are kept or dropped
        // together.
        guard_.record(QStringLiteral("ledger"), id, QStringLiteral("create"),
                      Json::object({{"name", JsonText::text(name)},
                                    {"groupId", groupId},
                                    {"currencyId", currencyId},
                                    {"openingBalanceMinor", openingBalanceMinor.str()}}));
        return id;
    });
}

std::int64_t LedgerRepository::createGroup(bool isCashOrBank, bool isCurrent, const QString& name, LedgerNature nature,
                                           std::optional<std::int64_t> parentGroupId) const {
    guard_.require(OperatorPermissions::canEditMasterData, GuardedAction::createLedgerGroups);
    // A group without a parent may have any nature. With one, the parent must exist and have the
    // same nature, and both are settled before anything is written. Only the direct parent is
    // compared; groups created here already match their own parents, so the rule carries up the
    // chain.
    if (parentGroupId) {
        const LedgerGroup parent = db_.ledgerGroups().selectSingle(kById, {*parentGroupId});
        if (parent.natureType != nature) {
            throw RefusedArgument(QStringLiteral("Child group nature must match its parent group"),
                                  RefusalReason::groupNatureMismatch);
        }
    }
    return db_.transaction([&] {
        LedgerGroupsCompanion row = LedgerGroupsCompanion::insert(name, nature);
        row.parentGroupId = parentGroupId;
        row.isCurrent = isCurrent;
        row.isCashOrBank = isCashOrBank;
        const std::int64_t id = db_.ledgerGroups().insert(row);
        const LedgerGroup stored = db_.ledgerGroups().selectSingle(kById, {id});
        DeltaSyncQueueRepository(db_).enqueue(stored.syncUuid, QStringLiteral("ledger_groups"), QStringLiteral("insert"),
                                              DeltaSyncQueueRepository::createdGroupPayload(id, name, nature, parentGroupId));
        guard_.record(QStringLiteral("ledger_group"), id, QStringLiteral("create"),
                      Json::object({{"name", JsonText::text(name)},
                                    {"natureType", JsonText::text(enumName(nature))},
                                    {"parentGroupId", valueOrNull(parentGroupId)}}));
        return id;
    });
}

// The operator id serves twice, for the permission check and as the author of the audit entry, so
// both must receive the same one.
void LedgerRepository::renameLedger(std::int64_t ledgerId, const QString& name, std::int64_t operatorId) const {
    guard_.requireActing(operatorId, OperatorPermissions::canEditMasterData, GuardedAction::renameLedgers);
    db_.transaction([&] {
        // Has to come before the update: it supplies the old name for the audit entry, and an
        // unknown id fails here instead of updating no row and logging a rename.
        const Ledger before = db_.ledgers().selectSingle(kById, {ledgerId});
        LedgersCompanion change;
        change.name = name;
        db_.ledgers().update(change, kById, {ledgerId});
        logMasterEdit(QStringLiteral("rename"), Json::object({{"name", JsonText::text(name)}}),
                      Json::object({{"name", JsonText::text(before.name)}}), ledgerId, QStringLiteral("ledger"), operatorId);
        // Only the sync id of this row is used; the new name in the payload comes from the
        // argument.
        const Ledger stored = db_.ledgers().selectSingle(kById, {ledgerId});
        DeltaSyncQueueRepository(db_).enqueue(stored.syncUuid, QStringLiteral("ledgers"), QStringLiteral("update"),
                                              DeltaSyncQueueRepository::renamedLedgerPayload(ledgerId, name));
    });
}

// Sets both flags together, so a caller that wants to change one must pass the present value of
// the other.
void LedgerRepository::updateGroupFlags(std::int64_t groupId, bool isCashOrBank, bool isCurrent,
                                        std::int64_t operatorId) const {
    guard_.requireActing(operatorId, OperatorPermissions::canEditMasterData, GuardedAction::changeLedgerGroups);
    db_.transaction([&] {
        // The old flags must be read before the update overwrites them, since the audit entry
        // shows both states.
        const LedgerGroup before = db_.ledgerGroups().selectSingle(kById, {groupId});
        LedgerGroupsCompanion change;
        change.isCurrent = isCurrent;
        change.isCashOrBank = isCashOrBank;
        db_.ledgerGroups().update(change, kById, {groupId});
        logMasterEdit(QStringLiteral("updateFlags"), Json::object({{"isCurrent", isCurrent}, {"isCashOrBank", isCashOrBank}}),
                      Json::object({{"isCurrent", before.isCurrent}, {"isCashOrBank", before.isCashOrBank}}), groupId,
                      QStringLiteral("ledgerGroup"), operatorId);
    });
}

// Replaces the party details as a whole: a field left empty in the input clears the stored one, so
// callers must pass the values they want to keep.
void LedgerRepository::updatePartyDetails(const PartyDetailsInput& input, std::int64_t ledgerId,
                                          std::int64_t operatorId) const {
    guard_.requireActing(operatorId, OperatorPermissions::canEditMasterData, GuardedAction::changePartyDetails);
    const QString byLedger = QStringLiteral("WHERE ledger_id = ?");
    db_.transaction([&] {
        const Ledger ledger = db_.ledgers().selectSingle(kById, {ledgerId});
        // Turned into JSON before the first write, which fixes the old state of both the ledger
        // and its profile. Taken any later, it would show the new values as the old ones.
        const Json before = auditFieldsOf(ledger, db_.partyTaxProfiles().selectOne(byLedger, {ledgerId})).toJson();

        LedgersCompanion ledgerChange;
        ledgerChange.maintainBillWise = input.maintainBillWise;
        ledgerChange.taxRatePercent = input.taxRatePercent;
        ledgerChange.taxLedgerId = input.taxLedgerId;
        ledgerChange.defaultVatTreatment = input.defaultVatTreatment;
        db_.ledgers().update(ledgerChange, kById, {ledgerId});

        // Three cases. An existing profile is overwritten even by empty input, which clears its
        // fields but keeps the row. Without a profile, input that holds profile data inserts one,
        // and input that holds none writes nothing, so ledgers that are not parties gain no blank
        // rows.
        if (db_.partyTaxProfiles().selectOne(byLedger, {ledgerId})) {
            db_.partyTaxProfiles().update(profileColumns(input), byLedger, {ledgerId});
        } else if (!input.isEmptyAsProfile()) {
            PartyTaxProfilesCompanion row = profileColumns(input);
            row.ledgerId = ledgerId;
            db_.partyTaxProfiles().insert(row);
        }

        // The sync id comes from the row read at the start, as this edit does not change it. The
        // payload takes the ledger's four tax fields and none of the profile's.
        DeltaSyncQueueRepository(db_).enqueue(
            ledger.syncUuid, QStringLiteral("ledgers"), QStringLiteral("update"),
            DeltaSyncQueueRepository::partyDetailsPayload(ledgerId, input.maintainBillWise, input.taxRatePercent,
                                                          input.taxLedgerId, input.defaultVatTreatment));
        logMasterEdit(QStringLiteral("updatePartyDetails"), auditFieldsOf(input).toJson(), before, ledgerId,
                      QStringLiteral("ledger"), operatorId);
    });
}

std::vector<Ledger> LedgerRepository::ledgers() const { return db_.ledgers().select(QStringLiteral("ORDER BY id")); }

std::vector<LedgerGroup> LedgerRepository::groups() const { return db_.ledgerGroups().select(QStringLiteral("ORDER BY id")); }

// Empty when the ledger has no profile row, which is a normal state and not an error.
std::optional<PartyTaxProfile> LedgerRepository::partyProfile(std::int64_t ledgerId) const {
    return db_.partyTaxProfiles().selectOne(QStringLiteral("WHERE ledger_id = ?"), {ledgerId});
}

// The query captures this repository by pointer, so the repository must outlive the watch. The
// table named has to be the one that ledgers() reads; the same holds for the two watches below.
TableWatch* LedgerRepository::watchLedgers(QObject* context, std::function<void(std::vector<Ledger>)> onResult,
                                           std::function<void(std::exception_ptr)> onError) const {
    return watchQuery<std::vector<Ledger>>(db_, {QStringLiteral("ledgers")}, context, [this] { return ledgers(); },
                                           std::move(onResult), std::move(onError));
}

TableWatch* LedgerRepository::watchGroups(QObject* context, std::function<void(std::vector<LedgerGroup>)> onResult,
                                          std::function<void(std::exception_ptr)> onError) const {
    return watchQuery<std::vector<LedgerGroup>>(db_, {QStringLiteral("ledger_groups")}, context, [this] { return groups(); },
                                                std::move(onResult), std::move(onError));
}

TableWatch* LedgerRepository::watchPartyProfile(QObject* context, std::int64_t ledgerId,
                                                std::function<void(std::optional<PartyTaxProfile>)> onResult,
                                                std::function<void(std::exception_ptr)> onError) const {
    // The ledger id is captured by value because the query runs again after this call has
    // returned, when the parameter no longer exists.
    return watchQuery<std::optional<PartyTaxProfile>>(
        db_, {QStringLiteral("party_tax_profiles")}, context, [this, ledgerId] { return partyProfile(ledgerId); },
        std::move(onResult), std::move(onError));
}

// Call it inside the transaction of the edit it describes, as the methods above do. The new values
// are passed as the entry's main details and the old ones under a "before" key: renaming Cash to
// Petty Cash gives {"name": "Petty Cash"} and {"before": {"name": "Cash"}}.
void LedgerRepository::logMasterEdit(const QString& action, const Json& after, const Json& before, std::int64_t entityId,
                                     const QString& entityType, std::int64_t operatorId) const {
    AuditComplianceRepository(db_, clock_).logAction(action, after, entityId, entityType, operatorId,
                                                     Json::object({{"before", before}}));
}

/*
 * Reads and writes the single settings row of a company file. Both writers follow one path: ask
 * the guard if there is one, fill a partial row, look up and then insert or update inside a
 * transaction, and record the audit row once that transaction has returned. Each writer fills only
 * its own columns, so saving the form and switching negative stock leave each other's values
 * alone.
 */
#include "data/repositories/company_profile_repository.h"

#include "data/db/sql/table_watch.h"

namespace {

// An absent text is recorded as JSON null, which keeps it apart from a text that is present but
// empty.
Json textOrNull(const std::optional<QString>& text) { return text ? JsonText::text(*text) : Json(nullptr); }

// What the transaction hands out for the audit row, which is written after it.
struct Written {
    std::int64_t id = 0;
    bool bankDetailsChanged = false;
};

}  // namespace

CompanyProfileRepository::CompanyProfileRepository(AppDatabase& db, const AccessGuard* guard) : db_(db), guard_(guard) {}

std::optional<CompanyProfileData> CompanyProfileRepository::get() const {
    return db_.companyProfile().selectOne(QStringLiteral("ORDER BY id LIMIT 1"));
}

TableWatch* CompanyProfileRepository::watch(QObject* context, std::function<void(std::optional<CompanyProfileData>)> onResult,
                                            std::function<void(std::exception_ptr)> onError) const {
    return watchQuery<std::optional<CompanyProfileData>>(db_, {QStringLiteral("company_profile")}, context,
                                                         [this] { return get(); }, std::move(onResult), std::move(onError));
}

void CompanyProfileRepository::save(const CompanyProfileInput& input) const {
    if (guard_) guard_->require(OperatorPermissions::canManageCompanySettings, GuardedAction::changeCompanySettings);
    // allowNegativeStock is deliberately not among the columns set below; setting it here would
    // let a form save overwrite the switch.
    CompanyProfileCompanion row;
    row.legalName = input.legalName;
    row.addressLine1 = input.addressLine1;
    row.addressLine2 = input.addressLine2;
    row.city = input.city;
    row.postalCode = input.postalCode;
    row.countryCode = input.countryCode;
    row.vatRegistrationNumber = input.vatRegistrationNumber;
    row.commercialRegistrationNumber = input.commercialRegistrationNumber;
    row.phoneNumber = input.phoneNumber;
    row.email = input.email;
    row.bankName = input.bankName;
    row.bankAccountName = input.bankAccountName;
    row.bankAccountNumber = input.bankAccountNumber;
    row.bankIban = input.bankIban;
    row.molEstablishmentId = input.molEstablishmentId;
    row.wpsEstablishmentId = input.wpsEstablishmentId;
    row.wpsBankCode = input.wpsBankCode;

    const Written written = db_.transaction([&] {
        const std::optional<CompanyProfileData> current = get();
        if (!current) {
            db_.companyProfile().insert(row);
            // A first save counts as a change of bank details even when the input names no bank.
            return Written{1, true};
        }
        db_.companyProfile().update(row, QStringLiteral("WHERE id = ?"), {current->id});
        // The account name is only the label a customer sees; it moves no money.
        const bool changed = current->bankIban != input.bankIban || current->bankAccountNumber != input.bankAccountNumber ||
                             current->bankName != input.bankName;
        return Written{current->id, changed};
    });
    if (guard_) {
        // The audit row says only whether the bank details changed; the account number and IBAN
        // themselves are not copied into it.
        guard_->record(QStringLiteral("company_profile"), written.id, QStringLiteral("save"),
                       Json::object({{"legalName", textOrNull(input.legalName)},
                                     {"vatRegistrationNumber", textOrNull(input.vatRegistrationNumber)},
                                     {"commercialRegistrationNumber", textOrNull(input.commercialRegistrationNumber)},
                                     {"bankDetailsChanged", written.bankDetailsChanged}}));
    }
}

void CompanyProfileRepository::setAllowNegativeStock(bool allow) const {
    if (guard_) guard_->require(OperatorPermissions::canManageCompanySettings, GuardedAction::changeCompanySettings);
    CompanyProfileCompanion row;
    row.allowNegativeStock = allow;
    // The return type is spelled out because the two returns differ, a plain int and a 64-bit id,
    // and the compiler could not deduce one type from both.
    const std::int64_t id = db_.transaction([&]() -> std::int64_t {
        const std::optional<CompanyProfileData> current = get();
        if (!current) {
            db_.companyProfile().insert(row);
            return 1;
        }
        db_.companyProfile().update(row, QStringLiteral("WHERE id = ?"), {current->id});
        return current->id;
    });
    if (guard_) {
        guard_->record(QStringLiteral("company_profile"), id, QStringLiteral("set_allow_negative_stock"),
                       Json::object({{"allow", allow}}));
    }
}

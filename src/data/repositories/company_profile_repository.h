#pragma once

#include "data/db/app_database.h"
#include "data/rbac/access_guard.h"

#include <QString>

#include <exception>
#include <functional>
#include <optional>

class QObject;
class TableWatch;

// What the company settings form hands over: every settings text of the profile row. An absent
// text is stored as null; the country code always has a value because its column takes no null.
struct CompanyProfileInput {
    std::optional<QString> legalName;
    std::optional<QString> addressLine1;
    std::optional<QString> addressLine2;
    std::optional<QString> city;
    std::optional<QString> postalCode;
    QString countryCode = QStringLiteral("SA");
    std::optional<QString> vatRegistrationNumber;
    std::optional<QString> commercialRegistrationNumber;
    std::optional<QString> phoneNumber;
    std::optional<QString> email;
    std::optional<QString> bankName;
    std::optional<QString> bankAccountName;
    std::optional<QString> bankAccountNumber;
    std::optional<QString> bankIban;
    std::optional<QString> molEstablishmentId;
    std::optional<QString> wpsEstablishmentId;
    std::optional<QString> wpsBankCode;

    bool operator==(const CompanyProfileInput&) const = default;
};

// The one settings row of a company file: letterhead, bank account, wages-file identifiers and
// the switch that lets stock go negative. Writes are one statement each followed by the audit row;
// the look-up of the row and the insert of a new one share a transaction, so the table never
// holds a second row however calls overlap. Without a guard, no permission is asked and nothing
// is recorded.
class CompanyProfileRepository {
public:
    CompanyProfileRepository(AppDatabase& db, const AccessGuard* guard);

    std::optional<CompanyProfileData> get() const;
    TableWatch* watch(QObject* context, std::function<void(std::optional<CompanyProfileData>)> onResult,
                      std::function<void(std::exception_ptr)> onError = {}) const;

    // Writes every settings column from `input`; the stock switch keeps its stored value.
    void save(const CompanyProfileInput& input) const;
    // Writes only the stock switch.
    void setAllowNegativeStock(bool allow) const;

private:
    AppDatabase& db_;
    const AccessGuard* guard_;
};

#pragma once

#include "core/localization/app_language.h"
#include "data/audit/json_text.h"
#include "data/db/tables/currencies_table.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

// The audit trail stores actions, field names and values as the program keeps them: snake-case
// actions, ledger ids, amounts in minor units, moments as ISO text. This writes them for a person:
// actions and fields in the reader's language, ledgers by name, amounts as money of the base
// currency, moments in local time. Anything it does not know is written as stored.
class AuditValueText {
public:
    AuditValueText(AppLanguage language, QHash<std::int64_t, QString> ledgerNames, QHash<std::int64_t, QString> voucherNumbers,
                   std::optional<Currency> base);

    // The ids of the vouchers `value`, found at `path`, refers to, so their numbers can be looked up.
    static void collectVoucherIds(const QString& path, const Json& value, QSet<std::int64_t>& ids);

    QString action(const QString& stored) const;
    // A path such as "lines[1].amountMinor" as "Lines [1] › Amount".
    QString path(const QString& stored) const;
    // The value found at `path`: what it means depends on the field it belongs to.
    QString value(const QString& path, const Json& value) const;

    // 07/03/2025 09:05 in local time.
    static QString formatTimestamp(const QDateTime& moment);

private:
    QString field(const QString& key) const;
    QString render(const QString& key, const Json& value) const;
    QString ledger(const Json& value) const;
    QString voucher(const Json& value) const;
    QString money(const Json& value) const;
    QString moment(const Json& value) const;

    AppLanguage language_;
    QHash<std::int64_t, QString> ledgerNames_;
    QHash<std::int64_t, QString> voucherNumbers_;
    std::optional<Currency> base_;
};

#include "data/db/seed/default_chart_of_accounts.h"

#include "data/db/app_database.h"

namespace {

// Stored in English only; screens show a system group under its nature's localised name.
QString systemGroupName(LedgerNature nature) {
    switch (nature) {
    case LedgerNature::asset:
        return QStringLiteral("Assets");
    case LedgerNature::liability:
        return QStringLiteral("Liabilities");
    case LedgerNature::income:
        return QStringLiteral("Income");
    case LedgerNature::expense:
        return QStringLiteral("Expenses");
    case LedgerNature::equity:
        return QStringLiteral("Equity");
    }
    return {};
}

}  // namespace

void seedDefaultChartOfAccountsIfEmpty(AppDatabase& db, int decimalPlaces, const QString& baseCurrencyIsoCode,
                                       const QString& baseCurrencySymbol) {
    // The emptiness test runs inside the write transaction, so two connections seeding one file
    // at once cannot both find it empty.
    db.transaction([&] {
        if (!db.customSelect(QStringLiteral("SELECT 1 FROM currencies LIMIT 1")).empty()) return;

        auto currency = CurrenciesCompanion::insert(baseCurrencyIsoCode, baseCurrencySymbol);
        currency.decimalPlaces = std::int64_t{decimalPlaces};
        currency.isBaseCurrency = true;
        db.currencies().insert(currency);

        for (const LedgerNature nature : enumValues<LedgerNature>()) {
            auto group = LedgerGroupsCompanion::insert(systemGroupName(nature), nature);
            group.isSystemDefault = true;
            db.ledgerGroups().insert(group);
        }
    });
}

#pragma once

#include "data/import/import_plan.h"
#include "data/import/import_workbook.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

class AppDatabase;

// One planning pass of a workbook over the books as they stand: the masters sheets, then the
// vouchers, then the opening balances. Every content problem is recorded and planning goes on,
// so one pass lists them all; database failures propagate. Used once and dropped.
class ImportPlanner {
public:
    explicit ImportPlanner(AppDatabase& db);

    ImportPlan run(const ImportWorkbook& workbook);

private:
    struct ExistingLedger {
        std::int64_t id = 0;
        QString name;
        std::int64_t currencyId = 0;
        BigInt openingBalanceMinor{};
        bool maintainBillWise = false;
    };
    // (key form of the ledger's name, key form of the reference).
    using BillKey = std::pair<QString, QString>;
    // A row that survived the row checks of a sheet ordered parents first.
    struct TreeEntry {
        const ImportRow* row = nullptr;
        QString key;
        std::optional<QString> parent;
    };

    void readBooks();
    void planUnits(const std::vector<ImportRow>& rows);
    void planLocations(const std::vector<ImportRow>& rows);
    void planGroups(const std::vector<ImportRow>& rows);
    void planLedgers(ImportSheet sheet, const std::vector<ImportRow>& rows, QHash<QString, int>& seen);
    void checkVatLedgers();
    void planStockItems(const std::vector<ImportRow>& rows);
    void planVouchers(const std::vector<ImportRow>& rows);
    void checkVoucherNumbers();
    void checkOpeningBalances();

    // Voucher planning, in its own file.
    struct VoucherGroup;
    void planVoucherGroup(const VoucherGroup& group);
    // Each gives false after a problem; the line joins `draft` otherwise.
    bool planLedgerLine(const ImportRow& row, const QDate& rowDate, PlannedVoucher& draft);
    bool planStockLine(const ImportRow& row, PlannedVoucher& draft);
    // (role, treatment, rate), all absent for a row without VAT; nothing after a problem.
    std::optional<std::tuple<std::optional<VatLineRole>, std::optional<VatTreatment>, std::optional<double>>> vatOf(
        const ImportRow& row, VoucherType type);
    void trackBills();
    std::optional<double> rateToBase(std::int64_t currencyId, const QDate& date) const;

    std::vector<TreeEntry> parentsFirst(std::vector<TreeEntry> entries, const QSet<QString>& existing,
                                        const std::function<void(const TreeEntry&)>& reportUnknownParent,
                                        const std::function<void(const TreeEntry&)>& reportLoop) const;

    void problem(ImportProblemCode code, std::optional<ImportSheet> sheet, std::optional<int> row,
                 std::optional<QString> column = std::nullopt, QMap<QString, QString> arguments = {});
    std::optional<BigInt> whole(ImportSheet sheet, const ImportRow& row, const QString& key);
    std::optional<BigInt> amount(ImportSheet sheet, const ImportRow& row, const QString& key);
    std::optional<bool> yesNo(ImportSheet sheet, const ImportRow& row, const QString& key);
    bool unique(QHash<QString, int>& seen, const QSet<QString>& existing, ImportSheet sheet, const ImportRow& row,
                const QString& name);
    // An amount of 0 or more in the plan's decimal places that the books' columns can hold.
    std::optional<BigInt> readAmount(const QString& text) const;

    AppDatabase& db_;
    ImportPlan plan_;

    std::optional<std::int64_t> baseCurrencyId_;
    std::int64_t decimalPlaces_ = 2;
    // Upper-cased ISO code to currency id.
    QHash<QString, std::int64_t> currencyByCode_;
    QHash<QString, LedgerNature> existingGroupNatures_;
    std::vector<ExistingLedger> existingLedgers_;
    QSet<QString> existingLedgerKeys_;
    QSet<QString> existingUnitKeys_;
    QSet<QString> existingLocationKeys_;
    QSet<QString> existingItemKeys_;
    BigInt existingOpeningSum_{};

    QSet<QString> knownUnits_;
    QSet<QString> knownLocations_;
    QHash<QString, LedgerNature> knownNatures_;
    QSet<QString> knownItems_;
    QHash<QString, std::int64_t> ledgerCurrencies_;
    QSet<QString> billWiseLedgers_;
    std::map<std::int64_t, std::vector<std::pair<QDate, double>>> ratesByCurrency_;
};

#pragma once

#include "core/widgets/progress_ring.h"
#include "data/db/app_database.h"
#include "data/providers/active_company_controller.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "data/repositories/cost_centre_repository.h"
#include "data/repositories/fixed_asset_repository.h"
#include "data/repositories/new_voucher.h"
#include "data/repositories/operator_repository.h"
#include "data/repositories/recurring_voucher_repository.h"
#include "data/repositories/voucher_repository.h"
#include "features/shell/presentation/app_shell.h"
#include "features/shell/presentation/workspace/workspace_controller.h"
#include "l10n/app_localizations.h"
#include "support/screen_walker.h"
#include "support/test_app_window.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>

// What a user typed for each thing a tour's book holds.
struct TourNames {
    QString company, owner, clerk;
    QString cash, sales, purchases, rent, capital, customer, supplier, otherSupplier;
    QString item, godown, costCentre, recurringTemplate, employee, position, asset, voucherNumber, narration;
    // The number of the sale to the customer, which names the bill it opens, and of the rent paid.
    QString invoiceNumber, paymentNumber;

    // Everyday names.
    static TourNames plain() {
        return {"Acme Trading", "Sara", "Omar", "Cash", "Sales", "Purchases", "Rent", "Capital", "Al Noor Trading", "Gulf Supplies",
                "Noor Stores", "Sugar", "Main store", "Riyadh Branch", "Office rent", "Huda", "Clerk", "Delivery van", "J-1",
                "Owner's capital", "S-1", "P-1"};
    }
    // Names that hold what a label or a tool tip would read as markup: tags, a picture, an entity
    // and ampersands.
    static TourNames withMarkup() {
        return {QStringLiteral("<b>Acme</b> & Sons"), QStringLiteral("<i>Sara</i>"), QStringLiteral("<u>Omar</u> & Co"),
                QStringLiteral("<b>Cash</b> box"), QStringLiteral("<i>Sales</i>"), QStringLiteral("Purchases &lt;local&gt;"),
                QStringLiteral("<u>Rent</u>"), QStringLiteral("<s>Capital</s>"), QStringLiteral("<img src=\"noor.png\"> Noor"),
                QStringLiteral("<b>Gulf</b> Foods"), QStringLiteral("<i>Cheap</i> & Sons"), QStringLiteral("<b>Rice</b> 5kg"),
                QStringLiteral("<i>Annex</i> store"), QStringLiteral("<b>Riyadh</b> branch"), QStringLiteral("<i>Monthly</i> rent"),
                QStringLiteral("<b>Huda</b>"), QStringLiteral("<i>Clerk</i>"), QStringLiteral("<u>Van</u>"), QStringLiteral("<b>J-1</b>"),
                QStringLiteral("<i>Opening</i> capital & loan"), QStringLiteral("<b>S&1</b>"), QStringLiteral("<i>P-1</i>")};
    }
    QStringList all() const {
        return {company, owner, clerk, cash, sales, purchases, rent, capital, customer, supplier, otherSupplier,
                item, godown, costCentre, recurringTemplate, employee, position, asset, voucherNumber, narration, invoiceNumber, paymentNumber};
    }
};

// A company as a user leaves it after a few weeks: an owner and a clerk, cash, sales on credit to
// a customer, rent paid under a cost centre, an item bought from two suppliers at rising rates and
// kept in a store, a monthly template due today, an employee and a fixed asset. The journal that
// opens the books carries the typed number and narration. Written as the owner, who is signed out
// afterwards; the walker is told every name, as text the user typed.
struct TourBook {
    static inline const QString kOwnerPin = QStringLiteral("2468");

    std::int64_t owner = 0, clerk = 0, currency = 0;
    std::int64_t cash = 0, sales = 0, purchases = 0, rent = 0, capital = 0, customer = 0, supplier = 0, otherSupplier = 0;
    std::int64_t equipment = 0, depreciation = 0, accumulated = 0;
    std::int64_t item = 0, godown = 0, costCentre = 0, recurringTemplate = 0, employee = 0, asset = 0;
    // The journal with the typed number and narration.
    std::int64_t journal = 0;

    static TourBook write(TestAppWindow& run, const TourNames& names) {
        TourBook book;
        run.openCompany(names.company);
        CompanyScope& scope = *run.context().activeCompany().scope();
        AppDatabase& db = scope.database();
        book.owner = scope.operators().createFirstOperator(names.owner, kOwnerPin);
        run.context().operatorSession().signIn(book.owner);
        book.clerk = scope.operators().addOperator(book.owner, names.clerk, QStringLiteral("1357"), OperatorRole::accountant);
        book.currency = db.currencies().selectOne(QStringLiteral("WHERE is_base_currency = 1"))->id;

        const auto group = [&db](const char* name) {
            return db.customSelect(QStringLiteral("SELECT id FROM ledger_groups WHERE name = ?"), {name}).front().at(0).integer();
        };
        const auto ledger = [&](const QString& name, std::int64_t groupId, bool billWise = false) {
            auto holder = LedgersCompanion::insert(name, groupId, book.currency);
            holder.maintainBillWise = billWise;
            return db.ledgers().insert(holder);
        };
        auto bank = LedgerGroupsCompanion::insert(QStringLiteral("Cash and bank"), LedgerNature::asset);
        bank.isCashOrBank = true;
        bank.parentGroupId = group("Assets");
        book.cash = ledger(names.cash, db.ledgerGroups().insert(bank));
        book.sales = ledger(names.sales, group("Income"));
        book.purchases = ledger(names.purchases, group("Expenses"));
        book.rent = ledger(names.rent, group("Expenses"));
        book.capital = ledger(names.capital, group("Equity"));
        book.customer = ledger(names.customer, group("Assets"), true);
        auto terms = PartyTaxProfilesCompanion::insert(book.customer);
        terms.creditPeriodDays = std::int64_t{30};
        db.partyTaxProfiles().insert(terms);
        book.supplier = ledger(names.supplier, group("Liabilities"), true);
        book.otherSupplier = ledger(names.otherSupplier, group("Liabilities"), true);
        book.equipment = ledger(QStringLiteral("Equipment"), group("Assets"));
        book.depreciation = ledger(QStringLiteral("Depreciation"), group("Expenses"));
        book.accumulated = ledger(QStringLiteral("Accumulated depreciation"), group("Assets"));
        book.costCentre = scope.costCentres().create(names.costCentre, std::nullopt);

        const std::int64_t unit = db.units().insert(UnitsCompanion::insert(QStringLiteral("Piece"), QStringLiteral("pc")));
        book.godown = db.godowns().insert(GodownsCompanion::insert(names.godown));
        auto item = StockItemsCompanion::insert(names.item, unit);
        item.costingMethod = CostingMethod::fifo;
        // The thirty bought below, short of the level it is ordered again at.
        item.currentQtyMinor = BigInt(30);
        item.reorderLevelMinor = BigInt(100);
        book.item = db.stockItems().insert(item);

        int numbers = 0;
        const auto post = [&](VoucherType type, const QString& number, const QDate& date, std::int64_t debit, std::int64_t credit,
                              std::int64_t amount, std::optional<QString> narration = std::nullopt,
                              std::optional<std::int64_t> centre = std::nullopt) {
            ++numbers;
            return scope.vouchers().postVoucher(NewVoucher{
                .voucherType = type,
                .voucherNumber = number,
                .voucherDate = QDateTime(date, QTime(9, 0)),
                .narration = narration,
                .lines = {VoucherLineInput{.ledgerId = debit, .amountMinor = amount, .currencyId = book.currency, .costCentreId = centre},
                          VoucherLineInput{.ledgerId = credit, .amountMinor = -amount, .currencyId = book.currency, .lineOrder = 1,
                                           .costCentreId = centre}},
                .operatorId = book.owner,
                .acknowledgeDuplicateWarning = true,
                .acknowledgeCreditWarning = true,
                .acknowledgeDuplicateInvoiceWarning = true});
        };
        book.journal = post(VoucherType::journal, names.voucherNumber, QDate(2025, 6, 10), book.cash, book.capital, 5000000, names.narration);
        post(VoucherType::sales, names.invoiceNumber, QDate(2025, 5, 20), book.customer, book.sales, 1200000);
        post(VoucherType::payment, names.paymentNumber, QDate(2025, 6, 12), book.rent, book.cash, 300000, std::nullopt, book.costCentre);
        // The item bought from the supplier at 10.00 and then 11.00, and once from the other at 13.00.
        const auto buy = [&](std::int64_t from, std::int64_t rate, const QDate& date) {
            const std::int64_t amount = 10 * rate;
            const std::int64_t id = post(VoucherType::purchase, QStringLiteral("B-%1").arg(numbers + 1), date, book.purchases, from, amount);
            db.voucherInventoryLines().insert(VoucherInventoryLinesCompanion::insert(id, book.item, book.godown, 10, rate, amount));
        };
        buy(book.supplier, 1000, QDate(2025, 5, 2));
        buy(book.otherSupplier, 1300, QDate(2025, 5, 9));
        buy(book.supplier, 1100, QDate(2025, 6, 2));

        const std::vector<RecurringVoucherLineInput> lines{{book.rent, BigInt(150000), book.currency}, {book.cash, BigInt(-150000), book.currency}};
        book.recurringTemplate = scope.recurringVouchers().create(RecurrenceFrequency::monthly, lines, names.recurringTemplate, names.narration,
                                                                  QDateTime(run.now_.date(), QTime(0, 0)), VoucherType::payment);
        book.employee = db.employees().insert(
            EmployeesCompanion::insert(names.employee, names.position, BigInt(800000), QDateTime(QDate(2020, 6, 15), QTime(0, 0))));
        book.asset = scope.fixedAssets().create(NewFixedAsset{.name = names.asset,
                                                             .assetLedgerId = book.equipment,
                                                             .depreciationExpenseLedgerId = book.depreciation,
                                                             .accumulatedDepreciationLedgerId = book.accumulated,
                                                             .acquisitionDate = QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
                                                             .acquisitionCostMinor = BigInt(365000),
                                                             .usefulLifeYears = 5});
        run.context().operatorSession().clear();
        for (const QString& name : names.all()) ScreenWalker::rememberTypedText(name);
        for (const char* name : {"Cash and bank", "Equipment", "Depreciation", "Accumulated depreciation", "Piece", "pc"}) {
            ScreenWalker::rememberTypedText(QString::fromLatin1(name));
        }
        return book;
    }
};

// Whether `window` shows nothing still loading: no loading ring in view.
inline bool showsNoLoadingRing(const QWidget* window) {
    const QList<ProgressRing*> rings = window->findChildren<ProgressRing*>();
    return std::none_of(rings.begin(), rings.end(), [](const ProgressRing* ring) { return ring->isVisible(); });
}

// Lets the reads the screens of the open company have asked for finish and be shown. The
// database's worker runs its jobs in order, so a job of the test's own returns once those asked
// for before it have run; their answers then arrive as events, and an answer may ask for more.
// Then waits until no loading ring is left in `window`; false when one still is.
inline bool settleScreens(TestAppWindow& run, QWidget* window) {
    for (int round = 0; round < 4; ++round) {
        if (CompanyScope* scope = run.context().activeCompany().scope()) scope->database().onWorker([] {});
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    return QTest::qWaitFor([&] { return showsNoLoadingRing(window); }, 10000);
}

// Opens every kind of workspace tab in the signed-in window, one at a time and in the order of
// the kinds, waits until its screen has loaded, hands the screen to `visit`, and closes the tab.
inline void forEachWorkspaceTab(TestAppWindow& run, const std::function<void(WorkspaceTabType, QWidget* screen)>& visit) {
    auto* shell = qobject_cast<AppShell*>(run.window().currentScreen());
    ASSERT_NE(shell, nullptr) << "no operator is signed in";
    WorkspaceController& workspace = run.context().workspace();
    for (const WorkspaceTabType type : allWorkspaceTabTypes()) {
        SCOPED_TRACE(workspaceTabTypeName(type).toStdString());
        workspace.openNewTab(workspaceTabLabel(run.window().localizations(), type), type);
        QWidget* screen = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (screen = shell->activeScreen()) && screen->isVisible(); }, 10000)) << "no screen shown";
        EXPECT_TRUE(settleScreens(run, &run.window())) << "the screen is still loading";
        if (screen) visit(type, screen);
        workspace.closeActiveTab();
    }
}

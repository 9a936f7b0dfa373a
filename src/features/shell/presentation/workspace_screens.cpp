/*
 * Turns a tab's type into two separate answers: the permission check that guards the tab, and the
 * widget that fills it. Both are plain switches over WorkspaceTabType and keep no state, so they
 * can be called again whenever a role changes or a screen has to be rebuilt. The builder does not
 * consult the permission itself: a caller asks for the predicate first, tests the operator's role
 * against it, and builds only when it passes. The two lists are kept by hand and do not check each
 * other, so a new tab type has to be considered in both.
 */
#include "features/shell/presentation/workspace_screens.h"

#include "app/app_context.h"
#include "core/localization/accounting_labels.h"
#include "data/updates/update_version.h"
#include "features/backup/presentation/backup_restore_screen.h"
#include "features/company/presentation/company_profile_screen.h"
#include "features/company/presentation/year_end_closing_screen.h"
#include "features/currency/presentation/currency_screen.h"
#include "features/dashboard/presentation/dashboard_screen.h"
#include "features/data_import/presentation/data_import_screen.h"
#include "features/help/presentation/help_screen.h"
#include "features/intelligence/presentation/cash_forecast_screen.h"
#include "features/intelligence/presentation/collections_screen.h"
#include "features/hr/presentation/hr_payroll_screen.h"
#include "features/insights/presentation/continuous_audit_screen.h"
#include "features/integrity/presentation/data_integrity_audit_screen.h"
#include "features/intelligence/presentation/command_centre_screen.h"
#include "features/intelligence/presentation/margin_screen.h"
#include "features/intelligence/presentation/pulse_screen.h"
#include "features/intelligence/presentation/supplier_intelligence_screen.h"
#include "features/inventory/presentation/inventory_screen.h"
#include "features/ledgers/presentation/cost_centres_screen.h"
#include "features/ledgers/presentation/ledger_list_screen.h"
#include "features/operators/presentation/manage_operators_screen.h"
#include "features/reports/presentation/budgets_screen.h"
#include "features/reports/presentation/fixed_assets_screen.h"
#include "features/reports/presentation/reports_hub_screen.h"
#include "features/organization/presentation/approvals_screen.h"
#include "features/reconciliation/presentation/bank_reconciliation_screen.h"
#include "features/shell/presentation/placeholder_screen.h"
#include "features/updates/presentation/update_check_panel.h"
#include "features/vouchers/presentation/voucher_entry_screen.h"
#include "features/vouchers/presentation/recurring_vouchers_screen.h"
#include "features/vouchers/presentation/reference_voucher_entry_screen.h"
#include "features/zatca/presentation/zatca_invoice_screen.h"
#include "l10n/app_localizations.h"

// Hands back the address of a check and does not run it, so the caller supplies the role and must
// test for null before calling. For example, hrPayroll gives canManagePayroll, while ledgerList
// falls to the default and gives null.
OperatorPermissions::Predicate requiredRoleFor(WorkspaceTabType type) {
    switch (type) {
    // These four types share one permission, so a change to canManageCompanySettings opens or
    // closes them together.
    case WorkspaceTabType::yearEndClosing:
    case WorkspaceTabType::backupRestore:
    case WorkspaceTabType::dataImport:
    case WorkspaceTabType::companyProfile:
        return &OperatorPermissions::canManageCompanySettings;
    case WorkspaceTabType::hrPayroll: return &OperatorPermissions::canManagePayroll;
    case WorkspaceTabType::manageOperators: return &OperatorPermissions::canManageOperators;
    // Null means that no role is required. A type added to the enum without a case above lands
    // here and is ungated, and because of the default the compiler does not warn about the missing
    // case.
    default: return nullptr;
    }
}

// Only the type of the tab is read, so two tabs of the same type get separate screens built from
// the same arguments. The parent is passed to every screen, and Qt deletes a child widget together
// with its parent.
QWidget* buildWorkspaceScreen(const WorkspaceTab& tab, AppContext& context, CompanyScope& scope, QWidget* parent) {
    switch (tab.type) {
    case WorkspaceTabType::manageOperators: return new ManageOperatorsScreen(context, scope, parent);
    case WorkspaceTabType::hrPayroll: return new HrPayrollScreen(context, scope, parent);
    case WorkspaceTabType::ledgerList: return new LedgerListScreen(context, scope, parent);
    case WorkspaceTabType::currencies: return new CurrencyScreen(context, scope, parent);
    case WorkspaceTabType::costCentres: return new CostCentresScreen(context, scope, parent);
    case WorkspaceTabType::companyProfile: return new CompanyProfileScreen(context, scope, parent);
    case WorkspaceTabType::yearEndClosing: return YearEndClosingScreen::withYearClose(context, scope, parent);
    case WorkspaceTabType::backupRestore: return new BackupRestoreScreen(context, scope, parent);
    case WorkspaceTabType::dataImport: return new DataImportScreen(scope, parent);
    case WorkspaceTabType::dashboard: return new DashboardScreen(context, scope, parent);
    case WorkspaceTabType::continuousAudit: return new ContinuousAuditScreen(context, scope, parent);
    case WorkspaceTabType::budgets: return new BudgetsScreen(context, scope, parent);
    case WorkspaceTabType::fixedAssets: return new FixedAssetsScreen(context, scope, parent);
    case WorkspaceTabType::approvals: return new ApprovalsScreen(context, scope, parent);
    case WorkspaceTabType::reports: return new ReportsHubScreen(context, scope, parent);
    case WorkspaceTabType::inventory: return new InventoryScreen(context, scope, parent);
    case WorkspaceTabType::zatcaInvoicing: return new ZatcaInvoiceScreen(context, scope, parent);
    case WorkspaceTabType::dataIntegrityAudit: return new DataIntegrityAuditScreen(context, scope, parent);
    case WorkspaceTabType::commandCentre: return new CommandCentreScreen(context, scope, parent);
    case WorkspaceTabType::pulse: return new PulseScreen(context, scope, parent);
    case WorkspaceTabType::cashForecast: return new CashForecastScreen(context, scope, parent);
    case WorkspaceTabType::collections: return new CollectionsScreen(context, scope, parent);
    case WorkspaceTabType::bankReconciliation: return new BankReconciliationScreen(context, scope, parent);
    case WorkspaceTabType::marginIntelligence: return new MarginScreen(context, scope, parent);
    case WorkspaceTabType::supplierIntelligence: return new SupplierIntelligenceScreen(context, scope, parent);
    case WorkspaceTabType::contra:
    case WorkspaceTabType::payment:
    case WorkspaceTabType::receipt:
    case WorkspaceTabType::journal:
    case WorkspaceTabType::sales:
    case WorkspaceTabType::purchase:
    case WorkspaceTabType::creditNote:
    // The eight types above share one screen and differ only in the voucher type passed to it. The
    // result of voucherTypeOf is dereferenced without a test, so a type may join this group only
    // if voucherTypeOf has a value for it.
    case WorkspaceTabType::debitNote: return new VoucherEntryScreen(context, scope, *voucherTypeOf(tab.type), parent);
    // This type and the next three name their VoucherType directly and do not go through
    // voucherTypeOf.
    case WorkspaceTabType::salesOrder: return new ReferenceVoucherEntryScreen(context, scope, VoucherType::salesOrder, parent);
    case WorkspaceTabType::purchaseOrder: return new ReferenceVoucherEntryScreen(context, scope, VoucherType::purchaseOrder, parent);
    case WorkspaceTabType::deliveryNote: return new ReferenceVoucherEntryScreen(context, scope, VoucherType::deliveryNote, parent);
    case WorkspaceTabType::receiptNote: return new ReferenceVoucherEntryScreen(context, scope, VoucherType::receiptNote, parent);
    case WorkspaceTabType::recurringVouchers: return new RecurringVouchersScreen(context, scope, parent);
    // The braces give the local variable its own scope; without them the jump to the default label
    // would cross its initialisation, which C++ rejects.
    case WorkspaceTabType::help: {
        auto* help = new HelpScreen(parent);
        // HelpScreen receives neither context nor scope, so the panel that needs the update
        // options is made here and put into the slot the screen offers. Its parent is the help
        // screen, so it is destroyed along with it.
        help->updatePanelSlot()->addWidget(new UpdateCheckPanel(programVersion(), context.updateCheckOptions(), help));
        return help;
    }
    // Leaves the switch for the placeholder below, so a type without a case still gets a widget.
    default: break;
    }
    // Kinds whose screens are not built yet show their title.
    return new PlaceholderScreen(workspaceTabLabelEnglish(tab.type),
                                 workspaceTabLabel(lookupAppLocalizations(QLocale(QLocale::Arabic)), tab.type), parent);
}

#pragma once

#include "data/db/enums.h"

#include <QString>

#include <array>
#include <optional>

class AppLocalizations;

// The kinds of screen a workspace tab can show. The first eight and values 24 to 27 carry the
// names of the voucher types they enter.
enum class WorkspaceTabType {
    contra, payment, receipt, journal, sales, purchase, creditNote, debitNote,
    ledgerList, reports, dashboard, yearEndClosing, backupRestore, zatcaInvoicing, inventory, currencies,
    approvals, bankReconciliation, dataImport, help, manageOperators, hrPayroll, companyProfile,
    dataIntegrityAudit, salesOrder, purchaseOrder, deliveryNote, receiptNote, costCentres, recurringVouchers,
    budgets, fixedAssets, commandCentre, collections, supplierIntelligence, cashForecast, marginIntelligence,
    continuousAudit, pulse
};

inline constexpr int kWorkspaceTabTypeCount = 39;

// Every value in declaration order.
std::array<WorkspaceTabType, kWorkspaceTabTypeCount> allWorkspaceTabTypes();

// The value's name, e.g. "creditNote".
QString workspaceTabTypeName(WorkspaceTabType type);

// The label shown in the tab strip, the status bar and wherever the kind of screen is named; also
// the title the shell's menus open a tab with.
QString workspaceTabLabel(const AppLocalizations& localizations, WorkspaceTabType type);
QString workspaceTabLabelEnglish(WorkspaceTabType type);

// The kinds of which at most one tab is open: opening another re-activates it.
bool isSingleInstance(WorkspaceTabType type);

// The tab type of the same name as a voucher type.
WorkspaceTabType workspaceTabTypeFor(VoucherType type);
// The voucher type a voucher-entry tab type enters, or none for every other type.
std::optional<VoucherType> voucherTypeOf(WorkspaceTabType type);

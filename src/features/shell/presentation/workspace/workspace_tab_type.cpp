/*
 * Answers questions about a tab type from one constant table, and converts between tab types and
 * voucher types. The name, both labels and the single-instance flag are read through infoOf(),
 * which uses the enum value as the row index. The voucher conversions use no table: they rely on
 * the numeric positions of the first eight types and on explicit cases for the four order and note
 * types. Reordering the enum therefore affects both the table and the casts.
 */
#include "features/shell/presentation/workspace/workspace_tab_type.h"

#include "l10n/app_localizations.h"

namespace {

struct TabTypeInfo {
    // Plain ASCII, spelled like the enum value; the two labels are UTF-8.
    const char* name;
    const char* english;
    const char* arabic;
    bool singleInstance;
};

// Rows must stand in the enum's declaration order, since nothing in a row ties it to its value:
// creditNote is 6 and reads the seventh row. A row too many does not compile, but a missing one
// leaves a zeroed last entry with null texts and no single-instance flag.
constexpr std::array<TabTypeInfo, kWorkspaceTabTypeCount> kInfo{{
    {"contra", "Contra", "تحويل داخلي", false},
    {"payment", "Payment", "دفع", false},
    {"receipt", "Receipt", "قبض", false},
    {"journal", "Journal", "قيد يومية", false},
    {"sales", "Sales", "مبيعات", false},
    {"purchase", "Purchase", "مشتريات", false},
    {"creditNote", "Credit Note", "إشعار دائن", false},
    {"debitNote", "Debit Note", "إشعار مدين", false},
    {"ledgerList", "Ledgers", "دفتر الأستاذ", true},
    {"reports", "Report Hub", "مركز التقارير", true},
    {"dashboard", "Dashboard", "لوحة التحكم", true},
    {"yearEndClosing", "Year-End Closing", "إقفال السنة المالية", true},
    {"backupRestore", "Backup & Restore", "النسخ الاحتياطي والاستعادة", true},
    {"zatcaInvoicing", "e-Invoicing (ZATCA)", "الفوترة الإلكترونية (زاتكا)", true},
    {"inventory", "Stock Items", "أصناف المخزون", true},
    {"currencies", "Currencies & Exchange Rates", "العملات وأسعار الصرف", true},
    {"approvals", "Approvals", "الموافقات", false},
    {"bankReconciliation", "Bank Reconciliation", "مطابقة البنك", false},
    {"dataImport", "Import from Excel", "الاستيراد من Excel", false},
    {"help", "Help", "المساعدة", false},
    {"manageOperators", "Manage Operators", "إدارة المشغّلين", false},
    {"hrPayroll", "HR & Payroll", "الموارد البشرية والرواتب", false},
    {"companyProfile", "Company Settings", "إعدادات الشركة", false},
    {"dataIntegrityAudit", "Data Integrity Audit", "تدقيق سلامة البيانات", false},
    {"salesOrder", "Sales Order", "أمر بيع", false},
    {"purchaseOrder", "Purchase Order", "أمر شراء", false},
    {"deliveryNote", "Delivery Note", "إذن تسليم", false},
    {"receiptNote", "Receipt Note", "إذن استلام", false},
    {"costCentres", "Cost Centres", "مراكز التكلفة", false},
    {"recurringVouchers", "Recurring Vouchers", "المستندات المتكررة", false},
    {"budgets", "Budgets", "الميزانيات", false},
    {"fixedAssets", "Fixed Assets", "الأصول الثابتة", false},
    {"commandCentre", "Financial Command Centre", "مركز القيادة المالي", false},
    {"collections", "Collections Intelligence", "ذكاء التحصيل", false},
    {"supplierIntelligence", "Supplier Intelligence", "ذكاء الموردين", false},
    {"cashForecast", "Cash Flow Forecast", "توقعات التدفق النقدي", false},
    {"marginIntelligence", "Margin Intelligence", "ذكاء هوامش الربح", false},
    {"continuousAudit", "Continuous Audit", "التدقيق المستمر", false},
    {"pulse", "Kelvaro Pulse", "نبض كلفارو", false},
}};

// at() throws std::out_of_range for a value beyond the table, such as an enum value added without
// raising kWorkspaceTabTypeCount.
const TabTypeInfo& infoOf(WorkspaceTabType type) { return kInfo.at(static_cast<std::size_t>(type)); }

}  // namespace

std::array<WorkspaceTabType, kWorkspaceTabTypeCount> allWorkspaceTabTypes() {
    std::array<WorkspaceTabType, kWorkspaceTabTypeCount> all{};
    // The casts rely on the enum running from 0 without gaps, here 0 to 38.
    for (int i = 0; i < kWorkspaceTabTypeCount; ++i) all[static_cast<std::size_t>(i)] = static_cast<WorkspaceTabType>(i);
    return all;
}

QString workspaceTabTypeName(WorkspaceTabType type) { return QString::fromLatin1(infoOf(type).name); }

QString workspaceTabLabel(const AppLocalizations& localizations, WorkspaceTabType type) {
    return localizations.text(QString::fromUtf8(infoOf(type).english), QString::fromUtf8(infoOf(type).arabic));
}

QString workspaceTabLabelEnglish(WorkspaceTabType type) { return QString::fromUtf8(infoOf(type).english); }

// The controller's openNewTab asks this before it creates a tab; a true flag makes it look for an
// open tab of the type first.
bool isSingleInstance(WorkspaceTabType type) { return infoOf(type).singleInstance; }

// The four types with cases need them because their tab types stand at 24 to 27, apart from the
// first eight. A voucher type without a case is converted by its number alone, so a new one needs
// a case unless its position matches its tab type's.
WorkspaceTabType workspaceTabTypeFor(VoucherType type) {
    switch (type) {
    case VoucherType::salesOrder: return WorkspaceTabType::salesOrder;
    case VoucherType::purchaseOrder: return WorkspaceTabType::purchaseOrder;
    case VoucherType::deliveryNote: return WorkspaceTabType::deliveryNote;
    case VoucherType::receiptNote: return WorkspaceTabType::receiptNote;
    default:
        // The eight accounting types share their positions with the first eight tab types.
        return static_cast<WorkspaceTabType>(static_cast<int>(type));
    }
}

// The reverse of workspaceTabTypeFor; a pair added to one must be added to the other.
std::optional<VoucherType> voucherTypeOf(WorkspaceTabType type) {
    const int index = static_cast<int>(type);
    // Must be tested before the switch, which has no cases for the accounting types: debitNote is
    // 7 and is cast, while ledgerList is 8, matches no case and gives none.
    if (index < 8) return static_cast<VoucherType>(index);
    switch (type) {
    case WorkspaceTabType::salesOrder: return VoucherType::salesOrder;
    case WorkspaceTabType::purchaseOrder: return VoucherType::purchaseOrder;
    case WorkspaceTabType::deliveryNote: return VoucherType::deliveryNote;
    case WorkspaceTabType::receiptNote: return VoucherType::receiptNote;
    default: return std::nullopt;
    }
}

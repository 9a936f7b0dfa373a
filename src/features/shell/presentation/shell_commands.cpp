// The shell's command list: what the palette offers, registered after the first frame and again
// whenever the operator's role changes.
#include "app/app_context.h"
#include "core/preferences/locale_controller.h"
#include "core/preferences/theme_mode_controller.h"
#include "data/providers/active_company_controller.h"
#include "data/providers/operator_session_controller.h"
#include "features/operators/presentation/pin_dialogs.h"
#include "features/shell/presentation/app_shell.h"
#include "features/shell/presentation/command_palette/command_registry.h"
#include "features/shell/presentation/workspace/workspace_controller.h"
#include "l10n/app_localizations.h"

namespace {

using T = WorkspaceTabType;

// Which roles are offered a command. canOpenRule asks canOpen about the tab type, so the palette
// and the keyboard map share that rule; managerOrOwner looks at the role alone.
enum class Condition { always, canOpenRule, managerOrOwner };

// One row of the tab command table. The texts are plain pointers, so they must point at storage
// that lasts as long as the table, as string literals do. They stay untranslated here; the
// language is chosen when the row is turned into a PaletteCommand.
struct CommandDef {
    const char* id;
    const char* english;
    const char* arabic;
    std::vector<const char*> keywords;
    // registerCommands reads this without checking it, so every row of tabCommands must name a
    // type.
    std::optional<WorkspaceTabType> opens;
    Condition condition = Condition::always;
};

// Commands that open a tab, in the palette's order; the other commands follow them.
const std::vector<CommandDef>& tabCommands() {
    // Built on the first call and shared afterwards. Each id must stay unique and stable, because
    // it is also the key by which a command is withdrawn when the role changes. Rows that leave
    // out the last value get Condition::always.
    static const std::vector<CommandDef> all{
        {"open-contra", "New Contra Voucher", "قيد تحويل داخلي جديد", {"contra", "voucher"}, T::contra},
        {"open-payment", "New Payment Voucher", "سند دفع جديد", {"payment", "voucher"}, T::payment},
        {"open-receipt", "New Receipt Voucher", "سند قبض جديد", {"receipt", "voucher"}, T::receipt},
        {"open-journal", "New Journal Voucher", "قيد يومية جديد", {"journal", "voucher"}, T::journal},
        {"open-sales", "New Sales Voucher", "فاتورة مبيعات جديدة", {"sales", "voucher"}, T::sales},
        {"open-purchase", "New Purchase Voucher", "فاتورة مشتريات جديدة", {"purchase", "voucher"}, T::purchase},
        {"open-credit-note", "New Credit Note", "إشعار دائن جديد", {"credit", "note", "voucher", "sales", "return"}, T::creditNote},
        {"open-debit-note", "New Debit Note", "إشعار مدين جديد", {"debit", "note", "voucher", "purchase", "return"}, T::debitNote},
        {"open-sales-order", "New Sales Order", "أمر بيع جديد", {"sales", "order", "quotation", "inventory"}, T::salesOrder},
        {"open-purchase-order", "New Purchase Order", "أمر شراء جديد", {"purchase", "order", "inventory"}, T::purchaseOrder},
        {"open-delivery-note", "New Delivery Note", "إذن تسليم جديد", {"delivery", "note", "dispatch", "inventory"}, T::deliveryNote},
        {"open-receipt-note", "New Receipt Note", "إذن استلام جديد", {"receipt", "note", "goods", "inward", "inventory"}, T::receiptNote},
        {"open-cost-centres", "Cost Centres", "مراكز التكلفة", {"cost", "centre", "center", "department", "project", "branch", "masters"}, T::costCentres},
        {"open-recurring-vouchers", "Recurring Vouchers", "المستندات المتكررة", {"recurring", "template", "schedule", "rent", "subscription", "installment"}, T::recurringVouchers},
        {"open-budgets", "Budgets", "الميزانيات", {"budget", "target", "plan", "forecast", "reports"}, T::budgets},
        {"open-command-centre", "Financial Command Centre", "مركز القيادة المالي", {"intelligence", "command", "centre", "center", "insight", "financial"}, T::commandCentre},
        {"open-collections", "Collections Intelligence", "ذكاء التحصيل", {"collections", "receivable", "overdue", "chase", "debtor", "credit"}, T::collections, Condition::canOpenRule},
        {"open-supplier-intelligence", "Supplier Intelligence", "ذكاء الموردين", {"supplier", "price", "vendor", "purchase", "increase", "duplicate"}, T::supplierIntelligence, Condition::canOpenRule},
        {"open-pulse", "Kelvaro Pulse", "نبض كلفارو", {"pulse", "health", "score", "financial health", "overview"}, T::pulse},
        {"open-margin-intelligence", "Margin Intelligence", "ذكاء هوامش الربح", {"margin", "profit", "profitability", "leakage", "cogs", "gross"}, T::marginIntelligence, Condition::canOpenRule},
        {"open-continuous-audit", "Continuous Audit", "التدقيق المستمر", {"audit", "continuous", "forensic", "fraud", "unusual", "review"}, T::continuousAudit, Condition::canOpenRule},
        {"open-cash-forecast", "Cash Flow Forecast", "توقعات التدفق النقدي", {"cash", "forecast", "flow", "projection", "liquidity", "shortfall", "what-if"}, T::cashForecast, Condition::canOpenRule},
        {"open-fixed-assets", "Fixed Assets", "الأصول الثابتة", {"fixed", "asset", "depreciation", "equipment", "vehicle", "furniture"}, T::fixedAssets},
        {"open-ledgers", "Open Ledgers", "فتح دفتر الأستاذ", {"ledgers", "accounts", "groups", "masters"}, T::ledgerList},
        {"open-inventory", "Open Stock Items", "فتح أصناف المخزون", {"stock", "inventory", "items", "godown", "unit", "masters"}, T::inventory},
        {"open-currencies", "Currencies & Exchange Rates", "العملات وأسعار الصرف", {"currency", "currencies", "exchange", "rate", "multi-currency", "masters"}, T::currencies},
        {"open-reports", "Open Reports", "فتح التقارير", {"reports", "trial balance", "p&l", "balance sheet", "day book"}, T::reports},
        {"open-approvals", "Approvals", "الموافقات", {"approvals", "approve", "reject", "threshold", "organization"}, T::approvals},
        {"open-bank-reconciliation", "Bank Reconciliation", "مطابقة البنك", {"bank", "reconciliation", "reconcile", "statement"}, T::bankReconciliation},
        {"open-data-import", "Import from Excel", "الاستيراد من Excel", {"import", "excel", "migrate", "masters", "opening"}, T::dataImport, Condition::managerOrOwner},
        {"open-hr-payroll", "HR & Payroll", "الموارد البشرية والرواتب", {"hr", "payroll", "employee", "salary", "commission", "eosb"}, T::hrPayroll},
        {"open-help", "Help & Documentation", "المساعدة والتوثيق", {"help", "documentation", "docs", "guide", "how to"}, T::help},
        {"open-dashboard", "Open Dashboard", "فتح لوحة التحكم", {"dashboard", "home", "ai", "agent"}, T::dashboard},
    };
    return all;
}

// Decides whether a row is offered to this role. An empty role never equals manager or owner, so
// managerOrOwner refuses it, while canOpenRule passes it on to canOpen, which treats it as a
// viewer.
bool holds(Condition condition, std::optional<OperatorRole> role, WorkspaceTabType type) {
    switch (condition) {
    case Condition::always: return true;
    case Condition::canOpenRule: return canOpen(role, type);
    case Condition::managerOrOwner: return role == OperatorRole::manager || role == OperatorRole::owner;
    }
    // The switch answers for each enumerator, so this covers only a value outside the enum, and
    // refuses it.
    return false;
}

// Turns one definition into a palette command in the language of l. English, Arabic and keywords
// are read as UTF-8, which the Arabic needs; id and shortcut are read as Latin-1 and so must stay
// within it. The keywords are not translated, so the same words go along in both languages.
PaletteCommand command(const AppLocalizations& l, const char* id, const char* english, const char* arabic,
                       const char* shortcut, const std::vector<const char*>& keywords, std::function<void()> action) {
    QStringList words;
    for (const char* k : keywords) words << QString::fromUtf8(k);
    // A null shortcut becomes an empty optional rather than an empty string, so "no key" stays
    // distinct from a key text.
    return {QString::fromLatin1(id), l.text(QString::fromUtf8(english), QString::fromUtf8(arabic)),
            shortcut ? std::optional(QString::fromLatin1(shortcut)) : std::nullopt, words, std::move(action)};
}

}  // namespace

// Rebuilds the whole list for the current role and language. The tab rows are sorted into those
// the role may open and those it may not; the refused ids are unregistered, the fixed commands are
// appended, and everything is registered in one call. It has to run again after a role change,
// because the conditions are tested here and not when a command is run.
void AppShell::registerCommands() {
    const AppLocalizations* found = AppLocalizations::of(this);
    // Without localizations no label can be built, so the registry is left exactly as it was.
    if (!found) return;
    const AppLocalizations l = *found;
    CommandRegistry& registry = context_.commandRegistry();
    // The actions keep workspace, context and scope as plain pointers, so these objects must live
    // as long as a registered command can still be run.
    WorkspaceController* workspace = &workspace_;
    AppContext* context = &context_;

    // Ids this role may not have. An earlier run for another role may have registered them, and
    // leaving them out of the new list would not by itself take them away.
    QSet<QString> withdrawn;
    std::vector<PaletteCommand> commands;
    for (const CommandDef& def : tabCommands()) {
        const WorkspaceTabType type = *def.opens;
        if (!holds(def.condition, role_, type)) {
            withdrawn.insert(QString::fromLatin1(def.id));
            continue;
        }
        // The tab's title is its own label and not the command's: "open-sales" reads "New Sales
        // Voucher" in the palette but opens a tab titled by workspaceTabLabel. It is looked up now
        // and captured as text, so the action passes the title in the language of this run.
        const QString title = workspaceTabLabel(l, type);
        // No shortcut is given here because it is filled in just below from the keyboard map. A
        // type without a key there, such as one with no openTab entry, ends up with none.
        PaletteCommand opens = command(l, def.id, def.english, def.arabic, nullptr, def.keywords,
                                       [workspace, title, type] { workspace->openNewTab(title, type); });
        // The key shown is the one the shell's map gives the type.
        opens.shortcut = shortcutTextFor(type);
        commands.push_back(std::move(opens));
    }
    // Each id went either into this set or into commands, so nothing removed here is put back
    // below. After a change from manager to viewer, for example, "open-data-import" is withdrawn
    // at this point.
    registry.unregister(withdrawn);

    // Makes the action for a fixed command that opens a tab. The reference to l is used only while
    // this function runs; the returned action owns its title and type, so it can safely be called
    // later.
    const auto openTab = [workspace, &l](WorkspaceTabType type) {
        return [workspace, title = workspaceTabLabel(l, type), type] { workspace->openNewTab(title, type); };
    };
    // The PIN dialog needs the shell as its parent, and the command may outlive the shell. The
    // QPointer turns null when the shell is destroyed, and the action then does nothing.
    QPointer<AppShell> shell(this);
    CompanyScope* scope = &scope_;
    // From here on the shortcut texts are written by hand instead of being looked up. Where the
    // key also stands in the keyboard map, as Ctrl+Alt+O does for switching the company, a change
    // there must be repeated here or the palette will show the old key.
    commands.push_back(command(l, "toggle-theme", "Toggle Light/Dark Theme", "تبديل المظهر الفاتح/الداكن", "g t",
                               {"theme", "dark", "light"}, [context] { context->themeMode().toggle(); }));
    commands.push_back(command(l, "toggle-language", "Toggle English/Arabic", "تبديل الإنجليزية/العربية", "g l",
                               {"language", "locale", "arabic", "english", "en", "ar"}, [context] { context->locale().toggle(); }));
    // Switching only resets the active company; no company is chosen here. Switching the user
    // below works the same way, by clearing the operator session.
    commands.push_back(command(l, "switch-company", "Switch Company", "تبديل الشركة", "Ctrl+Alt+O",
                               {"company", "switch", "workspace", "utilities"}, [context] { context->activeCompany().reset(); }));
    commands.push_back(command(l, "switch-user", "Switch User", "تبديل المستخدم", "Ctrl+Alt+U",
                               {"user", "operator", "switch", "login", "utilities"}, [context] { context->operatorSession().clear(); }));
    commands.push_back(command(l, "change-my-pin", "Change my PIN", "تغيير رقمي السري", nullptr,
                               {"pin", "password", "operator", "change", "utilities"}, [context, scope, shell] {
                                   if (shell) showChangeOwnPinDialog(*context, *scope, shell);
                               }));
    commands.push_back(command(l, "company-settings", "Company Settings", "إعدادات الشركة", "Ctrl+Alt+S",
                               {"company", "settings", "invoice", "letterhead", "bank", "vat", "profile"}, openTab(T::companyProfile)));
    commands.push_back(command(l, "data-integrity-audit", "Data Integrity Audit", "تدقيق سلامة البيانات", "Ctrl+Alt+H",
                               {"audit", "integrity", "check", "reconcile", "health", "utilities"}, openTab(T::dataIntegrityAudit)));
    commands.push_back(command(l, "year-end-closing", "Year-End Closing", "إقفال السنة المالية", "Ctrl+Alt+F",
                               {"year", "end", "closing", "fiscal", "utilities"}, openTab(T::yearEndClosing)));
    commands.push_back(command(l, "backup-restore", "Backup & Restore", "النسخ الاحتياطي والاستعادة", "Ctrl+Alt+B",
                               {"backup", "restore", "utilities"}, openTab(T::backupRestore)));
    commands.push_back(command(l, "zatca-invoicing", "e-Invoicing (ZATCA)", "الفوترة الإلكترونية (زاتكا)", "Ctrl+Alt+T",
                               {"zatca", "invoice", "e-invoicing", "vat", "qr", "compliance"}, openTab(T::zatcaInvoicing)));
    // The palette's own close leaves the focus where the toolkit puts it.
    commands.push_back(command(l, "close-tab", "Close Current Tab", "إغلاق التبويب الحالي", "Ctrl+Shift+X", {"close", "tab"},
                               [workspace] { workspace->closeActiveTab(); }));
    // The flag gives the direction: true for the next tab, false for the previous one. The
    // keyboard map has two keys for each direction, and no key text is given here for either.
    commands.push_back(command(l, "next-tab", "Next Tab", "التبويب التالي", nullptr, {"next", "tab", "cycle"},
                               [workspace] { workspace->cycleTab(true); }));
    commands.push_back(command(l, "previous-tab", "Previous Tab", "التبويب السابق", nullptr, {"previous", "tab", "cycle"},
                               [workspace] { workspace->cycleTab(false); }));
    // The order of the vector is the palette's order: the tab commands as in their table, then the
    // fixed ones. The list is moved, so it must not be used after this call.
    registry.registerAll(std::move(commands));
}

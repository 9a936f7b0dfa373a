/*
 * Holds one table of the shell's keys and answers from it which shortcuts a role has and which key
 * text belongs to a tab type or effect. The table's texts are parsed into key and modifiers on
 * demand, and a press is then compared by ShellShortcut::matches. The same code decides which
 * navigation a tab type gets and which roles may open the restricted tabs; canOpen serves both the
 * table and callers outside it.
 */
#include "features/shell/presentation/shell_keyboard_map.h"

#include "data/intelligence/intelligence_permissions.h"

#include <QKeySequence>

namespace {

using Effect = ShellShortcut::Effect;
using T = WorkspaceTabType;

// The modifiers that count in a comparison. Others, such as the keypad flag, are masked out so
// that they cannot spoil a match.
constexpr Qt::KeyboardModifiers kRelevant = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier;

// Who has a shortcut. canOpenRule leaves the answer to canOpen for the row's tab type; the other
// values are decided from the role alone.
enum class Only { everyone, canOpenRule, managerOrOwner, owner };

// One row of the key table. An openTab row carries a type and a title; for the other effects both
// are empty. A canOpenRule row must have a type, since allowed reads it unchecked.
struct Entry {
    const char* keys;
    Effect effect;
    std::optional<WorkspaceTabType> type;
    const char* title;
    Only only;
};

const std::vector<Entry>& entries() {
    // Where several keys do the same thing, their order matters: the first row is the one shown as
    // text. closeTab has Ctrl+W, Alt+W and Ctrl+Shift+X, and shortcutTextFor gives "Ctrl+W".
    static const std::vector<Entry> table{
        {"Ctrl+K", Effect::openPalette, {}, "", Only::everyone},
        {"Alt+G", Effect::openPalette, {}, "", Only::everyone},
        {"F4", Effect::openTab, T::contra, "Contra", Only::everyone},
        {"F5", Effect::openTab, T::payment, "Payment", Only::everyone},
        {"F6", Effect::openTab, T::receipt, "Receipt", Only::everyone},
        {"F7", Effect::openTab, T::journal, "Journal", Only::everyone},
        {"F8", Effect::openTab, T::sales, "Sales", Only::everyone},
        {"F9", Effect::openTab, T::purchase, "Purchase", Only::everyone},
        {"Ctrl+F8", Effect::openTab, T::creditNote, "Credit Note", Only::everyone},
        {"Ctrl+F9", Effect::openTab, T::debitNote, "Debit Note", Only::everyone},
        {"Ctrl+Alt+G", Effect::openTab, T::salesOrder, "Sales Order", Only::everyone},
        {"Ctrl+Alt+J", Effect::openTab, T::purchaseOrder, "Purchase Order", Only::everyone},
        {"F1", Effect::openTab, T::help, "Help", Only::everyone},
        {"Ctrl+Alt+L", Effect::openTab, T::ledgerList, "Ledgers", Only::everyone},
        {"Ctrl+Alt+I", Effect::openTab, T::inventory, "Stock Items", Only::everyone},
        {"Ctrl+Alt+E", Effect::openTab, T::currencies, "Currencies & Exchange Rates", Only::everyone},
        {"Ctrl+Alt+R", Effect::openTab, T::reports, "Report Hub", Only::everyone},
        {"Ctrl+Alt+D", Effect::openTab, T::dashboard, "Dashboard", Only::everyone},
        {"Ctrl+Alt+T", Effect::openTab, T::zatcaInvoicing, "e-Invoicing (ZATCA)", Only::everyone},
        {"Ctrl+Alt+N", Effect::openTab, T::approvals, "Approvals", Only::everyone},
        {"Ctrl+Alt+K", Effect::openTab, T::bankReconciliation, "Bank Reconciliation", Only::everyone},
        {"Ctrl+Alt+Shift+B", Effect::openTab, T::budgets, "Budgets", Only::everyone},
        {"Ctrl+Alt+Shift+A", Effect::openTab, T::fixedAssets, "Fixed Assets", Only::everyone},
        {"Ctrl+Alt+Shift+C", Effect::openTab, T::costCentres, "Cost Centres", Only::everyone},
        {"Ctrl+Alt+Shift+R", Effect::openTab, T::recurringVouchers, "Recurring Vouchers", Only::everyone},
        {"Ctrl+Alt+Shift+D", Effect::openTab, T::deliveryNote, "Delivery Note", Only::everyone},
        {"Ctrl+Alt+Shift+N", Effect::openTab, T::receiptNote, "Receipt Note", Only::everyone},
        {"Ctrl+Alt+Shift+I", Effect::openTab, T::commandCentre, "Financial Command Centre", Only::everyone},
        {"Ctrl+Alt+Shift+O", Effect::openTab, T::collections, "Collections Intelligence", Only::canOpenRule},
        {"Ctrl+Alt+Shift+U", Effect::openTab, T::supplierIntelligence, "Supplier Intelligence", Only::canOpenRule},
        {"Ctrl+Alt+Shift+F", Effect::openTab, T::cashForecast, "Cash Flow Forecast", Only::canOpenRule},
        {"Ctrl+Alt+Shift+M", Effect::openTab, T::marginIntelligence, "Margin Intelligence", Only::canOpenRule},
        {"Ctrl+Alt+Shift+G", Effect::openTab, T::continuousAudit, "Continuous Audit", Only::canOpenRule},
        {"Ctrl+Alt+Shift+P", Effect::openTab, T::pulse, "Kelvaro Pulse", Only::everyone},
        {"Ctrl+Alt+F", Effect::openTab, T::yearEndClosing, "Year-End Closing", Only::managerOrOwner},
        {"Ctrl+Alt+B", Effect::openTab, T::backupRestore, "Backup & Restore", Only::everyone},
        {"Ctrl+Alt+S", Effect::openTab, T::companyProfile, "Company Settings", Only::everyone},
        {"Ctrl+Alt+H", Effect::openTab, T::dataIntegrityAudit, "Data Integrity Audit", Only::everyone},
        {"Ctrl+Alt+O", Effect::switchCompany, {}, "", Only::everyone},
        {"Ctrl+Alt+U", Effect::switchUser, {}, "", Only::everyone},
        {"Ctrl+Alt+M", Effect::openTab, T::manageOperators, "Manage Operators", Only::owner},
        {"Ctrl+Alt+P", Effect::openTab, T::hrPayroll, "HR & Payroll", Only::managerOrOwner},
        {"Ctrl+W", Effect::closeTab, {}, "", Only::everyone},
        {"Alt+W", Effect::closeTab, {}, "", Only::everyone},
        {"Ctrl+Shift+X", Effect::closeTab, {}, "", Only::everyone},
        {"Ctrl+Tab", Effect::nextTab, {}, "", Only::everyone},
        {"Ctrl+Shift+Tab", Effect::previousTab, {}, "", Only::everyone},
        {"Ctrl+PgDown", Effect::nextTab, {}, "", Only::everyone},
        {"Ctrl+PgUp", Effect::previousTab, {}, "", Only::everyone},
    };
    return table;
}

// Tests one row against the role. With no role set, the manager and owner rows are refused,
// because an empty optional equals neither value.
bool allowed(Only only, std::optional<OperatorRole> role, const std::optional<WorkspaceTabType>& type) {
    switch (only) {
    case Only::everyone: return true;
    case Only::canOpenRule: return canOpen(role, *type);
    case Only::managerOrOwner: return role == OperatorRole::manager || role == OperatorRole::owner;
    case Only::owner: return role == OperatorRole::owner;
    }
    return false;
}

}  // namespace

NavModel navModelFor(std::optional<WorkspaceTabType> activeType) {
    // No active tab gets the sidebar, as does any type not named below.
    if (!activeType) return NavModel::sidebar;
    switch (*activeType) {
    case T::reports: return NavModel::reportHubTopNav;
    case T::ledgerList:
    case T::inventory:
    case T::costCentres:
    case T::currencies:
        return NavModel::mastersRail;
    default:
        return NavModel::sidebar;
    }
}

// The rule for the tabs that depend on a financial capability; every other type is open to any
// role here. Limits to managers or owners are not part of it: they stand in the Only column and in
// the palette's own conditions, so a true result does not mean that a role has the shortcut.
bool canOpen(std::optional<OperatorRole> role, WorkspaceTabType type) {
    // Nobody signed in counts as a viewer, so an empty role gets exactly what a viewer would.
    const OperatorRole effective = role.value_or(OperatorRole::viewer);
    switch (type) {
    case T::collections:
    case T::supplierIntelligence:
        return IntelligencePermissions::can(effective, FinancialCapability::counterpartyRisk);
    case T::marginIntelligence: return IntelligencePermissions::can(effective, FinancialCapability::profitability);
    case T::continuousAudit: return IntelligencePermissions::can(effective, FinancialCapability::audit);
    case T::cashForecast: return IntelligencePermissions::can(effective, FinancialCapability::forecasting);
    default: return true;
    }
}

// Writes the modifiers in the fixed order Ctrl, Alt, Shift, whatever order the table used, and
// then the key, as in "Ctrl+Alt+Shift+B". Meta is not written. The portable form keeps the key's
// name the same in every interface language.
QString ShellShortcut::keyText() const {
    QStringList parts;
    if (modifiers & Qt::ControlModifier) parts << QStringLiteral("Ctrl");
    if (modifiers & Qt::AltModifier) parts << QStringLiteral("Alt");
    if (modifiers & Qt::ShiftModifier) parts << QStringLiteral("Shift");
    parts << QKeySequence(key).toString(QKeySequence::PortableText);
    return parts.join(u'+');
}

bool ShellShortcut::matches(int pressedKey, Qt::KeyboardModifiers pressedModifiers) const {
    // Shift+Tab arrives as Backtab.
    if (pressedKey == Qt::Key_Backtab) {
        // Ctrl with Backtab thus becomes Ctrl+Shift+Tab and matches the previousTab row, which is
        // stored with the plain Tab key.
        pressedKey = Qt::Key_Tab;
        pressedModifiers |= Qt::ShiftModifier;
    }
    // The modifiers must be equal, not merely present: Ctrl+Shift+F8 does not match the row for
    // Ctrl+F8, and F8 alone opens Sales rather than a credit note.
    return pressedKey == key && (pressedModifiers & kRelevant) == (modifiers & kRelevant);
}

namespace {

ShellShortcut shortcutOf(const Entry& e) {
    // Only the first chord is read, so each text in the table must be one valid key combination.
    // "Ctrl+F8" gives the key F8 with the Control modifier.
    const QKeyCombination combination = QKeySequence(QString::fromLatin1(e.keys))[0];
    return {static_cast<int>(combination.key()), combination.keyboardModifiers(), e.effect, e.type, QString::fromUtf8(e.title)};
}

}  // namespace

// Builds a new list in the table's order. It depends on the role, so a caller that keeps it must
// ask again when the role changes.
std::vector<ShellShortcut> shellShortcutsFor(std::optional<OperatorRole> role) {
    std::vector<ShellShortcut> map;
    for (const Entry& e : entries()) {
        if (allowed(e.only, role, e.type)) map.push_back(shortcutOf(e));
    }
    return map;
}

// Gives the first key that opens this type, or nothing if no row does. The role is not considered,
// so the text may name a key the operator does not have; registerCommands tests its own condition
// first.
std::optional<QString> shortcutTextFor(WorkspaceTabType type) {
    for (const Entry& e : entries()) {
        if (e.effect == Effect::openTab && e.type == type) return shortcutOf(e).keyText();
    }
    return std::nullopt;
}

// Returns an empty string when no row has the effect. It suits effects other than openTab, for
// which it would simply give the first tab row's key, F4.
QString shortcutTextFor(ShellShortcut::Effect effect) {
    for (const Entry& e : entries()) {
        if (e.effect == effect) return shortcutOf(e).keyText();
    }
    return {};
}

/*
 * Builds the navigation menu from a fixed table of sections. rebuild() filters the table by role_
 * and query_, makes a heading and keyboard rows for what remains, and records the result in shown_
 * and items_. The constructor, a changed role, typing in the search field and a UI scope change
 * all lead to it, so new state must be stored before it is called. Activating a row opens a
 * workspace tab, or resets the active company or the operator session.
 */
#include "features/shell/presentation/gateway_sidebar.h"

#include "app/app_context.h"
#include "core/preferences/locale_controller.h"
#include "core/preferences/theme_mode_controller.h"
#include "core/theme/app_theme.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/form_field.h"
#include "core/widgets/keyboard_row.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/providers/active_company_controller.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "features/shell/presentation/nav_icon.h"
#include "features/shell/presentation/shell_icons.h"
#include "features/shell/presentation/shell_keyboard_map.h"
#include "features/shell/presentation/workspace/workspace_controller.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace {

using T = WorkspaceTabType;

// canOpenRule is for entries with a tab type, because isShown dereferences the type to ask
// canOpen.
enum class Shown { always, canOpenRule, managerOrOwner, owner };
enum class Special { none, switchCompany, switchUser };

// An entry has either a tab type or a special action, and rebuild() relies on this when it
// dereferences the type. The two texts are read just for entries without a type; tab() leaves them
// null because workspaceTabLabel supplies the label.
struct ItemDef {
    std::optional<WorkspaceTabType> type;
    Special special;
    const char* english;
    const char* arabic;
    Shown shown;
};

struct SectionDef {
    const char* english;
    const char* arabic;
    std::vector<ItemDef> items;
};

ItemDef tab(T type, Shown shown = Shown::always) { return {type, Special::none, nullptr, nullptr, shown}; }

// The order here is the order on screen. The table is built on first use and stays unchanged,
// which lets rebuild() keep pointers to its entries.
const std::vector<SectionDef>& sections() {
    static const std::vector<SectionDef> all{
        {"Overview", "نظرة عامة", {tab(T::dashboard), tab(T::reports)}},
        {"Masters", "الحسابات الرئيسية",
         {tab(T::ledgerList), tab(T::inventory), tab(T::costCentres),
          tab(T::currencies)}},
        {"Transactions", "العمليات",
         {tab(T::contra), tab(T::payment), tab(T::receipt), tab(T::journal), tab(T::sales),
          tab(T::purchase), tab(T::creditNote), tab(T::debitNote),
          tab(T::salesOrder), tab(T::purchaseOrder), tab(T::deliveryNote),
          tab(T::receiptNote), tab(T::recurringVouchers)}},
        {"Financial Intelligence", "الذكاء المالي",
         {tab(T::commandCentre), tab(T::collections, Shown::canOpenRule),
          tab(T::supplierIntelligence, Shown::canOpenRule),
          tab(T::cashForecast, Shown::canOpenRule),
          tab(T::marginIntelligence, Shown::canOpenRule),
          tab(T::continuousAudit, Shown::canOpenRule), tab(T::pulse)}},
        {"Reports", "التقارير", {tab(T::budgets), tab(T::fixedAssets)}},
        {"Compliance", "الامتثال", {tab(T::zatcaInvoicing), tab(T::approvals)}},
        {"Utilities", "الأدوات",
         {{std::nullopt, Special::switchCompany, "Switch Company", "تبديل الشركة", Shown::always},
          {std::nullopt, Special::switchUser, "Switch User", "تبديل المستخدم", Shown::always},
          tab(T::yearEndClosing, Shown::managerOrOwner), tab(T::backupRestore),
          tab(T::companyProfile), tab(T::dataIntegrityAudit),
          tab(T::bankReconciliation), tab(T::dataImport, Shown::managerOrOwner),
          tab(T::manageOperators, Shown::owner), tab(T::hrPayroll, Shown::managerOrOwner),
          tab(T::help)}},
    };
    return all;
}

bool isShown(const ItemDef& item, std::optional<OperatorRole> role) {
    switch (item.shown) {
    case Shown::always: return true;
    case Shown::canOpenRule: return canOpen(role, *item.type);
    // An absent role equals neither value, so entries for managers and owners stay hidden until a
    // role is set.
    case Shown::managerOrOwner: return role == OperatorRole::manager || role == OperatorRole::owner;
    case Shown::owner: return role == OperatorRole::owner;
    }
    return false;
}

QToolButton* iconButton(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIconSize(QSize(18, 18));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

// Creates the widgets that last as long as the sidebar. Later rebuilds replace the list's contents
// but just update the header, search field and footer, so the field keeps its focus and cursor
// while the user types.
GatewaySidebar::GatewaySidebar(AppContext& context, CompanyScope& scope, WorkspaceController& workspace, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope), workspace_(workspace) {
    setObjectName(QStringLiteral("gatewaySidebar"));
    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 16, 0, 8);
    layout->setSpacing(8);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(16, 0, 16, 0);
    header->setSpacing(2);
    product_ = new StyledLabel([](const AppTheme& t) { return t.textTheme().titleLarge; }, this);
    company_ = new StyledLabel([](const AppTheme& t) { return t.textTheme().labelMedium; }, this);
    company_->setObjectName(QStringLiteral("gatewayCompany"));
    header->addWidget(product_);
    header->addWidget(company_);
    layout->addLayout(header);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("gatewaySearch"));
    keepTextAtWindowStart(search_);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(12, 4, 12, 4);
    searchRow->addWidget(search_);
    layout->addLayout(searchRow);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("gatewayList"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // A permanent scroll bar keeps the rows at the same width when filtering shortens the list.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows are the Tab stops, so the scroll area must not add one of its own.
    scroll_->setFocusPolicy(Qt::NoFocus);
    list_ = new QWidget(scroll_);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(8, 0, 4, 8);
    listLayout_->setSpacing(0);
    scroll_->setWidget(list_);
    layout->addWidget(scroll_, 1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(12, 0, 12, 0);
    footer->setSpacing(4);
    footer->addStretch();
    language_ = iconButton(this);
    language_->setObjectName(QStringLiteral("gatewayLanguage"));
    languageCode_ = new StyledLabel(TextStyles::labelSmall(), this);
    theme_ = iconButton(this);
    theme_->setObjectName(QStringLiteral("gatewayTheme"));
    footer->addWidget(language_);
    footer->addWidget(languageCode_);
    footer->addWidget(theme_);
    layout->addLayout(footer);

    // The text is stored as typed; trimming and lower-casing happen in rebuild(). The signal also
    // fires when code changes the text, which is how reset() brings back the full list.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        query_ = text;
        rebuild();
    });
    connect(language_, &QToolButton::clicked, &context_.locale(), &LocaleController::toggle);
    connect(theme_, &QToolButton::clicked, &context_.themeMode(), &ThemeModeController::toggle);
    rebuild();
}

void GatewaySidebar::setRole(std::optional<OperatorRole> role) {
    // An unchanged role keeps the present rows, and with them any keyboard focus they hold.
    if (role == role_) return;
    role_ = role;
    rebuild();
}

void GatewaySidebar::reset() {
    // Clearing a field that is already empty emits no signal and rebuilds nothing, so the scroll
    // position is reset separately.
    search_->clear();
    scroll_->verticalScrollBar()->setValue(0);
}

QList<QStringList> GatewaySidebar::shownSections() const { return shown_; }

QWidget* GatewaySidebar::item(const QString& label) const { return items_.value(label); }

// Refreshes the texts and icons, then replaces the list's rows under the current role and query.
// The icons are remade too, because their colours come from the theme.
void GatewaySidebar::rebuild() {
    const AppLocalizations* found = AppLocalizations::of(this);
    // Without localizations in reach nothing is touched; the call made from event() on a scope
    // change can fill the sidebar later.
    if (!found) return;
    const AppLocalizations& l = *found;
    const AppTheme& theme = AppTheme::of(this);
    product_->setText(l.text("Kelvaro", "كلفارو"));
    const QString company = scope_.state().companyName.value_or(QString());
    company_->setText(company);
    company_->setVisible(!company.isEmpty());
    search_->setPlaceholderText(l.text("Type to search…", "اكتب للبحث…"));
    dressSearchField(search_, theme.scheme().onSurfaceVariant);
    const bool dark = theme.isDark();
    language_->setIcon(shellIcon(ShellIcon::translate, theme.scheme().onSurface));
    language_->setToolTip(l.text("Toggle language (g l)", "تبديل اللغة (g l)"));
    languageCode_->setText(l.localeName().toUpper());
    theme_->setIcon(shellIcon(dark ? ShellIcon::darkMode : ShellIcon::lightMode, theme.scheme().onSurface));
    theme_->setToolTip(l.text("Toggle theme (g t)", "تبديل المظهر (g t)"));

    // A row is shown as it is added rather than at the event loop's next turn: until then the list
    // would be laid out (and drawn) without its rows, squashed into the panel's height.
    const auto addToList = [this](QWidget* row) {
        listLayout_->addWidget(row);
        row->show();
    };
    // takeAt passes ownership of the layout item, so it is deleted here. The widget is hidden at
    // once but deleted later, so a row whose own event handling led to this rebuild stays valid
    // until that handling returns. The closing stretch has no widget and just loses its item.
    while (QLayoutItem* old = listLayout_->takeAt(0)) {
        if (QWidget* w = old->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete old;
    }
    shown_.clear();
    items_.clear();
    // Matching is by substring on the label in the current language: " Comp " becomes "comp" and
    // keeps "Switch Company" in English.
    const QString query = query_.trimmed().toLower();
    for (const SectionDef& section : sections()) {
        QStringList labels;
        std::vector<const ItemDef*> kept;
        for (const ItemDef& item : section.items) {
            if (!isShown(item, role_)) continue;
            const QString label = item.type ? workspaceTabLabel(l, *item.type) : l.text(item.english, item.arabic);
            if (!query.isEmpty() && !label.toLower().contains(query)) continue;
            labels << label;
            // labels and kept grow together, so the same index refers to one entry in both; the
            // row loop below depends on it.
            kept.push_back(&item);
        }
        // A section with no entry left gets no heading and no place in shown_.
        if (kept.empty()) continue;
        const QString title = l.text(section.english, section.arabic);
        auto* heading = new StyledLabel(title.toUpper(), [](const AppTheme& t) {
            TextStyle style = t.textTheme().labelSmall;
            style.weight = 700;
            return style.withColor(t.scheme().onSurfaceVariant);
        }, list_);
        heading->setContentsMargins(10, 12, 10, 4);
        addToList(heading);
        for (std::size_t i = 0; i < kept.size(); ++i) {
            const ItemDef& def = *kept[i];
            const QString label = labels[static_cast<int>(i)];
            auto* content = new QWidget(list_);
            auto* row = new QHBoxLayout(content);
            row->setContentsMargins(8, 5, 8, 5);
            row->setSpacing(10);
            // Both special entries are handled first, so the last branch is reached with a type
            // set. The shortcut and action choices below follow the same order for the same
            // reason.
            const NavIconSpec icon = def.special == Special::switchCompany ? switchCompanyIcon()
                                     : def.special == Special::switchUser  ? switchUserIcon()
                                                                           : navIconFor(*def.type);
            row->addWidget(new ColoredNavIcon(icon, 17, content));
            // A name longer than the sidebar is cut with an ellipsis, never mid-letter.
            row->addWidget(new ElidedLabel(label, TextStyles::body(), content), 1);
            const std::optional<QString> shortcut =
                def.special == Special::switchCompany ? shortcutTextFor(ShellShortcut::Effect::switchCompany)
                : def.special == Special::switchUser  ? shortcutTextFor(ShellShortcut::Effect::switchUser)
                                                      : shortcutTextFor(*def.type);
            if (shortcut) {
                row->addWidget(new StyledLabel(*shortcut, [](const AppTheme& t) {
                    return t.textTheme().labelSmall.withColor(t.scheme().onSurfaceVariant);
                }, content));
            }
            std::function<void()> action;
            if (def.special == Special::switchCompany) {
                action = [this] { context_.activeCompany().reset(); };
            } else if (def.special == Special::switchUser) {
                action = [this] { context_.operatorSession().clear(); };
            } else {
                // The label and type are copied, so the action does not depend on this loop's
                // variables. The tab's title is therefore the label in the language of this
                // rebuild.
                action = [this, label, type = *def.type] { workspace_.openNewTab(label, type); };
            }
            auto* item = new KeyboardRow(content, std::move(action), false, list_);
            item->setObjectName(QStringLiteral("gatewayItem"));
            item->setAccessibleName(label);
            addToList(item);
            // Keyed by the visible label, so item() finds a row by its text in the current
            // language; if two rows shared a label, the later one would replace the earlier.
            items_.insert(label, item);
        }
        // The title is stored in upper case, as the heading shows it. If Switch Company is the one
        // entry kept in its section, the English list reads "UTILITIES", "Switch Company".
        shown_ << (QStringList{title.toUpper()} + labels);
    }
    // Takes up the spare height so that a short list stays at the top; the clearing loop removed
    // the previous stretch.
    listLayout_->addStretch();
    // Tab goes down the sidebar as it reads: the search, the rows, then the buttons at its foot
    // (rows made afresh would otherwise come after them).
    QWidget* previous = search_;
    // Headings and the stretch fail the cast and are skipped. Each row is linked after the one
    // before it, and with no rows at all the search field leads straight to the language button.
    for (int i = 0; i < listLayout_->count(); ++i) {
        auto* row = qobject_cast<KeyboardRow*>(listLayout_->itemAt(i)->widget());
        if (!row) continue;
        setTabOrder(previous, row);
        previous = row;
    }
    setTabOrder(previous, language_);
    setTabOrder(language_, theme_);
}

bool GatewaySidebar::event(QEvent* event) {
    // The event still goes on to QWidget, so the rebuild adds to the normal handling and does not
    // replace it.
    if (event->type() == kUiScopeChangedEvent) rebuild();
    return QWidget::event(event);
}

void GatewaySidebar::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), AppTheme::of(this).scheme().surface); }

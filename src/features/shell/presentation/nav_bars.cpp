/*
 * Builds three navigation bars whose clicks lead out to the workspace, the operator session, the
 * theme switch or a signal. Each constructor sets up its layout and then runs a refresh method,
 * rebuild() or retranslate(), which takes words from AppLocalizations and colours from AppTheme.
 * The same method runs again on kUiScopeChangedEvent, and returns without touching anything while
 * no localizations are found, so a bar made too early is filled in by a later event. Destination
 * buttons are fixed once made: a change of active tab, language or theme replaces them with new
 * ones.
 */
#include "features/shell/presentation/nav_bars.h"

#include "app/app_context.h"
#include "core/preferences/theme_mode_controller.h"
#include "core/theme/app_theme.h"
#include "core/widgets/form_field.h"
#include "core/widgets/literal_text.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/providers/company_scope.h"
#include "data/providers/operator_session_controller.h"
#include "features/reports/presentation/report_hub_search_query.h"
#include "features/shell/presentation/nav_icon.h"
#include "features/shell/presentation/shell_icons.h"
#include "features/shell/presentation/workspace/workspace_controller.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A clickable area that draws its own active state: the rail's buttons and the top bar's items.
class NavButton : public QWidget {
public:
    // A rail button has a fixed size and shows the icon alone, with its label in the tool tip; a
    // top item shows icon and label side by side and takes its width from them.
    enum class Kind { rail, top };

    // The object name, the "active" property and the accessible name are more than decoration:
    // MastersIconRail::activeLabel() finds the rail's buttons by the first, picks one by the
    // second and returns the third.
    NavButton(Kind kind, const NavIconSpec& icon, const QString& label, bool active, std::function<void()> action,
              QWidget* parent)
        : QWidget(parent), kind_(kind), active_(active), action_(std::move(action)) {
        setObjectName(kind == Kind::rail ? QStringLiteral("railButton") : QStringLiteral("topNavItem"));
        setProperty("active", active);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        auto* layout = new QHBoxLayout(this);
        if (kind == Kind::rail) {
            setFixedSize(MastersIconRail::kWidth, 60);
            setToolTip(label);
            layout->setContentsMargins(2, 0, 0, 0);
            // The icon lets mouse events through, so a click on it still lands on this button.
            layout->addWidget(new ColoredNavIcon(icon, 21, this), 0, Qt::AlignCenter);
        } else {
            layout->setContentsMargins(10, 6, 10, 6);
            layout->setSpacing(6);
            layout->addWidget(new ColoredNavIcon(icon, 17, this));
            layout->addWidget(new StyledLabel(label, [](const AppTheme& t) {
                TextStyle style = t.textTheme().bodyMedium;
                style.weight = 500;
                return style;
            }, this));
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppTheme& theme = AppTheme::of(this);
        // An inactive button paints nothing, which leaves the bar's own surface showing behind the
        // icon.
        if (active_) {
            QPainterPath back;
            back.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
            p.fillPath(back, withOpacity(theme.scheme().secondary, 0.35));
            if (kind_ == Kind::rail) {
                // The accent bar sits on the leading edge. In a rail button 76 wide and 60 high it
                // covers y from 16 up to 44, at x = 0 when reading left to right and at x = 74
                // when reading right to left.
                const int x = layoutDirection() == Qt::RightToLeft ? width() - 2 : 0;
                p.fillRect(QRect(x, (height() - 28) / 2, 2, 28), theme.scheme().primary);
            } else {
                p.fillRect(QRect(0, height() - 2, width(), 2), theme.scheme().primary);
            }
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Qt keeps sending the mouse to the widget that was pressed, so a release may arrive from
        // outside it; the rect() test lets the user drag off the button to cancel. An empty action
        // is skipped, since calling an empty std::function throws.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_) action_();
    }

private:
    Kind kind_;
    // Set once in the constructor. Showing another state takes a new button.
    bool active_;
    std::function<void()> action_;
};

QToolButton* iconButton(const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    button->setCursor(Qt::PointingHandCursor);
    // Without focus, a click on one of these buttons leaves the keyboard where it was, for
    // instance in the search field.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Must be called from the widget's own paintEvent, as Qt allows painting on a widget only there.
// The temporary painter lasts until the end of the statement, so it has finished before the
// function returns.
void fillSurface(QWidget* widget) { QPainter(widget).fillRect(widget->rect(), AppTheme::of(widget).scheme().surface); }

// Empties a layout so that it can be filled again. Spacers and stretches are layout items without
// a widget, so they go too and have to be added anew. Widgets inside a nested layout would not be
// reached; the layouts passed here hold none.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Deletion waits for the event loop because the rebuild may have been started by a
            // click on one of these very buttons, whose handler is still running. Until then the
            // old widget remains a child of the bar, so it is hidden at once to keep it from
            // showing beside its replacement.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

}  // namespace

MastersIconRail::MastersIconRail(AppContext&, WorkspaceController& workspace, QWidget* parent)
    : QWidget(parent), workspace_(workspace) {
    setObjectName(QStringLiteral("mastersIconRail"));
    setFixedWidth(kWidth);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    rebuild();
}

void MastersIconRail::setActiveType(std::optional<WorkspaceTabType> type) {
    // An unchanged type returns early, which spares the whole column from being torn down and
    // built again.
    if (type == active_) return;
    active_ = type;
    rebuild();
}

QString MastersIconRail::activeLabel() const {
    for (QWidget* w : findChildren<QWidget*>(QStringLiteral("railButton"))) {
        // Buttons replaced by rebuild() stay among the children until they are deleted, and one of
        // them may still carry active = true; being hidden, they are passed over here. Asking for
        // visibility relative to the rail, not on screen, keeps the answer independent of whether
        // the rail itself is shown.
        if (w->property("active").toBool() && w->isVisibleTo(this)) return w->accessibleName();
    }
    return {};
}

// Replaces everything in the column. The check for localizations comes before clearLayout(), so a
// rail that cannot be labelled keeps what it has.
void MastersIconRail::rebuild() {
    const AppLocalizations* l = AppLocalizations::of(this);
    if (!l) return;
    clearLayout(layout_);
    const QString product = l->text("Kelvaro", "كلفارو");
    auto* initial = new StyledLabel(product.left(1), [](const AppTheme& t) {
        TextStyle style = t.textTheme().headlineSmall;
        style.weight = 800;
        return style.withColor(t.scheme().primary);
    }, this);
    initial->setObjectName(QStringLiteral("railInitial"));
    initial->setAlignment(Qt::AlignCenter);
    initial->setFixedSize(kWidth, 56);
    const QString dashboard = workspaceTabLabel(*l, WorkspaceTabType::dashboard);
    initial->setToolTip(dashboard);
    initial->setCursor(Qt::PointingHandCursor);
    // The label has no click action of its own; eventFilter() supplies it and recognises the label
    // by the object name given above, so the two names must stay the same.
    initial->installEventFilter(this);
    layout_->addWidget(initial);
    auto* divider = new QFrame(this);
    divider->setProperty("divider", true);
    divider->setFixedWidth(36);
    layout_->addWidget(divider, 0, Qt::AlignHCenter);
    layout_->addSpacing(6);
    for (WorkspaceTabType type : {WorkspaceTabType::ledgerList, WorkspaceTabType::inventory, WorkspaceTabType::costCentres,
                                  WorkspaceTabType::currencies}) {
        const QString label = workspaceTabLabel(*l, type);
        // With no active type, or one that has no button here, such as reports, the comparison
        // fails for all four and none is marked. The action holds its own copy of the label, so a
        // tab opened later bears the text the button was built with.
        layout_->addWidget(new NavButton(NavButton::Kind::rail, navIconFor(type), label, active_ == type,
                                         [this, label, type] { workspace_.openNewTab(label, type); }, this));
    }
    layout_->addStretch();
}

bool MastersIconRail::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) rebuild();
    return QWidget::event(event);
}

// The product's initial opens the dashboard.
bool MastersIconRail::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && watched->objectName() == QStringLiteral("railInitial")) {
        const AppLocalizations* l = AppLocalizations::of(this);
        // The label is looked up at the moment of the click, and if there are no localizations the
        // click is swallowed without opening a tab.
        if (l) workspace_.openNewTab(workspaceTabLabel(*l, WorkspaceTabType::dashboard), WorkspaceTabType::dashboard);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MastersIconRail::paintEvent(QPaintEvent*) { fillSurface(this); }

// Widgets made here live as long as the bar, apart from the destination items, which rebuild()
// adds to items_. The order matters: rebuild() uses every pointer set here as well as the avatar's
// menu, so it has to come last.
ReportHubTopNav::ReportHubTopNav(AppContext& context, WorkspaceController& workspace, QWidget* parent)
    : QWidget(parent), context_(context), workspace_(workspace) {
    setObjectName(QStringLiteral("reportHubTopNav"));
    setFixedHeight(kHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(12);
    product_ = new StyledLabel([](const AppTheme& t) { return t.textTheme().titleLarge; }, this);
    layout->addWidget(product_);
    items_ = new QWidget(this);
    auto* itemsLayout = new QHBoxLayout(items_);
    itemsLayout->setContentsMargins(8, 0, 0, 0);
    itemsLayout->setSpacing(4);
    layout->addWidget(items_);
    layout->addStretch();
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("reportHubSearch"));
    search_->setFixedWidth(240);
    keepTextAtWindowStart(search_);
    // The stored query is put back before textChanged is connected, so restoring it does not write
    // it to the query again.
    search_->setText(context_.reportHubSearch().text());
    layout->addWidget(search_);
    theme_ = iconButton(QStringLiteral("topNavTheme"), this);
    layout->addWidget(theme_);
    avatar_ = iconButton(QStringLiteral("operatorMenu"), this);
    // The menu opens on press, with no separate click action on the avatar.
    avatar_->setPopupMode(QToolButton::InstantPopup);
    avatar_->setFixedSize(32, 32);
    layout->addWidget(avatar_);

    auto* menu = new QMenu(avatar_);
    // setMenu() does not take ownership; the menu is deleted with the avatar because the avatar is
    // its parent.
    avatar_->setMenu(menu);
    // The search text is passed on as typed, neither trimmed nor lower-cased.
    connect(search_, &QLineEdit::textChanged, &context_.reportHubSearch(), &ReportHubSearchQuery::setText);
    connect(theme_, &QToolButton::clicked, &context_.themeMode(), &ThemeModeController::toggle);
    rebuild();
}

QString ReportHubTopNav::initialOf(const std::optional<QString>& name) {
    // The empty name is tested as well as the missing one, since left(1) of an empty string would
    // leave the avatar blank. "sara" gives "S".
    if (!name || name->isEmpty()) return QStringLiteral("?");
    return name->left(1).toUpper();
}

QString ReportHubTopNav::avatarText() const { return avatar_->text(); }

void ReportHubTopNav::setOperatorName(const std::optional<QString>& name) {
    // Stored before the refresh, so a name that arrives while there are no localizations is still
    // shown by the next successful rebuild().
    operatorName_ = name;
    rebuild();
}

// Replaces only the destination items and the menu's entries. The search field is kept and merely
// relabelled, so a change of theme or language does not lose what has been typed.
void ReportHubTopNav::rebuild() {
    const AppLocalizations* l = AppLocalizations::of(this);
    if (!l) return;
    const AppTheme& theme = AppTheme::of(this);
    product_->setText(l->text("Kelvaro", "كلفارو"));
    clearLayout(items_->layout());
    for (WorkspaceTabType type : {WorkspaceTabType::dashboard, WorkspaceTabType::reports, WorkspaceTabType::ledgerList}) {
        const QString label = workspaceTabLabel(*l, type);
        // Reports is marked active as a constant, because this bar stands only over the report
        // hub; no active type is passed in as it is for the rail.
        items_->layout()->addWidget(new NavButton(NavButton::Kind::top, navIconFor(type), label, type == WorkspaceTabType::reports,
                                                  [this, label, type] { workspace_.openNewTab(label, type); }, items_));
    }
    search_->setPlaceholderText(l->text("Type to search…", "اكتب للبحث…"));
    dressSearchField(search_, theme.scheme().onSurfaceVariant);
    theme_->setIcon(shellIcon(theme.isDark() ? ShellIcon::darkMode : ShellIcon::lightMode, theme.scheme().onSurface));
    theme_->setToolTip(l->text("Toggle theme (g t)", "تبديل المظهر (g t)"));

    // A name is free text, while Qt reads an ampersand in button text as a shortcut mark and may
    // take a tool tip for rich text; hence the literal_text helpers here and below.
    avatar_->setText(literal_text::mnemonicFree(initialOf(operatorName_)));
    avatar_->setToolTip(literal_text::toolTip(operatorName_.value_or(l->text("Operator", "المشغّل"))));
    // The colours are written into the style sheet as fixed values, so it has to be composed again
    // whenever the theme changes. A radius of 16 on the 32 by 32 button makes a circle, and the
    // second rule removes the menu arrow that would crowd the letter.
    avatar_->setStyleSheet(QStringLiteral("QToolButton { border-radius: 16px; background: %1; color: %2; font-weight: 700; }"
                                          "QToolButton::menu-indicator { image: none; width: 0px; }")
                               .arg(theme.scheme().secondary.name(), theme.scheme().onSecondary.name()));
    QMenu* menu = avatar_->menu();
    menu->clear();
    // Switching user and signing out are the same act here: both clear the operator session.
    const auto signOut = [this] { context_.operatorSession().clear(); };
    // The data string identifies an entry independently of its translated text.
    menu->addAction(l->text("Switch User", "تبديل المستخدم"), this, signOut)->setData(QStringLiteral("switch"));
    menu->addAction(l->text("Change my PIN", "تغيير رقمي السري"), this, [this] { emit changeOwnPinRequested(); })
        ->setData(QStringLiteral("pin"));
    menu->addAction(l->text("Sign out", "تسجيل الخروج"), this, signOut)->setData(QStringLiteral("signOut"));
}

bool ReportHubTopNav::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) rebuild();
    return QWidget::event(event);
}

void ReportHubTopNav::paintEvent(QPaintEvent*) { fillSurface(this); }

MobileTopBar::MobileTopBar(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("mobileTopBar"));
    setFixedHeight(kHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(8);
    menu_ = iconButton(QStringLiteral("drawerMenu"), this);
    layout->addWidget(menu_);
    company_ = new StyledLabel([](const AppTheme& t) {
        TextStyle style = t.textTheme().bodyMedium;
        style.weight = 500;
        return style;
    }, this);
    // Ignoring the label's size hint lets it take just the width left between the two buttons.
    // Otherwise a long company name would set a minimum width for the whole bar.
    company_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(company_, 1);
    signOut_ = iconButton(QStringLiteral("mobileSignOut"), this);
    layout->addWidget(signOut_);
    connect(menu_, &QToolButton::clicked, this, &MobileTopBar::menuRequested);
    connect(signOut_, &QToolButton::clicked, this, [this] { context_.operatorSession().clear(); });
    retranslate();
}

// Refreshes icons, tool tips and the company name. It also runs on each resize, because the
// shortened name depends on the label's current width.
void MobileTopBar::retranslate() {
    const AppLocalizations* l = AppLocalizations::of(this);
    if (!l) return;
    const AppTheme& theme = AppTheme::of(this);
    menu_->setIcon(shellIcon(ShellIcon::menu, theme.scheme().onSurface));
    menu_->setToolTip(l->text("Kelvaro", "كلفارو"));
    const QString name = scope_.state().companyName.value_or(QString());
    // The text is cut to the label's width but to no less than 40 pixels: at 200 wide it is fitted
    // to 200, at 25 still to 40. The tool tip carries the full name, and without a company both
    // are given an empty one.
    company_->setText(company_->fontMetrics().elidedText(name, Qt::ElideRight, qMax(40, company_->width())));
    company_->setToolTip(literal_text::toolTip(name));
    signOut_->setIcon(shellIcon(ShellIcon::logout, theme.scheme().onSurface));
    signOut_->setToolTip(l->text("Sign out", "تسجيل الخروج"));
}

bool MobileTopBar::event(QEvent* event) {
    // Qt lets the layout act on a resize before the event reaches this method, so the label
    // already has its new width when the name is shortened.
    if (event->type() == kUiScopeChangedEvent || event->type() == QEvent::Resize) retranslate();
    return QWidget::event(event);
}

void MobileTopBar::paintEvent(QPaintEvent*) { fillSurface(this); }

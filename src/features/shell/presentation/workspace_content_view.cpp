#include "features/shell/presentation/workspace_content_view.h"

#include "core/keyboard/focus_into.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "features/shell/presentation/workspace/workspace_controller.h"
#include "features/shell/presentation/workspace_screens.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Sent by the view to itself to make a help tab ready; posted below the paint's priority, so the
// window draws what it owes first.
constexpr QEvent::Type kMakeSpareEvent = static_cast<QEvent::Type>(QEvent::User + 403);

bool isHelpOpen(const WorkspaceState& state) {
    return std::any_of(state.tabs.begin(), state.tabs.end(), [](const WorkspaceTab& tab) { return tab.type == WorkspaceTabType::help; });
}

// One page shown at a time. Qt's stack answers a height for a width from every page, hidden ones
// too, so opening a tab would lay out the wrapped texts of every other open screen again, and a
// dozen open screens made that the larger part of opening one. Only the shown page's answer
// counts here: a hidden page is laid out when it is shown.
class ShownPageLayout : public QStackedLayout {
public:
    using QStackedLayout::QStackedLayout;

    bool hasHeightForWidth() const override {
        const QWidget* page = currentWidget();
        return page && page->hasHeightForWidth();
    }
    int heightForWidth(int width) const override {
        const QWidget* page = currentWidget();
        if (!page || !page->hasHeightForWidth()) return -1;
        return std::min(page->heightForWidth(width), page->maximumHeight());
    }
};

}  // namespace

WorkspaceContentView::WorkspaceContentView(AppContext& context, CompanyScope& scope, WorkspaceController& workspace,
                                           QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope), workspace_(workspace) {
    setObjectName(QStringLiteral("workspaceContentView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pages_ = new QWidget(this);
    stack_ = new ShownPageLayout(pages_);
    layout->addWidget(pages_);
    empty_ = new StyledLabel(TextStyles::secondary(), pages_);
    empty_->setAlignment(Qt::AlignCenter);
    stack_->addWidget(empty_);
    blank_ = new QWidget(pages_);
    stack_->addWidget(blank_);
    connect(&workspace_, &WorkspaceController::changed, this, &WorkspaceContentView::sync);
    sync();
}

void WorkspaceContentView::setRole(std::optional<OperatorRole> role) {
    role_ = role;
    for (TabContent* content : std::as_const(contents_)) content->setRole(role_);
    if (spare_) spare_->setRole(role_);
}

TabContent* WorkspaceContentView::activeContent() const {
    return qobject_cast<TabContent*>(stack_->currentWidget());
}

QString WorkspaceContentView::emptyText() const { return empty_->text(); }
bool WorkspaceContentView::showsEmptyText() const { return stack_->currentWidget() == empty_; }

void WorkspaceContentView::rememberFocus(TabContent* content) {
    QWidget* focus = QApplication::focusWidget();
    if (content && focus && content->isAncestorOf(focus)) content->lastFocus = focus;
}

void WorkspaceContentView::sync() {
    const WorkspaceState& state = workspace_.state();
    const AppLocalizations* l = AppLocalizations::of(this);
    if (l) empty_->setText(l->text("No tabs open yet — press Ctrl+K", "لا توجد تبويبات مفتوحة بعد — اضغط Ctrl+K"));

    // Matching by tab id: opening or closing one tab leaves every other screen as it is.
    QSet<QString> open;
    for (const WorkspaceTab& tab : state.tabs) open.insert(tab.id);
    for (auto it = contents_.begin(); it != contents_.end();) {
        if (open.contains(it.key())) {
            ++it;
            continue;
        }
        TabContent* closing = it.value();
        stack_->removeWidget(closing);
        closing->hide();
        closing->deleteLater();
        it = contents_.erase(it);
    }
    for (const WorkspaceTab& tab : state.tabs) {
        if (contents_.contains(tab.id)) continue;
        TabContent* content = contentFor(tab);
        contents_.insert(tab.id, content);
        stack_->addWidget(content);
    }
    if (!isHelpOpen(state)) askForSpare();

    QWidget* next = state.tabs.empty() ? static_cast<QWidget*>(empty_) : blank_;
    if (state.activeId && contents_.contains(*state.activeId)) next = contents_.value(*state.activeId);
    if (next == stack_->currentWidget()) return;
    rememberFocus(shown_);
    stack_->setCurrentWidget(next);
    // Whether the pages have a height for a width depends on the page shown.
    stack_->invalidate();
    shown_ = qobject_cast<TabContent*>(next);
    if (!shown_) return;
    // The narrow window's drawer stays open over the tab it opened and keeps the keyboard until
    // the user dismisses it.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (w->objectName() == QLatin1String("shellDrawer")) return;
    }
    // The tab in front takes the keyboard, however it was brought there: where it was left, or,
    // the first time, its first field. A key meant for it never acts on what opened it.
    if (shown_->lastFocus && shown_->isAncestorOf(shown_->lastFocus)) {
        shown_->lastFocus->setFocus(Qt::OtherFocusReason);
    } else {
        focusInto(shown_->screen() ? shown_->screen() : static_cast<QWidget*>(shown_));
    }
}

TabContent* WorkspaceContentView::contentFor(const WorkspaceTab& tab) {
    if (spare_ && tab.type == spare_->type()) {
        TabContent* content = spare_;
        spare_ = nullptr;
        content->setTabId(tab.id);
        // The role may have changed since it was made.
        content->setRole(role_);
        return content;
    }
    auto* content = new TabContent(tab.id, tab.type, context_, scope_, pages_);
    content->setRole(role_);
    return content;
}

void WorkspaceContentView::askForSpare() {
    if (spare_ || isSpareAsked_) return;
    isSpareAsked_ = true;
    QCoreApplication::postEvent(this, new QEvent(kMakeSpareEvent), Qt::LowEventPriority - 1);
}

void WorkspaceContentView::makeSpare() {
    isSpareAsked_ = false;
    if (spare_ || isHelpOpen(workspace_.state())) return;
    // Hidden, and outside the stack until its tab opens, so nothing shows or reaches it.
    spare_ = new TabContent(QString(), WorkspaceTabType::help, context_, scope_, pages_);
    spare_->setRole(role_);
    // Styled now, while nothing waits for it, rather than when it is first shown.
    spare_->ensurePolished();
}

bool WorkspaceContentView::event(QEvent* event) {
    if (event->type() == kMakeSpareEvent) {
        makeSpare();
        return true;
    }
    if (event->type() == kUiScopeChangedEvent) sync();
    return QWidget::event(event);
}

TabContent::TabContent(QString tabId, WorkspaceTabType type, AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), tabId_(std::move(tabId)), type_(type), context_(context), scope_(scope) {
    setObjectName(QStringLiteral("tabContent"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

QString TabContent::refusalText() const { return refusal_ && refusal_->isVisibleTo(this) ? refusal_->text() : QString(); }

void TabContent::setRole(std::optional<OperatorRole> role) {
    const OperatorPermissions::Predicate gate = requiredRoleFor(type_);
    // Nobody signed in counts as a viewer.
    const bool passes = !gate || gate(role.value_or(OperatorRole::viewer));
    if (passes && !screen_) {
        screen_ = buildWorkspaceScreen(WorkspaceTab{tabId_, QString(), type_}, context_, scope_, this);
        layout()->addWidget(screen_);
        screen_->show();
    } else if (!passes && screen_) {
        layout()->removeWidget(screen_);
        screen_->hide();
        screen_->deleteLater();
        screen_ = nullptr;
    }
    // The refusal is made the first time the gate refuses: most tabs never need it.
    if (!passes && !refusal_) {
        refusal_ = new StyledLabel(TextStyles::body(), this);
        refusal_->setObjectName(QStringLiteral("roleRefusal"));
        refusal_->setAlignment(Qt::AlignCenter);
        refusal_->setWordWrap(true);
        refusal_->setContentsMargins(32, 32, 32, 32);
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, refusal_);
        retranslate();
    }
    if (refusal_) refusal_->setVisible(!passes);
}

void TabContent::retranslate() {
    const AppLocalizations* l = AppLocalizations::of(this);
    if (!l || !refusal_) return;
    refusal_->setText(l->text("Your role does not allow you to open this screen. Ask a manager or an owner.",
                              "دورك لا يسمح لك بفتح هذه الشاشة. اطلب ذلك من مدير أو مالك."));
}

bool TabContent::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) retranslate();
    return QWidget::event(event);
}

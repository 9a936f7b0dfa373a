#include "features/shell/presentation/workspace_tab_strip.h"

#include "core/theme/app_theme.h"
#include "core/widgets/close_cross_button.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "features/shell/presentation/workspace/workspace_controller.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QHash>
#include <QToolButton>

namespace {

class TabHeader : public QWidget {
public:
    TabHeader(const QString& label, bool active, std::function<void()> onActivate, std::function<void()> onClose,
              QWidget* parent)
        : QWidget(parent), active_(active), onActivate_(std::move(onActivate)) {
        setObjectName(QStringLiteral("tabHeader"));
        setProperty("active", active);
        setCursor(Qt::PointingHandCursor);
        auto* layout = new QHBoxLayout(this);
        placeMargins();
        layout->setSpacing(8);
        label_ = new StyledLabel(label, [this](const AppTheme& t) {
            TextStyle style = t.textTheme().bodyMedium;
            if (active_) style.weight = 600;
            return style.withColor(active_ ? t.scheme().onSurface : t.scheme().onSurfaceVariant);
        }, this);
        layout->addWidget(label_);
        auto* close = new CloseCrossButton({.size = 18, .crossInset = 5, .crossWidth = 1.4, .takesFocus = false}, this);
        close->setObjectName(QStringLiteral("tabClose"));
        const AppLocalizations* l = AppLocalizations::of(parent);
        close->setToolTip(l ? l->text("Close (Ctrl+Shift+X)", "إغلاق (Ctrl+Shift+X)") : QString());
        QObject::connect(close, &QToolButton::clicked, this, [onClose = std::move(onClose)] { onClose(); });
        layout->addWidget(close);
    }
    QString text() const { return label_->text(); }
    void setActive(bool active) {
        if (active == active_) return;
        active_ = active;
        setProperty("active", active);
        label_->restyle();
        update();
    }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::LayoutDirectionChange) placeMargins();
        QWidget::changeEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const AppTheme& theme = AppTheme::of(this);
        p.fillRect(rect(), active_ ? theme.scheme().surface : theme.panel());
        if (active_) p.fillRect(QRect(0, height() - 2, width(), 2), theme.scheme().primary);
        // The border stands at the header's trailing side.
        const int x = layoutDirection() == Qt::RightToLeft ? 0 : width() - 1;
        p.fillRect(QRect(x, 0, 1, height()), theme.scheme().outline);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onActivate_();
    }

private:
    // More room before the label than after the close cross, on the sides the reading direction
    // gives them: a layout's margins are not mirrored with its items.
    void placeMargins() {
        const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
        layout()->setContentsMargins(rightToLeft ? 8 : 14, 0, rightToLeft ? 14 : 8, 0);
    }

    bool active_;
    std::function<void()> onActivate_;
    StyledLabel* label_;
};

}  // namespace

WorkspaceTabStrip::WorkspaceTabStrip(WorkspaceController& workspace, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), workspace_(workspace), onClose_(std::move(onClose)) {
    setObjectName(QStringLiteral("workspaceTabStrip"));
    setFixedHeight(kHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    empty_ = new StyledLabel(TextStyles::secondary(), this);
    empty_->setContentsMargins(16, 0, 16, 0);
    layout->addWidget(empty_);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus);
    row_ = new QWidget(scroll_);
    rowLayout_ = new QHBoxLayout(row_);
    rowLayout_->setContentsMargins(0, 0, 0, 0);
    rowLayout_->setSpacing(0);
    rowLayout_->addStretch();
    scroll_->setWidget(row_);
    layout->addWidget(scroll_);
    connect(&workspace_, &WorkspaceController::changed, this, &WorkspaceTabStrip::rebuild);
    rebuild();
}

QStringList WorkspaceTabStrip::headerTexts() const {
    if (headers_.isEmpty()) return {empty_->text()};
    QStringList texts;
    for (QWidget* h : headers_) texts << static_cast<TabHeader*>(h)->text();
    return texts;
}

QWidget* WorkspaceTabStrip::header(int index) const { return headers_.value(index); }

void WorkspaceTabStrip::rebuild() {
    const AppLocalizations* l = AppLocalizations::of(this);
    if (!l) return;
    const WorkspaceState& state = workspace_.state();
    // The headers of tabs still open stay and change their look; only opened tabs get new ones, and
    // a new language renames them all.
    QHash<QString, QWidget*> kept;
    if (language_ == l->localeName()) {
        for (int i = 0; i < headers_.size(); ++i) kept.insert(headerIds_[i], headers_[i]);
    }
    QList<QWidget*> dropped = headers_;
    headers_.clear();
    headerIds_.clear();
    language_ = l->localeName();
    empty_->setText(l->text("Workspace", "مساحة العمل"));
    empty_->setVisible(state.tabs.empty());
    scroll_->setVisible(!state.tabs.empty());
    QWidget* activeHeader = nullptr;
    for (const WorkspaceTab& tab : state.tabs) {
        const QString id = tab.id;
        const bool active = state.activeId == id;
        auto* header = static_cast<TabHeader*>(kept.take(id));
        if (header) {
            dropped.removeOne(header);
            header->setActive(active);
        } else {
            header = new TabHeader(workspaceTabLabel(*l, tab.type), active, [this, id] { workspace_.setActive(id); },
                                   [this, id] {
                                       workspace_.closeTab(id);
                                       if (onClose_) onClose_();
                                   },
                                   row_);
        }
        const int at = static_cast<int>(headers_.size());
        if (rowLayout_->indexOf(header) != at) {
            rowLayout_->removeWidget(header);
            rowLayout_->insertWidget(at, header);
        }
        headers_ << header;
        headerIds_ << id;
        if (active) activeHeader = header;
    }
    // A header may be the one whose close button is still emitting: it goes once control is back
    // in the event loop.
    for (QWidget* h : std::as_const(dropped)) {
        rowLayout_->removeWidget(h);
        h->hide();
        h->deleteLater();
    }
    if (activeHeader) scroll_->ensureWidgetVisible(activeHeader, 0, 0);
}

bool WorkspaceTabStrip::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) rebuild();
    return QWidget::event(event);
}

void WorkspaceTabStrip::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), AppTheme::of(this).panel()); }

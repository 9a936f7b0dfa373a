#include "features/shell/presentation/workspace_tab_strip.h"

#include "core/theme/app_theme.h"
#include "core/widgets/close_cross_button.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "features/shell/presentation/workspace/workspace_controller.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

// A mark at one end of the tab strip: a chevron pointing out of the strip, drawn while tabs lie
// beyond that end and faded while none do. It takes no keyboard focus: the keys that step through
// the tabs (its tool tip names them) reach every tab, and each comes into view as it is reached.
class TabStripEndMark : public QToolButton {
public:
    TabStripEndMark(bool atStart, QWidget* parent) : QToolButton(parent), atStart_(atStart) {
        setObjectName(atStart ? QStringLiteral("tabStripStartMark") : QStringLiteral("tabStripEndMark"));
        setFocusPolicy(Qt::NoFocus);
        setFixedWidth(28);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QToolButton::paintEvent(event);
        QPainter p(this);
        const AppTheme& theme = AppTheme::of(this);
        // Towards the start: to the left in English, to the right in Arabic.
        const bool pointsLeft = atStart_ != (layoutDirection() == Qt::RightToLeft);
        // The side that faces the headers is ruled off as the headers are from each other.
        p.fillRect(QRect(pointsLeft ? width() - 1 : 0, 0, 1, height()), theme.scheme().outline);
        const QColor mark = theme.scheme().onSurfaceVariant;
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(isEnabled() ? mark : withOpacity(mark, mark.alphaF() * 0.35), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const qreal x = width() / 2.0, y = height() / 2.0, out = pointsLeft ? -2.5 : 2.5;
        p.drawPolyline(QPolygonF({{x - out, y - 5}, {x + out, y}, {x - out, y + 5}}));
    }

private:
    bool atStart_;
};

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
    layout->setSpacing(0);
    empty_ = new StyledLabel(TextStyles::secondary(), this);
    empty_->setContentsMargins(16, 0, 16, 0);
    layout->addWidget(empty_);
    startMark_ = new TabStripEndMark(true, this);
    layout->addWidget(startMark_);
    // The headers' row scrolls sideways; the strip, not the area, decides where it stands.
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(scroll_, 1);
    endMark_ = new TabStripEndMark(false, this);
    layout->addWidget(endMark_);
    startMark_->hide();
    endMark_->hide();
    row_ = new QWidget(scroll_);
    rowLayout_ = new QHBoxLayout(row_);
    rowLayout_->setContentsMargins(0, 0, 0, 0);
    rowLayout_->setSpacing(0);
    rowLayout_->addStretch();
    scroll_->setWidget(row_);
    // A header that changes its width (the active label is bolder, a language renames them) asks
    // the row for a new layout: the row is placed again then.
    row_->installEventFilter(this);
    connect(scroll_->horizontalScrollBar(), &QScrollBar::valueChanged, this, &WorkspaceTabStrip::markWhatLiesBeyond);
    connect(startMark_, &QToolButton::clicked, this, [this] { bringInBeyond(true); });
    connect(endMark_, &QToolButton::clicked, this, [this] { bringInBeyond(false); });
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
    startMark_->setToolTip(l->text("Earlier tabs (Ctrl+PgUp)", "التبويبات السابقة (Ctrl+PgUp)"));
    endMark_->setToolTip(l->text("Later tabs (Ctrl+PgDown)", "التبويبات اللاحقة (Ctrl+PgDown)"));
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
        // Shown now rather than on the loop's next turn, so that the row is laid out with it.
        header->show();
        headers_ << header;
        headerIds_ << id;
    }
    // A header may be the one whose close button is still emitting: it goes once control is back
    // in the event loop.
    for (QWidget* h : std::as_const(dropped)) {
        rowLayout_->removeWidget(h);
        h->hide();
        h->deleteLater();
    }
    placeRow();
}

void WorkspaceTabStrip::placeRow() {
    if (placing_) return;
    const QScopedValueRollback<bool> guard(placing_, true);
    const bool overflows = !headers_.isEmpty() && rowLayout_->sizeHint().width() > width();
    if (startMark_->isVisible() != overflows) {
        startMark_->setVisible(overflows);
        endMark_->setVisible(overflows);
    }
    if (headers_.isEmpty()) return;
    // The row's area takes the room the marks leave, now rather than on the loop's next turn.
    layout()->activate();
    QWidget* viewport = scroll_->viewport();
    const int room = viewport->width();
    const int rowWidth = std::max(rowLayout_->sizeHint().width(), room);
    // The headers stand at their full width, placed before the row is slid.
    row_->resize(rowWidth, viewport->height());
    rowLayout_->setGeometry(QRect(0, 0, rowWidth, viewport->height()));
    QScrollBar* slide = scroll_->horizontalScrollBar();
    slide->setRange(0, rowWidth - room);
    // The part of the row in view, in the row's own coordinates: the slide counts from the row's
    // start, its left end in English and its right end in Arabic.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    int seenLeft = rightToLeft ? rowWidth - room - slide->value() : slide->value();
    const qsizetype active = headerIds_.indexOf(workspace_.state().activeId.value_or(QString()));
    if (active >= 0) {
        const QRect header = headers_[active]->geometry();
        if (header.right() >= seenLeft + room) seenLeft = header.right() - room + 1;
        if (header.left() < seenLeft) seenLeft = header.left();
    }
    seenLeft = std::clamp(seenLeft, 0, rowWidth - room);
    slide->setValue(rightToLeft ? rowWidth - room - seenLeft : seenLeft);
    markWhatLiesBeyond();
}

void WorkspaceTabStrip::markWhatLiesBeyond() {
    const QScrollBar* slide = scroll_->horizontalScrollBar();
    startMark_->setEnabled(slide->value() > slide->minimum());
    endMark_->setEnabled(slide->value() < slide->maximum());
}

void WorkspaceTabStrip::bringInBeyond(bool atStart) {
    const bool onLeft = atStart != (layoutDirection() == Qt::RightToLeft);
    const QRect seen(row_->mapFrom(scroll_->viewport(), QPoint(0, 0)), scroll_->viewport()->size());
    qsizetype nearest = -1;
    for (qsizetype i = 0; i < headers_.size(); ++i) {
        const QRect header = headers_[i]->geometry();
        const bool beyond = onLeft ? header.left() < seen.left() : header.right() > seen.right();
        if (!beyond) continue;
        const bool nearer = nearest < 0 || (onLeft ? header.left() > headers_[nearest]->geometry().left()
                                                   : header.right() < headers_[nearest]->geometry().right());
        if (nearer) nearest = i;
    }
    if (nearest >= 0) workspace_.setActive(headerIds_[nearest]);
}

bool WorkspaceTabStrip::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) rebuild();
    return QWidget::event(event);
}

bool WorkspaceTabStrip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == row_ && event->type() == QEvent::LayoutRequest) placeRow();
    return QWidget::eventFilter(watched, event);
}

void WorkspaceTabStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeRow();
}

void WorkspaceTabStrip::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), AppTheme::of(this).panel()); }

#include "features/reports/presentation/drill_list.h"

#include "core/widgets/keyboard_row.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

DrillList::DrillList(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    content_ = new QWidget(this);
    content_->setAutoFillBackground(false);
    layout_ = new QVBoxLayout(content_);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->addStretch();
    setWidget(content_);
    // Nearing the end of what is built brings the next page.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (builtCount() < count_ && value >= verticalScrollBar()->maximum() - viewport()->height()) buildUpTo(builtCount());
    });
}

void DrillList::setRows(int count, RowFactory makeRow, std::function<void(int)> onActivate, RowKey rowKey) {
    const int focused = focusedIndex();
    const KeyboardRow* focusedRow = focused >= 0 ? rows_[std::size_t(focused)] : nullptr;
    const int scroll = verticalScrollBar()->value();
    // The old rows leave the list before any is hidden: hiding the focused row passes the focus on,
    // and a row taking the focus may build the next page, which must not grow the list being
    // walked here. Rows with a key wait to be taken again; the rest go.
    std::vector<KeyboardRow*> old;
    old.swap(rows_);
    std::vector<QString> oldKeys;
    oldKeys.swap(keys_);
    count_ = 0;
    const bool reuse = rowKey && rowKey_ && oldKeys.size() == old.size();
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (reuse) {
            reusable_.emplace(std::move(oldKeys[i]), old[i]);
            continue;
        }
        old[i]->hide();
        old[i]->deleteLater();
    }
    count_ = count;
    makeRow_ = std::move(makeRow);
    rowKey_ = std::move(rowKey);
    onActivate_ = std::move(onActivate);
    if (count > 0) {
        // The first rows ever shown give the first row the focus as soon as it is on screen, so
        // Enter opens it at once.
        autofocusFirst_ = !hadRows_;
        hadRows_ = true;
        buildUpTo(std::max(kPageSize, focused + 1) - 1);
        autofocusFirst_ = false;
    }
    // What was not taken again goes; the kept rows already stand in their new order.
    std::unordered_multimap<QString, KeyboardRow*> unused;
    unused.swap(reusable_);
    for (auto& [key, row] : unused) {
        row->hide();
        row->deleteLater();
    }
    if (count == 0) return;
    // A row kept through the change keeps the keyboard where it moved; otherwise the row in its place takes it.
    const auto kept = std::find(rows_.begin(), rows_.end(), focusedRow);
    if (focused >= 0) moveFocus(kept != rows_.end() ? int(kept - rows_.begin()) : std::min(focused, count_ - 1));
    verticalScrollBar()->setValue(scroll);
}

void DrillList::buildUpTo(int index) {
    const int last = std::min(index, count_ - 1);
    if (last < builtCount()) return;
    const int end = std::min(count_, std::max(last + 1, builtCount() + kPageSize));
    for (int i = builtCount(); i < end; ++i) {
        QString key = rowKey_ ? rowKey_(i) : QString();
        KeyboardRow* row = nullptr;
        if (const auto kept = rowKey_ ? reusable_.find(key) : reusable_.end(); kept != reusable_.end()) {
            row = kept->second;
            reusable_.erase(kept);
            layout_->removeWidget(row);
        } else {
            // The row's place is looked up when it is activated: a kept row may have moved.
            auto self = std::make_shared<const KeyboardRow*>(nullptr);
            row = new KeyboardRow(makeRow_(i, content_), [this, self] { activate(*self); }, i == 0 && autofocusFirst_, content_);
            *self = row;
            row->setObjectName(QStringLiteral("drillRow"));
            row->installEventFilter(this);
        }
        // Every built row stands before the closing stretch, in the order of the rows.
        layout_->insertWidget(i, row);
        // Shown at once rather than on the next turn of the event loop, so it can take the focus now.
        row->show();
        rows_.push_back(row);
        if (rowKey_) keys_.push_back(std::move(key));
    }
}

void DrillList::activate(const KeyboardRow* row) {
    const auto at = std::find(rows_.begin(), rows_.end(), row);
    if (at != rows_.end() && onActivate_) onActivate_(int(at - rows_.begin()));
}

KeyboardRow* DrillList::row(int index) {
    if (index < 0 || index >= count_) return nullptr;
    buildUpTo(index);
    return rows_[size_t(index)];
}

int DrillList::focusedIndex() const {
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i]->hasFocus()) return int(i);
    }
    return -1;
}

QStringList DrillList::rowTexts() const {
    QStringList texts;
    for (const KeyboardRow* row : rows_) {
        const QWidget* content = row->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        texts << (content ? content->property("rowText").toString() : QString());
    }
    return texts;
}

QSize DrillList::minimumSizeHint() const {
    const QSize least = QScrollArea::minimumSizeHint();
    const int bar = verticalScrollBar()->isVisibleTo(this) ? verticalScrollBar()->sizeHint().width() : 0;
    return QSize(std::max(least.width(), content_->minimumSizeHint().width() + bar + 2 * frameWidth()), least.height());
}

bool DrillList::viewportEvent(QEvent* event) {
    // The rows' least width changed (a wider amount, a new page): the list's own least width follows.
    if (event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::viewportEvent(event);
}

void DrillList::moveFocus(int index) {
    KeyboardRow* target = row(std::clamp(index, 0, count_ - 1));
    if (!target) return;
    target->setFocus(Qt::OtherFocusReason);
    ensureWidgetVisible(target, 0, 0);
}

bool DrillList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* row = qobject_cast<KeyboardRow*>(watched);
        const auto at = std::find(rows_.begin(), rows_.end(), row);
        if (row && at != rows_.end() && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
            const int index = int(at - rows_.begin());
            const int page = std::max(1, viewport()->height() / std::max(1, row->height()));
            switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Down: moveFocus(index + 1); return true;
            case Qt::Key_Up: moveFocus(index - 1); return true;
            case Qt::Key_Home: moveFocus(0); return true;
            case Qt::Key_End: moveFocus(count_ - 1); return true;
            case Qt::Key_PageDown: moveFocus(index + page); return true;
            case Qt::Key_PageUp: moveFocus(index - page); return true;
            default: break;
            }
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

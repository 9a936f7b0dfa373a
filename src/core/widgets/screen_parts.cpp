/*
 * Builds shared pieces of list and form screens as free functions that keep no state of their own.
 * The builders parent their widgets to the owner or form passed in, add them to the caller's
 * layout and hand back what the caller still has to fill or connect. The layout from
 * `addScrolledList` is what `clear`, `addSwitchColumnHeading` and `rowTexts` work on. Deleting
 * rows, focusing a rebuilt row and scrolling to a widget wait for the event loop, so their effect
 * is not there yet when the call returns.
 */
#include "core/widgets/screen_parts.h"

#include "core/theme/app_theme.h"
#include "core/widgets/styled_label.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace screen_parts {

Header addHeader(QVBoxLayout* layout, QWidget* owner, const QString& actionName) {
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    Header parts{};
    parts.title = new StyledLabel(TextStyles::heading(), owner);
    titles->addWidget(parts.title);
    parts.explanation = new StyledLabel(TextStyles::secondary(), owner);
    parts.explanation->setWordWrap(true);
    titles->addWidget(parts.explanation);
    header->addLayout(titles, 1);
    parts.action = new QPushButton(owner);
    parts.action->setObjectName(actionName);
    // Inside a dialog a push button is auto-default, and Enter in a field could press it.
    parts.action->setAutoDefault(false);
    header->addWidget(parts.action, 0, Qt::AlignTop);
    layout->addLayout(header);
    return parts;
}

QVBoxLayout* addScrolledList(QVBoxLayout* layout, QWidget* owner) {
    auto* scroll = new QScrollArea(owner);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list follows the viewport's width and grows with its rows; otherwise it would keep the
    // size it had here, while still empty.
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    // The rows' controls take Tab and the page keys; the list is no stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
    return rows;
}

// The heading is itself an item of `rows`, so `clear` removes it too and it has to be added again
// before the new rows.
void addSwitchColumnHeading(QVBoxLayout* rows, QWidget* owner, const QString& text, int inset) {
    auto* heading = new QWidget(owner);
    heading->setObjectName(QStringLiteral("activeColumnHeading"));
    auto* headingLayout = new QHBoxLayout(heading);
    headingLayout->setContentsMargins(inset, 0, inset, 0);
    headingLayout->addStretch(1);
    headingLayout->addWidget(new StyledLabel(text, TextStyles::labelSmall(), heading));
    rows->addWidget(heading);
}

void clear(QVBoxLayout* rows) {
    while (rows->count() > 0) {
        QLayoutItem* item = rows->takeAt(0);
        if (item->widget()) {
            // Out of the layout the widget is still a child of the list and would go on being
            // painted. Deletion waits because the call may come from a signal of a control in that
            // very row.
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        // `takeAt` hands over the item, and deleting it leaves its widget alone.
        delete item;
    }
}

bool keyboardLeavesWith(const QWidget* screen, const QWidget* leaving) {
    const QWidget* focus = QApplication::focusWidget();
    // `leaving` may be null; then only the cases of no visible focus and of focus on or around
    // `screen` count.
    if (!focus || !focus->isVisible()) return true;
    if (leaving && (focus == leaving || leaving->isAncestorOf(focus))) return true;
    return focus == screen || focus->isAncestorOf(screen);
}

void focusSameControlIn(QWidget* line, const QString& name, QWidget* fallback) {
    // Visibility is asked relative to `line`, which may not be on screen yet itself.
    QWidget* same = line->findChild<QWidget*>(name);
    (same && same->isVisibleTo(line) ? same : fallback)->setFocus(Qt::OtherFocusReason);
}

bool focusShownChild(QWidget* list, const QString& name) {
    // Controls without an object name would match an empty one.
    if (name.isEmpty()) return false;
    // A row just added is hidden too, but nobody called `hide()` on it, so both attributes are
    // needed to tell it from one `clear` took out. The climb to `list` catches a control whose
    // row, not itself, was hidden.
    const auto takenOut = [list](const QWidget* w) {
        for (; w && w != list; w = w->parentWidget()) {
            if (w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->testAttribute(Qt::WA_WState_Hidden)) return true;
        }
        return false;
    };
    for (QWidget* child : list->findChildren<QWidget*>(name)) {
        if (takenOut(child)) continue;
        // Rows just added are shown once the event loop runs: the focus follows them there.
        QMetaObject::invokeMethod(child, [child] { child->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
        // The focus is only queued here, and the call is dropped if the child is deleted first.
        return true;
    }
    return false;
}

void revealOnceLaidOut(const QList<QWidget*>& inOrder, int margin) {
    if (inOrder.isEmpty()) return;
    QList<QPointer<QWidget>> widgets;
    for (QWidget* widget : inOrder) widgets << widget;
    // The first widget is the timer's context: if it is deleted before the timer fires, nothing is
    // scrolled. The others may go singly, as their pointers turn null.
    QTimer::singleShot(0, inOrder.front(), [widgets, margin] {
        // The new lines' layout requests first, each nested layout asking its parent's in an event
        // of its own, so the column has its full height to scroll over.
        for (int pass = 0; pass < 3; ++pass) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (const QPointer<QWidget>& widget : widgets) {
            if (!widget || !widget->isVisible()) continue;
            for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
                if (auto* area = qobject_cast<QScrollArea*>(w)) {
                    area->ensureWidgetVisible(widget, 0, margin);
                    // Only the nearest scroll area moves, not one further out.
                    break;
                }
            }
        }
    });
}

QStringList rowTexts(const QVBoxLayout* rows) {
    QStringList texts;
    for (int i = 0; i < rows->count(); ++i) {
        // Spacers, nested layouts and the column heading are skipped, so an index here need not
        // match the layout's.
        if (QWidget* row = rows->itemAt(i)->widget(); row && row->property("rowText").isValid()) texts << row->property("rowText").toString();
    }
    return texts;
}

void outlineForm(QFrame* form, const QString& name) {
    form->setObjectName(name);
    // The selector names the object because labels are frames too and would otherwise get the
    // border. The colour is written in as text, so a theme change needs another call.
    form->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 8px; }")
                            .arg(name, AppTheme::of(form->parentWidget()).scheme().primary.name()));
}

StyledLabel* addFormError(QVBoxLayout* layout, QWidget* form) {
    auto* error = new StyledLabel(TextStyles::danger(), form);
    error->setObjectName(QStringLiteral("error"));
    error->setWordWrap(true);
    error->hide();
    layout->addWidget(error);
    return error;
}

void setFormError(StyledLabel* error, const QString& text) {
    error->setText(text);
    error->setVisible(!text.isEmpty());
}

QPushButton* addFormActions(QVBoxLayout* layout, QWidget* form, const QString& cancelText, std::function<void()> onCancel,
                            const QString& actionName) {
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = new QPushButton(cancelText, form);
    cancel->setProperty("variant", QStringLiteral("text"));
    cancel->setAutoDefault(false);
    actions->addWidget(cancel);
    auto* action = new QPushButton(form);
    action->setObjectName(actionName);
    action->setAutoDefault(false);
    actions->addWidget(action);
    layout->addLayout(actions);
    // `onCancel` must hold a callable, since an empty function throws when called.
    QObject::connect(cancel, &QPushButton::clicked, form, [onCancel = std::move(onCancel)] { onCancel(); });
    return action;
}

}  // namespace screen_parts

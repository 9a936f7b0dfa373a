#include "core/widgets/scrolled_column.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

QWidget* addScrolledColumn(QWidget* screen, int maxWidth, const QMargins& margins, ColumnPlacement placement) {
    auto* scroll = new QScrollArea(screen);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The column's controls take Tab, and the area scrolls to each; the page keys pressed on them
    // scroll it too. A stop of its own would take the focus with nothing to show it.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    auto* canvas = new QWidget(scroll);
    auto* row = new QHBoxLayout(canvas);
    row->setContentsMargins(margins);
    auto* column = new QWidget(canvas);
    column->setMaximumWidth(maxWidth);
    if (placement == ColumnPlacement::centred) {
        row->addStretch();
        row->addWidget(column, 100);
    } else {
        row->addWidget(column, 1);
    }
    row->addStretch();
    scroll->setWidget(canvas);
    return column;
}

/*
 * Places cards in one or two columns by hand, without a Qt layout. The column count follows the
 * width of the whole window, while the card size follows the grid's own width, so the grid listens
 * to its own resizing and to the window's. Height and placement share cardSize and thus agree.
 */
#include "features/company/presentation/card_grid.h"

#include "core/widgets/ui_scope.h"

#include <QEvent>

CardGrid::CardGrid(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CardGrid::setCards(const QList<QWidget*>& cards) {
    // Deleted later, so a card whose own signal led here can finish handling it.
    for (QWidget* old : cards_) old->deleteLater();
    cards_ = cards;
    for (QWidget* card : cards_) {
        card->setParent(this);
        card->show();
    }
    if (window()) window()->installEventFilter(this);
    // Cards are built before they have a place in the window: let them take its theme and words now.
    notifyUiScopeChanged(this);
    place();
    updateGeometry();
}

int CardGrid::columnCount() const {
    const QWidget* w = window();
    return w && w->width() < kNarrowWindow ? 1 : 2;
}

QSize CardGrid::cardSize(int width) const {
    const int columns = columnCount();
    // For a width of 640 in two columns this gives (640 - 12) / 2 = 314, and a height of 120. The
    // lower bound keeps a grid narrower than the gap from getting negative sizes.
    const int cardWidth = std::max(1, (width - (columns - 1) * kSpacing) / columns);
    const double ratio = columns == 1 ? 5.0 : 2.6;
    return {cardWidth, static_cast<int>(cardWidth / ratio)};
}

int CardGrid::heightForWidth(int width) const {
    // Rounds up: three cards in two columns make (3 + 1) / 2 = 2 rows.
    const int rows = (static_cast<int>(cards_.size()) + columnCount() - 1) / columnCount();
    if (rows == 0) return 0;
    return rows * cardSize(width).height() + (rows - 1) * kSpacing;
}

QSize CardGrid::sizeHint() const { return {640, heightForWidth(640)}; }

void CardGrid::place() {
    const QSize size = cardSize(width());
    const int columns = columnCount();
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < cards_.size(); ++i) {
        const int row = i / columns;
        int column = i % columns;
        // Setting geometry by hand bypasses Qt's mirroring, so columns are swapped here.
        if (rightToLeft) column = columns - 1 - column;
        cards_[i]->setGeometry(column * (size.width() + kSpacing), row * (size.height() + kSpacing), size.width(),
                               size.height());
    }
}

void CardGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

bool CardGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window() && event->type() == QEvent::Resize) {
        updateGeometry();
        place();
    }
    if (event->type() == QEvent::LayoutDirectionChange) place();
    return QWidget::eventFilter(watched, event);
}

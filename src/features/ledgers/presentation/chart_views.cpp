/*
 * Draws a tree of groups and a table of ledgers as Qt list views, with delegates that paint rows
 * straight from the model's data. A click or a choice key gives the row's number to the callback
 * the view was built with, and GroupTreeModel::groupAt turns a tree row back into a group. Which
 * row looks chosen or highlighted is kept in the models, not in the view's selection, so it
 * changes only through setRows or setLedgers. The ledger rows, their heading and their totals take
 * their columns from one function, LedgerRowPainter::columns, which keeps them aligned in both
 * layout directions.
 */
#include "features/ledgers/presentation/chart_views.h"

#include "core/theme/app_theme.h"
#include "core/widgets/figure_text.h"
#include "l10n/app_localizations.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QSvgRenderer>

#include <cmath>

namespace {

constexpr int kTreeRowHeight = 32;
constexpr int kLedgerRowHeight = 36;
constexpr int kIndent = 16;
constexpr int kPadding = 12;
constexpr int kTagColumn = 60;
constexpr int kGap = 8;

const AppTheme& themeOf(const QStyleOptionViewItem& option) { return AppTheme::of(option.widget); }

// The row's background: the chosen colour, then the focus or hover tint and border on top.
void paintRowBackground(QPainter* painter, const QStyleOptionViewItem& option, bool isChosen) {
    const AppTheme& theme = themeOf(option);
    // The focus pen is 2 wide and straddles the path, so the shape is drawn one pixel inside the
    // row to keep the ring from being cut off at the row's edge.
    const QRectF rect = QRectF(option.rect).adjusted(1, 1, -1, -1);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, 6, 6);
    if (isChosen) painter->fillPath(shape, theme.scheme().secondary);
    // The current row of a focused list, selected or not: the list takes the focus by Tab with
    // its first row current but none selected, and the ring must show before any arrow is pressed.
    const bool hasFocus = option.state & QStyle::State_HasFocus;
    // Focus wins over hover: a row with both gets the ring and the stronger tint only. The tints
    // are translucent, so the chosen colour filled before them still shows through.
    if (hasFocus) {
        painter->fillPath(shape, withOpacity(theme.scheme().primary, 0.08));
        painter->setPen(QPen(theme.scheme().primary, 2));
        painter->drawPath(shape);
    } else if (option.state & QStyle::State_MouseOver) {
        painter->fillPath(shape, withOpacity(theme.scheme().primary, 0.04));
    }
    painter->restore();
}

// Flips `inner` within `outer` for right-to-left and returns it unchanged otherwise. In an outer
// rectangle 200 wide starting at 0, an inner one at x 12 and 50 wide moves to x 138, again 12 from
// the edge where reading starts.
QRect mirrored(const QRect& inner, const QRect& outer, Qt::LayoutDirection direction) {
    return QStyle::visualRect(direction, outer, inner);
}

}  // namespace

// ---- View -----------------------------------------------------------------------------------------

ChartListView::ChartListView(std::function<void(int)> onActivate, QWidget* parent)
    : QListView(parent), onActivate_(std::move(onActivate)) {
    setFrameShape(QFrame::NoFrame);
    // The view measures one row and uses its size for the others, so a delegate set on this view
    // must return the same height for each row.
    setUniformItemSizes(true);
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Otherwise the view would take Tab itself to step between its items.
    setTabKeyNavigation(false);
    // The rows draw their own focus ring, so the platform's ring round the whole list is turned
    // off.
    setAttribute(Qt::WA_MacShowFocusRect, false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    // The callback is called without a test, here and in keyPressEvent, so it must not be empty:
    // calling an empty std::function throws.
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) { onActivate_(index.row()); });
}

void ChartListView::keyPressEvent(QKeyEvent* event) {
    const bool isChoice = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    // The choice acts on the current row, which need not be selected. A handled key does not reach
    // the base class, which could act on it a second time; with a modifier, or with no current
    // row, it goes there as usual.
    if (isChoice && event->modifiers() == Qt::NoModifier && currentIndex().isValid()) {
        onActivate_(currentIndex().row());
        return;
    }
    QListView::keyPressEvent(event);
}

void ChartListView::focusInEvent(QFocusEvent* event) {
    // Runs first, so that the test below sees a current row that the base class may just have set.
    QListView::focusInEvent(event);
    // Qt makes the first row current only the first time; after the rows are read again the list
    // would hold the focus with no row to draw it on.
    if (!currentIndex().isValid() && model() && model()->rowCount() > 0 && event->reason() != Qt::MouseFocusReason) {
        // NoUpdate moves only the current row and leaves the selection alone. Focus from the mouse
        // is left out above because the press itself makes the row under the pointer current.
        selectionModel()->setCurrentIndex(model()->index(0, 0), QItemSelectionModel::NoUpdate);
    }
}

// ---- Group tree -----------------------------------------------------------------------------------

void GroupTreeModel::setRows(QString allLedgersText, std::vector<std::pair<GroupTreeRow, QString>> rows,
                             std::optional<std::int64_t> chosenGroupId) {
    // The text, the rows and the choice change together inside the reset, so a view cannot pair
    // new rows with an old choice. The reset also clears the view's current row, which is why
    // ChartListView::focusInEvent sets one again.
    beginResetModel();
    allLedgersText_ = std::move(allLedgersText);
    rows_ = std::move(rows);
    chosen_ = chosenGroupId;
    endResetModel();
}

// One more than the groups, for the "All Ledgers" row, so the list has a row even without groups.
// A valid parent has no children because the model is flat; depth is only data for painting.
int GroupTreeModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size()) + 1;
}

// Row 0 and rows outside the list both give no group. With three groups, rows 1 to 3 read rows_[0]
// to rows_[2], while -1, 0 and 4 return nullopt.
std::optional<std::int64_t> GroupTreeModel::groupAt(int row) const {
    if (row <= 0 || row > static_cast<int>(rows_.size())) return std::nullopt;
    return rows_[static_cast<std::size_t>(row - 1)].first.groupId;
}

QVariant GroupTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int row = index.row();
    const bool isAll = row == 0;
    switch (role) {
    case Qt::DisplayRole:
        return isAll ? allLedgersText_ : rows_[static_cast<std::size_t>(row - 1)].second;
    case depthRole:
        return isAll ? 0 : rows_[static_cast<std::size_t>(row - 1)].first.depth;
    case groupIdRole:
        return isAll ? QVariant() : QVariant::fromValue<qlonglong>(*groupAt(row));
    case isChosenRole:
        // Having no chosen group means that "All Ledgers" is the chosen row. An id that matches no
        // group leaves every row unmarked, row 0 included.
        return isAll ? !chosen_.has_value() : groupAt(row) == chosen_;
    default:
        return {};
    }
}

void GroupTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const AppTheme& theme = themeOf(option);
    const bool isChosen = index.data(GroupTreeModel::isChosenRole).toBool();
    const bool isAll = index.row() == 0;
    paintRowBackground(painter, option, isChosen);
    TextStyle style = theme.typography().body;
    if (isChosen || isAll) style.weight = 600;
    const QColor color = isChosen && !isAll ? theme.scheme().onSecondary : theme.scheme().onSurface;
    // Each level adds one indent: a group at depth 2 starts 12 + 2 * 16 = 44 pixels from the row's
    // leading edge.
    const int indent = kPadding + index.data(GroupTreeModel::depthRole).toInt() * kIndent;
    // The rectangle is worked out as for left-to-right and then flipped, so in a right-to-left
    // layout the indent grows from the right.
    const QRect text = mirrored(option.rect.adjusted(indent, 0, -kPadding, 0), option.rect, option.direction);
    const QFont font = style.font();
    painter->save();
    painter->setFont(font);
    painter->setPen(color);
    // The text is measured with the same font the painter uses; with another one the shortened
    // text could overrun its rectangle.
    const QString elided = QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight, text.width());
    painter->drawText(text, static_cast<int>(QStyle::visualAlignment(option.direction, Qt::AlignLeft | Qt::AlignVCenter)),
                      elided);
    painter->restore();
}

// The list view stretches its rows across the viewport, so the width is nominal and only the
// height counts.
QSize GroupTreeDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return {100, kTreeRowHeight}; }

// ---- Ledgers table --------------------------------------------------------------------------------

void LedgerTableModel::setLedgers(std::vector<Ledger> ledgers, std::optional<Currency> base,
                                  std::optional<std::int64_t> highlighted) {
    beginResetModel();
    // The currency and the highlight are replaced in the same reset, because LedgerRowDelegate
    // reads all three from the model while it paints.
    ledgers_ = std::move(ledgers);
    base_ = std::move(base);
    highlighted_ = highlighted;
    endResetModel();
}

int LedgerTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(ledgers_.size());
}

// The delegate takes names and balances from ledgers() directly. The name is served here for what
// the view itself asks of the model, such as finding a row by typed letters.
QVariant LedgerTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return ledgers_[static_cast<std::size_t>(index.row())].name;
}

// The host is borrowed and asked for the theme and the language at each paint, so it must outlive
// this painter.
LedgerRowPainter::LedgerRowPainter(QWidget* host) : host_(host) {}

// Splits what is left after the tag and three gaps into sevenths. A row 400 wide has 376 inside
// its padding and 376 - 60 - 24 = 292 free; a part is 41, so opening and closing get 82 each and
// the name gets 128.
LedgerRowPainter::Columns LedgerRowPainter::columns(const QRect& row, Qt::LayoutDirection direction) {
    const QRect inner = row.adjusted(kPadding, 0, -kPadding, 0);
    // A row too narrow for the tag and the gaps gives the three other columns no width instead of
    // a negative one.
    const int free = std::max(0, inner.width() - kTagColumn - 3 * kGap);
    const int part = free / 7;
    // The name also takes the remainder of the division by seven, so the columns fill the inner
    // width exactly.
    const QRect name(inner.left(), inner.top(), free - 4 * part, inner.height());
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 before the gap.
    const QRect opening(name.right() + 1 + kGap, inner.top(), 2 * part, inner.height());
    const QRect closing(opening.right() + 1 + kGap, inner.top(), 2 * part, inner.height());
    const QRect tag(closing.right() + 1 + kGap, inner.top(), kTagColumn, inner.height());
    return {mirrored(name, row, direction), mirrored(opening, row, direction), mirrored(closing, row, direction),
            mirrored(tag, row, direction)};
}

// Renders the sign once for each colour, height and screen scale and keeps it for later rows. The
// returned reference stays valid as more signs are added, because a std::map does not move its
// entries.
const QImage& LedgerRowPainter::riyalSign(const QColor& color, qreal height, qreal devicePixelRatio) const {
    // Height and scale become whole hundredths, so that the key compares integers and not
    // floating-point values: a scale of 1.5 is stored as 150.
    const auto key = std::make_tuple(color.rgba(), static_cast<int>(height * 100), static_cast<int>(devicePixelRatio * 100));
    if (const auto it = signs_.find(key); it != signs_.end()) return it->second;
    QSvgRenderer renderer(QStringLiteral(":/images/currency/saudi_riyal.svg"));
    const QSizeF natural = renderer.defaultSize();
    const qreal width = natural.height() > 0 ? height * natural.width() / natural.height() : height;
    // The image is sized in device pixels and rounded up: a height of 11.9 at a scale of 2 gives
    // 24 pixels.
    QImage tinted(QSize(std::ceil(width * devicePixelRatio), std::ceil(height * devicePixelRatio)), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
        QPainter ip(&tinted);
        renderer.render(&ip);
        // SourceIn keeps the fill only where the drawing has left paint, in proportion to its
        // opacity, so the drawing's own colours do not matter.
        ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
        ip.fillRect(tinted.rect(), color);
    }
    // Set only after painting: until then one painter unit is one pixel, and the drawing and the
    // fill cover the whole image.
    tinted.setDevicePixelRatio(devicePixelRatio);
    return signs_.emplace(key, std::move(tinted)).first->second;
}

void LedgerRowPainter::paintFigure(QPainter* painter, const QRect& rect, const Money& money, bool colorBySign, bool bold) const {
    const AppTheme& theme = AppTheme::of(host_);
    TextStyle style = theme.typography().figure;
    if (bold) style.weight = 700;
    QColor color = style.color.isValid() ? style.color : theme.scheme().onSurface;
    // Zero keeps the neutral colour even when colouring by sign is asked for.
    if (colorBySign && !money.isZero()) color = money.minorUnits() < 0 ? theme.semantic().danger : theme.semantic().success;
    const bool hasRiyalSign = FigureText::isRiyalSymbol(money.symbol());
    const QString text = hasRiyalSign ? money.formatNumberOnly() : money.format();
    const QFont font = style.font();
    const QFontMetricsF metrics(font);
    const qreal size = style.size > 0 ? style.size : 14;
    // At a font size of 14 the sign is 11.9 high and is followed by a gap of 2.1. The scale comes
    // from the device being painted on, so a screen with another scale gets an image of its own.
    const QImage* sign = hasRiyalSign ? &riyalSign(color, 0.85 * size, painter->device()->devicePixelRatioF()) : nullptr;
    const qreal signWidth = sign ? sign->deviceIndependentSize().width() + 0.15 * size : 0;
    const qreal width = signWidth + metrics.horizontalAdvance(text);
    // Amounts keep their left-to-right order and end at the column's right edge in both
    // directions, so the places of the amounts above and below line up by their last digit.
    qreal x = rect.right() + 1 - width;
    // Centres the line of text in the rectangle: in a row 36 high from 0, a font 18 high with an
    // ascent of 14 has its baseline at 9 + 14 = 23.
    const qreal baseline = rect.top() + (rect.height() - metrics.height()) / 2 + metrics.ascent();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (sign) {
        // Centres the sign on the height of the capitals, not on the whole line. With the baseline
        // at 23, capitals 10 high and a sign 12 high, it runs from 12 to 24, one pixel past the
        // capitals at each end.
        const qreal top = baseline - metrics.capHeight() + (metrics.capHeight() - sign->deviceIndependentSize().height()) / 2;
        painter->drawImage(QPointF(x, top), *sign);
        x += signWidth;
    }
    painter->setFont(font);
    painter->setPen(color);
    painter->setLayoutDirection(Qt::LeftToRight);
    painter->drawText(QPointF(x, baseline), text);
    painter->restore();
}

void LedgerRowPainter::paintTag(QPainter* painter, const QRect& column, const BigInt& balance,
                                Qt::LayoutDirection direction) const {
    const AppTheme& theme = AppTheme::of(host_);
    const AppLocalizations& l = AppLocalizations::require(host_);
    const bool isCredit = balance < 0;
    const QString text = isCredit ? l.text("Cr", "دائن") : l.text("Dr", "مدين");
    const QColor color = isCredit ? theme.semantic().danger : theme.semantic().success;
    TextStyle style = theme.textTheme().labelSmall;
    style.weight = 700;
    const QFont font = style.font();
    // The text is centred in the pill, so the added 12 and 4 leave 6 pixels at each side and 2
    // above and below.
    const int width = QFontMetrics(font).horizontalAdvance(text) + 12;
    const int height = QFontMetrics(font).height() + 4;
    const QRect logical(column.right() - width + 1, column.center().y() - height / 2, width, height);
    // The column was already mirrored by columns(); only the pill's side within it is left to
    // choose, so that it sits at the row's outer edge in both directions.
    const QRect pill = direction == Qt::RightToLeft ? QRect(column.left(), logical.top(), width, height) : logical;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(pill), 4, 4);
    painter->fillPath(shape, withOpacity(color, 0.12));
    painter->setFont(font);
    painter->setPen(color);
    painter->drawText(pill, Qt::AlignCenter, text);
    painter->restore();
}

// The model is held by reference and must outlive the delegate. The view is both the delegate's
// parent and the host of its figures.
LedgerRowDelegate::LedgerRowDelegate(const LedgerTableModel& model, QWidget* view)
    : QStyledItemDelegate(view), model_(model), figures_(view) {}

void LedgerRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The row number indexes model_ directly, so the view must show this model itself: a sorting
    // or filtering proxy between them would pair rows with the wrong ledgers.
    const Ledger& ledger = model_.ledgers()[static_cast<std::size_t>(index.row())];
    // An empty highlight equals no id, so then no row is marked.
    paintRowBackground(painter, option, model_.highlighted() == ledger.id);
    const auto columns = LedgerRowPainter::columns(option.rect, option.direction);
    const AppTheme& theme = themeOf(option);
    const QFont font = theme.typography().body.font();
    painter->save();
    painter->setFont(font);
    painter->setPen(theme.scheme().onSurface);
    painter->drawText(columns.name, static_cast<int>(QStyle::visualAlignment(option.direction, Qt::AlignLeft | Qt::AlignVCenter)),
                      QFontMetrics(font).elidedText(ledger.name, Qt::ElideRight, columns.name.width()));
    painter->restore();
    figures_.paintFigure(painter, columns.opening, chartMoney(ledger.openingBalanceMinor, model_.base()), false, false);
    // Only the closing balance is coloured by its sign, and the tag is derived from it too. A zero
    // balance therefore shows a neutral figure beside a "Dr" tag in the success colour.
    figures_.paintFigure(painter, columns.closing, chartMoney(ledger.currentBalanceMinor, model_.base()), true, false);
    figures_.paintTag(painter, columns.tag, ledger.currentBalanceMinor, option.direction);
}

QSize LedgerRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return {100, kLedgerRowHeight}; }

LedgerTableEdgeRow::LedgerTableEdgeRow(QListView* view, bool isTotals, QWidget* parent)
    : QWidget(parent), view_(view), isTotals_(isTotals), figures_(this) {
    // The viewport is watched, not the view, because a scroll bar that appears narrows the
    // viewport while the view keeps its size.
    view_->viewport()->installEventFilter(this);
}

void LedgerTableEdgeRow::setTexts(QString first, QString second, QString third) {
    first_ = std::move(first);
    second_ = std::move(second);
    third_ = std::move(third);
    update();
}

void LedgerTableEdgeRow::setTotals(QString label, Money opening, Money closing) {
    first_ = std::move(label);
    opening_ = std::move(opening);
    closing_ = std::move(closing);
    update();
}

QSize LedgerTableEdgeRow::sizeHint() const { return {200, isTotals_ ? kLedgerRowHeight : 30}; }

void LedgerTableEdgeRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const AppTheme& theme = AppTheme::of(this);
    // The same columns as the rows below, which lose the scroll bar's width.
    const QRect viewport = view_->viewport()->geometry();
    // Moves the viewport's left edge into this widget's coordinates, which holds only while this
    // widget and the view share a parent. With the view at x 24, its viewport at 0 and this widget
    // at 20, the columns start from 4.
    const QRect row(viewport.x() + view_->x() - x(), 0, viewport.width(), height());
    const auto columns = LedgerRowPainter::columns(row, layoutDirection());
    const int leading = static_cast<int>(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter));
    if (isTotals_) {
        TextStyle style = theme.typography().body;
        style.weight = 700;
        painter.setFont(style.font());
        painter.setPen(theme.scheme().onSurface);
        painter.drawText(columns.name, leading, first_);
        // Until setTotals has been called there are no amounts, and only the label is drawn.
        if (opening_) figures_.paintFigure(&painter, columns.opening, *opening_, false, true);
        if (closing_) figures_.paintFigure(&painter, columns.closing, *closing_, true, true);
        return;
    }
    TextStyle style = theme.textTheme().labelSmall;
    style.weight = 600;
    painter.setFont(style.font());
    painter.setPen(theme.scheme().onSurfaceVariant);
    painter.drawText(columns.name, leading, first_);
    // The figures' headings end where their figures end, at the right in both directions.
    const int figures = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;
    painter.drawText(columns.opening, figures, second_);
    painter.drawText(columns.closing, figures, third_);
}

bool LedgerTableEdgeRow::eventFilter(QObject* watched, QEvent* event) {
    // Only asks for a repaint; the event still goes on to the viewport, which needs it for its own
    // layout.
    if (watched == view_->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) update();
    return QWidget::eventFilter(watched, event);
}

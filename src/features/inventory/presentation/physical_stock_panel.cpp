/*
 * Takes a physical stock count for one location and day, compares it with the book quantities,
 * submits it for recording and lists the counts already recorded. Answers from the database land
 * in watched values whose callbacks redraw one part each: rebuild picks a location, watchBookLines
 * asks for its book lines, and showBookLines hands them to the grid model. Typing goes from the
 * counted cell's editor into the model, which keeps the text by item id and works the difference
 * out from it on demand. record reads those texts back, checks them and submits the count. The
 * grid is locked out of recording until its book lines have loaded, and a change of location or
 * day empties the counted texts.
 */
#include "features/inventory/presentation/physical_stock_panel.h"

#include "app/app_context.h"
#include "core/errors/friendly_error_message.h"
#include "core/localization/bidi_isolate.h"
#include "core/theme/app_theme.h"
#include "core/widgets/centred_sentence.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/error_state.h"
#include "core/widgets/form_field.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/screen_parts.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/db/books_revision.h"
#include "data/providers/company_scope.h"
#include "data/repositories/stock_location_watch.h"
#include "features/inventory/presentation/stock_panel_parts.h"
#include "l10n/app_localizations.h"

#include <QAbstractTableModel>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTime>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

using namespace stock_panel_parts;

namespace {

// Every caption, figure and counted field keeps this far in from both edges of its column, so the
// contents of two neighbouring columns stand twice this apart: "In books" and "Counted" read as two
// captions, and a caption ends (or starts) where the figures or fields under it do.
constexpr int kCellInset = 12;

}  // namespace

// The count grid: one row per stock item, its counted text kept by item id for the life of the
// panel, so the text stays with its item when the list is read again.
class CountGridModel : public QAbstractTableModel {
public:
    // The order is shared: retranslate passes the captions, and shareWidth lists its shares, in
    // this same order. Standing last, columnCount_ equals the number of real columns, 4.
    enum Column { itemColumn, bookColumn, countedColumn, differenceColumn, columnCount_ };

    using QAbstractTableModel::QAbstractTableModel;

    // Called by setData when a counted text really changes, but not by clearCounted. The panel
    // hangs the clearing of its messages on it, so emptying the column after a recorded count
    // leaves the success message standing.
    std::function<void()> onEdited;

    void setLines(std::vector<PhysicalStockBookLine> lines) {
        // The same items in the same order: only the figures change, and an open counted field
        // stays open.
        const bool sameItems = std::equal(lines.begin(), lines.end(), lines_.begin(), lines_.end(),
                                          [](const PhysicalStockBookLine& a, const PhysicalStockBookLine& b) { return a.item.id == b.item.id; });
        // The comparison covers both lengths, so a list that grew or shrank takes the reset below.
        // Two empty lists count as the same, hence the guard on the signal: with no rows,
        // rowCount() - 1 would be -1 and give no valid corner.
        if (sameItems) {
            lines_ = std::move(lines);
            if (!lines_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount_ - 1));
            return;
        }
        // A reset drops the view's current cell and any open editor, so showBookLines notes the
        // current item beforehand and finds its row again afterwards.
        beginResetModel();
        lines_ = std::move(lines);
        // emplace leaves an item's existing text alone and reports true just for a new id, so each
        // id enters builtOrder_ once. A list of items 7 and 9 followed by one of 9 and 12 gives
        // the order 7, 9, 12. This has to happen before the reset ends, because the views then
        // read cells through counted_.at, which throws for an id without an entry.
        for (const PhysicalStockBookLine& line : lines_) {
            if (counted_.emplace(line.item.id, QString()).second) builtOrder_.push_back(line.item.id);
        }
        endResetModel();
    }
    // Empties the texts but keeps the keys, since every listed item must have an entry for
    // counted_.at. The signal spans the counted and difference columns because the second is
    // derived from the first.
    void clearCounted() {
        for (auto& entry : counted_) entry.second.clear();
        if (!lines_.empty()) emit dataChanged(index(0, countedColumn), index(rowCount() - 1, differenceColumn));
    }
    // The signal also makes CountGridView share its width out again, as new captions may need
    // wider columns.
    void setHeaders(QStringList headers) {
        headers_ = std::move(headers);
        emit headerDataChanged(Qt::Horizontal, 0, columnCount_ - 1);
    }
    // The model holds the two colours because data() has no widget from which to look up the
    // theme. They have to be handed over again when the theme changes, which retranslate does.
    void setColours(const QColor& danger, const QColor& success) {
        danger_ = danger;
        success_ = success;
        if (!lines_.empty()) emit dataChanged(index(0, differenceColumn), index(rowCount() - 1, differenceColumn));
    }

    // Every counted text, in the order the items were first listed.
    std::vector<std::pair<std::int64_t, QString>> countedInOrder() const {
        // Walks builtOrder_ because counted_ itself is sorted by id. Blank texts are included, so
        // the caller has to skip them.
        std::vector<std::pair<std::int64_t, QString>> result;
        for (const std::int64_t id : builtOrder_) result.emplace_back(id, counted_.at(id));
        return result;
    }
    std::int64_t itemAt(int row) const { return lines_.at(row).item.id; }
    // Returns -1 for an item that is not in the present list; callers must test for it or clamp it
    // before using it as a row.
    int rowOf(std::int64_t itemId) const {
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (lines_[i].item.id == itemId) return static_cast<int>(i);
        }
        return -1;
    }
    // Counted less booked; none while the counted text is no whole number.
    std::optional<BigInt> difference(int row) const {
        // Parsed from the text at each call instead of being stored, so it cannot fall out of step
        // with either figure. Counted 8 against 10 in the books gives -2; a blank text gives no
        // difference at all, which is not the same as 0.
        const std::optional<BigInt> counted = readWholeNumber(counted_.at(lines_.at(row).item.id));
        if (!counted) return std::nullopt;
        return *counted - lines_.at(row).bookQuantityMinor;
    }
    // Just a surplus needs a sign added: counted 13 against 10 reads +3, while equal figures read
    // 0.
    QString differenceText(int row) const {
        const std::optional<BigInt> d = difference(row);
        if (!d) return {};
        return (*d > 0 ? QStringLiteral("+") : QString()) + bigIntToString(*d);
    }
    // Both an unknown difference and one of zero are plain; a shortage is danger and a surplus
    // success. data() turns these words into colours, so the spellings must match there.
    QString tone(int row) const {
        const std::optional<BigInt> d = difference(row);
        if (!d || *d == 0) return QStringLiteral("plain");
        return *d < 0 ? QStringLiteral("danger") : QStringLiteral("success");
    }

    // A table has no child rows, so a valid parent must report 0 here and in columnCount.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : static_cast<int>(lines_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columnCount_; }

    // Display and edit roles share one answer, so the counted cell hands out the text exactly as
    // typed, with no direction handling added. The editor and setData compare against that same
    // text.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const PhysicalStockBookLine& line = lines_.at(index.row());
        switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
                switch (index.column()) {
                    case itemColumn: return line.item.name;
                    case bookColumn: return leftToRight(bigIntToString(line.bookQuantityMinor));
                    case countedColumn: return counted_.at(line.item.id);
                    default: {
                        const QString difference = differenceText(index.row());
                        return difference.isEmpty() ? difference : leftToRight(difference);
                    }
                }
            case Qt::TextAlignmentRole:
                // Leading and trailing, not left and right: the delegates resolve them against the
                // cell's direction when they paint, so the figures change sides under a
                // right-to-left layout.
                if (index.column() == bookColumn || index.column() == differenceColumn) {
                    return int(Qt::AlignTrailing | Qt::AlignVCenter);
                }
                return int(Qt::AlignLeading | Qt::AlignVCenter);
            case Qt::ForegroundRole:
                // An empty answer leaves the cell its ordinary text colour. A colour given here
                // ends up in the palette of the style option, from which InsetTextDelegate draws
                // the text.
                if (index.column() != differenceColumn) return {};
                if (tone(index.row()) == QStringLiteral("danger")) return danger_;
                if (tone(index.row()) == QStringLiteral("success")) return success_;
                return {};
            default: return {};
        }
    }

    // Receives both the keystrokes passed on by the editor and the commit when the editor closes.
    // Anything typed is stored, even if it is no number; record does the checking.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid() || index.column() != countedColumn || role != Qt::EditRole) return false;
        QString& text = counted_[lines_.at(index.row()).item.id];
        // The commit at closing usually brings a text the keystrokes have already stored.
        // Returning early keeps it from counting as a new edit, which would clear a message the
        // user has not yet acted on.
        if (text == value.toString()) return true;
        text = value.toString();
        // The range reaches into the next column because the difference shown there follows from
        // this text.
        emit dataChanged(index, index.siblingAtColumn(differenceColumn));
        if (onEdited) onEdited();
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags flags = QAbstractTableModel::flags(index);
        if (index.column() == countedColumn) flags |= Qt::ItemIsEditable;
        return flags;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal) return {};
        // value() gives an empty caption for a section that is out of range, which also covers the
        // time before setHeaders is first called, when the view is already attached.
        if (role == Qt::DisplayRole) return headers_.value(section);
        if (role == Qt::TextAlignmentRole) {
            // The header's style mirrors the ends itself under a right-to-left direction, as the
            // cells do: each caption keeps the end its figures keep.
            const bool atEnd = section == bookColumn || section == differenceColumn;
            return int((atEnd ? Qt::AlignTrailing : Qt::AlignLeading) | Qt::AlignVCenter);
        }
        return {};
    }

private:
    std::vector<PhysicalStockBookLine> lines_;
    // Keyed by item id, not by row, so a reordered list cannot move a text to another item.
    // Entries are added by setLines and not removed again.
    std::map<std::int64_t, QString> counted_;
    // Holds the same ids as counted_, each once; countedInOrder relies on that.
    std::vector<std::int64_t> builtOrder_;
    QStringList headers_;
    QColor danger_;
    QColor success_;
};

namespace {

// A delegate that draws a cell's ground and wash across the whole column and places the text
// itself.
class GroundFirstDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Draws `index`'s cell without its text and returns the text left out; `cell` is the option
    // prepared for the cell.
    QString drawGround(QPainter* painter, QStyleOptionViewItem& cell, const QModelIndex& index) const {
        // initStyleOption fills the option from the model, after which the text is taken out so
        // that the style draws just background and selection. The caller's option is changed on
        // purpose: its font, palette and alignment are then used to draw the text.
        initStyleOption(&cell, index);
        QString text = cell.text;
        cell.text.clear();
        styleOf(cell)->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
        return text;
    }
    static QStyle* styleOf(const QStyleOptionViewItem& cell) { return cell.widget ? cell.widget->style() : QApplication::style(); }
};

// A cell's text drawn kCellInset in from both edges of its column, where its caption stands; the
// cell's ground and wash still fill the whole column.
class InsetTextDelegate : public GroundFirstDelegate {
public:
    using GroundFirstDelegate::GroundFirstDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem cell(option);
        const QString text = drawGround(painter, cell, index);
        QStyle* style = styleOf(cell);
        // The text area is narrower than the cell by 24 in all: a column 100 wide leaves 76, and
        // the text is elided to that width, not to the column's.
        const QRect area = cell.rect.adjusted(kCellInset, 0, -kCellInset, 0);
        const bool chosen = cell.state & QStyle::State_Selected;
        // The view paints its cells with one shared painter, so the font set here must not carry
        // over to the next cell.
        painter->save();
        painter->setFont(cell.font);
        style->drawItemText(painter, area, int(QStyle::visualAlignment(cell.direction, cell.displayAlignment)), cell.palette, true,
                            cell.fontMetrics.elidedText(text, cell.textElideMode, area.width()), chosen ? QPalette::HighlightedText : QPalette::Text);
        painter->restore();
    }
};

// The counted field of one item: named after the item, and handing each keystroke to the model
// so the difference follows the typing.
class CountedDelegate : public GroundFirstDelegate {
public:
    CountedDelegate(CountGridModel* model, QObject* parent) : GroundFirstDelegate(parent), model_(model) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        auto* editor = new QLineEdit(parent);
        // The name carries the item's id, not its row, so it stays the same wherever the item is
        // listed: item 7 gives counted-7.
        editor->setObjectName(QStringLiteral("counted-%1").arg(model_->itemAt(index.row())));
        // The hint concerns on-screen keyboards and stops no one from typing letters; record still
        // has to refuse what is not a whole number.
        editor->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        editor->setFrame(false);
        // The editor is the drawn field come alive: its frame on the field's rounded outline, its
        // figure where the drawn one stands. The theme's own field look, taller than a row, ran
        // below the row and over the next line's field.
        const AppColorScheme& scheme = AppTheme::of(parent).scheme();
        const auto rgba = [](const QColor& c) {
            return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
        };
        // Border, padding and text margin add up to kPadding in both states: 1 + 4 + 2 = 7 without
        // focus and 2 + 3 + 2 = 7 with it. The figure therefore does not shift when the border
        // thickens, and it matches the 7 used by paint.
        editor->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 5px; padding: 0px %3px; min-height: 0px; }\n"
                                             "QLineEdit:focus { border: 2px solid %2; padding: 0px %4px; }\n")
                                  .arg(rgba(scheme.outline), rgba(scheme.primary))
                                  .arg(kPadding - 1 - kTextMargin)
                                  .arg(kPadding - 2 - kTextMargin));
        // A persistent index follows its row when the model changes and turns invalid on a reset.
        // A plain index kept in the handler could later point at another item.
        const QPersistentModelIndex at(index);
        CountGridModel* model = model_;
        // textEdited reports the user's typing and not setText, so the refresh in setEditorData
        // does not come back through here. With the editor as the connection's context, the
        // handler goes when the editor does.
        connect(editor, &QLineEdit::textEdited, editor, [model, at](const QString& text) {
            if (at.isValid()) model->setData(at, text, Qt::EditRole);
        });
        return editor;
    }
    // The counted quantity sits in a field of its own, starting where its caption does, well in
    // from the book figure.
    static QRect fieldRect(const QRect& cell) { return cell.adjusted(kCellInset, 3, -kCellInset, -3); }
    // Draws the resting look of the field that the editor covers while open. Both take their
    // rectangle from fieldRect, so a row 30 high shows a field 24 high in either state.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem cell(option);
        const QString text = drawGround(painter, cell, index);
        const QWidget* view = cell.widget;
        QStyle* style = styleOf(cell);
        const QRect field = fieldRect(cell.rect);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(view ? AppTheme::of(view).scheme().outline : cell.palette.color(QPalette::Mid), 1));
        painter->setBrush(Qt::NoBrush);
        // A line one pixel wide is centred on its path, so moving the path half a pixel inwards
        // puts it on whole pixels and keeps it inside the field.
        painter->drawRoundedRect(QRectF(field).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        painter->restore();
        style->drawItemText(painter, field.adjusted(kPadding, 0, -kPadding, 0),
                            int(QStyle::visualAlignment(cell.direction, Qt::AlignLeading | Qt::AlignVCenter)), cell.palette,
                            true, text, QPalette::Text);
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        editor->setGeometry(fieldRect(option.rect));
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* line = static_cast<QLineEdit*>(editor);
        const QString text = index.data(Qt::EditRole).toString();
        // Each keystroke changes the model, and the view answers by refreshing the open editor.
        // Calling setText with the same text would throw the cursor to the end in the middle of
        // typing, so it is skipped.
        if (line->text() != text) line->setText(text);
    }
    // The cast relies on createEditor making nothing but line edits.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
    }

private:
    // Shared by the drawn text and the editor's style sheet; a change moves both together. It must
    // stay at 4 or more, or the focused padding, which is this less 4, would turn negative.
    static constexpr int kPadding = 7;
    // The margin a line edit keeps on each side of its text, inside its padding.
    static constexpr int kTextMargin = 2;
    // Not owned. It must be the model the grid shows, since rows of the view's indexes are looked
    // up in it directly.
    CountGridModel* model_;
};

// Shares the width out 3 : 2 : 2 : 2 between item, book, counted and difference, no column
// narrower than its caption: a figure column takes its caption's width where its share is less,
// and the item column gives way first, down to its own caption; narrower still, the grid scrolls
// sideways rather than cut a caption.
class CountGridView : public QTableView {
public:
    using QTableView::QTableView;

    void setModel(QAbstractItemModel* model) override {
        QTableView::setModel(model);
        // A caption read again in the other language may be wider than the column it had.
        if (model) connect(model, &QAbstractItemModel::headerDataChanged, this, &CountGridView::shareWidth);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QTableView::resizeEvent(event);
        shareWidth();
    }

private:
    // The caption's text and the inset it keeps at each side, as the cells under it do.
    int captionWidth(int column) const {
        // Without a model the caption is empty and the width is just the two insets, 24. Rounding
        // up keeps a fraction of a pixel from cutting the last letter. The header's style sheet in
        // retranslate pads its sections by the same kCellInset, which this sum depends on.
        const QString caption = model() ? model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
        return static_cast<int>(std::ceil(QFontMetricsF(horizontalHeader()->font()).horizontalAdvance(caption))) + 2 * kCellInset;
    }
    void shareWidth() {
        const int width = viewport()->width();
        // With 900 to share and short captions, the figure columns get 200 each and the item
        // column the remaining 300. If one caption needs 250, the item column falls to 250. At 300
        // wide with captions of 90, each share of 66 rises to 90, 30 is left, the item column
        // still takes its own 90, and the total of 360 scrolls.
        const int shares[] = {3, 2, 2, 2};
        int used = 0;
        for (int column = 1; column < 4; ++column) {
            const int w = std::max(width * shares[column] / 9, captionWidth(column));
            setColumnWidth(column, w);
            used += w;
        }
        // The item column takes what is left instead of its ninths, so the pixels lost to
        // whole-number division end up here and the columns fill the view.
        setColumnWidth(0, std::max(width - used, captionWidth(0)));
    }
};

}  // namespace

// Builds the widgets once and without captions; retranslate gives them their texts and rebuild
// decides what is visible. The count date starts as today by the scope's clock.
PhysicalStockPanel::PhysicalStockPanel(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope), countDate_(scope.clock()().date()) {
    setObjectName(QStringLiteral("physicalStockPanel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(10);

    // state_ and form_ share the same space and take turns: rebuild shows one and hides the other.
    // The form starts hidden because no location is known yet.
    state_ = new QWidget(this);
    stateLayout_ = new QVBoxLayout(state_);
    stateLayout_->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(state_, 1);

    form_ = new QWidget(this);
    auto* layout = new QVBoxLayout(form_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    outer->addWidget(form_, 1);
    form_->hide();

    heading_ = new StyledLabel(TextStyles::heading(), form_);
    layout->addWidget(heading_);

    auto* fields = new QHBoxLayout;
    fields->setSpacing(12);
    location_ = new ChoiceBox(form_);
    location_->setObjectName(QStringLiteral("location"));
    locationLabel_ = new FormField(location_, form_);
    fields->addWidget(locationLabel_, 2);
    date_ = dayField(countDate_, countDate_, QStringLiteral("countDate"), form_);
    dateLabel_ = new FormField(date_, form_);
    fields->addWidget(dateLabel_, 1);
    number_ = new QLineEdit(form_);
    number_->setObjectName(QStringLiteral("countNumber"));
    numberLabel_ = new FormField(number_, form_);
    fields->addWidget(numberLabel_, 1);
    layout->addLayout(fields);
    narration_ = new QLineEdit(form_);
    narration_->setObjectName(QStringLiteral("narration"));
    narrationLabel_ = new FormField(narration_, form_);
    layout->addWidget(narrationLabel_);
    explanation_ = new StyledLabel(TextStyles::secondary(), form_);
    explanation_->setWordWrap(true);
    layout->addWidget(explanation_);

    auto* bookArea = new QWidget(form_);
    // The book lines have their own pair of pages inside the form, so a spinner or an error
    // replaces the grid alone and the fields above it stay in use.
    bookPages_ = new QStackedLayout(bookArea);
    bookState_ = new QWidget(bookArea);
    bookStateLayout_ = new QVBoxLayout(bookState_);
    bookPages_->addWidget(bookState_);
    model_ = new CountGridModel(this);
    grid_ = new CountGridView(bookArea);
    grid_->setObjectName(QStringLiteral("countGrid"));
    // Must come before the selection model is asked for below: setModel gives the view a new one,
    // and a connection to the earlier one would not hear of cursor moves.
    grid_->setModel(model_);
    grid_->setItemDelegate(new InsetTextDelegate(grid_));
    // A delegate set for a column takes precedence over the general one, so the other three
    // columns keep the inset text.
    grid_->setItemDelegateForColumn(CountGridModel::countedColumn, new CountedDelegate(model_, grid_));
    // Typing on the current cell opens its editor at once, so a column of figures can be entered
    // without the mouse.
    grid_->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Tab leaves the grid for the next control instead of stepping through the cells.
    grid_->setTabKeyNavigation(false);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(30);
    grid_->horizontalHeader()->setHighlightSections(false);
    grid_->setWordWrap(false);
    grid_->setTextElideMode(Qt::ElideRight);
    grid_->setShowGrid(false);
    bookPages_->addWidget(grid_);
    layout->addWidget(bookArea, 3);
    // The cursor stays in the counted column, where typing goes.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        // Setting the index raises this signal again, but the second time the column is already
        // the counted one, so it ends after one correction.
        if (current.isValid() && current.column() != CountGridModel::countedColumn) {
            grid_->setCurrentIndex(current.siblingAtColumn(CountGridModel::countedColumn));
        }
    });
    model_->onEdited = [this] { clearMessages(); };

    error_ = new StyledLabel(dangerStyle(), form_);
    error_->setObjectName(QStringLiteral("error"));
    error_->setWordWrap(true);
    error_->hide();
    layout->addWidget(error_);
    success_ = new StyledLabel(successStyle(), form_);
    success_->setObjectName(QStringLiteral("success"));
    success_->hide();
    layout->addWidget(success_);
    record_ = new QPushButton(form_);
    record_->setObjectName(QStringLiteral("recordCount"));
    record_->setAutoDefault(false);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(record_);
    layout->addLayout(actions);

    historyHeading_ = new StyledLabel(TextStyles::bodyStrong(), form_);
    layout->addWidget(historyHeading_);
    divider_ = new QFrame(form_);
    divider_->setFrameShape(QFrame::HLine);
    divider_->setFrameShadow(QFrame::Plain);
    layout->addWidget(divider_);
    auto* historyScroll = new QScrollArea(form_);
    historyScroll->setFrameShape(QFrame::NoFrame);
    // The counts recorded are text alone: the list is a Tab stop of its own, drawn with the ring,
    // so that the keyboard can scroll it.
    historyScroll->setProperty("keyboardScrolled", true);
    historyScroll->setWidgetResizable(true);
    auto* historyColumn = new QWidget(historyScroll);
    historyRows_ = new QVBoxLayout(historyColumn);
    historyRows_->setContentsMargins(0, 0, 0, 0);
    historyRows_->setSpacing(6);
    historyScroll->setWidget(historyColumn);
    layout->addWidget(historyScroll, 1);

    connect(location_, &QComboBox::currentIndexChanged, this, &PhysicalStockPanel::chooseLocation);
    connect(date_, &QDateEdit::dateChanged, this, &PhysicalStockPanel::chooseDate);
    connect(record_, &QPushButton::clicked, this, &PhysicalStockPanel::record);
    // Leaving the number field empty brings the proposed number back; a number that was typed is
    // left alone.
    connect(number_, &QLineEdit::editingFinished, this, &PhysicalStockPanel::proposeNumber);
    connect(&scope_.booksRevision(), &BooksRevision::changed, this, [this] {
        // The same location and day are read again, so the present figures stay on show until the
        // new ones arrive, and counted texts are kept. Before the locations have loaded there is
        // nothing to read for.
        if (chosenLocation_) watchBookLines(false);
        loadHistory();
    });

    // These calls need every widget and the model to exist, so they come last. rebuild runs once
    // before the watch starts in order to show the progress ring while the first answer is
    // awaited.
    retranslate();
    rebuild();
    watchStockLocations(scope_.database(), this, locations_.onResult([this] { rebuild(); }), locations_.onError([this] { rebuild(); }));
    loadHistory();
}

PhysicalStockPanel::~PhysicalStockPanel() = default;

// Runs when the locations arrive or fail and when the language or theme scope changes, so it must
// be repeatable: it refills the location box without touching the counted texts.
void PhysicalStockPanel::rebuild() {
    screen_parts::clear(stateLayout_);
    const AppLocalizations& l = AppLocalizations::require(this);
    const auto centred = [this](QWidget* widget) {
        stateLayout_->addWidget(widget, 1, Qt::AlignCenter);
        state_->show();
        form_->hide();
    };
    // The order matters: an error is shown ahead of everything else, and the list may be read only
    // once it is known to be loaded.
    if (locations_.error()) return centred(new ErrorState(locations_.error(), state_));
    if (!locations_.isLoaded()) return centred(new ProgressRing(state_));
    if (locations_->empty()) {
        auto* hint = new CentredSentence(l.text("Create a location (Godown) before recording a stock count.",
                                                "أنشئ موقعاً (مستودعاً) قبل تسجيل جرد المخزون."),
                                         TextStyles::secondary(), state_);
        hint->setObjectName(QStringLiteral("hint"));
        return centred(hint);
    }
    state_->hide();
    form_->show();

    // Without the blocker, clear() would report index -1, whose data reads as 0. chooseLocation
    // would then take 0 as the chosen location and empty everything counted.
    const QSignalBlocker block(location_);
    location_->clear();
    bool chosenListed = false;
    for (const Godown& godown : *locations_) {
        location_->addItem(godown.name, QVariant::fromValue<qlonglong>(godown.id));
        // An optional without a value equals no id, so on the first load nothing matches and the
        // first location is chosen below.
        if (chosenLocation_ == godown.id) chosenListed = true;
    }
    // A location that went away gives way to the first one; what was typed stays.
    if (!chosenListed) {
        // front() is valid here because an empty list has already returned with the hint.
        chosenLocation_ = locations_->front().id;
        watchBookLines(true);
    }
    location_->setCurrentIndex(location_->findData(QVariant::fromValue<qlonglong>(*chosenLocation_)));
}

// Pass true when the location or day has changed and false to read the same ones again.
// chosenLocation_ must be set, and the first call must pass true, since that is what creates the
// context for the answers.
void PhysicalStockPanel::watchBookLines(bool newKey) {
    if (newKey) {
        // A new context per location and day: the old list's answer, still on its way, goes with it.
        delete bookWatch_;
        bookWatch_ = new QObject(this);
        // Back to not loaded, so showBookLines puts up the ring and disables the record button.
        // Figures of the former location or day cannot be recorded against in the meantime.
        bookLines_ = WatchedValue<std::vector<PhysicalStockBookLine>>();
        showBookLines();
    }
    const PhysicalStockRepository& counts = scope_.physicalStock();
    // Copies go into the job, so it keeps the day and location it was asked for even if the user
    // chooses others before it runs.
    const QDate day = countDate_;
    const std::int64_t godown = *chosenLocation_;
    scope_.database().submit<std::vector<PhysicalStockBookLine>>(
        bookWatch_, [&counts, day, godown] { return counts.bookQuantities(day, godown); },
        bookLines_.onResult([this] { showBookLines(); }), bookLines_.onError([this] { showBookLines(); }));
}

void PhysicalStockPanel::showBookLines() {
    screen_parts::clear(bookStateLayout_);
    if (bookLines_.error()) {
        bookStateLayout_->addWidget(new ErrorState(bookLines_.error(), bookState_), 1, Qt::AlignCenter);
        bookPages_->setCurrentWidget(bookState_);
    } else if (!bookLines_.isLoaded()) {
        bookStateLayout_->addWidget(new ProgressRing(bookState_), 1, Qt::AlignCenter);
        bookPages_->setCurrentWidget(bookState_);
    } else {
        // The cursor is remembered by item, as rows may shift. If item 9 moves from row 1 to row
        // 3, the cursor follows it; if the item is gone, rowOf gives -1 and the first row is
        // taken. An id of 0 stands for no current cell.
        const QModelIndex current = grid_->currentIndex();
        const std::int64_t currentItem = current.isValid() ? model_->itemAt(current.row()) : 0;
        const bool hadFocus = grid_->hasFocus();
        model_->setLines(*bookLines_);
        const int row = currentItem ? model_->rowOf(currentItem) : 0;
        if (model_->rowCount() > 0) grid_->setCurrentIndex(model_->index(std::max(row, 0), CountGridModel::countedColumn));
        bookPages_->setCurrentWidget(grid_);
        // Focus is given back only if the grid had it, so a reload in the background does not take
        // the keyboard from another field.
        if (hadFocus) grid_->setFocus();
    }
    // The same condition is set in retranslate and tested again at the start of record; the three
    // must agree.
    record_->setEnabled(!recording_ && bookLines_.isLoaded());
}

// history_ is not reset first, so the earlier list stays on show until the new answer replaces it.
void PhysicalStockPanel::loadHistory() {
    const PhysicalStockRepository& counts = scope_.physicalStock();
    scope_.database().submit<std::vector<PhysicalStockCountSummary>>(
        this, [&counts] { return counts.counts(); }, history_.onResult([this] { showHistory(); }),
        history_.onError([this] { showHistory(); }));
}

void PhysicalStockPanel::showHistory() {
    screen_parts::clear(historyRows_);
    QWidget* column = historyRows_->parentWidget();
    const AppLocalizations& l = AppLocalizations::require(this);
    if (history_.error()) {
        historyRows_->addWidget(new ErrorState(history_.error(), column), 1, Qt::AlignCenter);
        return;
    }
    if (!history_.isLoaded()) {
        historyRows_->addWidget(new ProgressRing(column), 1, Qt::AlignCenter);
        return;
    }
    // Comes before the check for an empty list, because a first count needs a proposal too: with
    // none recorded it is PS-1.
    proposeNumber();
    if (history_->empty()) {
        auto* empty = new StyledLabel(l.text("No stock counts recorded yet.", "لم يُسجَّل أي جرد للمخزون بعد."), TextStyles::secondary(), column);
        empty->setObjectName(QStringLiteral("historyEmpty"));
        historyRows_->addWidget(empty);
        historyRows_->addStretch();
        return;
    }
    const QString dot = QStringLiteral(" · ");
    for (const PhysicalStockCountSummary& summary : *history_) {
        // Shortages and surpluses are summed apart and do not cancel out. Counting 7 of 10 for one
        // item and 9 of 5 for another reads 3 short, 4 over. An item that agrees with the books
        // adds to neither.
        BigInt shortBy = 0;
        BigInt overBy = 0;
        for (const StockCountDifference& d : summary.differences) {
            if (d.countedQuantityMinor < d.bookQuantityMinor) shortBy += d.bookQuantityMinor - d.countedQuantityMinor;
            if (d.countedQuantityMinor > d.bookQuantityMinor) overBy += d.countedQuantityMinor - d.bookQuantityMinor;
        }
        // Each value in an isolate of its own, so an Arabic line reads number, day and place from the right.
        const QString left = leftToRightIsolate(summary.count.countNumber) + dot +
                             leftToRightIsolate(summary.count.countDate.date().toString(QStringLiteral("yyyy-MM-dd"))) + dot +
                             locationName(summary.count.godownId);
        const QString right = l.isEnglish()
                                  ? bigIntToString(shortBy) + QStringLiteral(" short, ") + bigIntToString(overBy) + QStringLiteral(" over")
                                  : QStringLiteral("عجز ") + bigIntToString(shortBy) + QStringLiteral("، زيادة ") + bigIntToString(overBy);
        auto* row = new QWidget(column);
        row->setProperty("rowText", withoutDirectionMarks(left + QStringLiteral(" | ") + right));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto* name = new StyledLabel(left, TextStyles::body(), row);
        // With its width hint ignored, a long location name cannot push the row wider than the
        // list; the figures at the other end keep their place.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        rowLayout->addWidget(name, 1);
        rowLayout->addWidget(new StyledLabel(right, TextStyles::labelMedium(), row));
        historyRows_->addWidget(row);
    }
    // The stretch takes up the spare height, so that a few rows stay together at the top.
    historyRows_->addStretch();
}

// Fills the field only while it is empty, so it may be called after any reload without overwriting
// what the user typed. Three recorded counts propose PS-4. It is a suggestion from the number of
// counts, not a check: if that number is taken, the repository's refusal is shown by record.
void PhysicalStockPanel::proposeNumber() {
    if (!number_->text().isEmpty() || !history_.isLoaded()) return;
    number_->setText(QStringLiteral("PS-%1").arg(history_->size() + 1));
}

void PhysicalStockPanel::chooseLocation(int index) {
    const std::int64_t id = location_->itemData(index).toLongLong();
    // Choosing the present location again must not empty the counted column.
    if (chosenLocation_ == id) return;
    chosenLocation_ = id;
    // The texts were counted at the former location and say nothing about the new one. rebuild
    // does not do this when a location disappears from the list.
    model_->clearCounted();
    watchBookLines(true);
}

void PhysicalStockPanel::chooseDate(const QDate& day) {
    if (!day.isValid() || day == countDate_) return;
    countDate_ = day;
    model_->clearCounted();
    // If no location is known yet, the day is simply kept, and the first read started by rebuild
    // uses it.
    if (chosenLocation_) watchBookLines(true);
}

void PhysicalStockPanel::clearMessages() {
    setMessage(error_, {});
    setMessage(success_, {});
}

// Checks the counted texts here and leaves the number and the operator to the repository, whose
// refusals come back through the error handler. The recording flag stops a second click from
// submitting the same count twice.
void PhysicalStockPanel::record() {
    if (recording_ || !bookLines_.isLoaded() || !chosenLocation_) return;
    const AppLocalizations& l = AppLocalizations::require(this);
    PhysicalStockRepository::CountedQuantities kept;
    for (const auto& [itemId, text] : model_->countedInOrder()) {
        // Blank means not counted and leaves the item out, whereas 0 is kept as a count of nothing
        // there.
        if (text.trimmed().isEmpty()) continue;
        const std::optional<BigInt> quantity = readWholeNumber(text);
        // One unusable text refuses the whole count, and nothing has been submitted at this point.
        // The entries stay as typed, so the user can correct the one at fault.
        if (!quantity || *quantity < 0) {
            return setMessage(error_, l.text("Counted quantities must be whole numbers of 0 or more.",
                                             "يجب أن تكون الكميات المعدودة أعداداً صحيحة تساوي 0 أو أكثر."));
        }
        kept.emplace_back(itemId, *quantity);
    }
    if (kept.empty()) {
        return setMessage(error_, l.text("Enter the counted quantity of at least one item.", "أدخل الكمية المعدودة لصنف واحد على الأقل."));
    }
    // Set before retranslate, which reads it to disable the button and change its caption.
    recording_ = true;
    clearMessages();
    retranslate();
    // Trimmed before sending, so a number of spaces arrives empty, the case for which there is the
    // blankNumber message. The success message reuses this copy, as the field is cleared by then.
    const QString number = number_->text().trimmed();
    const QString narration = narration_->text();
    const QDateTime day(countDate_, QTime(0, 0));
    const std::int64_t godown = *chosenLocation_;
    // Nobody signed in (or a year opened only to look at it) is refused by the repository.
    const std::int64_t operatorId = scope_.actingOperatorId().value_or(0);
    const PhysicalStockRepository& counts = scope_.physicalStock();
    scope_.database().submit<std::int64_t>(
        this, [&counts, day, number, kept, godown, narration, operatorId] {
            return counts.recordCount(day, number, kept, godown, narration, operatorId);
        },
        [this, number](std::int64_t) {
            // Has to be reset in both outcomes and before retranslate, or the button would stay
            // disabled.
            recording_ = false;
            const AppLocalizations& l = AppLocalizations::require(this);
            setMessage(success_, l.text(QStringLiteral("Count ") + number + QStringLiteral(" recorded."),
                                        QStringLiteral("تم تسجيل الجرد ") + number + QStringLiteral(".")));
            // Clears through the model's own method and not through setData, whose edit callback
            // would wipe the success message just set.
            model_->clearCounted();
            // The history read after this write proposes the next number.
            number_->clear();
            narration_->clear();
            retranslate();
        },
        [this](std::exception_ptr error) {
            // The fields and counted texts are left as they are on failure, so the user can change
            // what was refused and try again.
            recording_ = false;
            retranslate();
            const AppLocalizations& l = AppLocalizations::require(this);
            QString message;
            // Rethrowing is the way to get at the type held by an exception_ptr. A refusal with a
            // known reason gets its own sentence; any other error goes to the general wording.
            try {
                std::rethrow_exception(error);
            } catch (const PhysicalStockCountRefusedException& e) {
                switch (e.reason()) {
                    case PhysicalStockCountRefusal::duplicateNumber:
                        message = l.text("That count number is already used. Choose another.", "رقم الجرد هذا مستخدم من قبل. اختر رقماً آخر.");
                        break;
                    case PhysicalStockCountRefusal::blankNumber: message = l.text("Enter a count number.", "أدخل رقم الجرد."); break;
                    case PhysicalStockCountRefusal::noLines:
                        message = l.text("Enter the counted quantity of at least one item.", "أدخل الكمية المعدودة لصنف واحد على الأقل.");
                        break;
                    case PhysicalStockCountRefusal::negativeQuantity:
                        message = l.text("Counted quantities must be whole numbers of 0 or more.",
                                         "يجب أن تكون الكميات المعدودة أعداداً صحيحة تساوي 0 أو أكثر.");
                        break;
                }
            } catch (...) {
                message = friendlyErrorMessage(l.language(), error);
            }
            setMessage(error_, message);
        });
}

// Empty until the locations have loaded.
QString PhysicalStockPanel::locationName(std::int64_t id) const {
    return locations_.isLoaded() ? locationNameIn(*locations_, id) : QString();
}

// Reads the cells through the model's data(), so the texts match what the grid shows, less the
// direction marks. An item called Rice with 10 in the books and nothing counted ends in two empty
// cells.
QStringList PhysicalStockPanel::gridTexts() const {
    QStringList rows;
    for (int row = 0; row < model_->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model_->columnCount(); ++column) {
            cells << withoutDirectionMarks(model_->index(row, column).data().toString());
        }
        rows << cells.join(QStringLiteral(" | "));
    }
    return rows;
}

// An item that is not listed gives an empty string, which differs from the plain tone of a listed
// one.
QString PhysicalStockPanel::differenceTone(std::int64_t itemId) const {
    const int row = model_->rowOf(itemId);
    return row < 0 ? QString() : model_->tone(row);
}

QString PhysicalStockPanel::errorText() const { return error_->text(); }
QString PhysicalStockPanel::successText() const { return success_->text(); }

QStringList PhysicalStockPanel::historyTexts() const { return screen_parts::rowTexts(historyRows_); }

QString PhysicalStockPanel::hintText() const {
    // The hint is found by its object name, which must match the one set in rebuild. state_ must
    // also be on show, so a hint in a hidden area does not count.
    auto* hint = state_->findChild<StyledLabel*>(QStringLiteral("hint"));
    return hint && !state_->isHidden() ? hint->text() : QString();
}

// Sets texts, theme colours and the record button's state together, and may be called at any time
// after construction. record uses it too, to switch the button between its two captions.
void PhysicalStockPanel::retranslate() {
    const AppLocalizations& l = AppLocalizations::require(this);
    heading_->setText(l.text("Record a stock count", "تسجيل جرد المخزون"));
    locationLabel_->setLabel(l.text("Location counted", "الموقع الذي تم جرده"));
    dateLabel_->setLabel(l.text("Count date", "تاريخ الجرد"));
    numberLabel_->setLabel(l.text("Count number", "رقم الجرد"));
    narrationLabel_->setLabel(l.text("Narration (optional)", "ملاحظات (اختياري)"));
    explanation_->setText(l.text("Leave an item blank to skip it, and enter 0 for an item that is not there. The difference is worked "
                                 "out against the books at the end of the count date.",
                                 "اترك الصنف فارغاً لتجاوزه، وأدخل 0 للصنف غير الموجود. يُحسب الفرق مقابل الدفاتر في نهاية تاريخ الجرد."));
    model_->setHeaders({l.text("Stock item", "الصنف"), l.text("In books", "في الدفاتر"), l.text("Counted", "المعدود"),
                        l.text("Difference", "الفرق")});
    const AppTheme& theme = AppTheme::of(this);
    model_->setColours(theme.semantic().danger, theme.semantic().success);
    const AppColorScheme& scheme = theme.scheme();
    // The chosen cell takes the theme's quiet selection wash and keeps the text colour, so what is
    // typed or read there stays legible in both themes.
    grid_->setStyleSheet(QStringLiteral("QTableView { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
                                        " selection-background-color: %5; selection-color: %2; outline: none; }"
                                        "QTableView::item:selected { background: %5; color: %2; }"
                                        "QHeaderView::section { background: %1; color: %4; border: none;"
                                        " border-bottom: 1px solid %3; padding: 4px %6px; }"
                                        // The row's ground beyond its last caption too, which the
                                        // platform would draw in its own light colour.
                                        "QHeaderView { background: %1; border: none; }")
                             .arg(scheme.surface.name(), scheme.onSurface.name(), scheme.outline.name(QColor::HexArgb), scheme.onSurfaceVariant.name(),
                                  scheme.secondary.name(QColor::HexArgb))
                             .arg(kCellInset));
    // The ARGB form keeps the outline's transparency, which the plain colour name would drop.
    divider_->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.outline.name(QColor::HexArgb)));
    record_->setText(recording_ ? l.text("Recording…", "جارٍ التسجيل…") : l.text("Record count", "تسجيل الجرد"));
    record_->setEnabled(!recording_ && bookLines_.isLoaded());
    historyHeading_->setText(l.text("Earlier counts", "عمليات الجرد السابقة"));
}

bool PhysicalStockPanel::event(QEvent* event) {
    // Captions are renewed first, then the parts made afresh with their texts: the state area and
    // the history rows. Neither rereads the database, unless rebuild has to choose another
    // location. The event still goes on to QWidget.
    if (event->type() == kUiScopeChangedEvent) {
        retranslate();
        rebuild();
        showHistory();
    }
    return QWidget::event(event);
}

#include "features/reports/presentation/stock_report_view.h"

#include "app/app_context.h"
#include "core/localization/export_labels.h"
#include "core/export/report_export_service.h"
#include "core/money/money.h"
#include "core/theme/app_theme.h"
#include "core/widgets/centred_sentence.h"
#include "core/widgets/error_state.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/db/app_database.h"
#include "data/db/books_revision.h"
#include "data/providers/company_scope.h"
#include "data/repositories/currency_repository.h"
#include "data/repositories/reports_repository.h"
#include "features/ledgers/presentation/chart_order.h"
#include "l10n/app_localizations.h"

#include <QAbstractListModel>
#include <QFrame>
#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using Cell = StockReportView::Cell;
using Column = StockReportView::Column;
using Tone = StockReportView::Tone;

// The rows of a stock report as the list paints them: only the rows in view are ever drawn.
class StockReportRowModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setRows(std::vector<Column> columns, std::vector<std::vector<Cell>> rows) {
        beginResetModel();
        columns_ = std::move(columns);
        rows_ = std::move(rows);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        QStringList texts;
        for (const Cell& cell : rows_[static_cast<std::size_t>(index.row())]) texts << cell.text;
        return texts.join(QStringLiteral(" | "));
    }
    const std::vector<Column>& columns() const { return columns_; }
    const std::vector<Cell>& cells(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    const std::vector<std::vector<Cell>>& rows() const { return rows_; }

private:
    std::vector<Column> columns_;
    std::vector<std::vector<Cell>> rows_;
};

namespace {

constexpr int kRowHeight = 34;
constexpr int kCellSpacing = 12;
// A figure ending at its cell's right edge, followed by words starting at the next cell's left edge
// in English, would otherwise read as one: "10" and "0–30 days" as "100–30 days".
constexpr int kFigureToWordsSpacing = 24;

// The space after `columns[i]`, before the next column.
int spacingAfter(const std::vector<Column>& columns, std::size_t i) {
    return columns[i].alignsRight && !columns[i + 1].alignsRight ? kFigureToWordsSpacing : kCellSpacing;
}

// The cells of one row, each in its share of the width, laid out from the leading edge.
std::vector<QRect> cellRects(const QRect& row, const std::vector<Column>& columns, Qt::LayoutDirection direction) {
    int shares = 0;
    for (const Column& column : columns) shares += column.share;
    std::vector<QRect> rects;
    int width = row.width();
    for (std::size_t i = 0; i + 1 < columns.size(); ++i) width -= spacingAfter(columns, i);
    int x = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int w = width * columns[i].share / std::max(1, shares);
        QRect logical(row.left() + x, row.top(), w, row.height());
        rects.push_back(QStyle::visualRect(direction, row, logical));
        if (i + 1 < columns.size()) x += w + spacingAfter(columns, i);
    }
    return rects;
}

class RowDelegate : public QStyledItemDelegate {
public:
    RowDelegate(StockReportRowModel& model, QWidget* view) : QStyledItemDelegate(view), model_(model), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {100, kRowHeight}; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const AppTheme& theme = AppTheme::of(view_);
        painter->save();
        if (option.state & QStyle::State_HasFocus) {
            QColor focus = theme.scheme().primary;
            focus.setAlphaF(0.08);
            painter->fillRect(option.rect, focus);
        }
        const QRect inner = option.rect.adjusted(8, 0, -8, 0);
        const auto& columns = model_.columns();
        const auto& cells = model_.cells(index.row());
        const auto rects = cellRects(inner, columns, view_->layoutDirection());
        for (std::size_t i = 0; i < cells.size() && i < rects.size(); ++i) {
            TextStyle style = cells[i].tone == Tone::label ? theme.textTheme().labelMedium : theme.typography().body;
            if (cells[i].tone == Tone::danger) style = style.withColor(theme.semantic().danger);
            if (cells[i].tone == Tone::warning) style = style.withColor(theme.semantic().warning);
            painter->setFont(style.font());
            painter->setPen(style.color);
            // Figures stand at the right of their cells in both languages, so their digits line up
            // by place; words stand at the start of the reading direction.
            const bool atRight = columns[i].alignsRight || view_->isRightToLeft();
            const Qt::Alignment alignment = (atRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
            painter->drawText(rects[i], static_cast<int>(alignment),
                              painter->fontMetrics().elidedText(cells[i].text, Qt::ElideRight, rects[i].width()));
        }
        painter->setPen(theme.scheme().outline);
        painter->setOpacity(0.3);
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }

private:
    StockReportRowModel& model_;
    QWidget* view_;
};

// Lays the labels of a header or totals row out in the very rectangles the list paints its cells
// in, so a header or a total covers its column's cells to the pixel at any width. The rows span the
// list's viewport, which gives way to the scroll bar only while the rows overflow: the labels
// follow the viewport's edges as it does.
class ShareRowLayout : public QLayout {
public:
    ShareRowLayout(QWidget* row, std::vector<Column> columns, QWidget* viewport)
        : QLayout(row), columns_(std::move(columns)), viewport_(viewport) {
        viewport_->installEventFilter(this);
    }
    ~ShareRowLayout() override {
        while (QLayoutItem* item = takeAt(0)) delete item;
    }

    void addItem(QLayoutItem* item) override { items_.push_back(item); }
    QLayoutItem* itemAt(int index) const override {
        return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
    }
    QLayoutItem* takeAt(int index) override {
        if (index < 0 || index >= count()) return nullptr;
        QLayoutItem* item = items_[static_cast<std::size_t>(index)];
        items_.erase(items_.begin() + index);
        return item;
    }
    int count() const override { return static_cast<int>(items_.size()); }
    QSize sizeHint() const override {
        int height = 0;
        for (const QLayoutItem* item : items_) height = std::max(height, item->sizeHint().height());
        const QMargins m = contentsMargins();
        return {m.left() + m.right(), height + m.top() + m.bottom()};
    }
    QSize minimumSize() const override { return sizeHint(); }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        QWidget* row = parentWidget();
        if (!viewport_) return;  // the list goes first while the view is taken down
        // The viewport's left edge in the row, plus the rows' own inset of 8 px at each side.
        const int left = row->mapFromGlobal(viewport_->mapToGlobal(QPoint(0, 0))).x() + 8;
        const QRect inner = rect.marginsRemoved(contentsMargins());
        const QRect cells(left, inner.top(), viewport_->width() - 16, inner.height());
        const std::vector<QRect> rects = cellRects(cells, columns_, row->layoutDirection());
        for (std::size_t i = 0; i < items_.size() && i < rects.size(); ++i) items_[i]->setGeometry(rects[i]);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == viewport_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) invalidate();
        return QLayout::eventFilter(watched, event);
    }

private:
    std::vector<Column> columns_;
    QPointer<QWidget> viewport_;
    std::vector<QLayoutItem*> items_;
};

// A row of labels over or under the cells of the list shown in `viewport`: the header, or the totals.
QWidget* edgeRow(const std::vector<Column>& columns, const std::vector<QString>& texts, StyledLabel::StylePicker style, QWidget* viewport,
                 QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new ShareRowLayout(row, columns, viewport);
    layout->setContentsMargins(0, 4, 0, 4);
    const bool isRightToLeft = parent->isRightToLeft();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        auto* label = new StyledLabel(i < texts.size() ? texts[i] : QString(), style, row);
        // Absolute sides, so that nothing realigns a label to the window's start later. A figure
        // column's header and total end where its figures do, at the right in both languages.
        const bool atRight = columns[i].alignsRight || isRightToLeft;
        label->setAlignment((atRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
        layout->addWidget(label);
    }
    return row;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setProperty("divider", true);
    return line;
}

}  // namespace

StockReportView::StockReportView(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    exports_ = ReportExportService::toolbarExports(this);
    auto* layout = new QVBoxLayout(this);
    // The margins of every other report, so the table never runs to the window's edge.
    layout->setContentsMargins(24, 12, 24, 12);
    body_ = new QStackedWidget(this);
    layout->addWidget(body_);

    message_ = new QWidget(body_);
    messageLayout_ = new QVBoxLayout(message_);
    body_->addWidget(message_);

    table_ = new QWidget(body_);
    auto* tableLayout = new QVBoxLayout(table_);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->setSpacing(4);
    toolbarSlot_ = new QWidget(table_);
    auto* toolbarLayout = new QHBoxLayout(toolbarSlot_);
    toolbarLayout->setContentsMargins(0, 0, 0, 0);
    toolbarLayout->addStretch();
    tableLayout->addWidget(toolbarSlot_);
    header_ = new QWidget(table_);
    new QVBoxLayout(header_);
    header_->layout()->setContentsMargins(0, 0, 0, 0);
    tableLayout->addWidget(header_);
    tableLayout->addWidget(divider(table_));
    model_ = new StockReportRowModel(this);
    list_ = new QListView(table_);
    list_->setObjectName(QStringLiteral("stockReportRows"));
    list_->setModel(model_);
    list_->setItemDelegate(new RowDelegate(*model_, list_));
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->viewport()->setAutoFillBackground(false);
    tableLayout->addWidget(list_, 1);
    totalsDivider_ = divider(table_);
    tableLayout->addWidget(totalsDivider_);
    totals_ = new QWidget(table_);
    new QVBoxLayout(totals_);
    totals_->layout()->setContentsMargins(0, 0, 0, 0);
    tableLayout->addWidget(totals_);
    body_->addWidget(table_);
}

StockReportView::~StockReportView() = default;

void StockReportView::start() {
    scope_.currencies().watchCurrencies(this, currencies_.onResult([this] { show(); }), currencies_.onError([this] { show(); }));
    connect(&scope_.booksRevision(), &BooksRevision::changed, this, [this] { reload(); });
    reload();
}

bool StockReportView::isLoaded() const { return currencies_.isLoaded() && rowsLoaded_; }

QStringList StockReportView::rowTexts() const {
    QStringList texts;
    for (int row = 0; row < model_->rowCount(); ++row) texts << model_->data(model_->index(row, 0), Qt::DisplayRole).toString();
    return texts;
}

std::vector<std::vector<Cell>> StockReportView::shownCells() const { return model_->rows(); }
QString StockReportView::totalText() const { return total_; }
QString StockReportView::notice() const { return notice_; }

void StockReportView::setExports(ReportExportToolbar::Exports exports) {
    exports_ = std::move(exports);
    // The toolbar holds the exports it was made with.
    delete toolbar_;
    toolbar_ = nullptr;
    show();
}

std::optional<Currency> StockReportView::base() const { return currencies_.isLoaded() ? baseCurrencyOf(*currencies_) : std::nullopt; }

QString StockReportView::money(const BigInt& minor, const Currency& currency) {
    return Money(minor, currency.decimalPlaces, currency.symbol).format();
}

QString StockReportView::dateText(const QDateTime& date) { return date.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")); }

void StockReportView::reload() {
    // A new context per load: an answer of an earlier load still on its way is dropped.
    delete loadContext_;
    loadContext_ = new QObject(this);
    ReportsRepository& reports = scope_.reports();
    load(scope_.database(), reports, loadContext_,
         [this] {
             rowsLoaded_ = true;
             rowsError_ = nullptr;
             show();
         },
         [this](std::exception_ptr error) {
             rowsLoaded_ = false;
             rowsError_ = error;
             show();
         });
}

void StockReportView::show() {
    const AppLocalizations& l = AppLocalizations::require(this);
    notice_.clear();
    total_.clear();
    const auto message = [&](QWidget* widget) {
        while (QLayoutItem* item = messageLayout_->takeAt(0)) {
            if (item->widget()) item->widget()->deleteLater();
            delete item;
        }
        messageLayout_->addWidget(widget, 1, Qt::AlignCenter);
        body_->setCurrentWidget(message_);
    };
    const auto sentence = [&](const QString& text) {
        notice_ = text;
        message(new CentredSentence(text, TextStyles::secondary(), message_));
    };
    if (currencies_.error()) return message(new ErrorState(currencies_.error(), message_));
    if (!currencies_.isLoaded()) return message(new ProgressRing(message_));
    const std::optional<Currency> currency = base();
    if (!currency) return sentence(l.text("No currencies configured yet", "لم يتم إعداد أي عملات بعد"));
    if (rowsError_) return message(new ErrorState(rowsError_, message_));
    if (!rowsLoaded_) return message(new ProgressRing(message_));
    if (rowCount() == 0) return sentence(l.text(emptyText()));

    const std::vector<Column> cols = columns();
    std::vector<QString> headers;
    for (const Column& column : cols) headers.push_back(l.text(column.header));
    for (QWidget* old : header_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) old->deleteLater();
    header_->layout()->addWidget(edgeRow(cols, headers, TextStyles::labelMedium(), list_->viewport(), header_));
    model_->setRows(cols, cells(l, *currency));

    for (QWidget* old : totals_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) old->deleteLater();
    const std::optional<BigInt> total = totalValue();
    totalsDivider_->setVisible(total.has_value());
    totals_->setVisible(total.has_value());
    if (total) {
        total_ = money(*total, *currency);
        std::vector<QString> texts(cols.size());
        texts.front() = l.text("Total", "الإجمالي");
        texts.back() = total_;
        totals_->layout()->addWidget(edgeRow(cols, texts, TextStyles::bodyStrong(), list_->viewport(), totals_));
    }
    // One toolbar for every reading: a new one would take the keyboard away from the button it is on
    // each time the books change.
    if (exports_ && !toolbar_) {
        toolbar_ = new ReportExportToolbar([this] { return exportTable(); }, *exports_, toolbarSlot_);
        toolbarSlot_->layout()->addWidget(toolbar_);
        toolbarSlot_->layout()->setAlignment(toolbar_, Qt::AlignTrailing | Qt::AlignVCenter);
    }
    body_->setCurrentWidget(table_);
}

ReportTable StockReportView::exportTable() const {
    const AppLocalizations& l = AppLocalizations::require(this);
    ReportTable table;
    table.language = l.language();
    table.companyName = scope_.state().companyName.value_or(QString());
    table.title = l.text(title());
    table.periodText = asOfLabel(l.language(), dateText(scope_.clock()()));
    for (const Column& column : columns()) table.headers << l.text(column.header);
    const std::optional<Currency> currency = base();
    if (!currency || !rowsLoaded_) return table;
    table.rows = exportRows(l, *currency);
    if (const std::optional<BigInt> total = totalValue()) {
        QStringList totals{l.text("Total", "الإجمالي"), QString(), QString(), QString(), money(*total, *currency)};
        table.totals = totals;
    }
    return table;
}

bool StockReportView::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent && isLoaded()) show();
    return QWidget::event(event);
}

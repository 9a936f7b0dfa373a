/*
 * Builds the pieces that drill-down reports put together: formatted days and amounts, rows of
 * cells, and the widgets for loading, errors and empty lists. A CellRow wraps a widget and its
 * column layout; its cell methods declare the width of the next column, add the cell there and
 * extend the row's "rowText", so the order of the calls is the order of the columns. Rows that
 * share one CellColumns line up with each other, and ScrollBarRoom keeps lines outside the scroll
 * area level with the rows inside it.
 */
#include "features/reports/presentation/drill_view_parts.h"

#include "core/localization/export_labels.h"
#include "core/theme/app_theme.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/error_state.h"
#include "core/widgets/figure_text.h"
#include "core/widgets/keyboard_row.h"
#include "core/widgets/progress_ring.h"
#include "features/reports/presentation/cell_columns.h"
#include "features/reports/presentation/report_view_parts.h"

#include <QAbstractScrollArea>
#include <QFrame>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

namespace report_view {

// The move to local time comes before the date is taken: 22:30 UTC on 2025-03-07 reads 2025-03-08
// on a machine three hours ahead.
QString dayText(const QDateTime& moment) { return moment.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")); }

// No rate is applied, so the minor units must already be in the display currency: 12345 with two
// decimal places is 123.45.
Money money(const BigInt& minorUnits, const Currency& display) { return Money(minorUnits, display.decimalPlaces, display.symbol); }

CellRow::CellRow(QWidget* parent, int verticalMargin, int sideMargin)
    : CellRow(parent, std::make_shared<CellColumns>(), verticalMargin, sideMargin) {}

CellRow::CellRow(QWidget* parent, std::shared_ptr<CellColumns> columns, int verticalMargin, int sideMargin)
    : row_(new QWidget(parent)), layout_(new CellColumnsLayout(row_, std::move(columns))) {
    layout_->setContentsMargins(sideMargin, verticalMargin, sideMargin, verticalMargin);
}

// Adds the border's width to the rows' own side margin of 8: over rows with a 2 px border the
// cells would start at 10.
CellRow CellRow::overRows(QWidget* parent, std::shared_ptr<CellColumns> columns) {
    return CellRow(parent, std::move(columns), 8, 8 + KeyboardRow::kBorderWidth);
}

// The property is written again after each cell, so it is complete whenever the caller stops
// adding. Gaps do not come here and leave no empty part in it.
void CellRow::addText(const QString& text) {
    texts_ << text;
    row_->setProperty("rowText", texts_.join(QStringLiteral(" | ")));
}

StyledLabel* CellRow::text(const QString& text, StyledLabel::StylePicker style, int stretch, Qt::Alignment align, int fixedWidth, int span) {
    auto* label = new StyledLabel(text, std::move(style), row_);
    // A figure column's header stands where its figures end: at the right in both languages.
    const bool trailing = (align & Qt::AlignHorizontal_Mask) == Qt::AlignTrailing;
    label->setAlignment((trailing ? report_parts::kFigureColumnAlignment : align) | Qt::AlignVCenter);
    // Names typed by users may hold characters that look like markup; plain text shows them as
    // they are.
    label->setTextFormat(Qt::PlainText);
    // A cell over several columns declares none of them, because its width says nothing about how
    // they divide it.
    if (span == 1) layout_->columns()->declare(layout_->nextColumn(), stretch, fixedWidth);
    layout_->addCell(label, span, trailing);
    addText(text);
    return label;
}

// The "rowText" gets the whole text, even where the label shows it cut.
StyledLabel* CellRow::elided(const QString& text, StyledLabel::StylePicker style, int stretch) {
    auto* label = new ElidedLabel(text, std::move(style), row_);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    layout_->columns()->declare(layout_->nextColumn(), stretch, 0);
    layout_->addCell(label, 1, false);
    addText(text);
    return label;
}

QWidget* CellRow::figure(const Money& amount, bool colorBySign, int stretch, bool strong) {
    // Left empty for an ordinary amount, so that FigureText is given no style to use in place of
    // its own.
    std::optional<TextStyle> style;
    if (strong) {
        style = AppTheme::of(row_).typography().figure;
        style->weight = 600;
    }
    // A figure reads left to right in both languages, so it stands at the right of its column,
    // where the ones of every amount of the column fall one under the other.
    auto* figure = new FigureText(amount, row_, style, colorBySign, false, report_parts::kFigureColumnAlignment);
    // With stretch 0 the column asks for 120 px; with stretch 2 it asks for no fixed width and
    // takes a double share.
    layout_->columns()->declare(layout_->nextColumn(), stretch, stretch == 0 ? kFigureWidth : 0);
    layout_->addCell(figure, 1, true);
    addText(amount.format());
    return figure;
}

void CellRow::gap(int width) {
    layout_->columns()->declare(layout_->nextColumn(), 0, width);
    layout_->skipColumn();
}

QWidget* CellRow::widget() const { return row_; }

namespace {

// Sets the room of the area's scroll bar aside on the lines, again whenever the bar comes or goes
// or the direction flips.
class ScrollBarRoom : public QObject {
public:
    // The area is the parent, so the filter lives as long as the area does. The first apply()
    // covers a bar that already shows, for which no event would come.
    ScrollBarRoom(QAbstractScrollArea* area, std::vector<QPointer<QWidget>> lines) : QObject(area), area_(area), lines_(std::move(lines)) {
        area->verticalScrollBar()->installEventFilter(this);
        area->installEventFilter(this);
        apply();
    }

protected:
    // Watches two objects with one test: the bar for coming and going, the area for a change of
    // direction. The events are passed on and not consumed.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::LayoutDirectionChange) apply();
        return QObject::eventFilter(watched, event);
    }

private:
    void apply() {
        const QScrollBar* bar = area_->verticalScrollBar();
        const int room = bar->isVisibleTo(area_) ? bar->sizeHint().width() : 0;
        const bool rtl = area_->layoutDirection() == Qt::RightToLeft;
        for (QWidget* line : lines_) {
            // A line may be deleted before the area; its QPointer is then null and is skipped.
            if (line) line->setContentsMargins(rtl ? room : 0, 0, rtl ? 0 : room, 0);
        }
    }

    QAbstractScrollArea* area_;
    std::vector<QPointer<QWidget>> lines_;
};

}  // namespace

void keepBesideScrollBar(QAbstractScrollArea* area, std::vector<QWidget*> lines) {
    new ScrollBarRoom(area, std::vector<QPointer<QWidget>>(lines.begin(), lines.end()));
}

QWidget* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setProperty("divider", true);
    return line;
}

// Like its two neighbours it only adds to the layout, so the caller must clear the earlier state
// first.
void showError(QVBoxLayout* layout, QWidget* parent, std::exception_ptr error) {
    layout->addWidget(new ErrorState(std::move(error), parent), 1, Qt::AlignCenter);
}

void showLoading(QVBoxLayout* layout, QWidget* parent) { layout->addWidget(new ProgressRing(parent), 1, Qt::AlignCenter); }

// The label is added without an alignment so that it fills the width and has room to wrap; the
// text is centred inside it. DrillReportView::stateText looks for the object name set here.
StyledLabel* showSentence(QVBoxLayout* layout, QWidget* parent, const QString& sentence, StyledLabel::StylePicker style) {
    auto* label = new StyledLabel(sentence, std::move(style), parent);
    label->setObjectName(QStringLiteral("emptyText"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    return label;
}

QString asOfToday(AppLanguage language, const QDateTime& now) { return asOfLabel(language, dayText(now)); }

}  // namespace report_view

/*
 * Gives the statement reports their common frame and the widgets they are built from. New
 * currencies or figures lead to redraw(), which first tries to put new values into the existing
 * rows and otherwise calls redrawWhole() to replace the body. During a rebuild the subclass's
 * drawBody() fills the new body through the helpers here, and drawEntries() registers each line in
 * keptRows_ for the next update in place. The free functions turn statement entries into row
 * descriptions, table rows and widgets.
 */
#include "features/reports/presentation/report_view_parts.h"

#include "app/app_context.h"
#include "core/localization/export_labels.h"
#include "core/export/report_export_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/centred_sentence.h"
#include "core/widgets/error_state.h"
#include "core/widgets/figure_text.h"
#include "core/widgets/keyboard_row.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "data/providers/company_scope.h"
#include "data/repositories/currency_repository.h"
#include "data/repositories/statement_results.h"
#include "features/ledgers/presentation/chart_order.h"
#include "features/reports/presentation/cell_columns.h"
#include "features/reports/presentation/drill_view_parts.h"
#include "l10n/app_localizations.h"

#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Goes depth first, so a row comes before any rows nested in it. Widgets without the property are
// passed over, but their children are still searched. The order is that of the child lists, which
// follows creation and reparenting and not the position on screen.
void collectRowTexts(const QObject* parent, QStringList& out) {
    for (const QObject* child : parent->children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (!widget) continue;
        const QVariant text = widget->property("rowText");
        if (text.isValid()) out << text.toString();
        collectRowTexts(widget, out);
    }
}

}  // namespace

ReportViewBase::ReportViewBase(AppContext& context, CompanyScope& scope, QWidget* parent)
    : QWidget(parent), context_(context), scope_(scope) {
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(24, 12, 24, 12);
    outer_->setSpacing(0);
    exports_ = ReportExportService::toolbarExports(this);
    scope_.currencies().watchCurrencies(this, currencies_.onResult([this] { redraw(); }), currencies_.onError([this] { redraw(); }));
}

// An error counts as loaded, because there is nothing more to wait for. A report that sets no
// isDataLoaded_ waits for the currencies only.
bool ReportViewBase::isLoaded() const {
    return (currencies_.isLoaded() || currencies_.error()) && (!isDataLoaded_ || isDataLoaded_());
}

QStringList ReportViewBase::rowTexts() const {
    QStringList out;
    if (body_) collectRowTexts(body_, out);
    return out;
}

QString ReportViewBase::centredText() const {
    // There is no body until the first redrawWhole(), so the text is empty before that.
    if (!body_) return {};
    auto* label = body_->findChild<QLabel*>(QStringLiteral("centredText"));
    return label ? label->text() : QString();
}

void ReportViewBase::setExports(ReportExportToolbar::Exports exports) {
    exports_ = std::move(exports);
    // The toolbar is built inside the body, and an update in place touches rows only, so new
    // exports need a full rebuild.
    redrawWhole();
}

int ReportViewBase::recomputeCount() const { return recompute_ ? recompute_->recomputeCount() : 0; }

bool ReportViewBase::isRecomputing() const { return recompute_ && recompute_->isPending(); }

bool ReportViewBase::event(QEvent* event) {
    // The in-place path would leave headings and toolbar as they were built, so a scope change
    // goes straight to the full rebuild.
    if (event->type() == kUiScopeChangedEvent) redrawWhole();
    return QWidget::event(event);
}

void ReportViewBase::redraw() {
    // Values are changed in place only when a body exists and the currencies are usable; the body
    // may otherwise be showing a loading or error state. If figureRows() has no answer or update()
    // refuses the rows, control falls through to the rebuild. After a success the figures are
    // lined up again, since new amounts can differ in width.
    if (body_ && currencies_.isLoaded() && !currencies_.error()) {
        const std::optional<std::vector<KeptFigureRows::Row>> rows = figureRows();
        if (rows && keptRows_.update(*rows)) {
            FigureText::lineUpIn(body_);
            return;
        }
    }
    redrawWhole();
}

void ReportViewBase::redrawWhole() {
    // The kept rows refer to widgets of the old body, so they are dropped before that body goes.
    keptRows_.clear();
    // Keeps the keyboard on the same row across a recompute, so new figures never move the reader:
    // the row of the same name when only one row bears it (a trial balance row names its ledger),
    // else the row at the same place.
    int focusedRow = -1;
    QString focusedName;
    if (body_) {
        const QList<KeyboardRow*> rows = body_->findChildren<KeyboardRow*>();
        for (int i = 0; i < rows.size(); ++i) {
            if (!rows[i]->hasFocus()) continue;
            focusedRow = i;
            focusedName = rows[i]->objectName();
        }
        // Focus is read, here and in the loop above, while the old body is still visible, because
        // hiding a widget takes the focus away from its children.
        exportFocus_.leave(this, body_);
        body_->hide();
        // Deletion waits for the event loop, since the redraw may have been set off from a widget
        // inside this body. Until then the hidden body takes no room in the layout.
        body_->deleteLater();
    }
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("reportBody"));
    auto* layout = new QVBoxLayout(body_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    outer_->addWidget(body_);
    // drawBody() is reached only when showState() has drawn nothing for the currencies.
    if (!showState(currencies_, layout)) drawBody(layout, baseCurrency());
    FigureText::lineUpIn(body_);

    exportFocus_.arrive(this, body_->findChild<ReportExportToolbar*>());
    const QList<KeyboardRow*> rows = body_->findChildren<KeyboardRow*>();
    if (focusedRow >= 0 && !rows.isEmpty()) {
        const auto named = [&focusedName](const KeyboardRow* row) { return !focusedName.isEmpty() && row->objectName() == focusedName; };
        const auto same = std::find_if(rows.begin(), rows.end(), named);
        // The name decides only if no second row bears it. Lines from statementLine() share one
        // name, so with several of them the place is used instead.
        const bool unique = same != rows.end() && std::find_if(std::next(same), rows.end(), named) == rows.end();
        if (unique) focusedRow = static_cast<int>(same - rows.begin());
        // The place is clamped to the last row: with focus on index 5 and only three rows left,
        // index 2 takes it.
        rows[std::min<int>(focusedRow, rows.size() - 1)]->setFocus(Qt::OtherFocusReason);
    } else if (autofocusFirstRow_ && !focusTaken_ && !rows.isEmpty()) {
        // The first row takes the focus once in the life of the view, so later rebuilds do not
        // pull it away from wherever the user has gone.
        focusTaken_ = true;
        KeyboardRow* first = rows.front();
        if (isVisible()) {
            first->setFocus(Qt::OtherFocusReason);
        } else {
            // While the view is not visible the call is queued until control returns to the event
            // loop. The row is the context object, so the call is dropped if a rebuild deletes the
            // row first.
            QMetaObject::invokeMethod(first, [first] { first->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
        }
    }
}

// Lines are registered in the order drawn. figureRows() has to describe them in that same order,
// so a report draws its sections in the order in which its entries list them.
void ReportViewBase::drawEntries(QVBoxLayout* column, const std::vector<StatementEntry>& entries, int section) {
    for (const StatementEntry& entry : entries) {
        if (entry.section != section) continue;
        QWidget* line = report_parts::statementLine(entry.line, column->parentWidget());
        keptRows_.add(keptRowOf(entry), line);
        column->addWidget(line);
    }
}

void ReportViewBase::showError(std::exception_ptr error, QVBoxLayout* layout) {
    layout->addWidget(new ErrorState(error, layout->parentWidget()), 1, Qt::AlignCenter);
}

void ReportViewBase::showLoading(QVBoxLayout* layout) {
    layout->addWidget(new ProgressRing(layout->parentWidget()), 1, Qt::AlignCenter);
}

void ReportViewBase::showCentredText(const QString& text, QVBoxLayout* layout) {
    auto* label = new CentredSentence(text, TextStyles::secondary(), layout->parentWidget());
    label->setObjectName(QStringLiteral("centredText"));
    layout->addWidget(label, 1, Qt::AlignCenter);
}

void ReportViewBase::addToolbar(QVBoxLayout* layout) {
    if (!exports_) return;
    // The callback runs exportTable() at the time of the export, so it takes the figures held then
    // and not those from when the toolbar was built.
    auto* toolbar = new ReportExportToolbar([this] { return exportTable(); }, *exports_, layout->parentWidget());
    layout->addWidget(toolbar, 0, Qt::AlignTrailing);
    layout->addSpacing(8);
}

std::optional<Currency> ReportViewBase::baseCurrency() const {
    if (!currencies_.isLoaded()) return std::nullopt;
    return baseCurrencyOf(*currencies_);
}

// Without a base currency the amount still formats, with two decimals and no symbol: 12345 reads
// as 123.45.
Money ReportViewBase::money(const BigInt& minor) const {
    const std::optional<Currency> base = baseCurrency();
    return base ? Money(minor, base->decimalPlaces, base->symbol) : Money(minor, 2, QString());
}

const AppLocalizations& ReportViewBase::l10n() const { return AppLocalizations::require(this); }

ReportTable ReportViewBase::newTable(const QString& title, const QString& periodText, const QStringList& headers) const {
    ReportTable table;
    table.language = l10n().language();
    table.companyName = scope_.state().companyName.value_or(QString());
    table.title = title;
    table.periodText = periodText;
    table.headers = headers;
    return table;
}

QString ReportViewBase::asOfToday() const {
    // The clock's time is converted before the day is taken. At 22:30 UTC a reader three hours
    // ahead already gets the next day.
    return report_parts::asOfText(l10n().language(), scope_.clock()().toLocalTime().date());
}

// Id and name are copied, so the action does not depend on the report line staying alive. The
// returned function is never empty, even when the drill is, so statementLine() makes a keyboard
// row of the line in either case.
std::function<void()> drillAction(const LedgerDrill& drill, const ReportLineItem& line) {
    return [drill, id = line.ledgerId, name = line.ledgerName] {
        if (drill) drill(id, name);
    };
}

KeptFigureRows::Row keptRowOf(const StatementEntry& entry) {
    // The identity holds what shapes the widget, and the label and amount are passed apart from it
    // as the row's contents. An income line of ledger 12 in section 0 has an identity starting
    // with "0|12|".
    const report_parts::StatementLine& line = entry.line;
    // A line that opens nothing differs from one that opens a ledger, even one of the same name.
    const QString identity = QStringLiteral("%1|%2|%3|%4|%5")
                                 .arg(entry.section)
                                 .arg(entry.ledgerId)
                                 .arg(line.strong)
                                 .arg(line.colourBySign)
                                 .arg(static_cast<bool>(line.drill));
    return {identity, {line.label}, {line.amount}};
}

std::vector<KeptFigureRows::Row> keptRowsOf(const std::vector<StatementEntry>& entries) {
    std::vector<KeptFigureRows::Row> rows;
    rows.reserve(entries.size());
    for (const StatementEntry& entry : entries) rows.push_back(keptRowOf(entry));
    return rows;
}

void addEntries(ReportTable& table, const std::vector<StatementEntry>& entries, int totalsSection) {
    for (const StatementEntry& entry : entries) {
        const QStringList cells{entry.line.label, entry.line.amount.format()};
        if (entry.section == totalsSection) {
            // Each match replaces the one before, so a totals section with several entries would
            // keep only its last. The caller passes a section that holds a single entry.
            table.totals = cells;
        } else {
            table.rows.push_back(cells);
        }
    }
}

namespace report_parts {

QString dateLabel(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

QString asOfText(AppLanguage language, const QDate& date) { return asOfLabel(language, dateLabel(date)); }

QWidget* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    // A plain widget paints its Window colour only when it fills its background, so without this
    // the line would be invisible.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, AppTheme::of(parent).scheme().outline);
    line->setPalette(palette);
    return line;
}

StyledLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new StyledLabel(text, TextStyles::labelSmall(), parent);
    label->setContentsMargins(0, 8, 0, 4);
    return label;
}

QWidget* figure(const Money& money, QWidget* parent, bool colourBySign, bool bold) {
    return new FigureText(money, parent, std::nullopt, colourBySign, bold, kFigureColumnAlignment);
}

// The texts are given apart from the cells and stored as the row's readable form, since a cell may
// be a figure widget and not a label. Each pair holds a cell and its stretch.
QWidget* cellsRow(const std::vector<std::pair<QWidget*, int>>& cells, const QStringList& texts, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setProperty("rowText", texts.join(QStringLiteral(" | ")));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 8, 4, 8);
    layout->setSpacing(12);
    for (const auto& [cell, stretch] : cells) {
        // The cells may have been made with another parent; from here the row owns them.
        cell->setParent(row);
        if (auto* label = qobject_cast<QLabel*>(cell)) label->setMinimumWidth(0);
        layout->addWidget(cell, stretch);
    }
    return row;
}

// Adds the width of a keyboard row's border on each side, so that plain lines and lines with a
// border start and end at the same place. With a border of 2, margins of 4 and 8 become 6 and 10.
// The row must already have a layout.
QWidget* besideKeyboardRows(QWidget* row) {
    const QMargins m = row->layout()->contentsMargins();
    const int b = KeyboardRow::kBorderWidth;
    row->layout()->setContentsMargins(m.left() + b, m.top() + b, m.right() + b, m.bottom() + b);
    return row;
}

QWidget* scrolling(QWidget* content, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    // The rows take the focus one by one; the area itself is never a stop on the way.
    area->setFocusPolicy(Qt::NoFocus);
    // The content follows the width of the area, so labels wrap to it; with the horizontal bar
    // off, anything wider could not be reached.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    // The area takes ownership of the content here.
    area->setWidget(content);
    return area;
}

}  // namespace report_parts

namespace report_parts {

// The row is built the same way for both kinds of line. A line with a drill action is then wrapped
// in a KeyboardRow that can take the focus and open the ledger, and one without is padded to
// match.
QWidget* statementLine(const StatementLine& line, QWidget* parent) {
    auto* label = new StyledLabel(line.label, line.strong ? StyledLabel::StylePicker([](const AppTheme& t) {
        TextStyle s = t.typography().body;
        s.weight = 600;
        return s;
    })
                                                          : TextStyles::body(),
                                  parent);
    // A long ledger name wraps, since the label has the stretch and the figure has none.
    label->setWordWrap(true);
    QWidget* row = cellsRow({{label, 1}, {figure(line.amount, parent, line.colourBySign, false), 0}},
                            {line.label, line.amount.format()}, parent);
    if (!line.drill) return besideKeyboardRows(row);
    auto* keyRow = new KeyboardRow(row, line.drill, false, parent);
    keyRow->setObjectName(QStringLiteral("ledgerLine"));
    return keyRow;
}

}  // namespace report_parts

namespace report_parts {

namespace {

// A row of the table on the table's columns: the first column takes two shares of the width, every
// other one share, and amounts stand at the right of theirs, totals in weight 600 like the label.
QWidget* summaryRow(const std::vector<SummaryCell>& cells, bool strong, const std::shared_ptr<report_view::CellColumns>& columns,
                    QWidget* parent) {
    report_view::CellRow row(parent, columns);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const SummaryCell& cell = cells[i];
        const int stretch = i == 0 ? 2 : 1;
        // An amount takes precedence: the cell's text is used only when there is none.
        if (cell.amount) {
            row.figure(*cell.amount, cell.colourBySign, stretch, strong);
        } else {
            row.text(cell.text, strong ? TextStyles::bodyStrong() : TextStyles::body(), stretch);
        }
    }
    return row.widget();
}

}  // namespace

// Builds header, scrolling rows and optional totals from top to bottom. Header and totals lie
// outside the scroll area, so they stay in view while the rows move.
void addSummaryTable(QVBoxLayout* layout, const QStringList& headers, const std::vector<std::vector<SummaryCell>>& rows,
                     const std::optional<std::vector<SummaryCell>>& totals) {
    QWidget* owner = layout->parentWidget();
    // Header, rows and totals share one set of columns, so each header and total stands over and
    // under its column's cells to the pixel whatever their texts.
    const auto columns = std::make_shared<report_view::CellColumns>();
    report_view::CellRow headerRow(owner, columns);
    for (int i = 0; i < headers.size(); ++i) {
        // The first header stands at the leading edge over the labels and the others at the
        // trailing edge; the shares of 2 and 1 repeat those in summaryRow().
        headerRow.text(headers[i], TextStyles::labelSmall(), i == 0 ? 2 : 1, i == 0 ? Qt::AlignLeading : Qt::AlignTrailing);
    }
    QWidget* header = headerRow.widget();
    // Setting an invalid value removes the property, so rowTexts() does not list the header among
    // the rows.
    header->setProperty("rowText", QVariant());
    layout->addWidget(header);
    layout->addWidget(divider(owner));
    auto* list = new QWidget(owner);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const std::vector<SummaryCell>& row : rows) column->addWidget(summaryRow(row, false, columns, list));
    // Without this stretch a few rows would spread over the whole height of the area.
    column->addStretch();
    // The cast holds because scrolling() creates a QScrollArea and returns it as a plain widget.
    auto* area = static_cast<QScrollArea*>(scrolling(list, owner));
    layout->addWidget(area, 1);
    std::vector<QWidget*> besideRows{header};
    if (totals) {
        layout->addWidget(divider(owner));
        QWidget* totalsRow = summaryRow(*totals, true, columns, owner);
        totalsRow->setObjectName(QStringLiteral("totalsLine"));
        layout->addWidget(totalsRow);
        besideRows.push_back(totalsRow);
    }
    // A scroll bar narrows the rows inside the area but not the header and totals outside it, so
    // those are handed over together with the area to be kept in line.
    report_view::keepBesideScrollBar(area, besideRows);
}

}  // namespace report_parts

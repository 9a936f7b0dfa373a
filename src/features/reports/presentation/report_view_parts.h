#pragma once

#include "core/export/report_table.h"
#include "core/localization/app_language.h"
#include "core/money/money.h"
#include "core/widgets/report_export_toolbar.h"
#include "core/widgets/watched_value.h"
#include "data/db/app_database.h"
#include "features/reports/presentation/kept_figure_rows.h"
#include "features/reports/presentation/report_recompute.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class AppContext;
class AppLocalizations;
class CompanyScope;
class QHBoxLayout;
class QVBoxLayout;
class StyledLabel;
struct ReportLineItem;
struct StatementEntry;

// The drill-down a statement hands a ledger line to: the ledger's id and name.
using LedgerDrill = std::function<void(std::int64_t ledgerId, const QString& ledgerName)>;
// The action of a statement's ledger line: the drill-down with that line's ledger, if any.
std::function<void()> drillAction(const LedgerDrill& drill, const ReportLineItem& line);

// What every report view of the hub shares: the company's currency list and the display currency
// taken from it, the loading and error states, the export toolbar, and a body drawn from the
// latest figures. A subclass draws its body in `drawBody`, which runs again after every change of
// language or theme and after every new answer, unless the answer only moves amounts of rows the
// subclass keeps in `keptRows_`: those are set where they stand.
class ReportViewBase : public QWidget {
    Q_OBJECT

public:
    ReportViewBase(AppContext& context, CompanyScope& scope, QWidget* parent);

    // Whether the currencies and the report's own figures (or their errors) have arrived.
    bool isLoaded() const;
    // The "rowText" of every row drawn, in order: what the user reads, cell by cell.
    QStringList rowTexts() const;
    // The single centred sentence shown in place of the report, or the empty text.
    QString centredText() const;
    // The table the export buttons hand on, built from the figures on screen and today's date.
    virtual ReportTable exportTable() const { return {}; }
    // Replaces the toolbar's file dialogs and printer (tests write to their own folders).
    void setExports(ReportExportToolbar::Exports exports);
    // How many times the report's figures were computed, and whether new ones are on their way.
    int recomputeCount() const;
    bool isRecomputing() const;

protected:
    bool event(QEvent* event) override;

    // The report's own query, recomputed as the books change. Call once from the constructor.
    template <class T>
    ReportRecompute<T>* watchReport(std::function<T()> query) {
        auto* watch = new ReportRecompute<T>(scope_, this, std::move(query), [this] { redraw(); });
        recompute_ = watch;
        isDataLoaded_ = [watch] { return watch->value().isLoaded() || watch->value().error() != nullptr; };
        watch->start();
        return watch;
    }
    // Draws the body below whatever state the currencies are in; `base` is absent for an empty list.
    virtual void drawBody(QVBoxLayout* layout, const std::optional<Currency>& base) = 0;
    // Shows the loading ring or the error of `value` centred in `layout`; true when it did.
    template <class T>
    bool showState(const WatchedValue<T>& value, QVBoxLayout* layout) {
        if (value.error()) return showError(value.error(), layout), true;
        if (!value.isLoaded()) return showLoading(layout), true;
        return false;
    }
    void showError(std::exception_ptr error, QVBoxLayout* layout);
    void showLoading(QVBoxLayout* layout);
    void showCentredText(const QString& text, QVBoxLayout* layout);
    // The export toolbar at the trailing edge.
    void addToolbar(QVBoxLayout* layout);

    // Brings the body up to date: in place when `figureRows` gives exactly the rows kept, else anew.
    void redraw();
    // The rows that show amounts, as the body would draw them from the figures now at hand; absent
    // while there are no figures to draw (loading, an error, no currency) or nothing is kept.
    virtual std::optional<std::vector<KeptFigureRows::Row>> figureRows() const { return std::nullopt; }
    // Whether `value` holds figures a body can be drawn from, in a known currency.
    template <class T>
    bool hasFigures(const WatchedValue<T>& value) const {
        return baseCurrency() && !value.error() && value.isLoaded();
    }
    // Draws the entries of `section`, in order, into `column`, keeping each as a row of figures.
    void drawEntries(QVBoxLayout* column, const std::vector<StatementEntry>& entries, int section);
    std::optional<Currency> baseCurrency() const;
    Money money(const BigInt& minor) const;
    const AppLocalizations& l10n() const;
    // An export table with the company's name as it is now, the title, period and headers.
    ReportTable newTable(const QString& title, const QString& periodText, const QStringList& headers) const;
    // "As of " and today's date in the report's language, as the statements' exports say it.
    QString asOfToday() const;

    AppContext& context_;
    CompanyScope& scope_;
    WatchedValue<std::vector<Currency>> currencies_;
    // Set by the first drawing that shows rows: the first drillable row then takes the focus.
    bool autofocusFirstRow_ = false;
    // The rows of the body drawn last that a new answer may update in place; emptied before each drawing.
    KeptFigureRows keptRows_;

private:
    // Draws the whole body afresh.
    void redrawWhole();

    ReportRecomputeBase* recompute_ = nullptr;
    std::function<bool()> isDataLoaded_;
    std::optional<ReportExportToolbar::Exports> exports_;
    QWidget* body_ = nullptr;
    QVBoxLayout* outer_;
    bool focusTaken_ = false;
    KeptExportFocus exportFocus_;
};

namespace report_parts {

// Today's local date as 2025-03-07.
QString dateLabel(const QDate& date);
// "As of " and the date, in `language`.
QString asOfText(AppLanguage language, const QDate& date);
// A thin line in the theme's outline colour.
QWidget* divider(QWidget* parent);
// A heading in the small label style.
StyledLabel* heading(const QString& text, QWidget* parent);
// A right-aligned amount in the figure style; optionally coloured by sign or bold.
QWidget* figure(const Money& money, QWidget* parent, bool colourBySign = false, bool bold = false);
// Where a figure column's figures and its header stand in their cells: at the right in both
// languages, since a number reads left to right and lines up by place only at its right end.
inline constexpr Qt::Alignment kFigureColumnAlignment = Qt::AlignRight | Qt::AlignAbsolute;
// A row of cells laid out with the given stretch factors, 8 px above and below, tagged with the
// texts for `rowText`.
QWidget* cellsRow(const std::vector<std::pair<QWidget*, int>>& cells, const QStringList& texts, QWidget* parent);
// Insets a plain row by a keyboard row's border, so its cells line up with those of the
// focusable rows around it.
QWidget* besideKeyboardRows(QWidget* row);
// A vertical scroll area without frame around `content`.
QWidget* scrolling(QWidget* content, QWidget* parent);

}  // namespace report_parts

namespace report_parts {

// One labelled amount of a statement: the label fills the line, the amount stands at the end.
// `drill`, when given, makes the line a keyboard row that runs it.
struct StatementLine {
    StatementLine(QString label, Money amount, bool strong = false, bool colourBySign = false, std::function<void()> drill = {})
        : label(std::move(label)), amount(std::move(amount)), strong(strong), colourBySign(colourBySign), drill(std::move(drill)) {}
    QString label;
    Money amount;
    bool strong;
    bool colourBySign;
    std::function<void()> drill;
};
QWidget* statementLine(const StatementLine& line, QWidget* parent);

}  // namespace report_parts

// A statement line with the section it stands in (a number of the view's own) and the ledger it
// opens, 0 for none: with its style, what tells it from every other line apart from its texts.
struct StatementEntry {
    int section;
    std::int64_t ledgerId;
    report_parts::StatementLine line;
};
// The entry as a kept row: its label and its amount.
KeptFigureRows::Row keptRowOf(const StatementEntry& entry);
std::vector<KeptFigureRows::Row> keptRowsOf(const std::vector<StatementEntry>& entries);
// Adds each entry to an exported statement as a row of its label and amount; the entry of
// `totalsSection` becomes the totals row.
void addEntries(ReportTable& table, const std::vector<StatementEntry>& entries, int totalsSection);

namespace report_parts {

// A table of text and amounts: the header row in the small label style, a divider, the rows
// scrolling, and optionally a divider and a totals row in weight 600. The first column takes
// two shares of the width, every other one share; amounts stand at the trailing edge.
struct SummaryCell {
    SummaryCell(QString text) : text(std::move(text)) {}
    SummaryCell(Money amount, bool colourBySign = false) : amount(std::move(amount)), colourBySign(colourBySign) {}
    QString text;
    std::optional<Money> amount;
    bool colourBySign = false;
};
void addSummaryTable(QVBoxLayout* layout, const QStringList& headers, const std::vector<std::vector<SummaryCell>>& rows,
                     const std::optional<std::vector<SummaryCell>>& totals);

}  // namespace report_parts

#pragma once

#include "core/localization/app_language.h"
#include "core/money/money.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/uncaught_error_notice.h"
#include "data/db/sql/database.h"
#include "data/db/tables/currencies_table.h"

#include <QDateTime>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

class CellColumnsLayout;
class QAbstractScrollArea;
class QVBoxLayout;
class QWidget;

// The pieces the drill-down reports share: dates and amounts as they show them, the cells of their
// rows, and the centred states (loading, error, an empty sentence) that stand in a list's place.
namespace report_view {

class CellColumns;

// The local calendar day as 2025-03-07.
QString dayText(const QDateTime& moment);

// An amount in the display currency, whatever currency it was entered in.
Money money(const BigInt& minorUnits, const Currency& display);

// A row of cells laid out start to end, with 8 px above and below unless said otherwise; its
// "rowText" is the cells' texts joined by " | ". Each cell takes the next column of `columns`:
// rows, header and totals of one list given the same columns have their cells one above the
// other. A row given no columns has columns of its own.
class CellRow {
public:
    explicit CellRow(QWidget* parent, int verticalMargin = 8, int sideMargin = 8);
    CellRow(QWidget* parent, std::shared_ptr<CellColumns> columns, int verticalMargin = 8, int sideMargin = 8);
    // A header or totals line over rows of a drill list, whose cells sit inside the rows' focus border.
    static CellRow overRows(QWidget* parent, std::shared_ptr<CellColumns> columns);

    // A text cell sharing the free width by `stretch`, or of a fixed width when `fixedWidth` is
    // set; it gives way when the row is short of room. A trailing cell (a figure column's header)
    // stands at the right like the figures under it and is never cut. With `span` the cell covers
    // that many columns (a totals label over the text columns), whose widths the other rows set.
    StyledLabel* text(const QString& text, StyledLabel::StylePicker style, int stretch, Qt::Alignment align = Qt::AlignLeading,
                      int fixedWidth = 0, int span = 1);
    // A text cell on one line, cut with an ellipsis where it does not fit.
    StyledLabel* elided(const QString& text, StyledLabel::StylePicker style, int stretch);
    // An amount at the right of its column, which is kFigureWidth wide (or shares by `stretch`)
    // and never narrower than the column's widest amount, so the amounts of a column line up digit
    // by digit in both languages. A strong amount is set in bold, as totals are.
    QWidget* figure(const Money& amount, bool colorBySign, int stretch = 0, bool strong = false);
    static constexpr int kFigureWidth = 120;
    // An empty column of `width`.
    void gap(int width);
    QWidget* widget() const;

private:
    void addText(const QString& text);

    QWidget* row_;
    CellColumnsLayout* layout_;
    QStringList texts_;
};

// Keeps `lines` (a list's header and totals, laid out by the list's columns) as wide as the rows
// inside `area`: while the area's scroll bar shows, they leave its room at the area's trailing
// side, so their columns stand over and under the rows' columns in both directions.
void keepBesideScrollBar(QAbstractScrollArea* area, std::vector<QWidget*> lines);

// A thin horizontal rule between a list and its header or totals.
QWidget* divider(QWidget* parent);

// Fills `layout` with one centred thing: the error's state, a progress ring, or a sentence.
void showError(QVBoxLayout* layout, QWidget* parent, std::exception_ptr error);
void showLoading(QVBoxLayout* layout, QWidget* parent);
StyledLabel* showSentence(QVBoxLayout* layout, QWidget* parent, const QString& sentence,
                          StyledLabel::StylePicker style = TextStyles::secondary());

// Runs `job` on the worker, then `act` on its result on the interface's thread; a failure of either
// goes to the uncaught-error notice. `finish` runs afterwards in every case, while `context` exists.
template <class R>
void runThenAct(Database& db, QObject* context, const UncaughtErrorNotice& notice, std::function<R()> job, std::function<void(R)> act,
                std::function<void()> finish) {
    db.submit<R>(
        context, std::move(job),
        [&notice, act, finish](R result) {
            try {
                act(std::move(result));
            } catch (...) {
                notice.report(std::current_exception());
            }
            finish();
        },
        [&notice, finish](std::exception_ptr error) {
            notice.report(error);
            finish();
        });
}

// "As of 2025-03-07" in the report's language, as the exports of the books are titled.
QString asOfToday(AppLanguage language, const QDateTime& now);

}  // namespace report_view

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
#include <optional>
#include <vector>

class QHBoxLayout;
class QVBoxLayout;
class QWidget;

// The pieces the drill-down reports share: dates and amounts as they show them, the cells of their
// rows, and the centred states (loading, error, an empty sentence) that stand in a list's place.
namespace report_view {

// The local calendar day as 2025-03-07.
QString dayText(const QDateTime& moment);

// An amount in the display currency, whatever currency it was entered in.
Money money(const BigInt& minorUnits, const Currency& display);

// A row of cells laid out start to end, with 8 px above and below unless said otherwise; its
// "rowText" is the cells' texts joined by " | ".
class CellRow {
public:
    explicit CellRow(QWidget* parent, int verticalMargin = 8, int sideMargin = 8);
    // A header or totals line over rows of a drill list, whose cells sit inside the rows' focus border.
    static CellRow overRows(QWidget* parent);

    // A text cell sharing the free width by `stretch`, or of a fixed width when `fixedWidth` is set.
    StyledLabel* text(const QString& text, StyledLabel::StylePicker style, int stretch, Qt::Alignment align = Qt::AlignLeading,
                      int fixedWidth = 0);
    // A text cell on one line, cut with an ellipsis where it does not fit.
    StyledLabel* elided(const QString& text, StyledLabel::StylePicker style, int stretch);
    // An amount at its own width (or sharing by `stretch`), aligned to the end. Figure columns of
    // one list are given the same least width, so most amounts line up digit by digit.
    QWidget* figure(const Money& amount, bool colorBySign, int stretch = 0, bool strong = false);
    static constexpr int kFigureWidth = 120;
    void gap(int width);
    QWidget* widget() const;

private:
    QWidget* row_;
    QHBoxLayout* layout_;
    QStringList texts_;
};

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

#pragma once

#include "core/widgets/report_export_toolbar.h"

#include <QWidget>

#include <exception>
#include <functional>
#include <memory>

class AppContext;
class CompanyScope;
class DrillList;
class QButtonGroup;
class QHBoxLayout;
class QVBoxLayout;
class StyledLabel;
class ViewRecompute;
namespace report_view {
class CellColumns;
}

// The frame of a report whose rows drill further: a top line (selectors, the export toolbar), the
// list of rows, and in their place while there is nothing to list, one centred state. The figures
// are read again after every change of the books while the view is on screen.
class DrillReportView : public QWidget {
    Q_OBJECT

public:
    DrillReportView(AppContext& context, CompanyScope& scope, QWidget* parent);
    ~DrillReportView() override;

    DrillList* list() const { return list_; }
    ReportExportToolbar* toolbar() const { return toolbar_; }
    // Replaces the export operations (the native dialogs by default).
    void setExports(ReportExportToolbar::Exports exports);
    // How many times the view has read the books.
    int recomputeCount() const;
    // The centred sentence shown in place of the rows, or empty.
    QString stateText() const;

protected:
    // The one place where the view learns that the books changed: runs `recompute` now, after
    // every commit while the view is shown, and once on showing after commits made while hidden.
    void watchBooks(std::function<void()> recompute);
    // Draws the view again from what it holds (after new data or a change of language).
    virtual void redraw() = 0;

    // Checkable segments at the start of the top line, ids 0, 1, … in the order named; the chosen
    // one is filled and the others outlined. Choosing one runs `onChoose` with its id.
    QButtonGroup* addSegments(const QStringList& objectNames, std::function<void(int id)> onChoose);
    // Puts the export toolbar at the far end of the top line, exporting what `buildTable` gives.
    void addToolbar(std::function<ReportTable()> buildTable);

    void showLoading();
    void showError(std::exception_ptr error);
    void showSentence(const QString& sentence);
    // Shows the top line and the list of `count` rows; with `rowKey`, rows that look as before are
    // kept (see DrillList::setRows).
    void showRows(int count, std::function<QWidget*(int, QWidget*)> makeRow, std::function<void(int)> onActivate,
                  std::function<QString(int)> rowKey = nullptr);
    // Shows the top line over the centred sentence (an empty register still offers its selector).
    void showTopBarOver(const QString& sentence);

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The columns the list's rows, header and totals share (see report_view::CellRow), the same
    // across redraws, since rows that look as before are kept.
    const std::shared_ptr<report_view::CellColumns>& columns() const { return columns_; }

    AppContext& context_;
    CompanyScope& scope_;
    QWidget* topBar_;
    QHBoxLayout* topBarLayout_;
    // A line under the top bar that lays out like the rows (a header), hidden unless filled.
    QVBoxLayout* headerLayout_;
    QVBoxLayout* footerLayout_;

private:
    void resetState();
    // Keeps the header and totals as wide as the rows beside the list's scroll bar.
    void matchRowsWidth();

    QWidget* state_;
    QVBoxLayout* stateLayout_;
    QWidget* header_;
    QWidget* footer_;
    DrillList* list_;
    ViewRecompute* recompute_ = nullptr;
    std::function<ReportTable()> buildTable_;
    ReportExportToolbar* toolbar_ = nullptr;
    std::shared_ptr<report_view::CellColumns> columns_;
};

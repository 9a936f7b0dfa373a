#pragma once

#include "core/export/report_table.h"

#include <QWidget>

#include <functional>

class ProgressRing;
class QPushButton;

// The three ways out of a report: as a PDF, to the printer, or as a spreadsheet. The report's
// table is built at the moment a button is pressed; while one export runs a small ring replaces
// the buttons, so a second one cannot start, and the keyboard goes back to the button pressed once
// it ends. A failure shows the error's sentence in a snack bar.
class ReportExportToolbar : public QWidget {
    Q_OBJECT

public:
    using Export = std::function<void(const ReportTable&)>;
    // The export operations, each taking the table; they may open dialogs and may throw.
    struct Exports {
        Export exportPdf;
        Export printPdf;
        Export exportExcel;
    };

    ReportExportToolbar(std::function<ReportTable()> buildTable, Exports exports, QWidget* parent);

    // The name of the export button within `root` that holds its window's focus, or nothing. A
    // report that draws its toolbar anew hands the keyboard on to the same button of the new one.
    static QString focusedButtonIn(const QWidget* root);
    // Gives the keyboard to the button `focusedButtonIn` named.
    void focusButton(const QString& name);

    bool isBusy() const { return busy_; }
    QPushButton* pdfButton() const { return pdf_; }
    QPushButton* printButton() const { return print_; }
    QPushButton* excelButton() const { return excel_; }

protected:
    bool event(QEvent* event) override;

private:
    void run(QPushButton* pressed, const Export& operation);
    void setBusy(bool busy);
    void retranslate();

    std::function<ReportTable()> buildTable_;
    Exports exports_;
    bool busy_ = false;
    QWidget* buttons_;
    QPushButton* pdf_;
    QPushButton* print_;
    QPushButton* excel_;
    ProgressRing* ring_;
};

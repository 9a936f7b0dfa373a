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

    bool isBusy() const { return busy_; }
    QPushButton* pdfButton() const { return pdf_; }
    QPushButton* printButton() const { return print_; }
    QPushButton* excelButton() const { return excel_; }

protected:
    bool event(QEvent* event) override;

private:
    friend class KeptExportFocus;
    // The name of the export button within `root` that holds its window's focus, or nothing.
    static QString focusedButtonIn(const QWidget* root);
    // Gives the keyboard to the button `focusedButtonIn` named.
    void focusButton(const QString& name);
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

// The export button the keyboard was on while a report draws its toolbar anew with its body. The
// keyboard waits on the report's view meanwhile, through a loading state if one comes, and goes to
// the same button of the next toolbar, unless the user has gone on elsewhere.
class KeptExportFocus {
public:
    // Before the body holding the toolbar goes: notes the button the keyboard is on and has the
    // keyboard wait on `view`.
    void leave(QWidget* view, const QWidget* body);
    // A toolbar of `view` is made (or none, while loading): gives it the keyboard noted.
    void arrive(QWidget* view, ReportExportToolbar* toolbar);

private:
    QString button_;
};

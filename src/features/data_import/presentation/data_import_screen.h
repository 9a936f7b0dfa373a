#pragma once

#include "core/export/save_exported_file.h"
#include "data/import/import_plan.h"
#include "data/import/import_result.h"
#include "data/import/import_workbook.h"
#include "features/data_import/presentation/import_problem_text.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class CompanyScope;
class QPushButton;
class QVBoxLayout;
class StyledLabel;
class ProgressRing;

// The road through the spreadsheet import: save the template, choose the filled-in file, read the
// preview with every problem by sheet and row, and import the whole file at once. Nothing is
// written before the user confirms an import of a file without problems.
class DataImportScreen : public QWidget {
    Q_OBJECT

public:
    // A chosen file's name and bytes; nothing when the user cancels.
    using FilePicker = std::function<std::optional<std::pair<QString, QByteArray>>(QWidget* parent)>;

    DataImportScreen(CompanyScope& scope, QWidget* parent);

    void setFilePicker(FilePicker picker) { pickFile_ = std::move(picker); }
    void setSaveAsDialog(SaveAsDialog dialog) { saveAs_ = std::move(dialog); }

    bool isBusy() const { return busy_; }
    bool hasPlan() const { return plan_.has_value(); }
    bool hasResult() const { return result_.has_value(); }
    QPushButton* saveTemplateButton() const { return saveTemplate_; }
    QPushButton* chooseFileButton() const { return chooseFile_; }
    // The preview's Import button, or null while it is not shown.
    QPushButton* importButton() const;
    QString errorText() const { return error_; }
    // The texts the screen shows below its buttons, top to bottom, for the tests to read.
    QStringList shownTexts() const;

protected:
    bool event(QEvent* event) override;

private:
    void refresh();
    // Gives the keyboard back to Choose a file, with the reason the file was refused in sight beside it.
    void backToChooseFile();
    void showPreview();
    void chooseFile();
    void saveTemplate();
    void confirmAndImport();
    void runImport();

    CompanyScope& scope_;
    FilePicker pickFile_;
    SaveAsDialog saveAs_;
    bool mayImport_ = false;
    std::optional<QString> fileName_;
    std::optional<ImportWorkbook> workbook_;
    std::optional<ImportPlan> plan_;
    std::optional<ImportResult> result_;
    ImportAmountFormat amounts_;
    bool busy_ = false;
    bool importing_ = false;
    QString error_;

    QWidget* page_ = nullptr;
    StyledLabel* onlyManagers_ = nullptr;
    StyledLabel* title_ = nullptr;
    StyledLabel* intro_ = nullptr;
    StyledLabel* steps_[3] = {};
    QPushButton* saveTemplate_ = nullptr;
    QPushButton* chooseFile_ = nullptr;
    StyledLabel* file_ = nullptr;
    QWidget* busyRow_ = nullptr;
    StyledLabel* busyText_ = nullptr;
    StyledLabel* errorLabel_ = nullptr;
    // The heading of the problems the preview lists, and the first of them, while it lists any.
    QPointer<QWidget> problemsHeading_;
    QPointer<QWidget> firstProblem_;
    StyledLabel* resultLabel_ = nullptr;
    QVBoxLayout* preview_ = nullptr;
};

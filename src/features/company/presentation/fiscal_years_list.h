#pragma once

#include "core/widgets/kept_row_focus.h"
#include "core/widgets/watched_value.h"
#include "data/db/registry/tables/fiscal_years_table.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class AppContext;
class CompanyScope;
class QVBoxLayout;
class StyledLabel;

// Every fiscal year of the open company, latest first, each with its dates and state and its
// actions: back up its file, and for a closed year open it to look at (read-only) or replace its
// file by one chosen on disk. The file work belongs to the backup repository; while one action
// runs every button of the list waits.
class FiscalYearsList : public QWidget {
    Q_OBJECT

public:
    // Asks the user for a company file to restore from; an empty text when none was chosen.
    using FileChooser = std::function<QString(QWidget* parent)>;

    FiscalYearsList(AppContext& context, CompanyScope& scope, QWidget* parent);

    bool isLoaded() const { return years_.isLoaded(); }
    // Each row's text ("2025-01-01 – 2025-12-31  ·  Open"), latest start first.
    QStringList rowTexts() const;
    QString message() const;
    void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }

protected:
    bool event(QEvent* event) override;

private:
    void reload();
    void showYears();
    void beginRun(std::int64_t yearId);
    void endRun();
    void enableButtons();
    void retranslate();
    void backUp(const FiscalYear& year);
    void openToLookAt(const FiscalYear& year);
    void restore(const FiscalYear& year);
    void runRestore(const FiscalYear& year, const QString& path);
    void setMessage(const QString& text);

    AppContext& context_;
    CompanyScope& scope_;
    WatchedValue<std::vector<FiscalYear>> years_;
    StyledLabel* title_;
    StyledLabel* explanation_;
    StyledLabel* message_;
    QVBoxLayout* rows_;
    std::optional<std::int64_t> running_;
    KeptRowFocus keptFocus_;
    FileChooser chooseFile_;
};

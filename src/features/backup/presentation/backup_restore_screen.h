#pragma once

#include "core/widgets/watched_value.h"
#include "data/db/registry/tables/fiscal_years_table.h"
#include "data/repositories/backup_repository.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class AppContext;
class CompanyScope;
class QPushButton;
class QVBoxLayout;
class StyledLabel;

// Backs up the open year's file, lists its backups newest first and restores one of them, or a
// company file picked from disk, over the open year. A restore installs the restored books as the
// active company, so the operator signs in again against them.
class BackupRestoreScreen : public QWidget {
    Q_OBJECT

public:
    using FileChooser = std::function<QString(QWidget* parent)>;

    BackupRestoreScreen(AppContext& context, CompanyScope& scope, QWidget* parent);

    bool isLoaded() const { return year_.isLoaded() && backups_.isLoaded(); }
    QPushButton* backupButton() const { return backup_; }
    QPushButton* restoreFileButton() const { return restoreFile_; }
    // The file names listed, top to bottom.
    QStringList rowNames() const;
    QString message() const;
    void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }

    // "512 B", "2.4 KB", "2.4 MB".
    static QString sizeText(std::int64_t bytes);

protected:
    bool event(QEvent* event) override;

private:
    void readYear();
    void listBackups();
    void refresh();
    void showRows();
    void createBackup();
    void restore(const QString& fileName, const QString& path);
    void restoreFromFile();

    AppContext& context_;
    CompanyScope& scope_;
    FileChooser chooseFile_;
    WatchedValue<FiscalYear> year_;
    WatchedValue<std::vector<BackupInfo>> backups_;
    QWidget* page_;
    StyledLabel* title_;
    StyledLabel* companyName_;
    StyledLabel* message_;
    QPushButton* backup_;
    QPushButton* restoreFile_;
    StyledLabel* paragraph_;
    StyledLabel* heading_;
    QVBoxLayout* rows_;
    bool backingUp_ = false;
    std::optional<QString> restoring_;
    std::optional<QString> confirming_;
    QString messageText_;
};

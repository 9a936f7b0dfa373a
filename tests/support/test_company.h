#pragma once

#include "data/db/app_database.h"
#include "support/temp_folders.h"

#include <QFileInfo>

#include <memory>

// A company database in a temporary folder of the test's own.
class TestCompany {
public:
    explicit TestCompany(const QString& name = QStringLiteral("company_0a1b2c3d"), bool readOnly = false)
        : db_(AppDatabase::forFile(folders_.folders(), name, readOnly)) {}

    AppDatabase& db() { return *db_; }
    const UserFolders& folders() const { return folders_.folders(); }
    QString filePath() const { return db_->filePath(); }

    // Closes and opens the same file again, optionally read-only.
    void reopen(bool readOnly = false) {
        const QString name = QFileInfo(db_->filePath()).completeBaseName();
        db_->close();
        db_ = AppDatabase::forFile(folders_.folders(), name, readOnly);
    }

private:
    TempFolders folders_;
    std::unique_ptr<AppDatabase> db_;
};

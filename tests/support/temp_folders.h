#pragma once

#include "core/platform/user_folders.h"

#include <QTemporaryDir>

// User folders under a temporary directory of the test's own, removed when the test ends.
class TempFolders {
public:
    TempFolders() : folders_(UserFolders::underRoot(dir_.path())) {}
    const UserFolders& folders() const { return folders_; }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    UserFolders folders_;
};

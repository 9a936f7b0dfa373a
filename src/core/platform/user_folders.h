#pragma once

#include <QString>

// The three folders of the user that the program reads and writes. Production takes them from the
// platform; tests hand in temporary folders so no test ever touches the user's own files.
struct UserFolders {
    QString documents;
    QString applicationSupport;
    QString temporary;

    static UserFolders fromStandardPaths();
    static UserFolders underRoot(const QString& root);
};

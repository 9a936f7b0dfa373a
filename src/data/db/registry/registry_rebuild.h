#pragma once

#include "core/localization/app_language.h"
#include "core/platform/user_folders.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The list of companies is only an index of the company files beside it: each file says which
// company and year it holds (books_year.h). A list that is missing while company files are there,
// empty, or damaged is set aside under another name and built again from those files before
// anything opens it.
struct RegistryRebuilt {
    enum class Found { missing, empty, damaged };
    Found found = Found::missing;
    // The name the old list was kept under; empty when there was none.
    QString setAsideAs;
    int companies = 0;
    int fiscalYears = 0;
};

// Looks at the list in `folders`' documents folder and rebuilds it when it must; nothing when it is
// sound, when another program holds it, or when it was made by a newer version. `now` names the
// copy set aside.
std::optional<RegistryRebuilt> rebuildRegistryIfNeeded(const UserFolders& folders, const QDateTime& now);

// The one sentence that tells the user the list was rebuilt, in their language.
QString registryRebuiltSentence(AppLanguage language, const RegistryRebuilt& rebuilt);

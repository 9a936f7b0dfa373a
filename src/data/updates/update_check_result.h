#pragma once

#include "core/localization/bilingual_text.h"

#include <QString>

#include <variant>

// The published version is not newer than the program's own (an older one counts as well).
struct UpToDate {
    bool operator==(const UpToDate&) const = default;
};

// A newer version is published; `version` is its text as the site gave it.
struct UpdateAvailable {
    QString version;
    bool operator==(const UpdateAvailable&) const = default;
};

enum class UpdateCheckFailure {
    // No answer from the site within the time limit, or no connection at all.
    notReached,
    // An answer came but gave no usable version.
    unreadable,
};

struct UpdateCheckFailed {
    UpdateCheckFailure failure;
    bool operator==(const UpdateCheckFailed&) const = default;
};

using UpdateCheckResult = std::variant<UpToDate, UpdateAvailable, UpdateCheckFailed>;

// The sentence that tells the user the result; `hostName` is the bare host of the site asked.
BilingualText updateCheckMessage(const UpdateCheckResult& result, const QString& hostName);

// Whether the result offers the download page: a newer version, or an answer the program could not
// read (the user can still look at the page). Not when the site was not reached at all.
bool offersDownloadPage(const UpdateCheckResult& result);

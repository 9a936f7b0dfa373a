#pragma once

#include "core/localization/app_language.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What a report hands to an export: its texts, already formatted as the report shows them.
struct ReportTable {
    QString companyName;
    QString title;
    QString periodText;
    QStringList headers;
    std::vector<QStringList> rows;
    std::optional<QStringList> totals;
    // The language the report is written in, which sets the direction of its pages and the words
    // of its footers; a table built without one is judged from its texts.
    std::optional<AppLanguage> language;

    bool operator==(const ReportTable&) const = default;
};

#pragma once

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

    bool operator==(const ReportTable&) const = default;
};

#pragma once

#include <QHash>
#include <QString>

// One data row of a template sheet: its number as the spreadsheet shows it and the text of each
// mapped column the row reaches.
struct ImportRow {
    int rowNumber = 0;
    QHash<QString, QString> values;

    // The text under `key`, or an empty text when the row has none.
    QString operator[](const QString& key) const { return values.value(key); }
    bool isBlank(const QString& key) const { return values.value(key).isEmpty(); }

    bool operator==(const ImportRow&) const = default;
};

#pragma once

#include "data/audit/json_text.h"

#include <QString>

enum class ChangeKind { added, removed, modified };

// One difference between two snapshots: the value at `path` was added, removed or changed.
// `before` is null for an addition and `after` is null for a removal.
struct FieldChange {
    QString path;
    ChangeKind kind = ChangeKind::modified;
    Json before;
    Json after;

    // Values compare deeply: maps regardless of key order, the integer 1 equal to the real 1.0.
    bool operator==(const FieldChange& other) const;

    // "lines[12]: added …", "narration: removed …", "amountMinor: 100 -> 200".
    QString toString() const;

    // A value as plain text: a text as it is, anything else in its JSON text form.
    static QString plainText(const Json& value);
};

size_t qHash(const FieldChange& change, size_t seed = 0);

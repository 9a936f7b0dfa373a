#pragma once

#include "data/audit/field_change.h"
#include "data/audit/json_text.h"

#include <QString>

#include <vector>

// Field-by-field comparison of two snapshots (maps of JSON values), as the audit history shows
// what changed between two audit rows of one record.
class JsonDiff {
public:
    // The changes that turn `before` into `after`, keys visited in ascending UTF-16 order so the
    // result does not depend on the order in which either snapshot was built.
    static std::vector<FieldChange> diff(const Json& before, const Json& after);

    // Maps equal regardless of key order, lists item by item, numbers by value (1 equals 1.0).
    static bool deepEquals(const Json& a, const Json& b);

private:
    static void diffMaps(const Json& before, const Json& after, const QString& path, std::vector<FieldChange>& out);
    static void diffValues(const Json& before, const Json& after, const QString& path, std::vector<FieldChange>& out);
    static void diffLists(const Json& before, const Json& after, const QString& path, std::vector<FieldChange>& out);
    static void diffPositionally(const Json& before, const Json& after, const QString& path, std::vector<FieldChange>& out);
};

/*
 * Compares, prints and hashes single changes. Equality defers to the deep comparison of
 * `JsonDiff`, while printing and hashing both go through `plainText`.
 */
#include "data/audit/field_change.h"

#include "data/audit/json_diff.h"

#include <QHash>

bool FieldChange::operator==(const FieldChange& other) const {
    return path == other.path && kind == other.kind && JsonDiff::deepEquals(before, other.before) &&
           JsonDiff::deepEquals(after, other.after);
}

QString FieldChange::toString() const {
    // Additions and removals return here with the one side that holds a value; a modification
    // falls through and prints both.
    switch (kind) {
        case ChangeKind::added: return path + QStringLiteral(": added ") + plainText(after);
        case ChangeKind::removed: return path + QStringLiteral(": removed ") + plainText(before);
        case ChangeKind::modified: break;
    }
    return path + QStringLiteral(": ") + plainText(before) + QStringLiteral(" -> ") + plainText(after);
}

QString FieldChange::plainText(const Json& value) {
    // Taken directly, a string is shown without the quotes its JSON form would have.
    if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string&>());
    return QString::fromStdString(JsonText::write(value));
}

size_t qHash(const FieldChange& change, size_t seed) {
    return qHashMulti(seed, change.path, static_cast<int>(change.kind), FieldChange::plainText(change.before),
                      FieldChange::plainText(change.after));
}

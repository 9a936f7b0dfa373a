/*
 * Walks two JSON snapshots side by side and lists their differences as changes with paths.
 * `diffMaps`, `diffValues` and `diffLists` call one another down the tree, extending the path at
 * each step and appending to one shared output. List items are paired by id where both lists allow
 * it, otherwise by position. Keys and ids are sorted before comparing, so the order of the result
 * does not depend on their order in the snapshots.
 */
#include "data/audit/json_diff.h"


#include <algorithm>
#include <optional>

namespace {

// Keys stamped by the system rather than chosen by the user; a change of them alone is noise.
bool isIgnoredPath(const QString& path) {
    // The whole path is compared, so only top-level keys are ignored: `updatedAt` is skipped, but
    // `lines[7].updatedAt` is still reported.
    return path == u"updatedAt" || path == u"createdAt" || path == u"syncVersion" || path == u"postedAt";
}

QString childPath(const QString& path, const std::string& key) {
    const QString name = QString::fromStdString(key);
    return path.isEmpty() ? name : path + u'.' + name;
}

QString itemPath(const QString& path, const QString& identity) { return path + u'[' + identity + u']'; }

// The id is a copy, but `item` points into the list, which must outlive the index.
struct Identified {
    Json id;
    const Json* item;
};

// Items by their "id" member, when every item is a map with a non-null id and no id repeats.
std::optional<std::vector<Identified>> byIdentity(const Json& list) {
    std::vector<Identified> index;
    for (const Json& item : list) {
        // One unsuitable item rejects the whole list, and the caller falls back to positions. An
        // empty list passes with an empty index, so it can still be matched against a list with
        // ids.
        if (!item.is_object()) return std::nullopt;
        const auto found = item.find("id");
        if (found == item.end() || found->is_null()) return std::nullopt;
        for (const Identified& known : index) {
            if (JsonDiff::deepEquals(known.id, *found)) return std::nullopt;
        }
        index.push_back({*found, &item});
    }
    return index;
}

const Json* itemWithId(const std::vector<Identified>& index, const Json& id) {
    for (const Identified& entry : index) {
        if (JsonDiff::deepEquals(entry.id, id)) return entry.item;
    }
    return nullptr;
}

}  // namespace

std::vector<FieldChange> JsonDiff::diff(const Json& before, const Json& after) {
    std::vector<FieldChange> out;
    diffMaps(before, after, QString(), out);
    return out;
}

void JsonDiff::diffMaps(const Json& before, const Json& after, const QString& path, std::vector<FieldChange>& out) {
    std::vector<std::string> keys;
    // Collects the keys of both maps, each once, so that keys present on only one side are visited
    // too.
    for (const Json* map : {&before, &after}) {
        for (const auto& [key, value] : map->items()) {
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
        }
    }
    std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) { return JsonText::utf16Less(a, b); });
    for (const std::string& key : keys) {
        const QString keyPath = childPath(path, key);
        if (isIgnoredPath(keyPath)) continue;
        const auto inBefore = before.find(key);
        const auto inAfter = after.find(key);
        // Presence of the key decides, not its value: a key going from null to 5 is modified, not
        // added.
        if (inBefore == before.end()) {
            out.push_back({keyPath, ChangeKind::added, nullptr, *inAfter});
        } else if (inAfter == after.end()) {
            out.push_back({keyPath, ChangeKind::removed, *inBefore, nullptr});
        } else {
            diffValues(*inBefore, *inAfter, keyPath, out);
        }
    }
}

void JsonDiff::diffValues(const Json& before, const Json& after, const QString& path, std::vector<FieldChange>& out) {
    if (before.is_object() && after.is_object()) {
        diffMaps(before, after, path, out);
    } else if (before.is_array() && after.is_array()) {
        diffLists(before, after, path, out);
    } else if (!deepEquals(before, after)) {
        out.push_back({path, ChangeKind::modified, before, after});
    }
}

void JsonDiff::diffLists(const Json& before, const Json& after, const QString& path, std::vector<FieldChange>& out) {
    const auto beforeIndex = byIdentity(before);
    const auto afterIndex = byIdentity(after);
    // Both lists must have usable ids, since matching needs them on either side.
    if (!beforeIndex || !afterIndex) {
        diffPositionally(before, after, path, out);
        return;
    }
    std::vector<std::pair<QString, Json>> identities;
    for (const auto* index : {&*beforeIndex, &*afterIndex}) {
        for (const Identified& entry : *index) {
            // Ids are matched by value rather than by text, so the number 5 and the string "5"
            // remain two entries even though their paths read alike.
            const bool known = std::any_of(identities.begin(), identities.end(),
                                           [&](const auto& seen) { return deepEquals(seen.second, entry.id); });
            if (!known) identities.emplace_back(FieldChange::plainText(entry.id), entry.id);
        }
    }
    // The order is that of text, so "10" comes before "9". The stable sort keeps ids with the same
    // text in the order they were first met.
    std::stable_sort(identities.begin(), identities.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [text, id] : identities) {
        const QString entryPath = itemPath(path, text);
        // Items are looked up by id, so one that merely moved within the list yields no change.
        const Json* old = itemWithId(*beforeIndex, id);
        const Json* now = itemWithId(*afterIndex, id);
        if (!old) {
            out.push_back({entryPath, ChangeKind::added, nullptr, *now});
        } else if (!now) {
            out.push_back({entryPath, ChangeKind::removed, *old, nullptr});
        } else {
            diffValues(*old, *now, entryPath, out);
        }
    }
}

void JsonDiff::diffPositionally(const Json& before, const Json& after, const QString& path, std::vector<FieldChange>& out) {
    // Running to the longer length covers the tail of either list. Removing b from [a, b, c]
    // therefore reads as [1] modified from b to c and [2] removed c.
    const std::size_t length = std::max(before.size(), after.size());
    for (std::size_t i = 0; i < length; ++i) {
        const QString entryPath = itemPath(path, QString::number(i));
        if (i >= before.size()) {
            out.push_back({entryPath, ChangeKind::added, nullptr, after[i]});
        } else if (i >= after.size()) {
            out.push_back({entryPath, ChangeKind::removed, before[i], nullptr});
        } else {
            diffValues(before[i], after[i], entryPath, out);
        }
    }
}

bool JsonDiff::deepEquals(const Json& a, const Json& b) {
    if (a.is_object() && b.is_object()) {
        // With equal sizes, finding every key of `a` in `b` proves the key sets are the same, so
        // `b` needs no pass of its own.
        if (a.size() != b.size()) return false;
        for (const auto& [key, value] : a.items()) {
            const auto other = b.find(key);
            if (other == b.end() || !deepEquals(value, *other)) return false;
        }
        return true;
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!deepEquals(a[i], b[i])) return false;
        }
        return true;
    }
    // Texts by content, numbers by value whatever their kind, true, false and null by themselves.
    return a == b;
}

/*
 * Compares pairs of JSON snapshots and checks the list of field changes that comes out, its paths,
 * its order and its wording. Most of the work is a table: both texts are parsed, diffed and
 * rendered as strings for comparison. Two further tests show that the order in which a map was
 * built has no influence, and that changes compare by the content of their values.
 */
#include "data/audit/json_diff.h"

#include <gtest/gtest.h>

namespace {

Json parse(const char* text) { return Json::parse(text); }

struct DiffCase {
    const char* name;
    const char* before;
    const char* after;
    std::vector<std::string> changes;
};

// Rendering drops the type of a text value: the strings "1" and "2" appear as 1 -> 2, just as
// numbers would. Cases that must tell them apart need to compare FieldChange values instead.
std::vector<std::string> texts(const std::vector<FieldChange>& changes) {
    std::vector<std::string> out;
    for (const FieldChange& change : changes) out.push_back(change.toString().toStdString());
    return out;
}

TEST(JsonDiffTest, ComparesSnapshotsFieldByField) {
    // List items pair up by id when each has its own, and the brackets then hold the id: []
    // against [{"id":1}] gives l[1], though the item's position is 0. Ids sort as text, so 12 and
    // 15 come before 3. One missing or repeated id sends the whole list back to positions, where
    // an item inserted in front shows up as changes in the items after it.
    const std::vector<DiffCase> cases = {
        {"identical", R"({"a":1,"b":[1,2]})", R"({"b":[1,2],"a":1})", {}},
        {"integer and real agree", R"({"a":1})", R"({"a":1.0})", {}},
        {"stamps ignored at the top", R"({"createdAt":"x","postedAt":1,"updatedAt":2,"syncVersion":3})",
         R"({"createdAt":"y","postedAt":9,"updatedAt":8,"syncVersion":7})", {}},
        {"stamps compared below the top", R"({"lines":[{"createdAt":"x"}]})", R"({"lines":[{"createdAt":"y"}]})",
         {"lines[0].createdAt: x -> y"}},
        {"keys in sorted order", R"({"b":1,"a":1,"c":1})", R"({"c":2,"a":2,"d":2})",
         {"a: 1 -> 2", "b: removed 1", "c: 1 -> 2", "d: added 2"}},
        {"null present against absent", R"({"x":null})", R"({"y":null})", {"x: removed null", "y: added null"}},
        {"text becomes a map", R"({"x":"t"})", R"({"x":{"k":1}})", {R"(x: t -> {"k":1})"}},
        {"nested map", R"({"m":{"a":1,"b":2}})", R"({"m":{"b":3,"a":1}})", {"m.b: 2 -> 3"}},
        {"lines by id whatever their position",
         R"({"lines":[{"id":12,"amountMinor":"5"},{"id":3,"amountMinor":"1"}]})",
         R"({"lines":[{"id":15,"amountMinor":"5"},{"id":3,"amountMinor":"2"}]})",
         {"lines[12]: removed {\"id\":12,\"amountMinor\":\"5\"}", "lines[15]: added {\"id\":15,\"amountMinor\":\"5\"}",
          "lines[3].amountMinor: 1 -> 2"}},
        {"identities sorted as text", R"({"l":[{"id":9}]})", R"({"l":[{"id":9},{"id":10}]})", {R"(l[10]: added {"id":10})"}},
        {"a missing id falls back to positions", R"({"l":[{"id":1,"v":"a"},{"v":"b"}]})",
         R"({"l":[{"id":0,"v":"z"},{"id":1,"v":"a"},{"v":"b"}]})",
         {"l[0].id: 1 -> 0", "l[0].v: a -> z", "l[1].id: added 1", "l[1].v: b -> a", R"(l[2]: added {"v":"b"})"}},
        {"a repeated id falls back to positions", R"({"l":[{"id":1,"v":"a"},{"id":1,"v":"b"}]})",
         R"({"l":[{"id":1,"v":"a"}]})", {R"(l[1]: removed {"id":1,"v":"b"})"}},
        {"plain lists by position", R"({"tags":["a","b"]})", R"({"tags":["a"]})", {"tags[1]: removed b"}},
        {"empty lists", R"({"l":[]})", R"({"l":[{"id":1}]})", {R"(l[1]: added {"id":1})"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(texts(JsonDiff::diff(parse(c.before), parse(c.after))), c.changes) << c.name;
    }
}

TEST(JsonDiffTest, OrderOfBuildingDoesNotChangeTheResult) {
    Json before = Json::object();
    before["z"] = 1;
    before["a"] = 1;
    Json reordered = Json::object();
    reordered["a"] = 1;
    reordered["z"] = 1;
    Json after = parse(R"({"a":2,"z":2})");
    EXPECT_EQ(JsonDiff::diff(before, after), JsonDiff::diff(reordered, after));
}

TEST(JsonDiffTest, ChangesCompareAndHashByDeepValue) {
    const FieldChange one{QStringLiteral("x"), ChangeKind::modified, parse(R"({"a":1,"b":2})"), Json(1)};
    // Keys in another order and reals in place of integers are still the same content, so this
    // must equal the first change.
    const FieldChange same{QStringLiteral("x"), ChangeKind::modified, parse(R"({"b":2,"a":1.0})"), Json(1.0)};
    const FieldChange otherKind{QStringLiteral("x"), ChangeKind::added, parse(R"({"a":1,"b":2})"), Json(1)};
    EXPECT_EQ(one, same);
    EXPECT_NE(one, otherKind);
    EXPECT_EQ(qHash(one), qHash(FieldChange(one)));
    // Equal hashes for unequal values would be legal in general; this line pins that the kind
    // takes part in the hash.
    EXPECT_NE(qHash(one), qHash(otherKind));
}

}  // namespace

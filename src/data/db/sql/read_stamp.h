#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class SqliteConnection;

// What code that keeps rows of the file in memory noted when it last read them, so that it can
// later ask whether what it holds may still be trusted: nothing committed to the file by another
// connection, nothing rolled back on this one, and none of its tables written since, except that
// tables it follows by their new rows may have gained rows. Used on the connection's worker only.
class ReadStamp {
public:
    // Notes the connection's present state.
    void take(SqliteConnection& connection);
    void clear() { taken_ = false; }
    bool taken() const { return taken_; }

    // Whether nothing has happened since `take` that `read` (tables read whole) or `followed`
    // (tables whose rows, once read, are never changed or removed; new rows are the caller's to
    // find) would not allow. False before the first `take` and on another connection.
    bool holds(SqliteConnection& connection, const std::vector<std::string>& read, const std::vector<std::string>& followed = {});

private:
    bool taken_ = false;
    const SqliteConnection* connection_ = nullptr;
    std::int64_t dataVersion_ = 0;
    std::uint64_t writeSerial_ = 0;
};

// The highest id a table of ours has ever given (0 before its first row), from SQLite's count of
// an AUTOINCREMENT table's ids; a table without that count is asked for its highest id. Rows added
// later get higher ids, so code following a table's new rows reads past this. `table` is one of
// our own table names, never outside input.
std::int64_t highestIdGiven(SqliteConnection& connection, const QString& table);

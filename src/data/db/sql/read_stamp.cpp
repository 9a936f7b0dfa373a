/*
 * Decides whether rows kept in memory are still current by comparing the connection's counters
 * with those noted at the last read.
 */
#include "data/db/sql/read_stamp.h"

#include "data/db/sql/sqlite_connection.h"

void ReadStamp::take(SqliteConnection& connection) {
    taken_ = true;
    connection_ = &connection;
    dataVersion_ = connection.dataVersion();
    writeSerial_ = connection.writeSerial();
}

bool ReadStamp::holds(SqliteConnection& connection, const std::vector<std::string>& read, const std::vector<std::string>& followed) {
    // A serial lower than the one noted means the connection was opened again since.
    if (!taken_ || connection_ != &connection || connection.writeSerial() < writeSerial_) return false;
    // This covers commits made through other connections; the serial checks below cover this
    // connection's own writes.
    if (connection.dataVersion() != dataVersion_) return false;
    return !connection.writtenOrUndoneSince(writeSerial_, read) && !connection.changedOrUndoneSince(writeSerial_, followed);
}

std::int64_t highestIdGiven(SqliteConnection& connection, const QString& table) {
    const auto counted = connection.query(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {table});
    // The count outlives deletions: with ids 1 to 5 given and row 5 deleted, it still says 5,
    // where MAX(id) would say 4.
    if (!counted.empty()) return counted.front().at(0).integer();
    return connection.query(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM %1").arg(table)).front().at(0).integer();
}

#pragma once

#include <functional>

class SqliteConnection;

// Files attached to a connection beside its main file. With the write-ahead log SQLite commits the
// main file and each attached file apart, the main file first: the main file can commit and an
// attached one then fail (a full disk). The main file then holds the transaction, so the
// connection counts the commit (or the write outside a transaction) as done and notes that an
// attached file missed it; its owner renews such a file after the commit, outside any transaction,
// through the handler it set.
namespace attached_files {

// Who renews the connection's attached files when one missed a commit; none by default. Set again
// for each opening of the connection.
void setLeftBehindHandler(SqliteConnection& connection, std::function<void(SqliteConnection&)> handler);
// Records that an attached file no longer follows the connection's changes (a write of its own
// failed): the handler runs after the next commit, as for a missed commit.
void markLeftBehind(SqliteConnection& connection);
// Runs the handler once when an attached file was left behind since the last call. Outside a
// transaction.
void renewIfLeftBehind(SqliteConnection& connection);
// Whether SQLite still holds the transaction the connection began: after some failures SQLite
// ends it on its own. True outside a transaction.
bool isTransactionIntact(SqliteConnection& connection);

}  // namespace attached_files

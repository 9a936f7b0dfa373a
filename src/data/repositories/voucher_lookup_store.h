#pragma once

#include <QString>

class AppDatabase;
class SqliteConnection;

// Where a connection keeps its lookup tables of voucher numbers, reversal links, entries by
// ledger and amount, and purchases by invoice number, supplier, date and stock amount: answers the
// company file's own indexes cannot give without reading every voucher or entry.
//
// The tables live in a file of their own beside the company file ("<name>.lookup"), attached to
// the connection, so they are built once for a file and later sessions only catch up on the rows
// written since (a range read on the primary keys). They are a copy, never the books: the file's
// own schema is untouched, and every session first checks that the newest voucher and entry the
// lookup file has read are still in the company file, exactly as read (the voucher by its random
// sync id); a file restored from a backup, replaced or changed behind our back fails that check
// and the lookup tables are built again. Vouchers and entries are only ever appended by the
// program; temporary triggers carry the changes a connection makes to unposted rows into the
// tables. Writes to the lookup file join the caller's transaction (a rollback undoes what they
// learned) but are not synced to disk: after a crash the company file's commit is what counts,
// and the check above sees a lookup file that is behind (it catches up) or ahead (it is rebuilt).
// With the write-ahead log SQLite commits the two files apart, the company file first: when the
// lookup file's part then fails (a full disk), the posting stands as the books hold it and the
// lookup file, which missed it, is removed and built again (AppDatabase). A catch-up the lookup
// file cannot take goes on in the connection's temporary schema, so a lookup never fails the
// caller's work; the file is then made anew after the next commit.
//
// The company database attaches the file to every writable connection (AppDatabase::setUp). When
// it cannot be used, the same tables live in the connection's temporary schema for the life of
// the connection, built from the whole file on first use.
class VoucherLookupStore {
public:
    // Brings the lookup tables up to the rows of the file and returns the schema that holds them
    // ("lookup" or "temp"). Runs on the database's worker; not for read-only files.
    static QString catchUp(AppDatabase& db);

    // Ends the connection's use of its lookup tables, before their file is detached: the next
    // catch-up chooses and checks them again. Runs on the database's worker, outside a transaction.
    static void forgetSession(SqliteConnection& connection);

    // Removes the lookup file at `lookupPath` with its log: it is built again from the books on
    // its next use. For a file no connection has attached.
    static void removeFile(const QString& lookupPath);
};

#pragma once

#include "data/db/sql/schema_entity.h"

#include <vector>

// The stored triggers refuse an update or a delete of a posted voucher or of its entries. An INSERT
// OR REPLACE (or REPLACE INTO) whose key names an existing row deletes that row without firing any
// delete trigger (SQLite fires them for a replaced row only with recursive triggers on, which a
// connection of another program need not set), so these guards refuse, before it is written, an
// insert whose key names a posted voucher or an entry of one, with the message of the trigger that
// refuses the change itself. Inserting anything else, a posted voucher with its entries included,
// stays open. An UPDATE OR REPLACE that gives a row the id or sync key of a posted row deletes that
// row the same way, so an update of those keys onto a posted row's is refused too; between drafts
// both stay open. The id is changed under any of its names (id, rowid, _rowid_, oid).
//
// Kept apart from the stored layout, like the report indexes: a new file is created with them.
// Another program can drop or rewrite any guard, these and the four of the stored layout alike:
// a file opened for writing gets back every guard it lacks or holds in another form (AppDatabase),
// its version staying where it is.
namespace posted_voucher_guards {

const SchemaEntity& voucherReplace();
const SchemaEntity& entryReplace();
const SchemaEntity& voucherKeyUpdate();
const SchemaEntity& entryKeyUpdate();
// All of them, in creation order.
const std::vector<SchemaEntity>& all();

}  // namespace posted_voucher_guards

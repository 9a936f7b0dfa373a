#include "data/db/posted_voucher_guards.h"

namespace posted_voucher_guards {

// A replacing insert deletes whatever row holds its id or its sync key, the two keys of a voucher.
const SchemaEntity& voucherReplace() {
    static const SchemaEntity entity{
        SchemaEntity::Kind::trigger, QStringLiteral("block_posted_voucher_replace"),
        QStringLiteral("CREATE TRIGGER block_posted_voucher_replace BEFORE INSERT ON vouchers WHEN EXISTS (SELECT 1 FROM vouchers "
                       "WHERE (id = new.id OR sync_uuid = new.sync_uuid) AND status = 'posted') "
                       "BEGIN SELECT RAISE (ABORT, 'Posted vouchers are immutable; create a reversing voucher instead.');END")};
    return entity;
}

const SchemaEntity& entryReplace() {
    static const SchemaEntity entity{
        SchemaEntity::Kind::trigger, QStringLiteral("block_posted_voucher_entry_replace"),
        QStringLiteral("CREATE TRIGGER block_posted_voucher_entry_replace BEFORE INSERT ON voucher_entries WHEN "
                       "(SELECT vouchers.status FROM voucher_entries JOIN vouchers ON vouchers.id = voucher_entries.voucher_id "
                       "WHERE voucher_entries.id = new.id) = 'posted' "
                       "BEGIN SELECT RAISE (ABORT, 'Entries of a posted voucher are immutable.');END")};
    return entity;
}

// An update that moves a row onto the id or sync key of another row deletes that row under OR
// REPLACE; the trigger guarding the posted row itself never fires, as only the moved row changes.
// The id is also named rowid, _rowid_ and oid, none of which a column list of the trigger would
// see: the guard fires on every update and compares the keys themselves.
const SchemaEntity& voucherKeyUpdate() {
    static const SchemaEntity entity{
        SchemaEntity::Kind::trigger, QStringLiteral("block_posted_voucher_key_update"),
        QStringLiteral("CREATE TRIGGER block_posted_voucher_key_update BEFORE UPDATE ON vouchers WHEN "
                       "(new.id IS NOT old.id OR new.sync_uuid IS NOT old.sync_uuid) AND EXISTS "
                       "(SELECT 1 FROM vouchers WHERE (id = new.id OR sync_uuid = new.sync_uuid) AND id <> old.id AND status = 'posted') "
                       "BEGIN SELECT RAISE (ABORT, 'Posted vouchers are immutable; create a reversing voucher instead.');END")};
    return entity;
}

const SchemaEntity& entryKeyUpdate() {
    static const SchemaEntity entity{
        SchemaEntity::Kind::trigger, QStringLiteral("block_posted_voucher_entry_key_update"),
        QStringLiteral("CREATE TRIGGER block_posted_voucher_entry_key_update BEFORE UPDATE ON voucher_entries WHEN new.id IS NOT old.id AND "
                       "(SELECT vouchers.status FROM voucher_entries JOIN vouchers ON vouchers.id = voucher_entries.voucher_id "
                       "WHERE voucher_entries.id = new.id) = 'posted' "
                       "BEGIN SELECT RAISE (ABORT, 'Entries of a posted voucher are immutable.');END")};
    return entity;
}

const std::vector<SchemaEntity>& all() {
    static const std::vector<SchemaEntity> entities = {voucherReplace(), entryReplace(), voucherKeyUpdate(), entryKeyUpdate()};
    return entities;
}


}  // namespace posted_voucher_guards

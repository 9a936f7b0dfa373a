/*
 * Defines the operator table and starts a companion from a name, PIN hash and salt, stored as
 * given with no hashing here.
 */
#include "data/db/tables/operators_table.h"

KELVARO_DEFINE_TABLE(OperatorsTable, Operator, OperatorsCompanion, "operators", KELVARO_OPERATORS_COLUMNS)

OperatorsCompanion OperatorsCompanion::insert(QString name, QString pinHash, QString pinSalt) {
    OperatorsCompanion h;
    h.name = std::move(name);
    h.pinHash = std::move(pinHash);
    h.pinSalt = std::move(pinSalt);
    return h;
}

/*
 * Defines the employees table, builds the companion for a new employee and merges a companion into
 * an existing row.
 */
#include "data/db/tables/employees_table.h"

#include "data/db/tables/row_copies.h"

KELVARO_DEFINE_TABLE(EmployeesTable, Employee, EmployeesCompanion, "employees", KELVARO_EMPLOYEES_COLUMNS)

EmployeesCompanion EmployeesCompanion::insert(QString name, QString position, BigInt baseSalaryMinor,
                                              QDateTime joinDate) {
    EmployeesCompanion h;
    h.name = std::move(name);
    h.position = std::move(position);
    h.baseSalaryMinor = std::move(baseSalaryMinor);
    h.joinDate = std::move(joinDate);
    return h;
}

// Works on a copy and returns it, so neither this row nor the database changes.
Employee Employee::copyWith(const EmployeesCompanion& changes) const {
    Employee copy = *this;
    // Runs over the whole column list, id included, so a new column is covered without an edit
    // here. If `changes` holds only baseSalaryMinor, the other fields keep this row's values.
    KELVARO_EMPLOYEES_COLUMNS(KELVARO_APPLY_PRESENT_ENTRY)
    return copy;
}

/*
 * Declares the companies table from a single column list. The list is a macro that takes another
 * macro, C, and applies it to one column after another, so the row, the companion and the table
 * below draw on the same fields in the same order.
 */
#pragma once

#include "data/db/sql/table.h"

/* Each entry gives the field, its C++ type, its SQL name and its options. Only the parent, a link
   to another row of this same table, may be NULL. */
#define KELVARO_COMPANIES_COLUMNS(C)                                                                         \
    C(id, std::int64_t, "id", col::autoId())                                                                 \
    C(name, QString, "name", col::plain())                                                                   \
    C(dbFileName, QString, "db_file_name", col::plain().unique())                                            \
    C(baseCurrencyIsoCode, QString, "base_currency_iso_code", col::plain())                                  \
    C(isArchived, bool, "is_archived", col::plain().defaultValue(false))                                     \
    C(createdAt, QDateTime, "created_at", col::plain().defaultNow())                                         \
    C(parentCompanyId, std::optional<std::int64_t>, "parent_company_id", col::plain().references("companies"))

/* insert asks for just the columns that are neither generated, defaulted nor optional. */
KELVARO_ROW(Company, KELVARO_COMPANIES_COLUMNS)
KELVARO_HOLDER(CompaniesCompanion, KELVARO_COMPANIES_COLUMNS,
    static CompaniesCompanion insert(QString name, QString dbFileName, QString baseCurrencyIsoCode);)
KELVARO_TABLE(CompaniesTable, Company, CompaniesCompanion)

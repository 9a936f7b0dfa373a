/*
 * Declares the books_year table, which holds a copy of the registry's details of a company and one
 * fiscal year. The ids for the company, its parent, the year and the previous year are plain
 * numbers without foreign keys, since they name entries in the registry and not rows of this file.
 * The id column is this table's own key and is distinct from companyId and fiscalYearId.
 */
#pragma once

#include "data/db/sql/table.h"

// What the registry says of this file's year and its company, kept in the file itself so that the
// list of companies can be built again from the company files alone. One row.
#define KELVARO_BOOKS_YEAR_COLUMNS(C)                                                                  \
    C(id, std::int64_t, "id", col::autoId())                                                           \
    C(companyId, std::int64_t, "company_id", col::plain())                                             \
    C(companyName, QString, "company_name", col::plain())                                              \
    C(companyFileName, QString, "company_file_name", col::plain())                                     \
    C(baseCurrencyIsoCode, QString, "base_currency_iso_code", col::plain())                            \
    C(parentCompanyId, std::optional<std::int64_t>, "parent_company_id", col::plain())                 \
    C(companyCreatedAt, QDateTime, "company_created_at", col::plain())                                 \
    C(fiscalYearId, std::int64_t, "fiscal_year_id", col::plain())                                      \
    C(startDate, QDateTime, "start_date", col::plain())                                                \
    C(endDate, QDateTime, "end_date", col::plain())                                                    \
    C(previousFiscalYearId, std::optional<std::int64_t>, "previous_fiscal_year_id", col::plain())      \
    C(isClosed, bool, "is_closed", col::plain().defaultValue(false))                                   \
    C(closedAt, std::optional<QDateTime>, "closed_at", col::plain())                                   \
    C(yearCreatedAt, QDateTime, "year_created_at", col::plain())

// The companion has no insert helper, so a writer sets the fields directly. The two creation times
// have no default and must be supplied, which keeps the registry's times apart from the moment the
// row is written.
KELVARO_ROW(BooksYear, KELVARO_BOOKS_YEAR_COLUMNS)
KELVARO_HOLDER(BooksYearCompanion, KELVARO_BOOKS_YEAR_COLUMNS, )
KELVARO_TABLE(BooksYearTable, BooksYear, BooksYearCompanion)

/*
 * Declares the fiscal years of the companies, one row per year, from a single column list that the
 * row, the companion and the table all expand. A year belongs to a company, names its own database
 * file and can point to the year before it, so a company's years form a chain inside the table.
 */
#pragma once

#include "data/db/sql/table.h"

/* db_file_name is unique, so two years cannot share a file. The optional fields are the NULL-able
   ones: previous_fiscal_year_id and closed_at can stay empty, while is_closed starts as false and
   created_at as the current time. */
#define KELVARO_FISCAL_YEARS_COLUMNS(C)                                                                                   \
    C(id, std::int64_t, "id", col::autoId())                                                                              \
    C(companyId, std::int64_t, "company_id", col::plain().references("companies"))                                        \
    C(startDate, QDateTime, "start_date", col::plain())                                                                   \
    C(endDate, QDateTime, "end_date", col::plain())                                                                       \
    C(dbFileName, QString, "db_file_name", col::plain().unique())                                                         \
    C(isClosed, bool, "is_closed", col::plain().defaultValue(false))                                                      \
    C(previousFiscalYearId, std::optional<std::int64_t>, "previous_fiscal_year_id", col::plain().references("fiscal_years")) \
    C(closedAt, std::optional<QDateTime>, "closed_at", col::plain())                                                      \
    C(createdAt, QDateTime, "created_at", col::plain().defaultNow())

/* A new entry in the list reaches the row, the companion and the table together; insert needs
   another parameter only when the new column is required. */
KELVARO_ROW(FiscalYear, KELVARO_FISCAL_YEARS_COLUMNS)
KELVARO_HOLDER(FiscalYearsCompanion, KELVARO_FISCAL_YEARS_COLUMNS,
    static FiscalYearsCompanion insert(std::int64_t companyId, QDateTime startDate, QDateTime endDate, QString dbFileName);)
KELVARO_TABLE(FiscalYearsTable, FiscalYear, FiscalYearsCompanion)

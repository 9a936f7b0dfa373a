#pragma once

#include "data/db/registry/tables/companies_table.h"
#include "data/db/registry/tables/fiscal_years_table.h"
#include "data/db/sql/schema_entity.h"
#include "data/db/tables/books_year_table.h"

#include <QDateTime>

#include <optional>
#include <stdexcept>

class AppDatabase;

// A year's own file says which company and year it holds and whether the year is closed, so that
// the list of companies can always be built again from the files, and a connection opened before
// its year was closed elsewhere learns of it inside its own write transaction.
//
// The table is kept apart from the stored layout, like the report indexes: a new file is created
// with it and any other gains it when it is opened for writing, its version staying where it is,
// so a closed year of an earlier version still opens read-only.
namespace books_year {

const SchemaEntity& table();
void addMissing(SqliteConnection& connection);

// Replaces the file's record with the registry's rows of its company and year.
void record(AppDatabase& books, const Company& company, const FiscalYear& year);
// The file's record, if it has one.
std::optional<BooksYear> read(AppDatabase& books);
// Refuses, with YearClosedException, when the file's year has been closed. Read inside the
// caller's write transaction, it sees a close committed by any other connection.
void refuseIfClosed(AppDatabase& books);

// The registry rows a record stands for.
Company companyOf(const BooksYear& record);
FiscalYear fiscalYearOf(const BooksYear& record);

}  // namespace books_year

// A change refused because the year was closed, possibly by another copy of the program after
// this connection opened the year.
class YearClosedException : public std::runtime_error {
public:
    YearClosedException();
};

/*
 * Keeps in a company file a copy of the registry's details of its company and year, and turns that
 * record back into registry types. The record is replaced whole, never edited field by field, and
 * its is_closed column is what refuseIfClosed goes by.
 */
#include "data/db/books_year.h"

#include "data/db/app_database.h"
#include "data/db/schema_additions.h"
#include "data/db/sql/column_types.h"

namespace books_year {

const SchemaEntity& table() {
    static const SchemaEntity entity{SchemaEntity::Kind::table, BooksYearTable::declaration().sqlName(),
                                     BooksYearTable::declaration().createStatement()};
    return entity;
}

void addMissing(SqliteConnection& connection) { addMissingEntities(connection, {table()}); }

void record(AppDatabase& books, const Company& company, const FiscalYear& year) {
    BooksYearCompanion row;
    row.companyId = company.id;
    row.companyName = company.name;
    row.companyFileName = company.dbFileName;
    row.baseCurrencyIsoCode = company.baseCurrencyIsoCode;
    row.parentCompanyId = company.parentCompanyId;
    row.companyCreatedAt = company.createdAt;
    row.fiscalYearId = year.id;
    row.startDate = year.startDate;
    row.endDate = year.endDate;
    row.previousFiscalYearId = year.previousFiscalYearId;
    row.isClosed = year.isClosed;
    row.closedAt = year.closedAt;
    row.yearCreatedAt = year.createdAt;
    const BooksYearTable rows(books);
    // One transaction, so that no other connection finds the file without a record between the
    // delete and the insert.
    books.transaction([&] {
        rows.deleteWhere(QString());
        rows.insert(row);
    });
}

std::optional<BooksYear> read(AppDatabase& books) { return BooksYearTable(books).selectOne(QStringLiteral("ORDER BY id")); }

void refuseIfClosed(AppDatabase& books) {
    // A year opened read-only is refused by SQLite itself, and its file may predate the table.
    if (books.isReadOnly()) return;
    // A file with no record passes as open, but the table itself must exist by now, through
    // creation or addMissing.
    if (!books.customSelect(QStringLiteral("SELECT 1 FROM books_year WHERE is_closed = 1 LIMIT 1")).empty()) {
        throw YearClosedException();
    }
}

// The fifth field is not part of the record, so it comes back as false whatever the registry held.
Company companyOf(const BooksYear& record) {
    return Company{record.companyId,       record.companyName,      record.companyFileName, record.baseCurrencyIsoCode,
                   false,                  record.companyCreatedAt, record.parentCompanyId};
}

// The fifth field is not recorded and comes back empty. The company id is the one companyOf uses,
// so both rows stay linked.
FiscalYear fiscalYearOf(const BooksYear& record) {
    return FiscalYear{record.fiscalYearId, record.companyId,            record.startDate, record.endDate,
                      QString(),           record.isClosed,             record.previousFiscalYearId,
                      record.closedAt,     record.yearCreatedAt};
}

}  // namespace books_year

YearClosedException::YearClosedException()
    : std::runtime_error("This year has been closed; nothing more can be written to it") {}

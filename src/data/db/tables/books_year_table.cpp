/*
 * Defines the books_year table from the header's column list.
 */
#include "data/db/tables/books_year_table.h"

KELVARO_DEFINE_TABLE(BooksYearTable, BooksYear, BooksYearCompanion, "books_year", KELVARO_BOOKS_YEAR_COLUMNS)

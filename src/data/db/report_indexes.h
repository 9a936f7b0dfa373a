#pragma once

#include "data/db/sql/schema_entity.h"

#include <vector>

// Indexes the reports read, kept apart from the company file's stored layout: they can always be
// rebuilt from the rows, so a file gains any it lacks when it is opened for writing and its
// version stays where it is. A new file is created with them.
namespace report_indexes {

// The lines in voucher order with the columns the registers and summaries read, so a report that
// goes from vouchers to their lines never visits the lines' own rows.
const SchemaEntity& voucherLines();
// The lines of each ledger with their VAT role, voucher and amount: a ledger's postings, the cash
// and bank sums and the question of which ledgers carry VAT are answered from it alone.
const SchemaEntity& ledgerLines();
// Each voucher's e-invoices by status: whether a voucher still needs an e-invoice is answered
// without reading the stored documents, which fill most of those rows.
const SchemaEntity& eInvoiceStatus();
// The lines in voucher order with their ledger, amount and VAT detail: the VAT return reads a
// period's lines, of every voucher type, from it alone.
const SchemaEntity& vatLines();
// The vouchers by status and type with the header columns the reviews of a whole year read (date,
// number, party, posting time and what a voucher reverses): the year's posted vouchers, or those of
// some types, are read without visiting their rows, which also hold narrations and sync keys. The
// type comes before the date so that reads of a stretch of days keep to the narrower date index.
const SchemaEntity& voucherHeaders();
// The posted reversals, and only them: which vouchers a reversal cancels is asked by every review
// that leaves reversed pairs out, and reversals are few among a year's vouchers.
const SchemaEntity& reversals();
// The debit lines of each voucher with their amounts, and only them: a voucher's debit total, which
// the review of a year's payments and journals asks of every one, is summed over half the lines.
const SchemaEntity& debitLines();
// All of them, in creation order.
const std::vector<SchemaEntity>& all();

// Creates those the file lacks, in a transaction of its own (a savepoint inside one): an opening
// of a complete file writes nothing. On a large book the first opening takes a moment longer.
void addMissing(SqliteConnection& connection);

}  // namespace report_indexes

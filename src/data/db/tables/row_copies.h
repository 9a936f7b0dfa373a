#pragma once

// Column-list entries for the few row types that copy themselves field by field. Each expands
// inside a member function of the row, over the table's COLUMNS(C) list.

// Into a holder `h`: every column present with the row's value, NULLs included.
#define KELVARO_COPY_TO_HOLDER(field, type, sql, facts) h.field = field;

// Into a copy `copy` of the row: the value of each entry that `changes` has present.
#define KELVARO_APPLY_PRESENT_ENTRY(field, type, sql, facts) \
    if (changes.field.present()) copy.field = changes.field.value();

#pragma once

#include "data/db/tables/vouchers_table.h"

#include <vector>

class AppDatabase;

// The posted sales vouchers and credit notes that still need an e-invoice: neither a reversal nor
// reversed (by id, or by number for a reversal made in a later year), and without an e-invoice
// other than a rejected one. In voucher date order, then id.
std::vector<Voucher> invoiceableVouchers(AppDatabase& db);

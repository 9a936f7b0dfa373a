/*
 * Adds up signal weights, so 70 and 45 score 100, not 115.
 */
#include "data/intelligence/duplicate_invoice_match.h"

#include <algorithm>

int DuplicateInvoiceMatch::riskScore() const {
    int sum = 0;
    for (const DuplicateSignal& signal : signals_) sum += signal.weight;
    return std::clamp(sum, 0, 100);
}

#pragma once

#include "core/localization/app_language.h"
#include "data/reconciliation/bank_reconciliation_matcher.h"

#include <QString>

#include <cstddef>

// The counts of a reconciliation run as the reconciliation screen words them.

// "{matched} matched · {unmatched} unmatched · {left over} not on the statement": a split counts
// once, recorded lines in neither of the first two, and the left over are the vouchers no line took.
QString reconciliationSummary(AppLanguage language, const BankReconciliationResult& result);
// The accept-all button, with the number of sure matches it would accept.
QString acceptAllHighConfidenceLabel(AppLanguage language, std::size_t count);
// The notice after accept-all recorded `count` matches.
QString acceptedMatchesNotice(AppLanguage language, std::size_t count);
// The notice when accept-all finds nothing to accept.
QString nothingToAcceptNotice(AppLanguage language);

#pragma once

#include "core/localization/app_language.h"
#include "data/reconciliation/bank_reconciliation_matcher.h"
#include "data/reconciliation/bank_statement_parser.h"

#include <QDate>
#include <QString>

// The sentences of the bank reconciliation screen, its cards and the quick voucher dialog that are
// built from a value rather than written once beside their widget.
namespace reconciliation_text {

// The tier as its badge reads, with the percentage of the three tiers a pass found.
QString tierBadge(AppLanguage language, MatchTier tier);

// Why a statement file could not be read at all; a workbook that could not be opened is told by
// the kind of workbook it was.
QString unreadable(AppLanguage language, UnreadableReason reason, XlsxRefusal workbookRefusal = XlsxRefusal::unreadable);

// "row 4: the date could not be read", the row counted as the reading counts it.
QString skipReason(AppLanguage language, const SkippedStatementRow& row);

// A calendar day as the screen shows dates: 2025-04-02.
QString day(const QDate& date);

}  // namespace reconciliation_text

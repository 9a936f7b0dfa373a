#pragma once

#include "core/localization/app_language.h"
#include "data/import/import_problem.h"
#include "data/import/unreadable_import_exception.h"

#include <QString>

#include <cstdint>
#include <optional>

// How the import screen shows amounts: the base currency's places and symbol, or two places and
// no symbol when the company has none.
struct ImportAmountFormat {
    std::int64_t decimalPlaces = 2;
    QString symbol;
};

// The sentence of one import problem in the display language, its arguments filled in; an
// amount argument is shown as money, a missing argument as nothing.
QString importProblemMessage(AppLanguage language, const ImportProblem& problem, const ImportAmountFormat& amounts);

// "Units, row 3" (Arabic: the sheet's Arabic name and "، الصف "); nothing when the problem names
// no sheet or no row.
std::optional<QString> importProblemRowLabel(AppLanguage language, const ImportProblem& problem);

// Why a file could not be read at all; a workbook that could not be opened is told by the kind
// of workbook it was.
QString unreadableImportText(AppLanguage language, UnreadableImportReason reason,
                             XlsxRefusal refusal = XlsxRefusal::unreadable);

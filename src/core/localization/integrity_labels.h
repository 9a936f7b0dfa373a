#pragma once

#include "core/localization/app_language.h"
#include "data/integrity/integrity_finding.h"

#include <QString>

#include <cstdint>

// The one-line title and the explanation of an integrity finding, chosen by its check and filled
// from its arguments; a missing argument leaves an empty place. The explanation shows amounts
// (given in minor units) with the base currency's decimal places.
QString integrityTitle(AppLanguage language, const IntegrityFinding& finding);
QString integrityDetail(AppLanguage language, const IntegrityFinding& finding, std::int64_t decimalPlaces = 2);

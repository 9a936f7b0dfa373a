#pragma once

#include "core/localization/app_language.h"
#include "data/integrity/integrity_finding.h"

#include <QString>

// The one-line title and the explanation of an integrity finding, chosen by its check and filled
// from its arguments; a missing argument leaves an empty place.
QString integrityTitle(AppLanguage language, const IntegrityFinding& finding);
QString integrityDetail(AppLanguage language, const IntegrityFinding& finding);

#pragma once

#include "core/localization/app_language.h"

#include <QString>

// The words a printed or exported document adds around a report's own texts.

// "As of 2025-03-07": the date line of a report that shows the books at one day.
QString asOfLabel(AppLanguage language, const QString& day);
// The name a report's file is offered under when its title leaves nothing a file name can hold.
QString reportFileNameFallback(AppLanguage language);
// The footer of every page of a report: when it was made and which page of how many.
QString reportFooterLabel(AppLanguage language, const QString& generated, int page, int pageCount);

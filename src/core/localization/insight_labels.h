#pragma once

#include "core/localization/app_language.h"
#include "data/insights/insight.h"

#include <QString>

// The title and the detail of a dashboard insight, chosen by its kind and filled from its
// arguments; a missing argument leaves an empty place.
QString insightTitle(AppLanguage language, const Insight& insight);
QString insightDetail(AppLanguage language, const Insight& insight);

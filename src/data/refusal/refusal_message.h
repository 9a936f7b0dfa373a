#pragma once

#include "core/localization/app_language.h"
#include "data/refusal/refusal.h"

#include <QString>

// The user's sentence for a refusal, chosen by its reason alone, with the refusal's details in
// the sentence's places. Never empty.
QString refusalMessage(AppLanguage language, const Refusal& refusal);

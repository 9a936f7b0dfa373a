#pragma once

#include "core/localization/app_language.h"
#include "data/intelligence/engine_message.h"

#include <QString>

// The sentence an analysis engine's message stands for, in the language of the moment. The
// sentence depends on the code alone; its arguments are written in by kind: a date as its local
// calendar day (2025-03-07), a real number with one decimal (12.5), anything else as plain text
// (whole numbers with Western digits and no grouping). A missing argument leaves an empty place.
QString engineMessageText(AppLanguage language, const EngineMessage& message);

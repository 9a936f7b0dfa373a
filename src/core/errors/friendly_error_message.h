#pragma once

#include "core/localization/app_language.h"

#include <QString>

#include <exception>

// The one sentence a user reads for a caught error, never the error's own text: the typed
// refusals of the books, the program-wide refusals and the e-invoicing failures have sentences of
// their own, a write to a closed (read-only) year is told as such, and everything else gets a
// generic sentence. Never fails.
//
// Takes any thrown value: an exception, a thrown text (QString, std::string, C string) or
// anything else; an empty pointer stands for an absent error.
QString friendlyErrorMessage(AppLanguage language, std::exception_ptr error);
QString friendlyErrorMessage(AppLanguage language, const std::exception& error);

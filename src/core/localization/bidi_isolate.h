#pragma once

#include "core/localization/app_language.h"

#include <QChar>
#include <QString>

// An Arabic sentence lays out right to left, and the bidirectional algorithm reorders the pieces
// of a value written with Western digits and separators that it finds inside: 2025-06-25 reads
// 25-06-2025, 22:00 reads 00:22 and -25 shows its minus sign on the wrong side. Wrapping each
// inserted value in a first-strong isolate (U+2068 … U+2069) lays it out in its own direction
// without changing a visible character; an Arabic name stays right to left inside its isolate.
// English sentences are left untouched.
inline QString isolatedIn(AppLanguage language, const QString& value) {
    if (language == AppLanguage::english || value.isEmpty()) return value;
    return QChar(0x2068) + value + QChar(0x2069);
}

#pragma once

#include "core/localization/app_language.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <algorithm>

// Whether `value` holds a letter of a right-to-left script (Arabic, Hebrew).
inline bool holdsRightToLeftLetter(const QString& value) {
    return std::any_of(value.begin(), value.end(), [](QChar c) { return c.direction() == QChar::DirR || c.direction() == QChar::DirAL; });
}

// The direction a paragraph of one line or label reads in on a screen laid out in `screen`'s
// direction. One written in Latin letters alone (a typed name such as "Acme Ltd." or "(Riyadh)
// branch", a button's "Excel") reads left to right on an Arabic screen too, so the marks at its
// ends stay where they were typed; a paragraph with a right-to-left letter reads right to left
// there even when it opens with a Latin word ("CSV …"), and one with no letter at all (a range
// of dates) takes the screen's direction. What stands in an isolate is the value's own and says
// nothing of the paragraph's direction: a line the program makes of isolated values ("3 B · 2026-12-16")
// reads in the screen's. On an English screen every paragraph reads left to right, an Arabic
// word inside it in its own order.
inline Qt::LayoutDirection readingDirection(const QString& paragraph, Qt::LayoutDirection screen) {
    if (screen != Qt::RightToLeft) return Qt::LeftToRight;
    bool latin = false;
    int isolated = 0;
    for (const QChar c : paragraph) {
        if (c == QChar(0x2066) || c == QChar(0x2067) || c == QChar(0x2068)) {
            ++isolated;
            continue;
        }
        if (c == QChar(0x2069)) {
            isolated = std::max(0, isolated - 1);
            continue;
        }
        if (isolated > 0) continue;
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
            return Qt::RightToLeft;
        case QChar::DirL:
            latin = true;
            break;
        default:
            break;
        }
    }
    return latin ? Qt::LeftToRight : Qt::RightToLeft;
}

// A value a person typed (a name, a job title) inside a line of the program's own words: in a
// first-strong isolate whenever it holds a right-to-left letter, so an Arabic name in an English
// line neither sets the line's direction nor carries the words beside it into its own order.
// A value without such letters is left as it is.
inline QString isolatedWhereRightToLeft(const QString& value) {
    return holdsRightToLeftLetter(value) ? QChar(0x2068) + value + QChar(0x2069) : value;
}

// An Arabic sentence lays out right to left, and the bidirectional algorithm reorders the pieces
// of a value written with Western digits and separators that it finds inside: 2025-06-25 reads
// 25-06-2025, a voucher numbered 2025-014 reads 014-2025 and -25 shows its minus sign on the
// wrong side. Each inserted value therefore stands in an isolate, which lays it out in its own
// direction without changing a visible character: a left-to-right isolate (U+2066 … U+2069) for
// a value without Arabic letters (dates, figures, codes, Latin names), a first-strong isolate
// (U+2068 … U+2069) for one that has them, so an Arabic name keeps reading right to left.
// An English sentence isolates only a value that holds a right-to-left letter
// (`isolatedWhereRightToLeft`); its figures and Latin names read in its own direction.
inline QString isolatedIn(AppLanguage language, const QString& value) {
    if (language == AppLanguage::english) return isolatedWhereRightToLeft(value);
    if (value.isEmpty()) return value;
    return (holdsRightToLeftLetter(value) ? QChar(0x2068) : QChar(0x2066)) + value + QChar(0x2069);
}

// A value that reads left to right in every line it stands in (a currency's code with its symbol),
// in a left-to-right isolate: a symbol without letters beside it keeps its place after the code.
inline QString leftToRightIsolate(const QString& value) { return value.isEmpty() ? value : QChar(0x2066) + value + QChar(0x2069); }

// A whole Arabic phrase laid out right to left whatever the direction of the line it stands in:
// a label that begins with a figure ("46 يوماً") otherwise takes the figure's direction and puts
// the word before the number.
inline QString rightToLeftPhrase(const QString& phrase) { return QChar(0x2067) + phrase + QChar(0x2069); }

// Values a person typed, listed in one line ("Basma, Omar"): each in its own isolate, so two
// Arabic names side by side in an English line keep the order in which they are listed.
inline QString joinedWhereRightToLeft(const QStringList& values, const QString& separator) {
    QStringList isolated;
    isolated.reserve(values.size());
    for (const QString& value : values) isolated << isolatedWhereRightToLeft(value);
    return isolated.join(separator);
}

// The label of a button that adds something: a plus, then the words. A control's words read in
// its window's direction (see TextDirectionStyle), so the plus leads Arabic words on the right as
// it leads English ones on the left.
inline QString withLeadingPlus(const QString& words) { return QStringLiteral("+ ") + words; }

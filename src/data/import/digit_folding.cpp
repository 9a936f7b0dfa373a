#include "data/import/digit_folding.h"

#include <algorithm>

namespace {

bool isArabicDigit(char16_t unit) { return (unit >= 0x0660 && unit <= 0x0669) || (unit >= 0x06F0 && unit <= 0x06F9); }

}  // namespace

QString foldDigits(const QString& text) {
    // Most texts hold no Arabic digit: they are handed back shared, without a copy.
    if (std::none_of(text.begin(), text.end(), [](QChar ch) { return isArabicDigit(ch.unicode()); })) return text;
    QString folded = text;
    // Both digit ranges lie inside the basic plane, so a surrogate half never matches and a
    // character outside the plane passes through as its two untouched code units.
    for (QChar& ch : folded) {
        const char16_t unit = ch.unicode();
        if (unit >= 0x0660 && unit <= 0x0669) ch = QChar(u'0' + (unit - 0x0660));
        else if (unit >= 0x06F0 && unit <= 0x06F9) ch = QChar(u'0' + (unit - 0x06F0));
    }
    return folded;
}

#include "data/import/digit_folding.h"

#include <gtest/gtest.h>

namespace {

struct FoldCase {
    const char* name;
    QString input;
    QString expected;
};

TEST(DigitFolding, FoldsBothArabicDigitRangesAndNothingElse) {
    const FoldCase cases[] = {
        {"empty", QString(), QString()},
        {"plain ascii unchanged", u"Fee 25.00 DR, 2024-01-15"_qs, u"Fee 25.00 DR, 2024-01-15"_qs},
        {"every Arabic-Indic digit", u"٠١٢٣٤٥٦٧٨٩"_qs, u"0123456789"_qs},
        {"every Eastern Arabic-Indic digit", u"۰۱۲۳۴۵۶۷۸۹"_qs, u"0123456789"_qs},
        {"Arabic-Indic date keeps its hyphens", u"٢٠٢٤-٠١-١٥"_qs, u"2024-01-15"_qs},
        {"Eastern Arabic-Indic date keeps its hyphens", u"۲۰۲۴-۰۱-۱۵"_qs, u"2024-01-15"_qs},
        {"Arabic separators stay for the caller", u"١٬٢٣٤٫٥٦٥"_qs, u"1\u066C234\u066B565"_qs},
        {"mixed scripts and Arabic letters", u"شيك رقم ٠٠٤٥٢١ ok 7"_qs, u"شيك رقم 004521 ok 7"_qs},
        // U+1D7D8 MATHEMATICAL DOUBLE-STRUCK DIGIT ZERO is a digit outside the basic plane: it is
        // not an Arabic digit, so it must come through whole, both halves of its surrogate pair.
        {"supplementary character carried whole", u"\U0001D7D8٣"_qs, u"\U0001D7D83"_qs},
        // Neighbours of both ranges are not digits and must not move.
        {"range neighbours unchanged", u"\u065F\u066A\u06EF\u06FA"_qs, u"\u065F\u066A\u06EF\u06FA"_qs},
    };
    for (const FoldCase& c : cases) {
        EXPECT_EQ(foldDigits(c.input), c.expected) << c.name;
    }
}

}  // namespace

#include "data/intelligence/normalised_reference.h"
#include "data/reconciliation/bank_reconciliation_matcher.h"

#include <QRegularExpression>

// The leading word, its point and its number word are read first; then the rest is kept whole.
// Each run of spaces is possessive and the rest is tested by two lookaheads, so no run is ever
// split two ways and the pattern reads a statement line in one pass. A rest that would start
// with spaces or a separator keeps them, and the normalisation drops them, so the variants are
// those of a reading that gives spaces back until the rest fits: the rest holds no line break
// after the separators and ends in a character that is not one.
std::set<QString> BankReconciliationMatcher::referenceVariants(const QString& text) {
    static const QRegularExpression leadingWord(
        u"^\\s*+(?:cheque|check|chq|chk|reference|ref|شيك|مرجع)(?![A-Za-z])\\.?(?:\\s*+(?:no\\.?|number|رقم))?"
        u"(?=\\s*+[:#\\-/]?\\s*+.*+$)(?=[\\s\\S]*?.$)([\\s\\S]*+)"_qs,
        QRegularExpression::CaseInsensitiveOption);
    std::set<QString> variants;
    const auto keep = [&variants](const QString& part) {
        QString normalised = normalisedReference(part);
        if (normalised.size() >= 3) variants.insert(std::move(normalised));
    };
    keep(text);
    // Every leading word starts with c, r, ش or م; most voucher numbers start otherwise.
    const QString start = text.trimmed().left(1).toLower();
    if (start == u"c" || start == u"r" || start == u"ش" || start == u"م") {
        const QRegularExpressionMatch found = leadingWord.match(text);
        if (found.hasMatch()) keep(found.captured(1));
    }
    return variants;
}

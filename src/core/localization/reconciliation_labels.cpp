/*
 * Joins counts with fixed text fragments to word a reconciliation run, in English for
 * `AppLanguage::english` and in Arabic for any other value. The functions keep no state; those
 * that show a number get its digits from `count`.
 */
#include "core/localization/reconciliation_labels.h"

namespace {

// `QString::number` ignores the locale, so the Arabic sentences also show ungrouped 0-9 digits.
// The cast picks one overload whatever integer type `std::size_t` is on the platform.
QString count(std::size_t n) { return QString::number(static_cast<qulonglong>(n)); }

}  // namespace

QString reconciliationSummary(AppLanguage language, const BankReconciliationResult& result) {
    const QString matched = count(result.matchedCount());
    const QString unmatched = count(result.unmatchedStatementCount());
    const QString leftOver = count(result.unmatchedCandidates.size());
    if (language == AppLanguage::english) {
        return matched + QStringLiteral(" matched · ") + unmatched + QStringLiteral(" unmatched · ") + leftOver +
               QStringLiteral(" not on the statement");
    }
    return matched + QStringLiteral(" مطابَقة · ") + unmatched + QStringLiteral(" غير مطابَقة · ") + leftOver +
           QStringLiteral(" غير واردة في الكشف");
}

QString acceptAllHighConfidenceLabel(AppLanguage language, std::size_t n) {
    // Both opening fragments end in "(", so the closing one is appended once for either language:
    // 12 gives "Match all high-confidence (12)".
    return (language == AppLanguage::english ? QStringLiteral("Match all high-confidence (") : QStringLiteral("مطابقة كل عالية الثقة (")) +
           count(n) + u')';
}

QString acceptedMatchesNotice(AppLanguage language, std::size_t n) {
    return language == AppLanguage::english ? QStringLiteral("Accepted ") + count(n) + QStringLiteral(" matches")
                                            : QStringLiteral("تم قبول ") + count(n) + QStringLiteral(" مطابقة");
}

QString nothingToAcceptNotice(AppLanguage language) {
    return language == AppLanguage::english ? QStringLiteral("Nothing is high-confidence enough to accept without review.")
                                            : QStringLiteral("لا توجد مطابقة عالية الثقة بما يكفي لقبولها دون مراجعة.");
}

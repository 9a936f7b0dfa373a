/*
 * Reads a typed question in English or Arabic into an intent by plain substring search. A draft is
 * tried first and needs both a voucher type and a draft word; a list comes next and needs a type
 * or an amount. Other questions come back with the intent untouched and the typed text as summary.
 * Words and amounts are sought in lower-cased text, while the narration is cut from the text as
 * typed.
 */
#include "data/nlq/semantic_query_parser.h"

#include "core/money/digit_count.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

// The word must be in lower case, because it is compared with lowered text and the search itself
// respects case.
struct TypeWord {
    const char16_t* word;
    VoucherType type;
};

// In the order ties of equal length are broken: the English singular, its plural, then Arabic.
constexpr std::array<TypeWord, 22> kTypeWords{{
    {u"contra", VoucherType::contra},
    {u"تحويل داخلي", VoucherType::contra},
    {u"payment", VoucherType::payment},
    {u"payments", VoucherType::payment},
    {u"دفع", VoucherType::payment},
    {u"receipt", VoucherType::receipt},
    {u"receipts", VoucherType::receipt},
    {u"قبض", VoucherType::receipt},
    {u"journal", VoucherType::journal},
    {u"قيد يومية", VoucherType::journal},
    {u"sale", VoucherType::sales},
    {u"sales", VoucherType::sales},
    {u"مبيعات", VoucherType::sales},
    {u"purchase", VoucherType::purchase},
    {u"purchases", VoucherType::purchase},
    {u"مشتريات", VoucherType::purchase},
    {u"credit note", VoucherType::creditNote},
    {u"credit notes", VoucherType::creditNote},
    {u"إشعار دائن", VoucherType::creditNote},
    {u"debit note", VoucherType::debitNote},
    {u"debit notes", VoucherType::debitNote},
    {u"إشعار مدين", VoucherType::debitNote},
}};

const QStringList& draftWords() {
    static const QStringList words{QStringLiteral("draft"), QStringLiteral("create"), QStringLiteral("new"), QStringLiteral("أنشئ"), QStringLiteral("إنشاء")};
    return words;
}
// Shares "draft" with the list above. A named type makes it a request to draft, as that test runs
// first; "draft over 500" names none and becomes a list of pending vouchers.
const QStringList& pendingWords() {
    static const QStringList words{QStringLiteral("pending"), QStringLiteral("draft"), QStringLiteral("unposted"), QStringLiteral("قيد الانتظار"), QStringLiteral("مسودة")};
    return words;
}
const QStringList& overWords() {
    static const QStringList words{QStringLiteral("over"), QStringLiteral("above"), QStringLiteral("greater than"), QStringLiteral("more than"), QStringLiteral("أكثر من"), QStringLiteral("فوق")};
    return words;
}
const QStringList& underWords() {
    static const QStringList words{QStringLiteral("under"), QStringLiteral("below"), QStringLiteral("less than"), QStringLiteral("أقل من"), QStringLiteral("تحت")};
    return words;
}
// The spaces keep "for" from matching inside a word such as "before".
const QStringList& narrationMarkers() {
    static const QStringList markers{QStringLiteral(" for "), QStringLiteral(" من أجل ")};
    return markers;
}

// Matches anywhere in the text, inside longer words too; the caller passes lowered text.
bool containsAny(const QString& text, const QStringList& words) {
    return std::any_of(words.begin(), words.end(), [&](const QString& w) { return text.contains(w); });
}

// Longest first, so that "credit note" wins over "sales" in "sales credit note"; the stable sort
// keeps the table's order among words of one length.
const std::vector<TypeWord>& typeWordsLongestFirst() {
    // Sorted once, on the first call, and shared by all later ones.
    static const std::vector<TypeWord> sorted = [] {
        std::vector<TypeWord> words(kTypeWords.begin(), kTypeWords.end());
        std::stable_sort(words.begin(), words.end(), [](const TypeWord& a, const TypeWord& b) {
            return QStringView(a.word).size() > QStringView(b.word).size();
        });
        return words;
    }();
    return sorted;
}

}  // namespace

SemanticQueryResult SemanticQueryParser::parse(const QString& text) {
    const QString trimmed = text.trimmed();
    SemanticQueryResult result;
    // Blank input returns the default result, without even a summary.
    if (trimmed.isEmpty()) return result;
    const QString lower = trimmed.toLower();

    const std::optional<VoucherType> type = matchVoucherType(lower);
    // "Create payment for Rent" becomes a payment draft with the narration "Rent". A draft returns
    // before any amount is read, so a figure in the text does not reach the result.
    if (type && containsAny(lower, draftWords())) {
        result.intent = SemanticIntent::draftVoucher;
        result.voucherType = type;
        result.narration = extractNarration(trimmed);
        result.summary = QStringLiteral("Draft a new ") + enumName(*type);
        if (result.narration) result.summary += QStringLiteral(" — \"") + *result.narration + u'"';
        return result;
    }

    const bool pendingOnly = containsAny(lower, pendingWords());
    const AmountMatch amount = matchAmount(lower);
    // A figure too long for the books rejects the question even when a type was named, rather than
    // listing as if no bound had been given.
    if (amount.beyondBooks || (!type && !amount.boundMinor)) {
        result.summary = trimmed;
        return result;
    }
    result.intent = SemanticIntent::listVouchers;
    result.voucherType = type;
    result.pendingOnly = pendingOnly;
    result.amountMinor = amount.boundMinor;
    result.amountOver = amount.over;
    QStringList words{pendingOnly ? QStringLiteral("Pending") : QStringLiteral("All"),
                      type ? enumName(*type) : QStringLiteral("vouchers")};
    if (amount.boundMinor) {
        const bool under = amount.over == false;
        words << (under ? QStringLiteral("under") : QStringLiteral("over")) + u' ' + bigIntToString(*amount.boundMinor);
    }
    result.summary = words.join(u' ');
    return result;
}

// The longest word wins, wherever it stands in the text. In "payment receipt" both have seven
// letters, so the table's order decides for payment.
std::optional<VoucherType> SemanticQueryParser::matchVoucherType(const QString& lowerText) {
    for (const TypeWord& word : typeWordsLongestFirst()) {
        if (lowerText.contains(QStringView(word.word))) return word.type;
    }
    return std::nullopt;
}

// Reads the first figure in the text and ignores later ones. "Sales over 1,500.75" captures
// "1,500.75", drops the comma and the fraction, and yields a bound of 150000 minor units.
SemanticQueryParser::AmountMatch SemanticQueryParser::matchAmount(const QString& lowerText) {
    // ASCII digits only: an Arabic-Indic amount is not read as a bound.
    static const QRegularExpression pattern(QStringLiteral("([0-9][0-9,]*(?:\\.[0-9]+)?)"));
    const QRegularExpressionMatch match = pattern.match(lowerText);
    // No figure at all is an ordinary answer without a bound, unlike one beyond the books, which
    // is flagged.
    if (!match.hasMatch()) return {};
    QString digits = match.captured(1).remove(u',');
    // Only the whole units count: the fraction is dropped, not rounded.
    const qsizetype point = digits.indexOf(u'.');
    // At least one digit remains, since the pattern has to start with one.
    if (point >= 0) digits.truncate(point);
    AmountMatch amount;
    // The bound is in minor units, two digits more than typed: a figure longer than any amount of
    // the books is not read at all, and the question is not one this reader answers.
    const std::optional<BigInt> whole = bigIntFromDigits(digits, kMostDigitsInBooks - 2);
    if (!whole) {
        amount.beyondBooks = true;
        return amount;
    }
    amount.boundMinor = *whole * 100;
    // The words for "over" are tested first and win when a question holds both kinds.
    if (containsAny(lowerText, overWords())) {
        amount.over = true;
    } else if (containsAny(lowerText, underWords())) {
        amount.over = false;
    }
    return amount;
}

std::optional<QString> SemanticQueryParser::extractNarration(const QString& text) {
    // The markers are sought without regard to case; the narration keeps the case it was typed in.
    for (const QString& marker : narrationMarkers()) {
        // The last occurrence counts: "create payment for rent for June" gives "June". The English
        // marker is tried before the Arabic one, whichever stands later in the text.
        const qsizetype at = text.lastIndexOf(marker, -1, Qt::CaseInsensitive);
        if (at < 0) continue;
        const QString rest = text.mid(at + marker.size()).trimmed();
        // When nothing but blanks follows a marker, the next marker gets its turn.
        if (!rest.isEmpty()) return rest;
    }
    return std::nullopt;
}

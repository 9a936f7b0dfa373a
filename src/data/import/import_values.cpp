/*
 * Reads the text of single cells into typed values and gives nullopt for whatever it does not
 * accept. Words are compared in their wordForm, while numbers and dates first have their digits
 * folded and must then match a strict pattern before they are converted. Percentages and rates
 * share finiteDecimal, and VAT treatments, costing methods and voucher types share enumByWord. The
 * functions keep no state apart from constant patterns and word lists built on first use.
 */
#include "data/import/import_values.h"

#include "core/money/digit_count.h"
#include "data/import/digit_folding.h"

#include <QRegularExpression>

#include <cmath>

namespace ImportValues {

namespace {

// A plain decimal number, exponent allowed: what a spreadsheet cell renders a number as. Rules
// out "inf", "nan" and hexadecimal, which the floating-point reader would otherwise take.
bool isDecimalNumber(const QString& text) {
    // At least one digit is required, so "5.", ".5" and "1e3" pass while "." and "1,000" do not.
    static const QRegularExpression pattern(QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$)"));
    return pattern.match(text).hasMatch();
}

std::optional<double> finiteDecimal(const QString& text) {
    if (!isDecimalNumber(text)) return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // "1e999" fits the pattern but not a double, so it is refused here.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

template <StoredEnum E>
std::optional<E> enumByWord(const QString& text) {
    // Only the cell text loses its separators; the stored name is merely lower-cased. "Zero rated"
    // is therefore compared as "zerorated", and a stored name containing a space or hyphen could
    // not match.
    const QString word = wordForm(text);
    for (const E value : enumValues<E>()) {
        if (enumName(value).toLower() == word) return value;
    }
    return std::nullopt;
}

bool isAsciiDigits(const QString& text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') return false;
    }
    return true;
}

int monthByAbbreviation(const QString& letters) {
    static const QStringList months{QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"), QStringLiteral("apr"),
                                    QStringLiteral("may"), QStringLiteral("jun"), QStringLiteral("jul"), QStringLiteral("aug"),
                                    QStringLiteral("sep"), QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    // A missing month gives index -1 and so returns 0, which the caller takes as no month. "Apr"
    // has index 3 and returns 4.
    return static_cast<int>(months.indexOf(letters.toLower())) + 1;
}

std::optional<QDate> existingDay(int year, int month, int day) {
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    const QDate date(year, month, day);
    // Refuses days the calendar lacks, such as 30 February, which pass the range check above.
    if (!date.isValid() || date.month() != month || date.day() != day) return std::nullopt;
    return date;
}

}  // namespace

// Inner spaces count: "Main  Store" with two spaces and "Main Store" with one are different names.
QString keyForm(const QString& text) { return text.trimmed().toLower(); }

QString wordForm(const QString& text) {
    static const QRegularExpression separators(QStringLiteral(R"([\s_\-])"));
    return text.trimmed().toLower().remove(separators);
}

std::optional<bool> parseYesNo(const QString& text) {
    const QString word = wordForm(text);
    static const QStringList yes{QStringLiteral("yes"), QStringLiteral("y"), QStringLiteral("true"), QStringLiteral("1"),
                                 QString::fromUtf8("نعم")};
    static const QStringList no{QStringLiteral("no"), QStringLiteral("n"), QStringLiteral("false"), QStringLiteral("0"),
                                QString::fromUtf8("لا")};
    if (yes.contains(word)) return true;
    if (no.contains(word)) return false;
    // Blank text ends here too, so a blank cell is never silently read as "no".
    return std::nullopt;
}

std::optional<bool> parseDrCr(const QString& text) {
    // Dropping dots lets "Dr." and "D.R." both read as "dr".
    const QString word = wordForm(text).remove(u'.');
    static const QStringList debit{QStringLiteral("dr"), QStringLiteral("debit"), QString::fromUtf8("مدين")};
    static const QStringList credit{QStringLiteral("cr"), QStringLiteral("credit"), QString::fromUtf8("دائن")};
    if (debit.contains(word)) return true;
    if (credit.contains(word)) return false;
    return std::nullopt;
}

std::optional<LedgerNature> parseNature(const QString& text) {
    const QString word = wordForm(text);
    if (word == u"asset" || word == u"assets") return LedgerNature::asset;
    if (word == u"liability" || word == u"liabilities") return LedgerNature::liability;
    if (word == u"equity") return LedgerNature::equity;
    if (word == u"income" || word == u"incomes" || word == u"revenue") return LedgerNature::income;
    if (word == u"expense" || word == u"expenses") return LedgerNature::expense;
    return std::nullopt;
}

std::optional<VatTreatment> parseVatTreatment(const QString& text) { return enumByWord<VatTreatment>(text); }

std::optional<CostingMethod> parseCostingMethod(const QString& text) {
    const std::optional<CostingMethod> method = enumByWord<CostingMethod>(text);
    // An empty optional equals neither enumerator, so unknown words and other methods both end as
    // nullopt.
    if (method == CostingMethod::fifo || method == CostingMethod::weightedAverage) return method;
    return std::nullopt;
}

std::optional<VoucherType> parseVoucherType(const QString& text) { return enumByWord<VoucherType>(text); }

std::optional<VatLineRole> parseVatRole(const QString& text) {
    const QString word = wordForm(text);
    if (word == u"taxable" || word == QString::fromUtf8("خاضع")) return VatLineRole::taxable;
    if (word == u"vat" || word == u"tax" || word == QString::fromUtf8("ضريبة")) return VatLineRole::vat;
    return std::nullopt;
}

std::optional<double> parsePercent(const QString& text) {
    // The second trim is for "5 %", which is "5 " once the sign is gone.
    const std::optional<double> value = finiteDecimal(foldDigits(text.trimmed()).remove(u'%').trimmed());
    // Spreadsheets store 15% as 0.15, so a value between 0 and 1 is ambiguous and is refused
    // rather than read as a fraction of one percent.
    if (!value || *value < 0 || *value > 100 || (*value > 0 && *value < 1)) return std::nullopt;
    return value;
}

std::optional<BigInt> parseWholeNumber(const QString& text) {
    // The Arabic thousands separator U+066C becomes a comma, so one grouping rule serves both.
    QString digits = foldDigits(text.trimmed()).replace(QChar(0x066C), u',');
    // A comma groups the thousands, three digits after each: "1,5" written for one and a half is
    // refused rather than read as fifteen.
    static const QRegularExpression grouped(QStringLiteral(R"(^[0-9]{1,3}(?:,[0-9]{3})+$)"));
    // "1,234,567" passes and "1234,567" does not; text without a comma skips this check.
    if (digits.contains(u',') && !grouped.match(digits).hasMatch()) return std::nullopt;
    digits.remove(u',');
    // Signs and decimal points are refused, so "-5" and "5.0" give nothing and a result is never
    // negative.
    if (!isAsciiDigits(digits)) return std::nullopt;
    return bigIntFromDigits(digits);
}

std::optional<QDate> parseImportDate(const QString& text) {
    const QString folded = foldDigits(text.trimmed());
    static const QRegularExpression isoForm(QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2})$)"));
    static const QRegularExpression dayFirstForm(QStringLiteral(R"(^(\d{1,2})[/.](\d{1,2})[/.](\d{4})$)"));
    static const QRegularExpression monthNameForm(QStringLiteral(R"(^(\d{1,2})[\-\s]([A-Za-z]{3})[A-Za-z]*[\-\s](\d{2}|\d{4})$)"));
    // The first form that matches decides: if its day does not exist, the other forms are not
    // tried.
    if (const auto m = isoForm.match(folded); m.hasMatch()) {
        return existingDay(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    }
    // 01/04/2026 is 1 April. 04/13/2026 would need month 13 and is refused, not swapped.
    if (const auto m = dayFirstForm.match(folded); m.hasMatch()) {
        return existingDay(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    }
    if (const auto m = monthNameForm.match(folded); m.hasMatch()) {
        // Only the first three letters count, so "Apr" and "April" read alike.
        const int month = monthByAbbreviation(m.captured(2));
        if (month == 0) return std::nullopt;
        const QString yearText = m.captured(3);
        // Two-digit years belong to this century: 26 is 2026 and 99 is 2099.
        const int year = yearText.size() == 2 ? 2000 + yearText.toInt() : yearText.toInt();
        return existingDay(year, month, m.captured(1).toInt());
    }
    return std::nullopt;
}

std::optional<double> parsePositiveRate(const QString& text) {
    const std::optional<double> value = finiteDecimal(foldDigits(text.trimmed()));
    if (!value || *value <= 0) return std::nullopt;
    return value;
}

bool isNewBillMarker(const QString& text) {
    const QString word = wordForm(text);
    // Only the bare word counts: "New bill" becomes "newbill", so planLedgerLine takes it as the
    // reference of an earlier bill.
    return word == u"new" || word == QString::fromUtf8("جديدة");
}

}  // namespace ImportValues

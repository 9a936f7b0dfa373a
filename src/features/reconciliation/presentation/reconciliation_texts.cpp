/*
 * Words the results of reading and matching a bank statement in English or Arabic. The functions
 * hold no state: a value and, where wording is involved, the language come in, and a finished
 * string goes out. The enum switches have no default label; what they leave unhandled falls
 * through to the text after the switch. A badge is put together from two separate lookups, a name
 * and an optional percentage, while a skipped row gets its number and reason joined into one
 * sentence.
 */
#include "features/reconciliation/presentation/reconciliation_texts.h"

#include <optional>

namespace reconciliation_text {

namespace {

// Anything other than English gets the Arabic text. Both literals are decoded as UTF-8, so the
// source must keep its strings in that encoding or the Arabic comes out garbled.
QString pick(AppLanguage language, const char* english, const char* arabic) {
    return language == AppLanguage::english ? QString::fromUtf8(english) : QString::fromUtf8(arabic);
}

// An empty result means the tier carries no percentage, and tierBadge then shows the bare name. A
// new tier needs a case here and in tierName; without one it has no percentage and reads as
// decided earlier.
std::optional<int> percentageOf(MatchTier tier) {
    switch (tier) {
    case MatchTier::exactReference: return 100;
    case MatchTier::highConfidence: return 85;
    case MatchTier::split: return 70;
    case MatchTier::unmatched:
    case MatchTier::recorded: break;
    }
    return std::nullopt;
}

QString tierName(AppLanguage language, MatchTier tier) {
    switch (tier) {
    case MatchTier::exactReference: return pick(language, "Exact", "مطابقة تامة");
    case MatchTier::highConfidence: return pick(language, "Likely", "مرجّحة");
    case MatchTier::split: return pick(language, "Split", "مجزأة");
    case MatchTier::unmatched: return pick(language, "No match", "بلا مطابقة");
    // The recorded tier shares the wording after the switch, which is also what an unlisted value
    // would get.
    case MatchTier::recorded: break;
    }
    return pick(language, "Decided earlier", "تقرّر سابقًا");
}

}  // namespace

QString tierBadge(AppLanguage language, MatchTier tier) {
    const QString name = tierName(language, tier);
    const std::optional<int> percentage = percentageOf(tier);
    // For the split tier in English the name "Split" and 70 give "Split 70%"; the unmatched tier
    // has no percentage and stops here as "No match".
    if (!percentage) return name;
    // Western digits in both languages; the Arabic percent sign in Arabic.
    return name + u' ' + QString::number(*percentage) + (language == AppLanguage::english ? QStringLiteral("%") : QStringLiteral("٪"));
}

// The workbook refusal matters for unopenableWorkbook alone; the other reasons ignore it, so their
// callers can leave it at its default.
QString unreadable(AppLanguage language, UnreadableReason reason, XlsxRefusal workbookRefusal) {
    switch (reason) {
    case UnreadableReason::empty: return pick(language, "That file is empty.", "هذا الملف فارغ.");
    case UnreadableReason::legacyExcel:
        // The U+200E marks around the extension are left-to-right marks: they keep the leading dot
        // in front of "xls" inside the right-to-left sentence.
        return pick(language,
                    "That is an old .xls workbook, which cannot be read. Open it in Excel and save it as .xlsx or CSV.",
                    "هذا ملف Excel قديم بصيغة \u200E.xls\u200E وتعذّرت قراءته. افتحه في Excel واحفظه بصيغة \u200E.xlsx\u200E أو CSV.");
    // Two refusals have advice of their own and are tested first. Whatever other refusal arrives,
    // the default included, ends at the general sentence about a password or damage.
    case UnreadableReason::unopenableWorkbook:
        if (workbookRefusal == XlsxRefusal::rowsOutOfOrder)
            return pick(language,
                        "A sheet of that workbook numbers its rows out of order or twice, which no spreadsheet program writes, so "
                        "nothing was read. Open it in Excel or LibreOffice, save it again as .xlsx or CSV, and try that.",
                        "إحدى أوراق هذا المصنَّف ترقّم صفوفها بغير ترتيب أو تكرر رقم صف، وهذا لا يكتبه أي برنامج جداول، فلم "
                        "يُقرأ منه شيء. افتحه في Excel أو LibreOffice واحفظه مرة أخرى بصيغة \u200E.xlsx\u200E أو CSV وجرّب ذلك.");
        if (workbookRefusal == XlsxRefusal::unlikeAnySpreadsheet)
            return pick(language,
                        "That workbook is not as any spreadsheet program writes one: a part of it is far larger or more elaborate "
                        "than what it holds, so nothing was read. Open it in Excel or LibreOffice, save it again as .xlsx or CSV, "
                        "and try that.",
                        "هذا المصنَّف ليس كما يكتبه أي برنامج جداول: أحد أجزائه أكبر أو أعقد بكثير مما يحمله، فلم يُقرأ منه "
                        "شيء. افتحه في Excel أو LibreOffice واحفظه مرة أخرى بصيغة \u200E.xlsx\u200E أو CSV وجرّب ذلك.");
        return pick(language,
                    "That workbook could not be opened — it may be password-protected or damaged. Save it again as CSV and try that.",
                    "تعذّر فتح هذا المصنَّف — قد يكون محميًا بكلمة مرور أو تالفًا. احفظه مرة أخرى بصيغة CSV وجرّب ذلك.");
    case UnreadableReason::columnsUnclear:
        return pick(language,
                    "This file has no header row and more than one column of figures, so the amount cannot be told from the balance. "
                    "Add a first row naming the columns, for example Date, Description, Withdrawal, Deposit, Balance, and try again.",
                    "هذا الملف بلا صف عناوين وفيه أكثر من عمود أرقام، فلا يمكن تمييز المبلغ من الرصيد. أضف صفًا أول يسمّي الأعمدة، مثل: "
                    "التاريخ، البيان، سحب، إيداع، الرصيد، ثم حاول مرة أخرى.");
    // Leaves the switch for the final return, so that one sentence serves both this reason and a
    // value the switch does not list.
    case UnreadableReason::notText: break;
    }
    // Bytes with a NUL in them: a picture, a document or a UTF-16 export rather than a statement.
    return pick(language,
                "That file holds no statement text — it may be a picture, a document or a file saved as Unicode (UTF-16). Save the "
                "statement as CSV or .xlsx and try that.",
                "لا يحتوي هذا الملف على نص كشف حساب — قد يكون صورة أو مستندًا أو ملفًا محفوظًا بترميز Unicode (UTF-16). احفظ الكشف "
                "بصيغة CSV أو \u200E.xlsx\u200E وجرّب ذلك.");
}

QString skipReason(AppLanguage language, const SkippedStatementRow& row) {
    // Stays empty if no case applies, and the sentence is then just the row and its number.
    QString reason;
    // The wordings begin with a colon and a space because they are appended directly to the row
    // number.
    switch (row.reason) {
    case SkipReason::tooFewColumns: reason = pick(language, ": fewer than three columns", ": أقل من ثلاثة أعمدة"); break;
    case SkipReason::unreadableDate: reason = pick(language, ": the date could not be read", ": تعذّرت قراءة التاريخ"); break;
    case SkipReason::unreadableAmount: reason = pick(language, ": the amount could not be read", ": تعذّرت قراءة المبلغ"); break;
    case SkipReason::zeroAmount:
        reason = pick(language, ": zero amount, treated as a balance marker", ": مبلغ صفري، اعتُبر مؤشر رصيد");
        break;
    case SkipReason::unknownDirection:
        reason = pick(language,
                      ": the amount carries no sign and there is no earlier balance to compare, so it cannot be told whether money "
                      "came in or went out",
                      ": المبلغ بلا إشارة ولا يوجد رصيد سابق للمقارنة، فلا يُعرف هل دخل المال أم خرج");
        break;
    case SkipReason::unclearAmount:
        reason = pick(language,
                      ": the amount holds something no figure holds (a dash that is not a minus sign, a letter, or a comma "
                      "after the decimal point), so it was not guessed",
                      ": يحتوي المبلغ على ما لا يكون في رقم (شَرطة ليست علامة ناقص، أو حرف، أو فاصلة بعد العلامة العشرية)، "
                      "فلم يُخمَّن");
        break;
    }
    return pick(language, "row ", "الصف ") + QString::number(row.rowNumber) + reason;
}

// The pattern is the same in both languages, so it takes no language. An invalid date gives an
// empty string.
QString day(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

}  // namespace reconciliation_text

/*
 * Checks the sentences that explain engine results, each made from a message code and named
 * arguments. One test compares whole sentences for the argument kinds: dates, integers, decimals
 * and text. Another fixes the process time zone to show which calendar day a timestamp gives. The
 * last goes through all codes with marker arguments, so a new code is checked without a new row,
 * provided its argument names are listed there.
 */
#include "core/localization/engine_message_text.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <string>

namespace {

// An Arabic sentence holds each inserted value in a left-to-right isolate (U+2066 … U+2069), so
// that a date keeps its year-month-day order inside right-to-left text.
#define ISO(value) "\u2066" value "\u2069"

// Without arguments the sentence is produced with its places left empty, which the test over all
// codes uses to look at the bare wording.
EngineMessage message(EngineMessageCode code, std::map<QString, EngineMessageArg> args = {}) {
    return EngineMessage{code, std::move(args)};
}

// Runs a piece of the test with the process's time zone set, restoring the one it found.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        // Copied into a string at once, because the pointer from getenv may be invalid after
        // setenv.
        if (const char* old = std::getenv("TZ")) previous_ = old;
        setenv("TZ", zone, 1);
        // Makes the C library read TZ again; the same is needed after restoring it.
        tzset();
    }
    ~ScopedTimeZone() {
        if (previous_) setenv("TZ", previous_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was not set at all, which differs from being set to an empty string, so the
    // destructor removes the variable in that case.
    std::optional<std::string> previous_;
};

struct SentenceCase {
    EngineMessage message;
    QString english;
    QString arabic;
};

TEST(EngineMessageTextTest, ArgumentsAreWrittenByKindWhereEachLanguagePutsThem) {
    // Local time close to midnight: in a zone behind UTC, formatting it as UTC would give 8 March.
    const QDateTime lateEvening(QDate(2025, 3, 7), QTime(23, 30), Qt::LocalTime);
    // 37.25 and -12.25 are exact in binary, so they show that halves round away from zero, to 37.3
    // and -12.3. -0.04 rounds to zero and must lose its minus sign. A decimal keeps one place even
    // when whole (40.0), while an integer has none (80) and no thousands separator (1200). The
    // percent sign belongs to the sentence and stays outside the isolate.
    const std::vector<SentenceCase> cases = {
        {message(EngineMessageCode::cashPositionCalculation, {{"date", lateEvening}}),
         "Closing balance of every ledger whose group is flagged \"Cash or bank\", as at 2025-03-07.",
         "الرصيد الختامي لكل حساب تكون مجموعته معلَّمة \"نقد أو بنك\"، حتى تاريخ " ISO("2025-03-07") "."},
        {message(EngineMessageCode::fewSettledBills, {{"count", std::int64_t{3}}, {"needed", std::int64_t{6}}}),
         "3 settled bill(s); 6 or more give a dependable score.",
         "عدد الفواتير المسددة: " ISO("3") "؛ يلزم " ISO("6") " أو أكثر لتقييم يُعتمد عليه."},
        {message(EngineMessageCode::pulseGrossMargin, {{"percent", 37.25}}), "Gross margin 37.3%.",
         "هامش الربح الإجمالي " ISO("37.3") "%."},
        {message(EngineMessageCode::pulseGrossMargin, {{"percent", 40.0}}), "Gross margin 40.0%.",
         "هامش الربح الإجمالي " ISO("40.0") "%."},
        {message(EngineMessageCode::pulseGrossMargin, {{"percent", -0.04}}), "Gross margin 0.0%.",
         "هامش الربح الإجمالي " ISO("0.0") "%."},
        {message(EngineMessageCode::pulseGrossMargin, {{"percent", -12.25}}), "Gross margin -12.3%.",
         "هامش الربح الإجمالي " ISO("-12.3") "%."},
        {message(EngineMessageCode::pulseCashCoversPayables, {{"percent", std::int64_t{80}}}),
         "Cash covers 80% of payables.", "النقد يغطي " ISO("80") "% من الذمم الدائنة."},
        {message(EngineMessageCode::assumeRecurringIncluded, {{"count", std::int64_t{1200}}}),
         "1200 recurring commitment(s) due in this window are included at their template amount.",
         "الالتزامات المتكررة المستحقة في هذه الفترة (" ISO("1200") ") مدرجة بمبلغ قالبها."},
        {message(EngineMessageCode::settledBillsWithoutDueDates, {{"count", std::int64_t{4}}}),
         QString::fromUtf8("None of this customer\u2019s 4 settled bill(s) had a due date, so payment timeliness cannot be "
                           "measured. Set a credit period on the ledger to enable scoring."),
         "لم يكن لأيٍّ من فواتير هذا العميل المسددة (" ISO("4") ") تاريخ استحقاق، لذا لا يمكن قياس الالتزام بالمواعيد. حدّد فترة "
         "ائتمان على الحساب لتفعيل التقييم."},
        {message(EngineMessageCode::pulseStatementLinesMatched, {{"matched", std::int64_t{3}}, {"total", std::int64_t{4}}}),
         "3 of 4 statement lines matched.", "طوبق " ISO("3") " من " ISO("4") " من أسطر كشف الحساب."},
        {message(EngineMessageCode::auditNoPostingTimestamps),
         "No voucher carries a posting timestamp, so when it was entered cannot be established.",
         "لا يحمل أي سند وقت ترحيل، لذا لا يمكن تحديد متى أُدخل."},
        // A text argument is written as it is, even when it looks like a place to fill.
        {message(EngineMessageCode::fewEarlierPurchases, {{"count", QString("{count}")}}),
         "Only {count} earlier purchase(s) form the baseline.", "خط الأساس مكوّن من " ISO("{count}") " عملية شراء سابقة فقط."},
        // A missing argument leaves an empty place rather than failing the whole explanation.
        {message(EngineMessageCode::tooLittleHistory, {{"have", std::int64_t{2}}}),
         "Only 2 prior period(s) of history; at least  are needed before any comparison is meaningful.",
         "عدد الفترات السابقة المتاحة " ISO("2") " فقط؛ يلزم  على الأقل قبل أن تكون أي مقارنة ذات معنى."},
    };
    for (const SentenceCase& c : cases) {
        EXPECT_EQ(engineMessageText(AppLanguage::english, c.message), c.english) << c.message.toString().toStdString();
        EXPECT_EQ(engineMessageText(AppLanguage::arabic, c.message), c.arabic) << c.message.toString().toStdString();
    }
}

TEST(EngineMessageTextTest, ADateIsShownByItsLocalCalendarDay) {
    // Has to be a named object, so that the zone holds until the test ends. Riyadh is three hours
    // ahead of UTC all year, so 22:30 on 7 March becomes 01:30 on 8 March.
    const ScopedTimeZone riyadh("Asia/Riyadh");
    // 22:30 in UTC is already the next morning in Riyadh.
    const QDateTime utc(QDate(2025, 3, 7), QTime(22, 30), QTimeZone::utc());
    const EngineMessage netProfit = message(EngineMessageCode::netProfitCalculation, {{"date", utc}});
    EXPECT_EQ(engineMessageText(AppLanguage::english, netProfit),
              "Total income less cost of goods sold less total expenses, from posted vouchers, as at 2025-03-08.");
    EXPECT_EQ(engineMessageText(AppLanguage::arabic, netProfit),
              "إجمالي الإيرادات مطروحًا منه تكلفة البضاعة المباعة وإجمالي المصروفات، من السندات المرحَّلة، حتى تاريخ "
              ISO("2025-03-08") ".");
}

// Every code has a sentence in each language; the Arabic one is Arabic, and both fill the same
// arguments, so no argument is dropped or misspelt in one language only.
TEST(EngineMessageTextTest, EveryCodeHasBothSentencesFillingTheSameArguments) {
    // Names that a sentence does not use count zero in both languages and do no harm. A new
    // argument name must be added here, or it gets no marker and is not compared.
    static const QStringList argumentNames = {"date", "count", "days", "have", "matched", "months", "need", "needed",
                                              "negative", "total", "tracked", "undated", "without", "percent"};
    static const QRegularExpression latinLetter("[A-Za-z]");
    std::set<QString> sentences;
    // The cast relies on the enumerators running from 0 without gaps.
    for (std::size_t i = 0; i < enumCount<EngineMessageCode>(); ++i) {
        const auto code = static_cast<EngineMessageCode>(i);
        const std::string name = enumTextForm(code).toStdString();
        const QString englishBare = engineMessageText(AppLanguage::english, message(code));
        const QString arabicBare = engineMessageText(AppLanguage::arabic, message(code));
        EXPECT_FALSE(englishBare.trimmed().isEmpty()) << name;
        // Done on the bare sentence, because the markers used below contain Latin letters
        // themselves.
        EXPECT_FALSE(arabicBare.contains(latinLetter)) << name << ": " << arabicBare.toStdString();
        // Both languages share one set, so an Arabic text that merely repeats an English one is
        // caught as well.
        EXPECT_TRUE(sentences.insert(englishBare).second) << name << " repeats another code's English sentence";
        EXPECT_TRUE(sentences.insert(arabicBare).second) << name << " repeats another code's Arabic sentence";

        std::map<QString, EngineMessageArg> markers;
        // Text is inserted as it is, so even a date or a count can be replaced by a marker such as
        // ⟨date⟩ and found again in the result.
        for (const QString& argument : argumentNames) markers[argument] = QStringLiteral("⟨%1⟩").arg(argument);
        const QString english = engineMessageText(AppLanguage::english, message(code, markers));
        const QString arabic = engineMessageText(AppLanguage::arabic, message(code, markers));
        for (const QString& argument : argumentNames) {
            const QString marker = QStringLiteral("⟨%1⟩").arg(argument);
            // Counts are compared and not positions, since each language may order its arguments
            // differently.
            EXPECT_EQ(english.count(marker), arabic.count(marker)) << name << " / " << argument.toStdString();
        }
        for (const QString& text : {english, arabic}) {
            // The markers use angle brackets, so a brace found here comes from the sentence
            // itself, as a place that was not filled.
            EXPECT_FALSE(text.contains('{') || text.contains('}')) << name << ": " << text.toStdString();
        }
    }
}

}  // namespace

/*
 * Checks the exact English and Arabic wording that integrityTitle, integrityDetail, insightTitle
 * and insightDetail build from a kind and a map of named text arguments. Four tests walk a whole
 * enum: each hands a table of expected texts to expectEverySentence, which builds the items from
 * one shared argument map, compares both languages and then checks that no enum value was left
 * out. The other tests pass small maps of their own to reach what the shared one can't, such as
 * missing arguments, other decimal places or an unreadable amount. Rewording a sentence therefore
 * means changing its row here as well.
 */
#include "core/localization/insight_labels.h"
#include "core/localization/integrity_labels.h"
#include "core/localization/accounting_labels.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// An Arabic sentence holds each inserted value in a left-to-right isolate (U+2066 … U+2069).
#define ISO(value) "\u2066" value "\u2069"

// One table row: an enum value and the text expected for it in each language. The row holds no
// arguments, because expectEverySentence always uses sampleArguments(), so the texts must carry
// the values from there, for example "Bolt" wherever a sentence names the item.
template <class E>
struct SentenceCase {
    E value;
    // Both texts are compared whole, so spacing, punctuation and, in the insight tables, the
    // invisible isolate characters all count.
    QString english;
    QString arabic;
};

// Every argument any sentence reads; each sentence takes the ones it names and ignores the rest.
const QMap<QString, QString>& sampleArguments() {
    // Built on the first call and then shared. Some values are raw and some are ready to show:
    // "stored" is 1000 minor units, which a ledger sentence prints as 10.00, while "amount" is
    // already "1,250" and goes into a sentence unchanged. Changing a value here changes the
    // expected text of every row that names it.
    static const QMap<QString, QString> args = {
        {"action", "delete_budget"}, {"allocation", "12"}, {"amount", "1,250"}, {"average", "300"}, {"bill", "99"},
        {"count", "2"}, {"date", "12/3/2025"}, {"days", "45"}, {"entity", "31"}, {"first", "PUR-0001"},
        {"ids", "4, 9"}, {"item", "Bolt"}, {"ledger", "Al Rajhi Bank"}, {"level", "10"}, {"number", "PAY-0001"},
        {"operator", "2"}, {"qty", "7"}, {"recomputed", "1200"}, {"recorded", "900"}, {"second", "PUR-0002"}, {"shortfall", "3"},
        {"stored", "1000"}, {"sum", "50"}, {"total", "-150"}, {"type", "Payment"}, {"voucher", "SAL-0007"}};
    return args;
}

// How every disagreement with a posting record ends.
const QString kRecordRemedy = QStringLiteral(
    "A posted voucher never changes inside the app: a correction is a reversing voucher, and each posting and reversal is recorded. So the "
    "books were changed outside the app after the fact, even if the stored balances were made to agree. There is no automatic fix: compare "
    "the books with the latest backup in Backup & Restore (Ctrl+Alt+B) to establish what actually happened.");
// The Arabic ending, joined to the expected Arabic detail just as kRecordRemedy is to the English
// one. Neither begins with a space, so the text placed before them has to end with one.
const QString kRecordRemedyArabic = QStringLiteral(
    "لا يتغير المستند المرحّل داخل التطبيق أبداً: التصحيح يكون بمستند عكسي، ويُسجَّل كل ترحيل وكل عكس. لذا عُدّلت الدفاتر خارج التطبيق "
    "لاحقاً، حتى لو جُعلت الأرصدة المخزّنة متفقة. لا يوجد إصلاح تلقائي: قارن الدفاتر بآخر نسخة احتياطية من النسخ الاحتياطي والاستعادة "
    "(Ctrl+Alt+B) لتحديد ما حدث فعلاً.");

// Sets only the check and its arguments. The default argument serves direct calls; it is lost when
// the function is passed as a pointer, which is why expectEverySentence hands over the map itself.
// Passing {} gives a finding with no arguments at all, which is not the same as leaving the
// parameter out.
IntegrityFinding findingOf(IntegrityCheck check, QMap<QString, QString> args = sampleArguments()) {
    IntegrityFinding finding;
    finding.check = check;
    // args is this function's own copy, so moving out of it can't empty the shared static map.
    finding.args = std::move(args);
    return finding;
}

// The insight counterpart of findingOf. Its parameters follow the same pattern, an enum value and
// then a map by value, so that either function fits the make parameter of expectEverySentence.
Insight insightOf(InsightKind kind, QMap<QString, QString> args = sampleArguments()) {
    Insight insight;
    insight.kind = kind;
    insight.args = std::move(args);
    return insight;
}

// Takes the sentence function and the item builder as plain function pointers, so that one loop
// serves findings and insights alike. A sentence function must have exactly the two parameters
// shown; one with a further parameter needs a wrapper, even if that parameter has a default.
template <class E, class Item>
void expectEverySentence(QString (*sentence)(AppLanguage, const Item&), Item (*make)(E, QMap<QString, QString>),
                         const std::vector<SentenceCase<E>>& cases) {
    // A set rather than a counter, so a value listed twice counts once. Ten rows with one value
    // repeated give nine, and the repeat can't stand in for the value that is missing.
    std::set<E> covered;
    for (const auto& c : cases) {
        const Item item = make(c.value, sampleArguments());
        // EXPECT rather than ASSERT lets one run report every wrong sentence in the table. The
        // enum name goes into the message because all rows fail on the same two source lines.
        EXPECT_EQ(sentence(AppLanguage::english, item), c.english) << enumName(c.value).toStdString();
        EXPECT_EQ(sentence(AppLanguage::arabic, item), c.arabic) << enumName(c.value).toStdString();
        covered.insert(c.value);
    }
    // Ties the table to the enum: adding a value without adding its row makes the two counts
    // differ and fails the test.
    EXPECT_EQ(covered.size(), enumCount<E>());
}

// The "type" argument holds a voucher type's key, and the languages treat it differently. Arabic
// replaces "creditNote" with the label of that type, while English prints the key as it came.
TEST(IntegrityLabelsTest, TheArabicDuplicateTitleNamesTheVoucherTypeInArabic) {
    const IntegrityFinding finding = findingOf(IntegrityCheck::duplicateVoucherNumber,
                                               {{"number", "S-1"}, {"count", "2"}, {"type", "creditNote"}, {"ids", "3, 8"}});
    // The expected text is put together with voucherTypeLabel, so a new Arabic label for credit
    // notes doesn't break this test; only the words around it are fixed here.
    EXPECT_EQ(integrityTitle(AppLanguage::arabic, finding),
              QStringLiteral("رقم المستند \"S-1\" مكرّر في مستندات من نوع ") + voucherTypeLabel(AppLanguage::arabic, VoucherType::creditNote) + QStringLiteral(" (عدد المرات: 2)"));
    EXPECT_EQ(integrityTitle(AppLanguage::english, finding), QStringLiteral("Voucher number \"S-1\" is used 2 times for creditNote"));
}

TEST(IntegrityLabelsTest, EveryCheckHasItsTitle) {
    // Two rows depend on what the shared map holds. Its type is "Payment", which the Arabic title
    // prints unchanged, unlike "creditNote" in the test above. It has no "problem" entry, and the
    // posted voucher row shows the result: the wording for a total that differs.
    expectEverySentence<IntegrityCheck, IntegrityFinding>(integrityTitle, findingOf, {
        {IntegrityCheck::damagedFile,
         "The company file is damaged: restore a backup",
         "ملف الشركة تالف: استعد نسخة احتياطية"},
        {IntegrityCheck::trialBalance,
         "The Trial Balance does not balance",
         "ميزان المراجعة غير متوازن"},
        {IntegrityCheck::ledgerBalanceReconciliation,
         "\"Al Rajhi Bank\"'s stored balance disagrees with its posted history",
         "الرصيد المخزّن للحساب \"Al Rajhi Bank\" لا يتفق مع سجل قيوده المرحّلة"},
        {IntegrityCheck::voucherBalance,
         "Voucher \"SAL-0007\" does not balance",
         "المستند \"SAL-0007\" غير متوازن"},
        {IntegrityCheck::stockQuantityReconciliation,
         "\"Bolt\"'s stored quantity disagrees with its posted movements",
         "الكمية المخزّنة للصنف \"Bolt\" لا تتفق مع حركاته المرحّلة"},
        {IntegrityCheck::negativeStock,
         "\"Bolt\" has gone negative (oversold by 3)",
         "أصبح الصنف \"Bolt\" سالباً (بيع بزيادة قدرها 3)"},
        {IntegrityCheck::duplicateVoucherNumber,
         "Voucher number \"PAY-0001\" is used 2 times for Payment",
         "رقم المستند \"PAY-0001\" مكرّر في مستندات من نوع Payment (عدد المرات: 2)"},
        {IntegrityCheck::orphanedBillAllocation,
         "A bill settlement points at a bill that no longer exists",
         "تسوية فاتورة تشير إلى فاتورة لم تعد موجودة"},
        {IntegrityCheck::auditLogChain,
         "The tamper-evident audit log chain is broken",
         "سلسلة سجل التدقيق المقاومة للعبث مكسورة"},
        {IntegrityCheck::postedVoucherRecord,
         "Posted voucher \"SAL-0007\"'s total differs from the total it was posted with",
         "مجموع المستند المرحّل \"SAL-0007\" يختلف عن المجموع الذي رُحّل به"},
    });
}

TEST(IntegrityLabelsTest, EveryCheckHasItsDetail) {
    // integrityDetail also takes a number of decimal places, so its own type doesn't fit the
    // pointer that expectEverySentence expects. The lambda leaves that parameter at its default,
    // and the unary plus turns the lambda into a plain function pointer.
    const auto inTwoDecimals = +[](AppLanguage language, const IntegrityFinding& finding) { return integrityDetail(language, finding); };
    // Money arguments are minor units shown with two places: total -150 reads -1.50, sum 50 reads
    // 0.50 and recorded 900 reads 9.00. The stock row uses the same "stored" and "recomputed"
    // entries as quantities, so they stay 1000 and 1200. In the duplicate number row the Arabic
    // text also changes the comma inside the list of ids to the Arabic one.
    expectEverySentence<IntegrityCheck, IntegrityFinding>(inTwoDecimals, findingOf, {
        {IntegrityCheck::damagedFile,
         "SQLite's own check of this company's file found damaged pages, so none of its figures can be trusted and the other checks were not run. Writing to a damaged file can spread the damage: stop entering anything in this company, restore its latest backup in Backup & Restore (Ctrl+Alt+B), then enter again whatever was posted after that backup.",
         "وجد فحص قاعدة البيانات لملف هذه الشركة صفحات تالفة، فلا يمكن الوثوق بأي رقم فيه ولم تُشغَّل الفحوص الأخرى. قد تزيد الكتابة في ملف تالف التلف: توقف عن إدخال أي شيء في هذه الشركة، واستعد آخر نسخة احتياطية لها من النسخ الاحتياطي والاستعادة (Ctrl+Alt+B)، ثم أدخل من جديد ما رُحّل بعد تلك النسخة."},
        {IntegrityCheck::trialBalance,
         "Every ledger's balance should sum to exactly zero under double-entry, but the actual sum across all ledgers is -1.50. This should be structurally impossible through normal posting — it points at a bug or a database edit made outside the app.",
         "ينبغي أن يكون مجموع أرصدة كل الحسابات صفراً تماماً وفق القيد المزدوج، لكن المجموع الفعلي عبر كل الحسابات هو -1.50. هذا يُفترض أن يكون مستحيلاً بنيوياً عبر الترحيل الطبيعي — ويشير إلى خلل برمجي أو تعديل على قاعدة البيانات تم خارج التطبيق."},
        {IntegrityCheck::ledgerBalanceReconciliation,
         "The stored balance is 10.00, but recomputing from the opening balance plus every posted voucher entry gives 12.00. Every report that reads this ledger's balance directly (Trial Balance, Balance Sheet, Ledgers screen) is showing the wrong figure until this is corrected.",
         "الرصيد المخزّن هو 10.00، لكن إعادة الاحتساب من الرصيد الافتتاحي مضافاً إليه كل قيود المستندات المرحّلة تعطي 12.00. كل تقرير يقرأ رصيد هذا الحساب مباشرة يعرض رقماً خاطئاً إلى أن يُصحَّح هذا."},
        {IntegrityCheck::voucherBalance,
         "Its debit and credit lines sum to 0.50 instead of zero. Posting itself always rejects an unbalanced voucher, so this can only happen from a database edit made outside the app after the fact — there is no safe automatic fix, since which side is wrong isn't knowable from here. Reversing this voucher and re-entering it correctly is the safe path.",
         "مجموع بنوده المدينة والدائنة يساوي 0.50 بدلاً من صفر. الترحيل نفسه يرفض دائماً أي مستند غير متوازن، فلا يمكن أن يحدث هذا إلا بتعديل على قاعدة البيانات تم خارج التطبيق لاحقاً — ولا يوجد إصلاح تلقائي آمن، إذ لا يمكن معرفة أي الجانبين خاطئ من هنا. عكس هذا المستند وإعادة إدخاله بشكل صحيح هو المسار الآمن."},
        {IntegrityCheck::stockQuantityReconciliation,
         "The stored on-hand quantity is 1000, but recomputing from the opening quantity plus every posted inventory movement gives 1200. Stock Summary, Stock Ageing, and the Balance Sheet's Stock-in-Hand line all use this stored figure.",
         "الكمية المتوفرة المخزّنة هي 1000، لكن إعادة الاحتساب من الكمية الافتتاحية مضافاً إليها كل حركات المخزون المرحّلة تعطي 1200. ملخص المخزون وأعمار المخزون وسطر المخزون المتوفر في الميزانية العمومية كلها تستخدم هذا الرقم المخزّن."},
        {IntegrityCheck::negativeStock,
         "More has been sold or transferred out than was ever purchased or opened with. This is usually a data-entry problem (a sale posted before its matching purchase) rather than a bug — the valuation engine values the shortfall at the last known rate rather than throwing, so cost figures for this item may be less precise until the missing purchase is posted.",
         "بيع أو حُوّل خارجاً أكثر مما اشتُري أو افتُتح به. هذا عادةً مشكلة إدخال بيانات (بيع رُحّل قبل عملية الشراء المقابلة) لا خلل برمجي — ومحرك التقييم يقيّم العجز بآخر سعر معروف بدلاً من التوقف، فقد تكون أرقام التكلفة لهذا الصنف أقل دقة حتى تُرحّل عملية الشراء الناقصة."},
        {IntegrityCheck::duplicateVoucherNumber,
         "Two or more posted vouchers of the same type share this number (voucher IDs: 4, 9). This doesn't break any calculation, but it makes the number ambiguous on a printed document or when a customer quotes it back to you.",
         "يتشارك مستندان مرحّلان أو أكثر من النوع نفسه هذا الرقم (معرّفات المستندات: 4، 9). لا يُخل هذا بأي احتساب، لكنه يجعل الرقم ملتبساً على مستند مطبوع أو حين يذكره لك عميل."},
        {IntegrityCheck::orphanedBillAllocation,
         "Allocation #12 (from voucher #SAL-0007) references bill reference #99, which doesn't exist. The Outstanding Receivables/Payables report silently skips this allocation, so a bill it was meant to partially settle may show more outstanding than it should.",
         "التخصيص رقم 12 (من المستند رقم SAL-0007) يشير إلى مرجع الفاتورة رقم 99 وهو غير موجود. يتخطى تقرير الذمم المدينة والدائنة القائمة هذا التخصيص بصمت، فقد تظهر فاتورة كان يُفترض أن يسوّيها جزئياً بمبلغ قائم أكبر مما ينبغي."},
        {IntegrityCheck::auditLogChain,
         "Each compliance log entry is supposed to hash-chain to the one before it. Somewhere in that chain, an entry's recomputed hash no longer matches what was stored, or a link to the previous entry is missing — meaning a log entry (or the record it describes) was altered after the fact outside the app's own write path. There is no automatic fix for this one: it needs a human to establish what actually happened.",
         "يُفترض أن يرتبط كل قيد في سجل الالتزام بالقيد الذي يسبقه عبر سلسلة تجزئة. في مكان ما من تلك السلسلة، لم تعد التجزئة المُعاد احتسابها لأحد القيود تطابق ما هو مخزّن، أو أن الرابط إلى القيد السابق مفقود — ما يعني أن قيداً في السجل عُدّل لاحقاً خارج مسار الكتابة الخاص بالتطبيق. لا يوجد إصلاح تلقائي لهذه الحالة: تحتاج إلى إنسان يحدد ما حدث فعلاً."},
        {IntegrityCheck::postedVoucherRecord,
         "It was posted with a total of 9.00, but its lines in the books now total 10.00. " + kRecordRemedy,
         "رُحّل بمجموع 9.00، لكن مجموع بنوده في الدفاتر الآن 10.00. " + kRecordRemedyArabic},
    });
}

// A posted voucher at odds with the log's record of its posting: the title and the detail's
// opening say which way, in both languages.
TEST(IntegrityLabelsTest, EachDisagreementWithAPostingRecordHasItsOwnSentences) {
    // Plain character pointers keep the table short; the loop turns them into QString from UTF-8
    // when it compares.
    struct Case {
        // Goes into the finding as its "problem" argument, which selects the wording, and also
        // labels failures.
        const char* problem;
        const char* title;
        const char* arabicTitle;
        // Only the opening of the detail. The loop adds the remedy that all these cases share, so
        // a change to the remedy is made once, in the constants above.
        const char* detail;
        const char* arabicDetail;
    };
    // The problem also decides which arguments appear. "gone" is the one that shows the id, as (ID
    // 31), "number" shows the recorded number JV-1 beside the current JV-9, and "total" shows two
    // amounts. The other two name nothing but the voucher.
    const Case cases[] = {
        {"unrecorded", "Posted voucher \"JV-9\" has no record of its posting in the audit trail",
         "المستند المرحّل \"JV-9\" ليس له قيد ترحيل في سجل التدقيق",
         "The books hold this voucher as posted, but the audit trail has no record of it being posted or reversed. ",
         "تحتفظ الدفاتر بهذا المستند مرحّلاً، لكن سجل التدقيق لا يتضمن أي قيد بترحيله أو عكسه. "},
        {"notPosted", "Voucher \"JV-9\" was posted but is no longer posted", "المستند \"JV-9\" رُحّل لكنه لم يعد مرحّلاً",
         "The audit trail records this voucher as posted, but the books no longer hold it as posted. ",
         "يسجّل سجل التدقيق هذا المستند مرحّلاً، لكن الدفاتر لم تعد تحتفظ به مرحّلاً. "},
        {"gone", "Posted voucher \"JV-9\" is missing from the books", "المستند المرحّل \"JV-9\" مفقود من الدفاتر",
         "The audit trail records this voucher (ID 31) as posted, but it is no longer in the books, nor are its lines. ",
         "يسجّل سجل التدقيق هذا المستند (المعرّف 31) مرحّلاً، لكنه لم يعد في الدفاتر ولا بنوده. "},
        {"number", "Posted voucher \"JV-9\" was posted under another number", "المستند المرحّل \"JV-9\" رُحّل برقم آخر",
         "It was posted as \"JV-1\", but the books now number it \"JV-9\". ", "رُحّل بالرقم \"JV-1\"، لكن الدفاتر ترقّمه الآن \"JV-9\". "},
        {"total", "Posted voucher \"JV-9\"'s total differs from the total it was posted with",
         "مجموع المستند المرحّل \"JV-9\" يختلف عن المجموع الذي رُحّل به",
         "It was posted with a total of 4,500.00, but its lines in the books now total 4,600.00. ",
         "رُحّل بمجموع 4,500.00، لكن مجموع بنوده في الدفاتر الآن 4,600.00. "},
    };
    for (const Case& c : cases) {
        // Adds the problem to each failure message in this pass, since the same four assertions
        // run for all the cases.
        SCOPED_TRACE(c.problem);
        // "recorded" and "stored" change meaning with the problem. For "total" they are minor
        // units, so 450000 reads 4,500.00; otherwise they are filled with voucher numbers.
        // Wrapping both sides in QLatin1String compares the characters, where comparing the bare
        // pointers would not.
        const bool amounts = QLatin1String(c.problem) == QLatin1String("total");
        const IntegrityFinding finding =
            findingOf(IntegrityCheck::postedVoucherRecord, {{"problem", c.problem}, {"voucher", "JV-9"}, {"id", "31"},
                                                            {"recorded", amounts ? "450000" : "JV-1"}, {"stored", amounts ? "460000" : "JV-9"}});
        EXPECT_EQ(integrityTitle(AppLanguage::english, finding), QString::fromUtf8(c.title));
        EXPECT_EQ(integrityTitle(AppLanguage::arabic, finding), QString::fromUtf8(c.arabicTitle));
        EXPECT_EQ(integrityDetail(AppLanguage::english, finding), QString::fromUtf8(c.detail) + kRecordRemedy);
        EXPECT_EQ(integrityDetail(AppLanguage::arabic, finding), QString::fromUtf8(c.arabicDetail) + kRecordRemedyArabic);
    }
}

// An argument that isn't in the map becomes empty text, not an error or a visible placeholder, so
// a finding with incomplete data still gives a sentence.
TEST(IntegrityLabelsTest, MissingArgumentsLeaveEmptyPlaces) {
    const IntegrityFinding bare = findingOf(IntegrityCheck::negativeStock, {});
    EXPECT_EQ(integrityTitle(AppLanguage::english, bare), "\"\" has gone negative (oversold by )");
    // The same title with just the two arguments it names, which shows that it depends on no
    // others.
    EXPECT_EQ(integrityTitle(AppLanguage::english, findingOf(IntegrityCheck::negativeStock, {{"item", "Bolt"}, {"shortfall", "3"}})),
              "\"Bolt\" has gone negative (oversold by 3)");
    // A missing amount is left blank too, and not printed as 0.00. The 37 characters end with the
    // "in" of "instead", and the two spaces before it are the gap where the figure would stand.
    EXPECT_EQ(integrityDetail(AppLanguage::english, findingOf(IntegrityCheck::voucherBalance, {})).left(37),
              "Its debit and credit lines sum to  in");
    // The key takes no language: it is the enum value's name in lower case with underscores
    // between the words.
    EXPECT_EQ(integrityCheckKey(IntegrityCheck::stockQuantityReconciliation), "stock_quantity_reconciliation");
}

// The arguments carry minor units with no scale of their own, so the number of places passed in
// decides what the reader sees. These checks look only at the part around the figure, because
// EveryCheckHasItsDetail already fixes the full wording.
TEST(IntegrityLabelsTest, AmountsFollowTheBaseCurrencysDecimalPlaces) {
    const IntegrityFinding ledger = findingOf(IntegrityCheck::ledgerBalanceReconciliation, {{"stored", "-50000"}, {"recomputed", "7"}});
    // At three places -50000 splits into 50 and 000, and 7 is filled up with zeros to 0.007.
    EXPECT_TRUE(integrityDetail(AppLanguage::english, ledger, 3).startsWith("The stored balance is -50.000, but recomputing from the opening balance plus every posted voucher entry gives 0.007."));
    // With no places the decimal point goes as well, and the same digits become a grouped whole
    // number.
    EXPECT_TRUE(integrityDetail(AppLanguage::english, ledger, 0).startsWith("The stored balance is -50,000, but"));
    // A person reads these sentences: large amounts come grouped by thousands, never as a bare run of digits.
    const IntegrityFinding large = findingOf(IntegrityCheck::voucherBalance, {{"sum", "-123456789"}});
    // No places are given, so the default of two applies: the last two digits, 89, become the
    // fraction and 1234567 is grouped in threes.
    EXPECT_TRUE(integrityDetail(AppLanguage::english, large).startsWith("Its debit and credit lines sum to -1,234,567.89 instead of zero."));
    // The Arabic sentence shows the figure in the same Western digits and separators as the
    // English one.
    EXPECT_TRUE(integrityDetail(AppLanguage::arabic, large).startsWith("مجموع بنوده المدينة والدائنة يساوي -1,234,567.89 بدلاً من صفر."));
    // A figure that is not a whole number of minor units is shown as it came, never read as zero.
    const IntegrityFinding odd = findingOf(IntegrityCheck::trialBalance, {{"total", "12a"}});
    EXPECT_TRUE(integrityDetail(AppLanguage::english, odd).contains("across all ledgers is 12a."));
}

// Unlike the integrity sentences, the Arabic insight sentences wrap their inserted values in
// isolates, which keep a Latin name or a number in its own order inside right-to-left text. The
// title for auditActionOther is the exception: it is the action alone, with no Arabic around it,
// and has no isolates.
TEST(InsightLabelsTest, EveryKindHasItsTitle) {
    // ISO expands to neighbouring string literals that are joined at compile time, so it accepts
    // only a literal. The two overdue kinds share one title here; their details tell them apart.
    expectEverySentence<InsightKind, Insight>(insightTitle, insightOf, {
        {InsightKind::cashFlowWarning,
         "Cash flow warning: Al Rajhi Bank",
         "تحذير تدفق نقدي: " ISO("Al Rajhi Bank")},
        {InsightKind::unusualAmount,
         "Unusual amount on Al Rajhi Bank",
         "مبلغ غير معتاد على " ISO("Al Rajhi Bank")},
        {InsightKind::possibleOverdue,
         "Possible overdue: Al Rajhi Bank",
         "تأخر محتمل: " ISO("Al Rajhi Bank")},
        {InsightKind::possibleOverdueSinceOpening,
         "Possible overdue: Al Rajhi Bank",
         "تأخر محتمل: " ISO("Al Rajhi Bank")},
        {InsightKind::possibleDuplicate,
         "Possible duplicate on Al Rajhi Bank",
         "تكرار محتمل على " ISO("Al Rajhi Bank")},
        {InsightKind::stockDepletion,
         "Running low: Bolt",
         "المخزون ينفد: " ISO("Bolt")},
        {InsightKind::reorderLevel,
         "At or below reorder level: Bolt",
         "عند حد إعادة الطلب أو أقل: " ISO("Bolt")},
        {InsightKind::duplicateWarningOverridden,
         "Duplicate warning overridden — voucher #31",
         "تم تجاوز تحذير التكرار — المستند رقم " ISO("31")},
        {InsightKind::approvalRejected,
         "Approval rejected — request #31",
         "رُفض الاعتماد — الطلب رقم " ISO("31")},
        {InsightKind::auditActionOther,
         "delete_budget",
         "delete_budget"},
    });
}

// Insight arguments arrive ready to show, so the amount "1,250" and the date "12/3/2025" are
// inserted as they are, where integrityDetail would format minor units.
TEST(InsightLabelsTest, EveryKindHasItsDetail) {
    // The 90 days and 48 hours belong to the sentences and are not arguments, so the Arabic text
    // writes them in Arabic digits and without isolates. The last three kinds share one detail,
    // the operator and the date, and differ only in their titles.
    expectEverySentence<InsightKind, Insight>(insightDetail, insightOf, {
        {InsightKind::cashFlowWarning,
         "At the last 90 days' average burn rate, Al Rajhi Bank is projected to go negative around 12/3/2025.",
         "بمتوسط معدل الصرف خلال آخر ٩٠ يوماً، يُتوقع أن يصبح " ISO("Al Rajhi Bank") " سالباً حوالي " ISO("12/3/2025") "."},
        {InsightKind::unusualAmount,
         "Voucher SAL-0007 posted 1,250, more than three standard deviations above this ledger's recent average of 300.",
         "رحّل المستند " ISO("SAL-0007") " مبلغ " ISO("1,250") "، أي أكثر من ثلاثة انحرافات معيارية فوق متوسط هذا الحساب الأخير البالغ " ISO("300") "."},
        {InsightKind::possibleOverdue,
         "No activity in 45 days, balance of 1,250 outstanding.",
         "لا نشاط منذ " ISO("45") " يوماً، ورصيد " ISO("1,250") " ما زال قائماً."},
        {InsightKind::possibleOverdueSinceOpening,
         "A balance of 1,250 has been outstanding since opening.",
         "رصيد " ISO("1,250") " قائم منذ الافتتاح."},
        {InsightKind::possibleDuplicate,
         "Vouchers PUR-0001 and PUR-0002 both post 1,250 to Al Rajhi Bank within 48 hours.",
         "المستندان " ISO("PUR-0001") " و" ISO("PUR-0002") " يرحّلان معاً " ISO("1,250") " إلى " ISO("Al Rajhi Bank") " خلال ٤٨ ساعة."},
        {InsightKind::stockDepletion,
         "At the last 90 days' average consumption, Bolt is projected to run out around 12/3/2025 (7 on hand).",
         "بمتوسط الاستهلاك خلال آخر ٩٠ يوماً، يُتوقع نفاد " ISO("Bolt") " حوالي " ISO("12/3/2025") " (المتوفر " ISO("7") ")."},
        {InsightKind::reorderLevel,
         "7 on hand, at or below the reorder level of 10 you set for this item.",
         "المتوفر " ISO("7") "، عند حد إعادة الطلب " ISO("10") " الذي حددته لهذا الصنف أو أقل منه."},
        {InsightKind::duplicateWarningOverridden,
         "Operator #2 on 12/3/2025.",
         "المشغّل رقم " ISO("2") " بتاريخ " ISO("12/3/2025") "."},
        {InsightKind::approvalRejected,
         "Operator #2 on 12/3/2025.",
         "المشغّل رقم " ISO("2") " بتاريخ " ISO("12/3/2025") "."},
        {InsightKind::auditActionOther,
         "Operator #2 on 12/3/2025.",
         "المشغّل رقم " ISO("2") " بتاريخ " ISO("12/3/2025") "."},
    });
}

TEST(InsightLabelsTest, MissingArgumentsLeaveEmptyPlaces) {
    // An empty value gets no isolate pair. The expected text stops right after the colon and
    // space, so a stray invisible pair would fail the comparison.
    EXPECT_EQ(insightTitle(AppLanguage::arabic, insightOf(InsightKind::stockDepletion, {})), "المخزون ينفد: ");
    // The words around the gap stay as they are, which leaves two spaces in a row.
    EXPECT_EQ(insightDetail(AppLanguage::english, insightOf(InsightKind::possibleOverdueSinceOpening, {})),
              "A balance of  has been outstanding since opening.");
    // This title consists of the action argument and nothing else, so without it the whole title
    // is empty.
    EXPECT_EQ(insightTitle(AppLanguage::english, insightOf(InsightKind::auditActionOther, {})), "");
}

}  // namespace

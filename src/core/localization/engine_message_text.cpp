/*
 * Turns an engine message, a code plus named arguments, into an English or Arabic sentence. The
 * code picks an entry from a fixed table, the language picks one of its two patterns, and a single
 * left-to-right pass copies the pattern while replacing each name in braces with the argument of
 * that name. Arguments are turned to text by their kind before they go in. The table is indexed by
 * the code's numeric value, so its order has to follow the enum, and a mismatch is caught at
 * lookup and thrown. The constant table is the sole shared state.
 */
#include "core/localization/engine_message_text.h"

#include "core/localization/bidi_isolate.h"
#include "core/localization/bilingual_text.h"

#include <QDate>

#include <array>
#include <cmath>
#include <stdexcept>

namespace {

// One row of the table. The code is stored beside its sentences although the row's position
// already implies it, because that copy is what lets the lookup notice a row that was inserted,
// removed or moved out of step with the enum.
struct CodeSentences {
    EngineMessageCode code;
    // Patterns, not finished text. The two languages of a row use the same names in braces, so one
    // set of arguments fills either. A renamed place has to change in both, and wherever the
    // argument is supplied.
    BilingualText sentences;
};

// Every code's two sentences, in the codes' order. An argument stands in braces where the
// language's word order puts it; the pieces around it are used exactly as written.
const std::array<CodeSentences, EnumTraits<EngineMessageCode>::names.size()>& sentenceTable() {
    // Built on the first call, once even if threads race for it. The length comes from the number
    // of names the enum has, so a surplus row does not compile. A missing row does compile: the
    // tail is value-initialised with code 0 and empty sentences, and the lookup throws for the
    // code that lands there. A new code therefore needs its row at the same position as in the
    // enum.
    static const std::array<CodeSentences, EnumTraits<EngineMessageCode>::names.size()> table{{
        {EngineMessageCode::cashNoGroupFlagged,
         {QStringLiteral(u"No ledger group is flagged \"Cash or bank\", so there is nothing to total. Open Ledgers, select the group your cash and bank ledgers sit under, and tick \"Cash or bank\" on it."),
          QStringLiteral(u"لا توجد مجموعة حسابات معلَّمة \"نقد أو بنك\"، فلا شيء يُجمع. افتح الحسابات، واختر المجموعة التي تقع تحتها حسابات النقد والبنك، وفعّل \"نقد أو بنك\" عليها.")}},
        {EngineMessageCode::cashPositionCalculation,
         {QStringLiteral(u"Closing balance of every ledger whose group is flagged \"Cash or bank\", as at {date}."),
          QStringLiteral(u"الرصيد الختامي لكل حساب تكون مجموعته معلَّمة \"نقد أو بنك\"، حتى تاريخ {date}.")}},
        {EngineMessageCode::receivablesCalculation,
         {QStringLiteral(u"Sum of the outstanding amount of every open receivable bill as at {date}. Outstanding is the original bill less every allocation posted against it."),
          QStringLiteral(u"مجموع المبالغ المستحقة لكل فاتورة ذمم مدينة مفتوحة حتى تاريخ {date}. المستحق هو مبلغ الفاتورة الأصلي مطروحًا منه كل تخصيص مرحَّل عليها.")}},
        {EngineMessageCode::payablesCalculation,
         {QStringLiteral(u"Sum of the outstanding amount of every open payable bill as at {date}. Outstanding is the original bill less every allocation posted against it."),
          QStringLiteral(u"مجموع المبالغ المستحقة لكل فاتورة ذمم دائنة مفتوحة حتى تاريخ {date}. المستحق هو مبلغ الفاتورة الأصلي مطروحًا منه كل تخصيص مرحَّل عليها.")}},
        {EngineMessageCode::overdueReceivablesCalculation,
         {QStringLiteral(u"Sum of the outstanding amount of every open receivable bill that is past due as at {date}. A bill with no due date is aged from its bill date."),
          QStringLiteral(u"مجموع المبالغ المستحقة لكل فاتورة ذمم مدينة مفتوحة تجاوزت تاريخ استحقاقها حتى {date}. الفاتورة التي لا تاريخ استحقاق لها يُحسب عمرها من تاريخ الفاتورة.")}},
        {EngineMessageCode::overduePayablesCalculation,
         {QStringLiteral(u"Sum of the outstanding amount of every open payable bill that is past due as at {date}. A bill with no due date is aged from its bill date."),
          QStringLiteral(u"مجموع المبالغ المستحقة لكل فاتورة ذمم دائنة مفتوحة تجاوزت تاريخ استحقاقها حتى {date}. الفاتورة التي لا تاريخ استحقاق لها يُحسب عمرها من تاريخ الفاتورة.")}},
        {EngineMessageCode::undatedBillsAgedFromBillDate,
         {QStringLiteral(u"{count} open bill(s) have no due date, so they are aged from their bill date and counted here."),
          QStringLiteral(u"عدد الفواتير المفتوحة بلا تاريخ استحقاق: {count}، لذلك يُحسب عمرها من تاريخ الفاتورة وتُدرج هنا.")}},
        {EngineMessageCode::noProfitToReport,
         {QStringLiteral(u"No income or expense has been posted, so there is no profit to report."),
          QStringLiteral(u"لم تُرحَّل أي إيرادات أو مصروفات، فلا يوجد ربح للإبلاغ عنه.")}},
        {EngineMessageCode::netProfitCalculation,
         {QStringLiteral(u"Total income less cost of goods sold less total expenses, from posted vouchers, as at {date}."),
          QStringLiteral(u"إجمالي الإيرادات مطروحًا منه تكلفة البضاعة المباعة وإجمالي المصروفات، من السندات المرحَّلة، حتى تاريخ {date}.")}},
        {EngineMessageCode::fewMonthsOfActivity,
         {QStringLiteral(u"Only {months} month(s) of posted activity: enough to state the figure, not enough to read a trend from it."),
          QStringLiteral(u"نشاط مرحَّل لمدة {months} شهر فقط: يكفي لذكر الرقم، ولا يكفي لقراءة اتجاه منه.")}},
        {EngineMessageCode::noCustomerLedgers,
         {QStringLiteral(u"No customer ledgers exist yet."),
          QStringLiteral(u"لا توجد حسابات عملاء بعد.")}},
        {EngineMessageCode::noSupplierLedgers,
         {QStringLiteral(u"No supplier ledgers exist yet."),
          QStringLiteral(u"لا توجد حسابات موردين بعد.")}},
        {EngineMessageCode::noCustomerLedgersTrackBills,
         {QStringLiteral(u"None of the {total} customer ledger(s) track bills individually, so this total is zero because nothing is tracked, not because nothing is owed."),
          QStringLiteral(u"لا يتتبع أيٌّ من حسابات العملاء ({total}) الفواتير كلًّا على حدة، لذا فهذا المجموع صفر لأن لا شيء متتبَّع، لا لأن أحدًا لا يدين بشيء.")}},
        {EngineMessageCode::noSupplierLedgersTrackBills,
         {QStringLiteral(u"None of the {total} supplier ledger(s) track bills individually, so this total is zero because nothing is tracked, not because nothing is due."),
          QStringLiteral(u"لا يتتبع أيٌّ من حسابات الموردين ({total}) الفواتير كلًّا على حدة، لذا فهذا المجموع صفر لأن لا شيء متتبَّع، لا لأن لا شيء مستحق.")}},
        {EngineMessageCode::someCustomerLedgersTrackBills,
         {QStringLiteral(u"{tracked} of {total} customer ledger(s) track bills; balances on the rest are not included here."),
          QStringLiteral(u"{tracked} من {total} من حسابات العملاء تتتبع الفواتير؛ أرصدة البقية غير مدرجة هنا.")}},
        {EngineMessageCode::someSupplierLedgersTrackBills,
         {QStringLiteral(u"{tracked} of {total} supplier ledger(s) track bills; balances on the rest are not included here."),
          QStringLiteral(u"{tracked} من {total} من حسابات الموردين تتتبع الفواتير؛ أرصدة البقية غير مدرجة هنا.")}},
        {EngineMessageCode::bankNeverReconciled,
         {QStringLiteral(u"No bank reconciliation has been run, so the cash figure reflects the books only and has not been checked against a bank statement."),
          QStringLiteral(u"لم تُجرَ أي تسوية بنكية، لذا فرقم النقد يعكس الدفاتر فقط ولم يُطابَق مع كشف حساب بنكي.")}},
        {EngineMessageCode::assumeOptimistic,
         {QStringLiteral(u"Optimistic: every customer is assumed to pay exactly on the due date."),
          QStringLiteral(u"متفائل: يُفترض أن كل عميل يدفع في تاريخ الاستحقاق تمامًا.")}},
        {EngineMessageCode::assumeExpected,
         {QStringLiteral(u"Expected: each customer is assumed to pay as late as they have on average."),
          QStringLiteral(u"متوقع: يُفترض أن كل عميل يتأخر في الدفع بقدر متوسط تأخره السابق.")}},
        {EngineMessageCode::assumeConservative,
         {QStringLiteral(u"Conservative: each customer is assumed to pay as late as their worst recorded payment, and a customer with no payment history is assumed to take {days} days beyond the due date."),
          QStringLiteral(u"متحفظ: يُفترض أن كل عميل يتأخر بقدر أسوأ دفعة مسجلة له، وأن العميل الذي لا سجل دفع له يتأخر {days} يومًا بعد تاريخ الاستحقاق.")}},
        {EngineMessageCode::assumeSupplierBillsOnDueDate,
         {QStringLiteral(u"Supplier bills are assumed paid on their due date."),
          QStringLiteral(u"يُفترض سداد فواتير الموردين في تاريخ استحقاقها.")}},
        {EngineMessageCode::assumeRecurringIncluded,
         {QStringLiteral(u"{count} recurring commitment(s) due in this window are included at their template amount."),
          QStringLiteral(u"الالتزامات المتكررة المستحقة في هذه الفترة ({count}) مدرجة بمبلغ قالبها.")}},
        {EngineMessageCode::assumeUninvoicedOrdersExcluded,
         {QStringLiteral(u"Sales orders that have not been invoiced are excluded, because an uninvoiced order is not yet money anyone owes."),
          QStringLiteral(u"أوامر البيع التي لم تصدر لها فاتورة مستبعدة، لأن الأمر غير المفوتر ليس مالًا مستحقًا على أحد بعد.")}},
        {EngineMessageCode::customersWithoutPaymentHistory,
         {QStringLiteral(u"{without} of {total} customer(s) with open bills have no settled history, so their payment timing is assumed rather than observed."),
          QStringLiteral(u"{without} من {total} من العملاء ذوي الفواتير المفتوحة لا سجل تسديد لهم، لذا فتوقيت دفعهم مفترض لا مرصود.")}},
        {EngineMessageCode::undatedBillsNotPlaced,
         {QStringLiteral(u"{count} open bill(s) have no due date and could not be placed on the timeline reliably."),
          QStringLiteral(u"عدد الفواتير المفتوحة بلا تاريخ استحقاق: {count}، ولم يمكن وضعها على الجدول الزمني بشكل موثوق.")}},
        {EngineMessageCode::noSettledBills,
         {QStringLiteral(u"This customer has no settled bills yet, so there is no payment behaviour to score."),
          QStringLiteral(u"لا توجد لهذا العميل فواتير مسددة بعد، فلا يوجد سلوك دفع لتقييمه.")}},
        {EngineMessageCode::settledBillsWithoutDueDates,
         {QStringLiteral(u"None of this customer’s {count} settled bill(s) had a due date, so payment timeliness cannot be measured. Set a credit period on the ledger to enable scoring."),
          QStringLiteral(u"لم يكن لأيٍّ من فواتير هذا العميل المسددة ({count}) تاريخ استحقاق، لذا لا يمكن قياس الالتزام بالمواعيد. حدّد فترة ائتمان على الحساب لتفعيل التقييم.")}},
        {EngineMessageCode::fewSettledBills,
         {QStringLiteral(u"{count} settled bill(s); {needed} or more give a dependable score."),
          QStringLiteral(u"عدد الفواتير المسددة: {count}؛ يلزم {needed} أو أكثر لتقييم يُعتمد عليه.")}},
        {EngineMessageCode::someSettledBillsUndated,
         {QStringLiteral(u"{undated} of {total} settled bill(s) had no due date and were left out of the timeliness measures."),
          QStringLiteral(u"{undated} من {total} من الفواتير المسددة بلا تاريخ استحقاق، واستُبعدت من مقاييس الالتزام بالمواعيد.")}},
        {EngineMessageCode::tooLittleHistory,
         {QStringLiteral(u"Only {have} prior period(s) of history; at least {need} are needed before any comparison is meaningful."),
          QStringLiteral(u"عدد الفترات السابقة المتاحة {have} فقط؛ يلزم {need} على الأقل قبل أن تكون أي مقارنة ذات معنى.")}},
        {EngineMessageCode::statisticalMethodsDisagree,
         {QStringLiteral(u"The standard score and the inter-quartile test disagree, which usually means one past period is itself unusual."),
          QStringLiteral(u"الدرجة المعيارية واختبار المدى الربيعي غير متفقين، وهذا يعني عادةً أن إحدى الفترات السابقة غير اعتيادية بحد ذاتها.")}},
        {EngineMessageCode::tooFewPeriodsForStatistics,
         {QStringLiteral(u"{have} prior period(s): enough to compare against an average, but below the {need} needed to call a deviation statistically unusual."),
          QStringLiteral(u"عدد الفترات السابقة {have}: يكفي للمقارنة بمتوسط، لكنه أقل من {need} اللازمة لوصف انحراف بأنه غير اعتيادي إحصائيًا.")}},
        {EngineMessageCode::identicalHistory,
         {QStringLiteral(u"Every prior period is identical, so any change looks infinite. Compared on percentage only."),
          QStringLiteral(u"كل الفترات السابقة متطابقة، لذا يبدو أي تغيير لا نهائيًا. قورن بالنسبة المئوية فقط.")}},
        {EngineMessageCode::noStockSold,
         {QStringLiteral(u"No stock item has been sold in this period."),
          QStringLiteral(u"لم يُبع أي صنف مخزني في هذه الفترة.")}},
        {EngineMessageCode::soldWithoutCost,
         {QStringLiteral(u"No cost could be computed: this item was sold with no recorded purchase behind it, so its margin cannot be stated."),
          QStringLiteral(u"تعذر حساب التكلفة: بيع هذا الصنف دون شراء مسجل يسبقه، لذا لا يمكن ذكر هامشه.")}},
        {EngineMessageCode::fewMovements,
         {QStringLiteral(u"Based on fewer than three movements, so one unusual sale moves the whole figure."),
          QStringLiteral(u"مبني على أقل من ثلاث حركات، لذا فعملية بيع واحدة غير اعتيادية تحرك الرقم كله.")}},
        {EngineMessageCode::customerHasNoMovements,
         {QStringLiteral(u"This customer has no stock movements, so no margin can be computed."),
          QStringLiteral(u"لا توجد حركات مخزون لهذا العميل، فلا يمكن حساب هامش.")}},
        {EngineMessageCode::customerCostAveraged,
         {QStringLiteral(u"Customer cost uses each item’s average cost for the period, not the specific cost layers that customer drew from."),
          QStringLiteral(u"تكلفة العميل تستخدم متوسط تكلفة كل صنف في الفترة، لا طبقات التكلفة المحددة التي سحب منها ذلك العميل.")}},
        {EngineMessageCode::fewLines,
         {QStringLiteral(u"Based on fewer than three lines."),
          QStringLiteral(u"مبني على أقل من ثلاثة أسطر.")}},
        {EngineMessageCode::singleEarlierPurchase,
         {QStringLiteral(u"The baseline is a single earlier purchase, so this is a comparison of two prices rather than a trend."),
          QStringLiteral(u"خط الأساس عملية شراء سابقة واحدة، لذا فهذه مقارنة بين سعرين لا اتجاه.")}},
        {EngineMessageCode::fewEarlierPurchases,
         {QStringLiteral(u"Only {count} earlier purchase(s) form the baseline."),
          QStringLiteral(u"خط الأساس مكوّن من {count} عملية شراء سابقة فقط.")}},
        {EngineMessageCode::identicalEarlierRates,
         {QStringLiteral(u"Every earlier purchase was at an identical rate, so any change looks abrupt."),
          QStringLiteral(u"كل عمليات الشراء السابقة كانت بسعر متطابق، لذا يبدو أي تغيير مفاجئًا.")}},
        {EngineMessageCode::pulseExpenseNeedsBudget,
         {QStringLiteral(u"Expense control needs a budget to measure spending against, and none is set for the current period."),
          QStringLiteral(u"ضبط المصروفات يحتاج إلى موازنة لقياس الإنفاق عليها، ولا توجد موازنة للفترة الحالية.")}},
        {EngineMessageCode::pulsePayablesNeedsTerms,
         {QStringLiteral(u"Payables health needs supplier payment terms, which are recorded per party rather than as a company-wide standard."),
          QStringLiteral(u"صحة الذمم الدائنة تحتاج إلى شروط دفع الموردين، وهي مسجلة لكل طرف لا كمعيار على مستوى الشركة.")}},
        {EngineMessageCode::pulseNoCashLedgers,
         {QStringLiteral(u"No ledger is flagged as cash or bank, so the cash position cannot be read."),
          QStringLiteral(u"لا يوجد حساب معلَّم كنقد أو بنك، لذا لا يمكن قراءة المركز النقدي.")}},
        {EngineMessageCode::pulseProfitabilityNotVisible,
         {QStringLiteral(u"Profitability is not visible to this role."),
          QStringLiteral(u"الربحية غير ظاهرة لهذا الدور.")}},
        {EngineMessageCode::pulseNothingSold,
         {QStringLiteral(u"Nothing has been sold yet, so there is no margin to measure."),
          QStringLiteral(u"لم يُبع شيء بعد، فلا يوجد هامش لقياسه.")}},
        {EngineMessageCode::pulseReceivablesNotVisible,
         {QStringLiteral(u"Receivables are not visible to this role."),
          QStringLiteral(u"الذمم المدينة غير ظاهرة لهذا الدور.")}},
        {EngineMessageCode::pulseNothingOwed,
         {QStringLiteral(u"Nothing is owed to the business, so there is no receivables position."),
          QStringLiteral(u"لا شيء مستحق للمنشأة، فلا يوجد مركز للذمم المدينة.")}},
        {EngineMessageCode::pulseCustomerBalancesNotVisible,
         {QStringLiteral(u"Customer balances are not visible to this role."),
          QStringLiteral(u"أرصدة العملاء غير ظاهرة لهذا الدور.")}},
        {EngineMessageCode::pulseConcentrationNeedsTwoCustomers,
         {QStringLiteral(u"Concentration needs at least two customers to compare."),
          QStringLiteral(u"قياس التركّز يحتاج إلى عميلين على الأقل للمقارنة.")}},
        {EngineMessageCode::pulseNoBalancesToCompare,
         {QStringLiteral(u"No outstanding balances to compare."),
          QStringLiteral(u"لا توجد أرصدة مستحقة للمقارنة.")}},
        {EngineMessageCode::pulseNoStock,
         {QStringLiteral(u"This business holds no stock, so inventory health does not apply."),
          QStringLiteral(u"هذه المنشأة لا تحتفظ بمخزون، لذا لا تنطبق صحة المخزون.")}},
        {EngineMessageCode::pulseNoStatementImported,
         {QStringLiteral(u"No bank statement has been imported, so there is nothing to reconcile."),
          QStringLiteral(u"لم يُستورد أي كشف حساب بنكي، فلا شيء لتسويته.")}},
        {EngineMessageCode::pulseNoPayables,
         {QStringLiteral(u"No payables outstanding."),
          QStringLiteral(u"لا توجد ذمم دائنة مستحقة.")}},
        {EngineMessageCode::pulseCashCoversPayables,
         {QStringLiteral(u"Cash covers {percent}% of payables."),
          QStringLiteral(u"النقد يغطي {percent}% من الذمم الدائنة.")}},
        {EngineMessageCode::pulseGrossMargin,
         {QStringLiteral(u"Gross margin {percent}%."),
          QStringLiteral(u"هامش الربح الإجمالي {percent}%.")}},
        {EngineMessageCode::pulseReceivablesWithinTerms,
         {QStringLiteral(u"{percent}% of receivables are within terms."),
          QStringLiteral(u"{percent}% من الذمم المدينة ضمن شروط الدفع.")}},
        {EngineMessageCode::pulseLargestCustomerShare,
         {QStringLiteral(u"Largest customer is {percent}% of receivables."),
          QStringLiteral(u"أكبر عميل يمثل {percent}% من الذمم المدينة.")}},
        {EngineMessageCode::pulseNoNegativeStock,
         {QStringLiteral(u"No stock item is negative."),
          QStringLiteral(u"لا يوجد صنف مخزني برصيد سالب.")}},
        {EngineMessageCode::pulseNegativeStock,
         {QStringLiteral(u"{negative} of {total} stock items are negative."),
          QStringLiteral(u"{negative} من {total} من الأصناف المخزنية برصيد سالب.")}},
        {EngineMessageCode::pulseStatementLinesMatched,
         {QStringLiteral(u"{matched} of {total} statement lines matched."),
          QStringLiteral(u"طوبق {matched} من {total} من أسطر كشف الحساب.")}},
        {EngineMessageCode::auditNoApprovalThresholds,
         {QStringLiteral(u"No approval thresholds are configured, so there is no limit to split under."),
          QStringLiteral(u"لا توجد حدود اعتماد مهيأة، فلا يوجد حد يمكن التجزئة تحته.")}},
        {EngineMessageCode::auditNoPostingTimestamps,
         {QStringLiteral(u"No voucher carries a posting timestamp, so when it was entered cannot be established."),
          QStringLiteral(u"لا يحمل أي سند وقت ترحيل، لذا لا يمكن تحديد متى أُدخل.")}},
    }};
    // A reference to the static array, which outlives the call, so the caller may hold references
    // to a row and its sentences without copying them.
    return table;
}

// Gives an argument's plain text, before any isolate is put around it. std::visit calls the
// overload for the kind the variant holds, so the kind chosen by the producer decides the format:
// a count sent as an integer reads 3, while the same figure sent as a double reads 3.0.
QString argumentText(const EngineMessageArg& arg) {
    struct Visitor {
        // The moment is moved to the computer's time zone before its time of day is dropped. In a
        // zone three hours ahead of UTC, 2025-03-07 22:30 UTC reads 2025-03-08; taking the date
        // first would give the day before. An invalid date-time ends as an empty string.
        QString operator()(const QDateTime& v) const { return v.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")); }
        // QString::number does not follow the user's locale, so 12345 reads the same in both
        // languages.
        QString operator()(std::int64_t v) const { return QString::number(v); }
        // Rounds in tenths itself and leaves the formatter nothing to round. 12.5 becomes 125
        // tenths and reads 12.5; 80 becomes 800 and reads 80.0, since the one decimal is kept even
        // when it is zero.
        QString operator()(double v) const {
            // Halves go away from zero, as everywhere else in the analyses (37.25 reads 37.3), and a
            // figure that rounds to nothing carries no minus sign.
            const double tenths = std::round(v * 10.0);
            // For -0.04 the rounding of -0.4 tenths gives a negative zero. Negative zero compares
            // equal to 0.0, so the test catches it and 0.0 is printed instead of -0.0. A value
            // such as -0.06 gives -1 tenth and keeps its sign as -0.1.
            return QString::number(tenths == 0.0 ? 0.0 : tenths / 10.0, 'f', 1);
        }
        QString operator()(const QString& v) const { return v; }
    };
    return std::visit(Visitor{}, arg);
}

}  // namespace

// Both checks come before any text is built, so a caller gets a whole sentence or an exception.
// Arguments the pattern does not name are ignored. A place whose argument is absent loses its
// braces and gets nothing: "Gross margin {percent}%." without percent reads "Gross margin %."
QString engineMessageText(AppLanguage language, const EngineMessage& message) {
    // The code's numeric value is the index, which holds as long as the enum counts up from zero
    // without gaps. at() checks the range, so a value beyond the table, such as one cast from a
    // bad number, throws std::out_of_range instead of reading past the end.
    const CodeSentences& entry = sentenceTable().at(static_cast<std::size_t>(message.code));
    // Guards against a shifted table. If two rows were swapped, each of their codes would find the
    // other's row, and without this test the reader would get a fluent but wrong explanation.
    // Codes whose rows are in place keep working.
    if (entry.code != message.code) throw std::logic_error("The message sentences are out of the codes' order");
    const QString& pattern = entry.sentences.in(language);
    // One pass over the sentence, so an argument's own text is never read as a place to fill.
    QString text;
    // Room for the pattern plus a little for the values. It is an estimate that saves
    // reallocations, not a limit: the string still grows when arguments need more.
    text.reserve(pattern.size() + 16);
    // Index of the first pattern character not yet dealt with. What stands before it is already in
    // text, with its places filled, and it moves past a whole place at a time.
    qsizetype from = 0;
    // Traced on "{tracked} of {total} customer ledger(s)": the first turn finds braces at 0 and 8,
    // copies nothing, fills tracked and sets from to 9. The second finds them at 13 and 19, copies
    // the four characters " of ", fills total and sets from to 20. The third finds no brace and
    // leaves. A pattern that ends in a place would leave from equal to the size, which ends the
    // loop too.
    while (from < pattern.size()) {
        const qsizetype open = pattern.indexOf(QLatin1Char('{'), from);
        // No place is left, or the sentence had none, as with noCustomerLedgers. The rest is
        // copied after the loop, so leaving here loses nothing.
        if (open < 0) break;
        // Looking from the opening brace pairs it with its own closing one. The sentences in the
        // table close each brace they open, and the loop depends on that: indexOf gives -1 when
        // nothing is found, and the step past close would then put from back at 0. Places cannot
        // be nested, and an opening brace cannot be used as ordinary text in a sentence.
        const qsizetype close = pattern.indexOf(QLatin1Char('}'), open);
        text += QStringView(pattern).mid(from, open - from);
        // The name without its braces: for open 13 and close 19 it takes five characters from 14,
        // which is total. It is matched exactly, so case and spaces inside the braces count.
        const QString name = pattern.mid(open + 1, close - open - 1);
        // The value is formatted first and isolated second, so that in Arabic a date keeps its own
        // order inside right-to-left text. The isolate goes around the value alone; a percent sign
        // after the place belongs to the sentence and stays outside. A name with no argument adds
        // nothing, not even an empty isolate.
        if (const auto found = message.args.find(name); found != message.args.end()) text += isolatedIn(language, argumentText(found->second));
        from = close + 1;
    }
    // Copies what follows the last place, or the whole sentence when it has none. With from equal
    // to the size this adds an empty piece.
    text += QStringView(pattern).mid(from);
    return text;
}

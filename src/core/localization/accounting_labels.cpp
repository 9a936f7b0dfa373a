/*
 * Turns enumeration values and month numbers into the English or Arabic words shown on screen.
 * Each table is a constant built on the first call of its function, with one bilingual text per
 * row. The label functions pass a table and a value to labelOf, which picks the row by position,
 * and the language then selects the text. Months go through monthName instead, because they are
 * plain numbers that may be out of range. A row's position is its only link to its value, so the
 * rows must stay in the order of the enumeration.
 */
#include "core/localization/accounting_labels.h"

#include "core/localization/bilingual_text.h"

#include <array>

namespace {

// One row per value in declaration order; the assertions keep each table as long as its enumeration.
template <class E, std::size_t N>
const BilingualText& labelOf(const std::array<BilingualText, N>& table, E value) {
    // Catches a missing or surplus row but not a wrong order: a fifth operator role without a row
    // stops the build, while two swapped rows compile and show each other's words.
    static_assert(N == enumCount<E>());
    // The value must be a declared enumerator, because the array does not check its index. The
    // reference stays valid since the tables are static.
    return table[enumIndex(value)];
}

// The comment after each row names its enumerator and is the means of checking the order by eye.
// The phrases continue a sentence, so only abbreviations such as PINs and ZATCA keep their
// capitals. Adding the first operator has a row of its own, apart from adding operators in
// general.
const auto& guardedActions() {
    // The length is taken from the rows written, which is what lets the assertion in labelOf
    // compare it with the enumeration. The deduced return type carries that length, so a new row
    // needs no other change here.
    static const auto table = std::to_array<BilingualText>({
        {"add currencies", "إضافة العملات"},  // addCurrencies
        {"add employees", "إضافة الموظفين"},  // addEmployees
        {"add an operator when the company has no owner", "إضافة مشغّل والشركة بلا مالك"},  // addFirstOperator
        {"add fixed assets", "إضافة الأصول الثابتة"},  // addFixedAssets
        {"add operators", "إضافة المشغّلين"},  // addOperators
        {"attach files to vouchers", "إرفاق ملفات بالمستندات"},  // attachFiles
        {"back up the books", "النسخ الاحتياطي للدفاتر"},  // backUpBooks
        {"change approval limits", "تغيير حدود الموافقة"},  // changeApprovalLimits
        {"change bills of materials", "تغيير قوائم المواد"},  // changeBillsOfMaterials
        {"change company settings", "تغيير إعدادات الشركة"},  // changeCompanySettings
        {"change cost centres", "تغيير مراكز التكلفة"},  // changeCostCentres
        {"change currencies", "تغيير العملات"},  // changeCurrencies
        {"change ledger groups", "تغيير مجموعات الحسابات"},  // changeLedgerGroups
        {"change operator roles", "تغيير أدوار المشغّلين"},  // changeOperatorRoles
        {"change customer and supplier details", "تغيير بيانات العملاء والموردين"},  // changePartyDetails
        {"change pay", "تغيير الأجور"},  // changePay
        {"change recurring vouchers", "تغيير المستندات المتكررة"},  // changeRecurringVouchers
        {"change stock items", "تغيير الأصناف"},  // changeStockItems
        {"close the fiscal year", "إقفال السنة المالية"},  // closeFiscalYear
        {"create cost centres", "إنشاء مراكز التكلفة"},  // createCostCentres
        {"create ledger groups", "إنشاء مجموعات الحسابات"},  // createLedgerGroups
        {"create ledgers", "إنشاء الحسابات"},  // createLedgers
        {"create stock locations", "إنشاء المواقع"},  // createLocations
        {"create recurring vouchers", "إنشاء المستندات المتكررة"},  // createRecurringVouchers
        {"create stock items", "إنشاء الأصناف"},  // createStockItems
        {"create units", "إنشاء الوحدات"},  // createUnits
        {"deactivate employees", "إيقاف الموظفين"},  // deactivateEmployees
        {"deactivate operators", "إيقاف المشغّلين"},  // deactivateOperators
        {"delete voucher attachments", "حذف مرفقات المستندات"},  // deleteAttachments
        {"delete budgets", "حذف الميزانيات"},  // deleteBudgets
        {"delete stock items", "حذف الأصناف"},  // deleteStockItems
        {"dispose of fixed assets", "استبعاد الأصول الثابتة"},  // disposeFixedAssets
        {"import data", "استيراد البيانات"},  // importData
        {"make or send e-invoices", "إنشاء الفواتير الإلكترونية أو إرسالها"},  // issueEInvoices
        {"set up or remove ZATCA onboarding", "إعداد الربط مع زاتكا أو إزالته"},  // manageEInvoiceOnboarding
        {"mark orders fulfilled", "تعليم أوامر البيع والشراء كمنفَّذة"},  // markOrdersFulfilled
        {"post end-of-service accruals", "ترحيل استحقاقات مكافأة نهاية الخدمة"},  // postEosbAccruals
        {"post orders and notes", "ترحيل الأوامر والإشعارات"},  // postOrders
        {"post vouchers", "ترحيل المستندات"},  // postVouchers
        {"reactivate operators", "إعادة تفعيل المشغّلين"},  // reactivateOperators
        {"reconcile bank statements", "تسوية كشوف البنك"},  // reconcileBank
        {"record exchange rates", "تسجيل أسعار الصرف"},  // recordExchangeRates
        {"record production", "تسجيل الإنتاج"},  // recordProduction
        {"record stock counts", "تسجيل جرد المخزون"},  // recordStockCounts
        {"rename cost centres", "إعادة تسمية مراكز التكلفة"},  // renameCostCentres
        {"rename ledgers", "إعادة تسمية الحسابات"},  // renameLedgers
        {"rename stock items", "إعادة تسمية الأصناف"},  // renameStockItems
        {"repair stored balances and quantities", "إصلاح الأرصدة والكميات المخزّنة"},  // repairStoredFigures
        {"reset PINs", "إعادة تعيين الأرقام السرية"},  // resetPins
        {"restore a backup", "استعادة نسخة احتياطية"},  // restoreBackup
        {"restore a closed year", "استعادة سنة مقفلة"},  // restoreClosedYear
        {"reverse vouchers", "عكس المستندات"},  // reverseVouchers
        {"run payroll", "تشغيل الرواتب"},  // runPayroll
        {"set budgets", "تحديد الميزانيات"},  // setBudgets
        {"transfer stock", "تحويل المخزون"},  // transferStock
    });
    return table;
}

// The manager role, third in the declaration, has index 2 and reads "Manager".
const auto& operatorRoles() {
    static const auto table = std::to_array<BilingualText>({
        {"Viewer", "مشاهد"},  // viewer
        {"Accountant", "محاسب"},  // accountant
        {"Manager", "مدير"},  // manager
        {"Owner", "مالك"},  // owner
    });
    return table;
}

// Indexed by the same enumeration as voucherScreenTitles, so a new voucher type needs a row at the
// same position in both tables.
const auto& voucherTypes() {
    static const auto table = std::to_array<BilingualText>({
        {"Contra", "تحويل داخلي"},  // contra
        {"Payment", "دفع"},  // payment
        {"Receipt", "قبض"},  // receipt
        {"Journal", "قيد يومية"},  // journal
        {"Sales", "مبيعات"},  // sales
        {"Purchase", "مشتريات"},  // purchase
        {"Credit Note", "إشعار دائن"},  // creditNote
        {"Debit Note", "إشعار مدين"},  // debitNote
        {"Sales Order", "أمر بيع"},  // salesOrder
        {"Purchase Order", "أمر شراء"},  // purchaseOrder
        {"Delivery Note", "إذن تسليم"},  // deliveryNote
        {"Receipt Note", "إذن استلام"},  // receiptNote
    });
    return table;
}

// Only the six ledger voucher types carry the word "Voucher"; orders and notes keep their label.
const auto& voucherScreenTitles() {
    // The last six rows repeat those of voucherTypes word for word; a change of wording there has
    // to be made in both tables.
    static const auto table = std::to_array<BilingualText>({
        {"Contra Voucher", "مستند تحويل داخلي"},  // contra
        {"Payment Voucher", "مستند دفع"},  // payment
        {"Receipt Voucher", "مستند قبض"},  // receipt
        {"Journal Voucher", "مستند قيد يومية"},  // journal
        {"Sales Voucher", "مستند مبيعات"},  // sales
        {"Purchase Voucher", "مستند مشتريات"},  // purchase
        {"Credit Note", "إشعار دائن"},  // creditNote
        {"Debit Note", "إشعار مدين"},  // debitNote
        {"Sales Order", "أمر بيع"},  // salesOrder
        {"Purchase Order", "أمر شراء"},  // purchaseOrder
        {"Delivery Note", "إذن تسليم"},  // deliveryNote
        {"Receipt Note", "إذن استلام"},  // receiptNote
    });
    return table;
}

// Names one nature as a property, in the singular, where defaultGroupNames names the group that
// collects the accounts of that nature. The English words for income and equity are the same in
// both tables, but the Arabic ones differ, so neither table can stand in for the other.
const auto& ledgerNatures() {
    static const auto table = std::to_array<BilingualText>({
        {"Asset", "أصل"},  // asset
        {"Liability", "التزام"},  // liability
        {"Income", "إيراد"},  // income
        {"Expense", "مصروف"},  // expense
        {"Equity", "حقوق ملكية"},  // equity
    });
    return table;
}

// Follows the order of LedgerNature, as ledgerNatures does: the liability nature has index 1 and
// reads "Liabilities" here but "Liability" there.
const auto& defaultGroupNames() {
    static const auto table = std::to_array<BilingualText>({
        {"Assets", "الأصول"},  // asset
        {"Liabilities", "الخصوم"},  // liability
        {"Income", "الإيرادات"},  // income
        {"Expenses", "المصروفات"},  // expense
        {"Equity", "حقوق الملكية"},  // equity
    });
    return table;
}

// Exports and the healthcare or education of citizens have rows of their own beside the zero rate,
// and imports taxed at customs stand apart from the reverse charge, so the reader sees which
// treatment is stored.
const auto& vatTreatments() {
    static const auto table = std::to_array<BilingualText>({
        {"Standard rated", "خاضع للنسبة الأساسية"},  // standardRated
        {"Zero rated", "خاضع للنسبة الصفرية"},  // zeroRated
        {"Export", "تصدير"},  // export
        {"Private healthcare or education for a Saudi citizen", "خدمات صحية أو تعليمية خاصة لمواطن سعودي"},  // citizenHealthOrEducation
        {"Exempt", "معفى"},  // exempt
        {"Import, VAT paid at customs", "استيراد، الضريبة مدفوعة في الجمارك"},  // importPaidAtCustoms
        {"Reverse charge", "آلية الاحتساب العكسي"},  // reverseCharge
        {"Out of scope", "خارج نطاق الضريبة"},  // outOfScope
    });
    return table;
}

// Kept out of gosiCategories because it stands for the absence of a category: no enumerator
// matches it, and a fifth row would fail the length assertion in labelOf.
const BilingualText& notRegisteredWithGosi() {
    static const BilingualText text{"Not registered with GOSI", "غير مسجل في التأمينات"};
    return text;
}

// The first two rows meet without a gap: the day they both name belongs to the second one, since
// the first says "before" and the second "from".
const auto& gosiCategories() {
    static const auto table = std::to_array<BilingualText>({
        {"Saudi, contributing before 3 July 2024", "سعودي، مشترك قبل 3 يوليو 2024"},  // saudiBefore2024
        {"Saudi, first contributing from 3 July 2024", "سعودي، أول اشتراك من 3 يوليو 2024"},  // saudiFrom2024
        {"Non-Saudi", "غير سعودي"},  // nonSaudi
        {"Rates entered below (GCC national or other)", "نسب مُدخلة أدناه (مواطن خليجي أو غير ذلك)"},  // customRates
    });
    return table;
}

// The Arabic texts for FIFO and LIFO keep the Latin abbreviation in brackets, so they mix two
// writing directions. The Arabic for "Standard" says standard cost in full, as the word alone
// would not show that it is about costing.
const auto& costingMethods() {
    static const auto table = std::to_array<BilingualText>({
        {"FIFO", "الوارد أولاً صادر أولاً (FIFO)"},  // fifo
        {"LIFO", "الوارد أخيراً صادر أولاً (LIFO)"},  // lifo
        {"Weighted Average", "المتوسط المرجح"},  // weightedAverage
        {"Standard", "التكلفة المعيارية"},  // standard
    });
    return table;
}

// The Arabic short month name is the full name.
const auto& longMonths() {
    // Ordered by calendar month rather than by an enumeration, so the row comments give month
    // numbers, one more than the index.
    static const auto table = std::to_array<BilingualText>({
        {"January", "يناير"},  // 1
        {"February", "فبراير"},  // 2
        {"March", "مارس"},  // 3
        {"April", "أبريل"},  // 4
        {"May", "مايو"},  // 5
        {"June", "يونيو"},  // 6
        {"July", "يوليو"},  // 7
        {"August", "أغسطس"},  // 8
        {"September", "سبتمبر"},  // 9
        {"October", "أكتوبر"},  // 10
        {"November", "نوفمبر"},  // 11
        {"December", "ديسمبر"},  // 12
    });
    return table;
}

// Only the English column is shortened. The Arabic one repeats longMonths, so a change to an
// Arabic month name belongs in both tables.
const auto& shortMonths() {
    static const auto table = std::to_array<BilingualText>({
        {"Jan", "يناير"},  // 1
        {"Feb", "فبراير"},  // 2
        {"Mar", "مارس"},  // 3
        {"Apr", "أبريل"},  // 4
        {"May", "مايو"},  // 5
        {"Jun", "يونيو"},  // 6
        {"Jul", "يوليو"},  // 7
        {"Aug", "أغسطس"},  // 8
        {"Sep", "سبتمبر"},  // 9
        {"Oct", "أكتوبر"},  // 10
        {"Nov", "نوفمبر"},  // 11
        {"Dec", "ديسمبر"},  // 12
    });
    return table;
}

// Serves both month tables, so the long and the short names share one range check and one shift
// from month to index.
template <std::size_t N>
QString monthName(const std::array<BilingualText, N>& table, AppLanguage language, int month) {
    // The range check below relies on exactly twelve rows, and this ties the two together.
    static_assert(N == 12);
    // Has to come before the subtraction: month 0 would become -1 and turn into a huge unsigned
    // index, and month 13 would give index 12, one past the last row.
    if (month < 1 || month > 12) return {};
    // January, month 1, is at index 0 and December, month 12, at index 11.
    return table[static_cast<std::size_t>(month - 1)].in(language);
}

}  // namespace

QString guardedActionLabel(AppLanguage language, GuardedAction action) {
    return labelOf(guardedActions(), action).in(language);
}

QString operatorRoleLabel(AppLanguage language, OperatorRole role) { return labelOf(operatorRoles(), role).in(language); }

QString voucherTypeLabel(AppLanguage language, VoucherType type) { return labelOf(voucherTypes(), type).in(language); }

// Differs from voucherTypeLabel for the ledger vouchers only: a payment reads "Payment Voucher"
// here and "Payment" there, while a sales order reads "Sales Order" in both.
QString voucherScreenTitle(AppLanguage language, VoucherType type) {
    return labelOf(voucherScreenTitles(), type).in(language);
}

QString ledgerNatureLabel(AppLanguage language, LedgerNature nature) {
    return labelOf(ledgerNatures(), nature).in(language);
}

// Needs only the nature, so a caller can name a default group without having the group's record at
// hand.
QString localisedDefaultGroupName(AppLanguage language, LedgerNature nature) {
    return labelOf(defaultGroupNames(), nature).in(language);
}

QString ledgerGroupDisplayName(AppLanguage language, const LedgerGroup& group) {
    // The nature matters only for a system group: one of nature asset reads "Assets" in English
    // whatever its stored name, while a user's own group of the same nature shows its stored name
    // in both languages.
    return group.isSystemDefault ? localisedDefaultGroupName(language, group.natureType) : group.name;
}

QString vatTreatmentLabel(AppLanguage language, VatTreatment treatment) {
    return labelOf(vatTreatments(), treatment).in(language);
}

QString gosiCategoryLabel(AppLanguage language, std::optional<GosiCategory> category) {
    // Must come before the table is used, since reading the value of an empty optional is
    // undefined.
    if (!category) return notRegisteredWithGosi().in(language);
    return labelOf(gosiCategories(), *category).in(language);
}

QString costingMethodLabel(AppLanguage language, CostingMethod method) {
    return labelOf(costingMethods(), method).in(language);
}

// Month 9 gives "September" in English, where shortMonthName gives "Sep".
QString longMonthName(AppLanguage language, int month) { return monthName(longMonths(), language, month); }

// A number outside the calendar, such as 0 or 13, gives an empty text here as in longMonthName, so
// a caller that needs a visible name has to check the month itself.
QString shortMonthName(AppLanguage language, int month) { return monthName(shortMonths(), language, month); }

/*
 * Compares the accounting labels in English and Arabic with tables written out by hand. A shared
 * helper calls a label function for each row in both languages, then checks that the rows cover
 * the whole enum, so a new enumerator fails until it has a row. Functions that take an optional
 * value, a month number or a ledger group do not fit that helper and are checked directly,
 * including their input outside the normal range. The last test covers how a locale code selects
 * one of the two languages. The Arabic literals are decoded as UTF-8, so the source must stay in
 * that encoding.
 */
#include "core/localization/accounting_labels.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// One row: an enum value with the exact text expected in each language. Differences in case,
// spacing or Arabic letter forms count as failures.
template <class E>
struct LabelCase {
    E value;
    QString english;
    QString arabic;
};

// Each table is keyed by the value itself, so a label that slid to a neighbour's position fails.
template <class E>
void expectEveryLabel(QString (*label)(AppLanguage, E), const std::vector<LabelCase<E>>& cases) {
    // A set, so that a repeated row cannot stand in for a missing one: 12 voucher rows with one
    // value listed twice and another left out give 11 covered values against a count of 12.
    std::set<E> covered;
    for (const auto& c : cases) {
        // EXPECT rather than ASSERT, so one run reports all wrong labels of a table; the value's
        // text form tells which row failed.
        EXPECT_EQ(label(AppLanguage::english, c.value), c.english) << enumTextForm(c.value).toStdString();
        EXPECT_EQ(label(AppLanguage::arabic, c.value), c.arabic) << enumTextForm(c.value).toStdString();
        covered.insert(c.value);
    }
    // Fails when an enumerator was added without a row here. Add the row with its English and
    // Arabic text and the count matches again.
    EXPECT_EQ(covered.size(), enumCount<E>()) << EnumTraits<E>::typeName;
}

// The English phrases start in lower case and have no full stop, so they can stand inside a longer
// sentence; keep new ones in that form. The rows are sorted by enumerator name for easy lookup,
// but the check does not depend on their order. The text cannot be derived from the name:
// postOrders reads "post orders and notes", and addFirstOperator spells out its condition to set
// it apart from addOperators.
TEST(AccountingLabelsTest, GuardedActionsReadAsVerbPhrases) {
    expectEveryLabel<GuardedAction>(guardedActionLabel, {
        {GuardedAction::addCurrencies, "add currencies", "إضافة العملات"},
        {GuardedAction::addEmployees, "add employees", "إضافة الموظفين"},
        {GuardedAction::addFirstOperator, "add an operator when the company has no owner", "إضافة مشغّل والشركة بلا مالك"},
        {GuardedAction::addFixedAssets, "add fixed assets", "إضافة الأصول الثابتة"},
        {GuardedAction::addOperators, "add operators", "إضافة المشغّلين"},
        {GuardedAction::attachFiles, "attach files to vouchers", "إرفاق ملفات بالمستندات"},
        {GuardedAction::backUpBooks, "back up the books", "النسخ الاحتياطي للدفاتر"},
        {GuardedAction::changeApprovalLimits, "change approval limits", "تغيير حدود الموافقة"},
        {GuardedAction::changeBillsOfMaterials, "change bills of materials", "تغيير قوائم المواد"},
        {GuardedAction::changeCompanySettings, "change company settings", "تغيير إعدادات الشركة"},
        {GuardedAction::changeCostCentres, "change cost centres", "تغيير مراكز التكلفة"},
        {GuardedAction::changeCurrencies, "change currencies", "تغيير العملات"},
        {GuardedAction::changeLedgerGroups, "change ledger groups", "تغيير مجموعات الحسابات"},
        {GuardedAction::changeOperatorRoles, "change operator roles", "تغيير أدوار المشغّلين"},
        {GuardedAction::changePartyDetails, "change customer and supplier details", "تغيير بيانات العملاء والموردين"},
        {GuardedAction::changePay, "change pay", "تغيير الأجور"},
        {GuardedAction::changeRecurringVouchers, "change recurring vouchers", "تغيير المستندات المتكررة"},
        {GuardedAction::changeStockItems, "change stock items", "تغيير الأصناف"},
        {GuardedAction::closeFiscalYear, "close the fiscal year", "إقفال السنة المالية"},
        {GuardedAction::createCostCentres, "create cost centres", "إنشاء مراكز التكلفة"},
        {GuardedAction::createLedgerGroups, "create ledger groups", "إنشاء مجموعات الحسابات"},
        {GuardedAction::createLedgers, "create ledgers", "إنشاء الحسابات"},
        {GuardedAction::createLocations, "create stock locations", "إنشاء المواقع"},
        {GuardedAction::createRecurringVouchers, "create recurring vouchers", "إنشاء المستندات المتكررة"},
        {GuardedAction::createStockItems, "create stock items", "إنشاء الأصناف"},
        {GuardedAction::createUnits, "create units", "إنشاء الوحدات"},
        {GuardedAction::deactivateEmployees, "deactivate employees", "إيقاف الموظفين"},
        {GuardedAction::deactivateOperators, "deactivate operators", "إيقاف المشغّلين"},
        {GuardedAction::deleteAttachments, "delete voucher attachments", "حذف مرفقات المستندات"},
        {GuardedAction::deleteBudgets, "delete budgets", "حذف الميزانيات"},
        {GuardedAction::deleteStockItems, "delete stock items", "حذف الأصناف"},
        {GuardedAction::disposeFixedAssets, "dispose of fixed assets", "استبعاد الأصول الثابتة"},
        {GuardedAction::importData, "import data", "استيراد البيانات"},
        {GuardedAction::issueEInvoices, "make or send e-invoices", "إنشاء الفواتير الإلكترونية أو إرسالها"},
        {GuardedAction::manageEInvoiceOnboarding, "set up or remove ZATCA onboarding", "إعداد الربط مع زاتكا أو إزالته"},
        {GuardedAction::markOrdersFulfilled, "mark orders fulfilled", "تعليم أوامر البيع والشراء كمنفَّذة"},
        {GuardedAction::postEosbAccruals, "post end-of-service accruals", "ترحيل استحقاقات مكافأة نهاية الخدمة"},
        {GuardedAction::postOrders, "post orders and notes", "ترحيل الأوامر والإشعارات"},
        {GuardedAction::postVouchers, "post vouchers", "ترحيل المستندات"},
        {GuardedAction::reactivateOperators, "reactivate operators", "إعادة تفعيل المشغّلين"},
        {GuardedAction::reconcileBank, "reconcile bank statements", "تسوية كشوف البنك"},
        {GuardedAction::recordExchangeRates, "record exchange rates", "تسجيل أسعار الصرف"},
        {GuardedAction::recordProduction, "record production", "تسجيل الإنتاج"},
        {GuardedAction::recordStockCounts, "record stock counts", "تسجيل جرد المخزون"},
        {GuardedAction::renameCostCentres, "rename cost centres", "إعادة تسمية مراكز التكلفة"},
        {GuardedAction::renameLedgers, "rename ledgers", "إعادة تسمية الحسابات"},
        {GuardedAction::renameStockItems, "rename stock items", "إعادة تسمية الأصناف"},
        {GuardedAction::repairStoredFigures, "repair stored balances and quantities", "إصلاح الأرصدة والكميات المخزّنة"},
        {GuardedAction::resetPins, "reset PINs", "إعادة تعيين الأرقام السرية"},
        {GuardedAction::restoreBackup, "restore a backup", "استعادة نسخة احتياطية"},
        {GuardedAction::restoreClosedYear, "restore a closed year", "استعادة سنة مقفلة"},
        {GuardedAction::reverseVouchers, "reverse vouchers", "عكس المستندات"},
        {GuardedAction::runPayroll, "run payroll", "تشغيل الرواتب"},
        {GuardedAction::setBudgets, "set budgets", "تحديد الميزانيات"},
        {GuardedAction::transferStock, "transfer stock", "تحويل المخزون"},
    });
}

// Two enums appear twice because two functions label them for different uses. A value added to
// VoucherType or LedgerNature therefore needs a row in both of its tables.
TEST(AccountingLabelsTest, EveryStoredValueWithALabelHasIt) {
    expectEveryLabel<OperatorRole>(operatorRoleLabel, {
        {OperatorRole::viewer, "Viewer", "مشاهد"},
        {OperatorRole::accountant, "Accountant", "محاسب"},
        {OperatorRole::manager, "Manager", "مدير"},
        {OperatorRole::owner, "Owner", "مالك"},
    });
    // The short names, without the word "Voucher"; the longer titles are in the next table.
    expectEveryLabel<VoucherType>(voucherTypeLabel, {
        {VoucherType::contra, "Contra", "تحويل داخلي"},
        {VoucherType::payment, "Payment", "دفع"},
        {VoucherType::receipt, "Receipt", "قبض"},
        {VoucherType::journal, "Journal", "قيد يومية"},
        {VoucherType::sales, "Sales", "مبيعات"},
        {VoucherType::purchase, "Purchase", "مشتريات"},
        {VoucherType::creditNote, "Credit Note", "إشعار دائن"},
        {VoucherType::debitNote, "Debit Note", "إشعار مدين"},
        {VoucherType::salesOrder, "Sales Order", "أمر بيع"},
        {VoucherType::purchaseOrder, "Purchase Order", "أمر شراء"},
        {VoucherType::deliveryNote, "Delivery Note", "إذن تسليم"},
        {VoucherType::receiptNote, "Receipt Note", "إذن استلام"},
    });
    // The first six types add a word for "voucher" in both languages, so "Payment" becomes
    // "Payment Voucher". The notes and orders already name a document and keep exactly their short
    // label, so "Credit Note" does not turn into "Credit Note Voucher".
    expectEveryLabel<VoucherType>(voucherScreenTitle, {
        {VoucherType::contra, "Contra Voucher", "مستند تحويل داخلي"},
        {VoucherType::payment, "Payment Voucher", "مستند دفع"},
        {VoucherType::receipt, "Receipt Voucher", "مستند قبض"},
        {VoucherType::journal, "Journal Voucher", "مستند قيد يومية"},
        {VoucherType::sales, "Sales Voucher", "مستند مبيعات"},
        {VoucherType::purchase, "Purchase Voucher", "مستند مشتريات"},
        {VoucherType::creditNote, "Credit Note", "إشعار دائن"},
        {VoucherType::debitNote, "Debit Note", "إشعار مدين"},
        {VoucherType::salesOrder, "Sales Order", "أمر بيع"},
        {VoucherType::purchaseOrder, "Purchase Order", "أمر شراء"},
        {VoucherType::deliveryNote, "Delivery Note", "إذن تسليم"},
        {VoucherType::receiptNote, "Receipt Note", "إذن استلام"},
    });
    // Singular, as the kind of one ledger; the plural group names come from a separate function.
    expectEveryLabel<LedgerNature>(ledgerNatureLabel, {
        {LedgerNature::asset, "Asset", "أصل"},
        {LedgerNature::liability, "Liability", "التزام"},
        {LedgerNature::income, "Income", "إيراد"},
        {LedgerNature::expense, "Expense", "مصروف"},
        {LedgerNature::equity, "Equity", "حقوق ملكية"},
    });
    // Group names cannot be formed from the nature labels. English changes "Asset" to "Assets" but
    // leaves "Income" and "Equity" alone, and Arabic uses a different word for liabilities, not a
    // plural of the singular label.
    expectEveryLabel<LedgerNature>(localisedDefaultGroupName, {
        {LedgerNature::asset, "Assets", "الأصول"},
        {LedgerNature::liability, "Liabilities", "الخصوم"},
        {LedgerNature::income, "Income", "الإيرادات"},
        {LedgerNature::expense, "Expenses", "المصروفات"},
        {LedgerNature::equity, "Equity", "حقوق الملكية"},
    });
    // Zero rating, export and citizen healthcare or education have separate labels, so a user can
    // tell them apart. The underscore in export_ is needed because export is a C++ keyword.
    expectEveryLabel<VatTreatment>(vatTreatmentLabel, {
        {VatTreatment::standardRated, "Standard rated", "خاضع للنسبة الأساسية"},
        {VatTreatment::zeroRated, "Zero rated", "خاضع للنسبة الصفرية"},
        {VatTreatment::export_, "Export", "تصدير"},
        {VatTreatment::citizenHealthOrEducation, "Private healthcare or education for a Saudi citizen", "خدمات صحية أو تعليمية خاصة لمواطن سعودي"},
        {VatTreatment::exempt, "Exempt", "معفى"},
        {VatTreatment::importPaidAtCustoms, "Import, VAT paid at customs", "استيراد، الضريبة مدفوعة في الجمارك"},
        {VatTreatment::reverseCharge, "Reverse charge", "آلية الاحتساب العكسي"},
        {VatTreatment::outOfScope, "Out of scope", "خارج نطاق الضريبة"},
    });
    // The Arabic text for FIFO and LIFO keeps the Latin abbreviation in brackets after the
    // translation; the other two methods have no abbreviation and are only translated.
    expectEveryLabel<CostingMethod>(costingMethodLabel, {
        {CostingMethod::fifo, "FIFO", "الوارد أولاً صادر أولاً (FIFO)"},
        {CostingMethod::lifo, "LIFO", "الوارد أخيراً صادر أولاً (LIFO)"},
        {CostingMethod::weightedAverage, "Weighted Average", "المتوسط المرجح"},
        {CostingMethod::standard, "Standard", "التكلفة المعيارية"},
    });
}

// This label function also accepts std::nullopt, so its signature is not the one expectEveryLabel
// takes, and the loop and the count are written out here.
TEST(AccountingLabelsTest, GosiCategoryLabelsIncludeNoCategory) {
    const std::vector<LabelCase<GosiCategory>> cases = {
        {GosiCategory::saudiBefore2024, "Saudi, contributing before 3 July 2024", "سعودي، مشترك قبل 3 يوليو 2024"},
        {GosiCategory::saudiFrom2024, "Saudi, first contributing from 3 July 2024", "سعودي، أول اشتراك من 3 يوليو 2024"},
        {GosiCategory::nonSaudi, "Non-Saudi", "غير سعودي"},
        {GosiCategory::customRates, "Rates entered below (GCC national or other)", "نسب مُدخلة أدناه (مواطن خليجي أو غير ذلك)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gosiCategoryLabel(AppLanguage::english, c.value), c.english);
        EXPECT_EQ(gosiCategoryLabel(AppLanguage::arabic, c.value), c.arabic);
    }
    // The rows themselves are counted here, not a set of distinct values, so each category must be
    // listed exactly once.
    EXPECT_EQ(cases.size(), enumCount<GosiCategory>());
    // No category is a state with its own wording, not an empty label, so a screen can show it
    // like the others.
    EXPECT_EQ(gosiCategoryLabel(AppLanguage::english, std::nullopt), "Not registered with GOSI");
    EXPECT_EQ(gosiCategoryLabel(AppLanguage::arabic, std::nullopt), "غير مسجل في التأمينات");
}

// Months are numbered from 1, as in QDate. English has a long and a short form, which coincide
// only for May, while Arabic uses the full name for both.
TEST(AccountingLabelsTest, MonthNamesCoverOneToTwelveOnly) {
    struct MonthCase {
        int month;
        QString longEnglish;
        QString shortEnglish;
        QString arabic;
    };
    const std::vector<MonthCase> cases = {
        {1, "January", "Jan", "يناير"},
        {2, "February", "Feb", "فبراير"},
        {3, "March", "Mar", "مارس"},
        {4, "April", "Apr", "أبريل"},
        {5, "May", "May", "مايو"},
        {6, "June", "Jun", "يونيو"},
        {7, "July", "Jul", "يوليو"},
        {8, "August", "Aug", "أغسطس"},
        {9, "September", "Sep", "سبتمبر"},
        {10, "October", "Oct", "أكتوبر"},
        {11, "November", "Nov", "نوفمبر"},
        {12, "December", "Dec", "ديسمبر"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(longMonthName(AppLanguage::english, c.month), c.longEnglish);
        EXPECT_EQ(shortMonthName(AppLanguage::english, c.month), c.shortEnglish);
        EXPECT_EQ(longMonthName(AppLanguage::arabic, c.month), c.arabic);
        // The short Arabic form is compared with the full name on purpose: an abbreviated Arabic
        // month would fail here.
        EXPECT_EQ(shortMonthName(AppLanguage::arabic, c.month), c.arabic);
    }
    // 0 and 13 are the nearest values on either side of the valid range, and -1 stands for
    // negative input. The result is an empty string, not a neighbouring month or a wrapped one, so
    // -1 does not become November or December.
    for (int outside : {0, 13, -1}) {
        EXPECT_EQ(longMonthName(AppLanguage::english, outside), QString());
        EXPECT_EQ(shortMonthName(AppLanguage::arabic, outside), QString());
    }
}

// For a system group the label comes from its nature and the stored name is ignored; for a user's
// group the stored name is shown unchanged in both languages.
TEST(AccountingLabelsTest, SystemGroupsReadInTheUsersLanguage) {
    LedgerGroup systemExpenses;
    systemExpenses.name = "Expenses";
    systemExpenses.natureType = LedgerNature::expense;
    systemExpenses.isSystemDefault = true;
    EXPECT_EQ(ledgerGroupDisplayName(AppLanguage::arabic, systemExpenses), "المصروفات");
    EXPECT_EQ(ledgerGroupDisplayName(AppLanguage::english, systemExpenses), "Expenses");

    // The stored name now differs from the default label, which proves that the English text is
    // not simply the stored name; with the first group both would read "Expenses".
    LedgerGroup renamedSystemGroup = systemExpenses;
    renamedSystemGroup.name = "Running costs";
    EXPECT_EQ(ledgerGroupDisplayName(AppLanguage::english, renamedSystemGroup), "Expenses");

    // Only the flag differs from the first group, so the change from the Arabic default name to
    // "Expenses" can come from nothing else.
    LedgerGroup usersGroup = systemExpenses;
    usersGroup.isSystemDefault = false;
    EXPECT_EQ(ledgerGroupDisplayName(AppLanguage::arabic, usersGroup), "Expenses");
    EXPECT_EQ(ledgerGroupDisplayName(AppLanguage::english, usersGroup), "Expenses");
}

TEST(AppLanguageTest, EnglishLocalesGetTheEnglishCatalogue) {
    // Both separators are accepted, the underscore of POSIX-style names and the hyphen of language
    // tags.
    for (const char* code : {"en", "en_GB", "en-GB", "en_US"}) EXPECT_EQ(appLanguageForLocale(code), AppLanguage::english) << code;
    // Everything that is not English falls back to Arabic, including an empty code and French.
    // "eng" shows that the language part must be exactly "en": a plain test for that prefix would
    // wrongly accept it.
    for (const char* code : {"ar", "ar_SA", "", "fr", "eng"}) EXPECT_EQ(appLanguageForLocale(code), AppLanguage::arabic) << code;
}

}  // namespace

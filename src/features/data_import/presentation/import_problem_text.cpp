/*
 * Turns the outcome of checking a spreadsheet into sentences for the user, in English or Arabic. A
 * problem's code picks the sentence, and its named arguments are quoted, shown as money or put in
 * as they stand. Both languages sit side by side in one expression, so a change of wording is made
 * in two places at once. The row label and the text for a file that could not be read are built
 * apart from this, straight from the language. No state is kept between calls.
 */
#include "features/data_import/presentation/import_problem_text.h"

#include "core/localization/bidi_isolate.h"
#include "core/money/money.h"

namespace {

using Code = ImportProblemCode;

// Holds the problem and the amount format by reference, so it must not outlive the call it is made
// for. importProblemMessage builds it as a temporary, and the text that comes back is a QString of
// its own that refers to neither.
struct Texts {
    AppLanguage language;
    const ImportProblem& problem;
    const ImportAmountFormat& amounts;

    bool english() const { return language == AppLanguage::english; }
    // The key has to match, letter for letter, the one the problem was made with. A mistyped key
    // still compiles and leaves a gap in the sentence.
    QString arg(const char* key) const { return problem.argument(QString::fromLatin1(key)); }
    // A quoted argument: “…” in English, «…» in Arabic. An Arabic name that opens an English
    // sentence stands in an isolate, so it does not turn the sentence around.
    QString quoted(const char* key) const {
        // The quotation marks stay outside the isolate and so belong to the English sentence,
        // while the name inside keeps its own direction. The Arabic branch puts the argument in as
        // it is.
        return english() ? QStringLiteral("“") + isolatedWhereRightToLeft(arg(key)) + QStringLiteral("”") : QStringLiteral("«") + arg(key) + QStringLiteral("»");
    }
    // The argument is a whole number of the currency's smallest unit, written as text. With two
    // decimal places "12550" stands for 125.50, and with three for 12.550.
    QString money(const char* key) const {
        bool ok = false;
        const QString text = arg(key);
        // An empty argument skips the parsing, keeps this zero and still counts as read.
        BigInt minor = 0;
        // Text that cannot be turned into a BigInt leaves ok false, and the amount is then shown
        // as zero. The exception stops here, so one odd argument does not cost the user the whole
        // sentence.
        try {
            if (!text.isEmpty()) minor = BigInt(text.toStdString());
            ok = true;
        } catch (...) {
        }
        return Money(ok ? minor : BigInt(0), amounts.decimalPlaces, amounts.symbol).format();
    }
    // Both sentences are fully built before one is chosen, since they are ordinary function
    // arguments. Whatever is called inside them therefore runs for either language and must have
    // no side effects. The quotation marks follow the display language, also in the sentence that
    // is thrown away.
    QString pick(const QString& englishText, const QString& arabicText) const { return english() ? englishText : arabicText; }
    // Looks the column up in its sheet's definition instead of reading an argument, so the result
    // is the template's own heading in the display language. It is empty when the problem names no
    // sheet or no column, or when the sheet has no such column.
    QString header() const {
        if (!problem.sheet || !problem.column) return {};
        const ImportColumn* column = importSheetColumn(*problem.sheet, *problem.column);
        if (!column) return {};
        return english() ? column->englishHeader : column->arabicHeader;
    }
};

// The sentences hold Arabic letters and typographic marks, which need UTF-8; the Latin-1
// conversion used for the argument keys would garble them.
QString u(const char* text) { return QString::fromUtf8(text); }

// The sentences are joined from pieces, not filled into a template with QString::arg, so a name
// that contains "%1" is shown as typed. The switch has no default, which lets a compiler with enum
// warnings on point out a new code without a sentence.
QString message(const Texts& t) {
    switch (t.problem.code) {
    case Code::unknownColumn:
        return t.pick(u("Column ") + t.quoted("header") + u(" is not in the template."), u("العمود ") + t.quoted("header") + u(" غير موجود في القالب."));
    case Code::missingColumn: return t.pick(u("Column ") + t.quoted("header") + u(" is missing."), u("العمود ") + t.quoted("header") + u(" مفقود."));
    case Code::duplicateColumn:
        return t.pick(u("Column ") + t.quoted("header") + u(" appears twice."), u("العمود ") + t.quoted("header") + u(" مكرر."));
    // The one sentence that names its column through header(), without quotation marks: a column
    // headed Name gives "Name is required." The three column problems above quote a header carried
    // by the problem itself.
    case Code::blankRequired: return t.header() + t.pick(u(" is required."), u(" مطلوب."));
    // The row here is an argument, the place where the name was already found. It is not the
    // problem's own row, which importProblemRowLabel shows. A name Box with the argument 3 gives
    // “Box” is already in row 3 of this sheet.
    case Code::duplicateInFile:
        return t.pick(t.quoted("name") + u(" is already in row ") + t.arg("row") + u(" of this sheet."),
                      t.quoted("name") + u(" موجود في الصف ") + t.arg("row") + u(" من هذه الورقة."));
    case Code::alreadyExists:
        return t.pick(t.quoted("name") + u(" already exists in this company."), t.quoted("name") + u(" موجود مسبقاً في هذه الشركة."));
    case Code::unknownGroup: return t.pick(u("There is no group ") + t.quoted("name") + u("."), u("لا توجد مجموعة باسم ") + t.quoted("name") + u("."));
    case Code::unknownLedger: return t.pick(u("There is no ledger ") + t.quoted("name") + u("."), u("لا يوجد حساب باسم ") + t.quoted("name") + u("."));
    case Code::unknownUnit: return t.pick(u("There is no unit ") + t.quoted("name") + u("."), u("لا توجد وحدة باسم ") + t.quoted("name") + u("."));
    case Code::unknownLocation:
        return t.pick(u("There is no location ") + t.quoted("name") + u("."), u("لا يوجد موقع باسم ") + t.quoted("name") + u("."));
    case Code::unknownItem: return t.pick(u("There is no stock item ") + t.quoted("name") + u("."), u("لا يوجد صنف باسم ") + t.quoted("name") + u("."));
    // The currency is read under "value", unlike the group, ledger, unit, location and item above,
    // which use "name". Mixing up the two keys would leave the quotation marks empty.
    case Code::unknownCurrency:
        return t.pick(u("There is no currency ") + t.quoted("value") + u("."), u("لا توجد عملة ") + t.quoted("value") + u("."));
    // The five words to type stay in English in the Arabic sentence too, because they are what the
    // user is told to enter. The same goes for Yes and No, Dr and Cr, and Taxable and VAT below.
    case Code::invalidNature:
        return t.pick(t.quoted("value") + u(" is not a nature. Use Asset, Liability, Equity, Income or Expense."),
                      t.quoted("value") + u(" ليست طبيعة صحيحة. استخدم Asset أو Liability أو Equity أو Income أو Expense."));
    case Code::natureNeeded:
        return t.pick(u("A group with no parent needs a nature."), u("المجموعة التي ليس لها مجموعة رئيسية تحتاج إلى طبيعة."));
    case Code::natureDiffersFromParent:
        return t.pick(u("The nature differs from its parent ") + t.quoted("parent") + u("."),
                      u("الطبيعة تختلف عن طبيعة المجموعة الرئيسية ") + t.quoted("parent") + u("."));
    case Code::groupCycle:
        return t.pick(t.quoted("name") + u(" is its own parent through a loop."), t.quoted("name") + u(" يعود إلى نفسه عبر سلسلة المجموعات الرئيسية."));
    case Code::invalidYesNo: return t.pick(t.quoted("value") + u(" is not Yes or No."), t.quoted("value") + u(" ليست Yes أو No."));
    case Code::invalidAmount:
        return t.pick(t.quoted("value") + u(" is not an amount of 0 or more."), t.quoted("value") + u(" ليس مبلغاً يساوي 0 أو أكثر."));
    case Code::invalidWholeNumber: return t.pick(t.quoted("value") + u(" is not a whole number."), t.quoted("value") + u(" ليس عدداً صحيحاً."));
    case Code::invalidDrCr: return t.pick(t.quoted("value") + u(" is not Dr or Cr."), t.quoted("value") + u(" ليست Dr أو Cr."));
    case Code::drCrNeeded: return t.pick(u("An opening balance needs Dr or Cr."), u("الرصيد الافتتاحي يحتاج إلى Dr أو Cr."));
    case Code::invalidPercent:
        return t.pick(t.quoted("value") + u(" is not a rate from 0 to 100."), t.quoted("value") + u(" ليست نسبة بين 0 و100."));
    case Code::invalidVatTreatment:
        return t.pick(t.quoted("value") + u(" is not a VAT treatment."), t.quoted("value") + u(" ليست معاملة ضريبية."));
    case Code::invalidCostingMethod:
        return t.pick(t.quoted("value") + u(" is not a costing method."), t.quoted("value") + u(" ليست طريقة تكلفة."));
    case Code::invalidDate:
        return t.pick(t.quoted("value") + u(" is not a date the template accepts."), t.quoted("value") + u(" ليس تاريخاً يقبله القالب."));
    case Code::invalidVoucherType:
        return t.pick(t.quoted("value") + u(" is not a voucher type that can be imported."), t.quoted("value") + u(" ليس نوع سند يمكن استيراده."));
    case Code::partyGroupNotAssetOrLiability:
        return t.pick(t.quoted("name") + u(" is not an asset or liability group, so it cannot hold customers or suppliers."),
                      t.quoted("name") + u(" ليست مجموعة أصول أو خصوم، لذا لا يمكن أن تضم العملاء أو الموردين."));
    case Code::openingLocationNeeded: return t.pick(u("Opening stock needs a location."), u("المخزون الافتتاحي يحتاج إلى موقع."));
    case Code::openingValueWithoutQuantity:
        return t.pick(u("An opening value needs an opening quantity."), u("القيمة الافتتاحية تحتاج إلى كمية افتتاحية."));
    case Code::voucherLineNeedsDebitOrCredit:
        return t.pick(u("A ledger line needs either Debit or Credit, not both."), u("بند الحساب يحتاج إلى مدين أو دائن، وليس كليهما."));
    case Code::voucherLineMixed:
        return t.pick(u("A row is either a ledger line or a stock line, not both."), u("الصف إما بند حساب أو بند مخزون، وليس كليهما."));
    case Code::voucherStockNotAllowed:
        return t.pick(u("Stock lines are only imported on Sales and Purchase vouchers."), u("بنود المخزون تُستورد في سندات المبيعات والمشتريات فقط."));
    case Code::voucherStockIncomplete:
        return t.pick(u("A stock line needs a stock item, quantity, rate and location."), u("بند المخزون يحتاج إلى صنف وكمية وسعر وموقع."));
    // Voucher numbers go in without quotation marks, so they also get no isolate in the English
    // sentence.
    case Code::voucherDatesDiffer:
        return t.pick(u("Voucher ") + t.arg("number") + u(" has rows with different dates."),
                      u("السند ") + t.arg("number") + u(" فيه صفوف بتواريخ مختلفة."));
    // The difference passes through money(), so an argument of "500" with two decimal places
    // stands for 5.00 and carries the symbol of the amount format.
    case Code::voucherUnbalanced:
        return t.pick(u("Voucher ") + t.arg("number") + u(" does not balance: Dr and Cr differ by ") + t.money("difference") + u("."),
                      u("السند ") + t.arg("number") + u(" غير متوازن: الفرق بين المدين والدائن ") + t.money("difference") + u("."));
    case Code::voucherHasNoLedgerLine:
        return t.pick(u("Voucher ") + t.arg("number") + u(" has no ledger line."), u("السند ") + t.arg("number") + u(" ليس فيه بند حساب."));
    case Code::voucherForeignCurrencyLedger:
        return t.pick(t.quoted("name") + u(" is in a foreign currency with no exchange rate set up for this date. Add an Exchange rate on the line."),
                      t.quoted("name") + u(" بعملة أجنبية ولا يوجد سعر صرف معرّف لهذا التاريخ. أضف سعر الصرف في البند."));
    case Code::voucherNumberExists:
        return t.pick(u("Voucher number ") + t.arg("number") + u(" is already used for this type."),
                      u("رقم السند ") + t.arg("number") + u(" مستخدم مسبقاً لهذا النوع."));
    case Code::voucherNumberReserved:
        return t.pick(u("Voucher numbers starting with REV- are kept for reversals."), u("أرقام السندات التي تبدأ بـ REV- محجوزة للعكس."));
    case Code::invalidVatRole:
        return t.pick(t.quoted("value") + u(" is not a VAT line. Use Taxable or VAT."), t.quoted("value") + u(" ليس بند ضريبة صحيحاً. استخدم Taxable أو VAT."));
    case Code::vatNotAllowedOnType:
        return t.pick(u("VAT lines are only recorded on Sales, Purchase, Credit note and Debit note vouchers."),
                      u("تُسجَّل بنود الضريبة في سندات المبيعات والمشتريات والإشعارات الدائنة والمدينة فقط."));
    case Code::vatRateNeeded: return t.pick(u("This VAT treatment needs a VAT rate %."), u("هذه المعاملة الضريبية تحتاج إلى نسبة ضريبة %."));
    case Code::vatLineNeedsRatedTreatment:
        return t.pick(u("A VAT line needs Standard rated, Import paid at customs or Reverse charge."),
                      u("بند الضريبة يحتاج إلى معاملة قياسية أو استيراد مدفوع في الجمارك أو احتساب عكسي."));
    case Code::billNotBillWise:
        return t.pick(t.quoted("name") + u(" does not keep bills, so it cannot have a Bill."),
                      t.quoted("name") + u(" لا يُتابَع بالفواتير، لذا لا يمكن أن يكون له عمود الفاتورة."));
    // Takes two arguments, the bill and the ledger it was looked for under. Both are quoted, so a
    // bill reference with spaces can still be told from the words around it.
    case Code::billNotFound:
        return t.pick(u("There is no bill ") + t.quoted("bill") + u(" for ") + t.quoted("name") + u(" yet."),
                      u("لا توجد فاتورة ") + t.quoted("bill") + u(" للحساب ") + t.quoted("name") + u(" حتى الآن."));
    case Code::billAmbiguous:
        return t.pick(t.quoted("name") + u(" has more than one bill ") + t.quoted("bill") + u("."),
                      u("للحساب ") + t.quoted("name") + u(" أكثر من فاتورة ") + t.quoted("bill") + u("."));
    // One code covers two mistakes, a line on the wrong side and a line for too much, so the
    // sentence names both and gives the open amount to compare with.
    case Code::billOverSettled:
        return t.pick(u("Bill ") + t.quoted("bill") + u(" of ") + t.quoted("name") + u(" has ") + t.money("open") +
                          u(" open. This line is on the wrong side to settle it, or is for more than that."),
                      u("الفاتورة ") + t.quoted("bill") + u(" للحساب ") + t.quoted("name") + u(" متبقٍّ منها ") + t.money("open") +
                          u(". هذا السطر في الجانب الخطأ لتسويتها، أو بمبلغ أكبر من ذلك."));
    // Both amounts are debit less credit, so the sign carries meaning: debits of 900 against
    // credits of 1,000 make a difference of -100. The earlier difference lets the user see how
    // much of the gap this file brings.
    case Code::openingBalancesUnbalanced:
        return t.pick(u("Opening balances with opening stock would be out by ") + t.money("difference") +
                          u(" (Dr less Cr). Before this file the difference was ") + t.money("before") + u("."),
                      u("ستختل الأرصدة الافتتاحية مع المخزون الافتتاحي بمقدار ") + t.money("difference") +
                          u(" (المدين ناقص الدائن). وكان الفرق قبل هذا الملف ") + t.money("before") + u("."));
    case Code::nothingToImport: return t.pick(u("The file has no rows to import."), u("لا يحتوي الملف على صفوف للاستيراد."));
    }
    // Reached only by a code that matches no case, which gives an empty sentence.
    return {};
}

}  // namespace

QString importProblemMessage(AppLanguage language, const ImportProblem& problem, const ImportAmountFormat& amounts) {
    return message(Texts{language, problem, amounts});
}

// Needs both the sheet and the row, since a problem with the file as a whole has no row to point
// to. The row number is printed as it is stored, with nothing added, so it must already be the
// number the user sees in the spreadsheet.
std::optional<QString> importProblemRowLabel(AppLanguage language, const ImportProblem& problem) {
    if (!problem.sheet || !problem.row) return std::nullopt;
    if (language == AppLanguage::english) return importSheetEnglishName(*problem.sheet) + QStringLiteral(", row ") + QString::number(*problem.row);
    return importSheetArabicName(*problem.sheet) + QString::fromUtf8("، الصف ") + QString::number(*problem.row);
}

// The refusal counts only when the reason is unopenable; for the other reasons it is ignored.
QString unreadableImportText(AppLanguage language, UnreadableImportReason reason, XlsxRefusal refusal) {
    const bool english = language == AppLanguage::english;
    // The extensions keep their order inside right-to-left text between two left-to-right marks.
    const QString lrm(QChar(0x200E));
    // A full stop has no direction of its own, so in Arabic text the one in .xls could jump to the
    // other end of the word and read as "xls." The mark on either side holds it in place. The
    // English sentences need no marks.
    const QString xls = lrm + QStringLiteral(".xls") + lrm;
    const QString xlsx = lrm + QStringLiteral(".xlsx") + lrm;
    switch (reason) {
    case UnreadableImportReason::empty: return english ? u("The file is empty.") : u("الملف فارغ.");
    case UnreadableImportReason::legacyExcel:
        return english ? u("This is an old .xls file. Open it in Excel and save it as .xlsx, then choose it again.")
                       : u("هذا ملف ") + xls + u(" قديم. افتحه في Excel واحفظه بصيغة ") + xlsx + u(" ثم اختره مرة أخرى.");
    case UnreadableImportReason::notExcel:
        return english ? u("This is not an Excel workbook. Save the template as .xlsx and fill that in.")
                       : u("هذا ليس مصنف Excel. احفظ القالب بصيغة ") + xlsx + u(" واملأه.");
    case UnreadableImportReason::unopenable:
        // The two refusals with a sentence of their own tell the user how to get a readable file,
        // by opening the workbook and saving it again. That advice would not fit a damaged or
        // locked file, which gets the general sentence below.
        switch (refusal) {
        case XlsxRefusal::rowsOutOfOrder:
            return english ? u("A sheet of this workbook numbers its rows out of order or twice, which no spreadsheet program "
                               "writes, so nothing was read. Open the workbook in Excel or LibreOffice, save it again as .xlsx, "
                               "then choose it again.")
                           : u("إحدى أوراق هذا المصنف ترقّم صفوفها بغير ترتيب أو تكرر رقم صف، وهذا لا يكتبه أي برنامج جداول، "
                               "فلم يُقرأ منه شيء. افتح المصنف في Excel أو LibreOffice واحفظه مرة أخرى بصيغة ") +
                                 xlsx + u(" ثم اختره مرة أخرى.");
        case XlsxRefusal::unlikeAnySpreadsheet:
            return english ? u("This workbook is not as any spreadsheet program writes one: a part of it is far larger or more "
                               "elaborate than what it holds, so nothing was read. Open it in Excel or LibreOffice, save it "
                               "again as .xlsx, then choose it again.")
                           : u("هذا المصنف ليس كما يكتبه أي برنامج جداول: أحد أجزائه أكبر أو أعقد بكثير مما يحمله، فلم يُقرأ "
                               "منه شيء. افتحه في Excel أو LibreOffice واحفظه مرة أخرى بصيغة ") +
                                 xlsx + u(" ثم اختره مرة أخرى.");
        // The break leaves the inner switch only, and the general sentence after it answers. This
        // is also the default refusal in the declaration, so a caller that passes just a reason
        // ends up here.
        case XlsxRefusal::unreadable: break;
        }
        return english ? u("The workbook could not be opened. It may be password-protected or damaged.")
                       : u("تعذر فتح المصنف. ربما كان محمياً بكلمة مرور أو تالفاً.");
    }
    return {};
}

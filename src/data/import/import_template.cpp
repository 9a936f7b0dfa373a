/*
 * Writes the blank workbook with libxlsxwriter to a temporary folder and returns the finished file
 * as bytes. The instructions sheet comes first, then one sheet for each entry of kImportSheets,
 * whose header row is taken from importSheetColumns. Creating, filling and closing the workbook
 * report failure by throwing std::runtime_error, while a finished file that cannot be reopened
 * gives an empty array. The library's workbook is a plain C handle, so build() has to close it
 * exactly once on both the normal and the failing path.
 */
#include "data/import/import_template.h"

#include "data/import/import_sheet.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <stdexcept>

namespace {

// Every cell goes in as a string, never through the formula writer, so a header or an
// instruction that happens to start with "=" stays text.
void putText(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const QString& text) {
    // Row and column count from zero. The UTF-8 temporary lives until the end of this statement,
    // so the pointer stays valid for the whole call.
    const lxw_error error = worksheet_write_string(sheet, row, column, text.toUtf8().constData(), nullptr);
    if (error != LXW_NO_ERROR) throw std::runtime_error(std::string("The template could not be written: ") + lxw_strerror(error));
}

}  // namespace

// The list is built on the first call and kept for the life of the program, so the returned
// reference stays valid. An empty entry is a spacer: it still takes up a row number.
const QStringList& ImportTemplate::instructionLines() {
    static const QStringList lines = [] {
        const char* const texts[] = {
            "Kelvaro import template / قالب الاستيراد في كلفارو",
            "",
            "Fill in only the sheets you need. Leave the header row as it is. / املأ الأوراق التي تحتاجها فقط، واترك صف العناوين كما هو.",
            "Nothing is imported unless the whole file is correct; the preview lists every problem by sheet and row. / لا يُستورد شيء ما لم يكن الملف كله صحيحاً، وتعرض المعاينة كل مشكلة حسب الورقة والصف.",
            "A name that already exists in this company is refused, not overwritten. / يُرفض أي اسم موجود مسبقاً في هذه الشركة ولا يُستبدل.",
            "Opening balances, together with the opening value of stock, must balance before anything is imported. / يجب أن تتوازن الأرصدة الافتتاحية مع القيمة الافتتاحية للمخزون قبل الاستيراد.",
            "",
            "Nature: Asset, Liability, Equity, Income or Expense. A group with a parent takes the parent's nature. / الطبيعة: Asset أو Liability أو Equity أو Income أو Expense. المجموعة الفرعية تأخذ طبيعة المجموعة الرئيسية.",
            "Dr or Cr: Dr or Cr. Yes/No columns: Yes or No. / مدين أو دائن: Dr أو Cr. أعمدة نعم/لا: Yes أو No.",
            "Currency: an ISO code already set up in Kelvaro, such as SAR. Blank means the base currency. Every amount, including opening balances and voucher lines on a foreign-currency ledger, is in the base currency, as on the ledger and voucher screens. / العملة: رمز ISO معرّف في كلفارو مثل SAR. الفارغ يعني العملة الأساسية. كل المبالغ، بما فيها أرصدة وبنود حسابات العملات الأجنبية، بالعملة الأساسية كما في شاشتي الحسابات والسندات.",
            "Exchange rate, on a foreign-currency ledger line: the rate to base to record on the line. Blank uses the rate set up in Kelvaro for that date. / سعر الصرف لبند حساب بعملة أجنبية: السعر مقابل العملة الأساسية. الفارغ يستخدم السعر المعرّف في كلفارو لذلك التاريخ.",
            "VAT treatment: Standard rated, Zero rated, Export, Citizen health or education, Exempt, Import paid at customs, Reverse charge or Out of scope. / المعاملة الضريبية بالقيم الإنجليزية المذكورة.",
            "Costing method: FIFO, LIFO, Weighted average or Standard. / طريقة التكلفة: FIFO أو LIFO أو Weighted average أو Standard.",
            "Quantities are whole numbers. Amounts use a dot for decimals. / الكميات أعداد صحيحة، والمبالغ تستخدم النقطة للكسور.",
            "",
            "Vouchers: one row per line. Rows with the same type and voucher number form one voucher, which must balance. / السندات: صف لكل بند، والصفوف ذات النوع والرقم نفسيهما تكوّن سنداً واحداً يجب أن يتوازن.",
            "Type: Contra, Payment, Receipt, Journal, Sales, Purchase, Credit note or Debit note. / النوع بالقيم الإنجليزية المذكورة.",
            "Date: an Excel date, 2026-04-01, 01/04/2026 (day first) or 1-Apr-2026. / التاريخ: تاريخ Excel أو 2026-04-01 أو 01/04/2026 (اليوم أولاً) أو 1-Apr-2026.",
            "A ledger row has a Ledger and either Debit or Credit. A stock row, on Sales and Purchase only, has a Stock item, Quantity, Rate and Location. / بند الحساب فيه حساب ومبلغ مدين أو دائن، وبند المخزون (للمبيعات والمشتريات فقط) فيه صنف وكمية وسعر وموقع.",
            "Bill, on a bill-wise ledger line: New opens a bill named after the voucher number; an earlier bill's reference settles it; blank posts on account. / الفاتورة: New تفتح فاتورة برقم السند، ومرجع فاتورة سابقة يسددها، والفارغ يُرحّل على الحساب.",
            "VAT line: Taxable for the amount VAT is charged on, VAT for the tax itself. Give its VAT treatment, and a VAT rate % for Standard rated, Import paid at customs and Reverse charge. Only on Sales, Purchase, Credit note and Debit note. / بند الضريبة: Taxable للمبلغ الخاضع وVAT للضريبة نفسها، مع المعاملة الضريبية والنسبة للمعاملات القياسية والاستيراد والاحتساب العكسي. للمبيعات والمشتريات والإشعارات فقط.",
            "A voucher with no VAT line columns filled in is listed on the VAT return for review. / السند الذي لا تُملأ فيه أعمدة الضريبة يُعرض في إقرار الضريبة للمراجعة.",
        };
        QStringList all;
        for (const char* text : texts) all.append(QString::fromUtf8(text));
        return all;
    }();
    return lines;
}

QByteArray ImportTemplate::build() {
    // The workbook writer only writes files: a private temporary folder, read back and removed.
    QTemporaryDir folder;
    // The folder is declared before the file read at the end, so on return the file is closed
    // first and the folder is removed after it.
    if (!folder.isValid()) throw std::runtime_error("No temporary folder for the template");
    const QByteArray path = folder.filePath(QStringLiteral("template.xlsx")).toUtf8();
    lxw_workbook_options options{};
    // Kept in a named variable, like the path above, because the library is given a raw pointer.
    // Both outlive the workbook.
    const QByteArray temporaryPath = folder.path().toUtf8();
    // The library's own scratch files go into the same private folder and disappear with it. The
    // cast is needed because the option is a non-const char pointer.
    options.tmpdir = const_cast<char*>(temporaryPath.constData());
    lxw_workbook* workbook = workbook_new_opt(path.constData(), &options);
    if (!workbook) throw std::runtime_error("The template workbook could not be created");
    // Every throw in this block, including those from putText, has to pass through the catch
    // below, as nothing else would release the workbook.
    try {
        lxw_worksheet* instructions = workbook_add_worksheet(workbook, instructionsSheetName().toUtf8().constData());
        if (!instructions) throw std::runtime_error("The instructions sheet could not be added");
        const QStringList& lines = instructionLines();
        for (int row = 0; row < lines.size(); ++row) {
            // Skipping a blank line does not move the next one up: the entry at index 2 lands in
            // the third row although index 1 is empty.
            if (!lines[row].isEmpty()) putText(instructions, static_cast<lxw_row_t>(row), 0, lines[row]);
        }
        for (const ImportSheet sheet : kImportSheets) {
            // A null result also covers names that Excel does not allow, such as one longer than
            // 31 characters or one already used in the workbook.
            lxw_worksheet* worksheet = workbook_add_worksheet(workbook, importSheetEnglishName(sheet).toUtf8().constData());
            if (!worksheet) throw std::runtime_error("A template sheet could not be added");
            const std::vector<ImportColumn>& columns = importSheetColumns(sheet);
            for (std::size_t c = 0; c < columns.size(); ++c) {
                putText(worksheet, 0, static_cast<lxw_col_t>(c), columns[c].joinedHeader());
            }
        }
    } catch (...) {
        // The result is ignored here so that the first error, not a later one from closing,
        // reaches the caller.
        workbook_close(workbook);
        throw;
    }
    // Closing is what assembles the xlsx file, so a full disk may show up only here, and the file
    // cannot be read before it. It stands outside the try block because the handle is released
    // even when it fails and must not be closed twice.
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) throw std::runtime_error(std::string("The template could not be written: ") + lxw_strerror(error));
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

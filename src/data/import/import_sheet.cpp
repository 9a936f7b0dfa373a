/*
 * Holds the layout of the import template as one constant table: for each sheet its English and
 * Arabic names and its ordered columns. The public functions are thin lookups that go through
 * definition(), which turns the sheet's enum value into an index into that table. The table is
 * built on first use and never changes afterwards, so the references and pointers handed out stay
 * valid until static objects are destroyed at exit.
 */
#include "data/import/import_sheet.h"

namespace {

// Builds a column from literals. Keys go through fromLatin1 and so must stay plain ASCII, while
// the headings are decoded as UTF-8, which the Arabic needs. A column is optional unless the last
// argument says otherwise.
ImportColumn column(const char* key, const char* english, const char* arabic, bool required = false) {
    return ImportColumn{QString::fromLatin1(key), QString::fromUtf8(english), QString::fromUtf8(arabic), required};
}

// The columns that several sheets list are one value each.
const ImportColumn& nameColumn() {
    // Built on the first call. Each sheet's vector stores its own copy, so the same column on two
    // sheets has two addresses: compare columns by key, not by pointer.
    static const ImportColumn c = column("name", "Name", "الاسم", true);
    return c;
}
const ImportColumn& groupColumn() {
    // Required on both sheets that use it, Ledgers and Customers and suppliers; a change here
    // reaches both.
    static const ImportColumn c = column("group", "Group", "المجموعة", true);
    return c;
}
const ImportColumn& openingColumn() {
    static const ImportColumn c = column("opening", "Opening balance", "الرصيد الافتتاحي");
    return c;
}
const ImportColumn& drCrColumn() {
    static const ImportColumn c = column("drCr", "Dr or Cr", "مدين أو دائن");
    return c;
}
const ImportColumn& vatRateColumn() {
    static const ImportColumn c = column("vatRate", "VAT rate %", "نسبة الضريبة %");
    return c;
}
const ImportColumn& vatTreatmentColumn() {
    static const ImportColumn c = column("vatTreatment", "VAT treatment", "المعاملة الضريبية");
    return c;
}

// The names stay as raw literals and become QStrings on each lookup; the columns are converted
// once, when the table is built.
struct SheetDefinition {
    const char* english;
    const char* arabic;
    std::vector<ImportColumn> columns;
};

// The entries must follow the order of the ImportSheet values, since the position is the only link
// between them: value 3 reads the Ledgers entry. A key need be unique only within its sheet;
// "parent" is headed "Parent location" on Locations and "Parent group" on Groups.
const std::array<SheetDefinition, 7>& definitions() {
    // The size is fixed at 7: an eighth entry fails to compile, but a missing one would leave an
    // empty definition at the end without an error.
    static const std::array<SheetDefinition, 7> all{
        SheetDefinition{"Units", "الوحدات", {nameColumn(), column("symbol", "Symbol", "الرمز", true)}},
        SheetDefinition{"Locations", "المواقع", {nameColumn(), column("parent", "Parent location", "الموقع الرئيسي")}},
        SheetDefinition{"Groups",
                        "المجموعات",
                        {nameColumn(), column("parent", "Parent group", "المجموعة الرئيسية"),
                         column("nature", "Nature", "الطبيعة"), column("cashOrBank", "Cash or bank", "نقد أو بنك"),
                         column("current", "Current", "متداول")}},
        SheetDefinition{"Ledgers",
                        "الحسابات",
                        {nameColumn(), groupColumn(), column("currency", "Currency", "العملة"), openingColumn(),
                         drCrColumn(), vatRateColumn(), column("taxLedger", "VAT ledger", "حساب الضريبة"),
                         vatTreatmentColumn()}},
        SheetDefinition{"Customers and suppliers",
                        "العملاء والموردون",
                        {nameColumn(), groupColumn(), openingColumn(), drCrColumn(),
                         column("billWise", "Bill-wise", "متابعة الفواتير"),
                         column("legalName", "Legal name", "الاسم القانوني"),
                         column("vatNumber", "VAT number", "الرقم الضريبي"),
                         column("crNumber", "CR number", "رقم السجل التجاري"), column("street", "Street", "الشارع"),
                         column("buildingNumber", "Building number", "رقم المبنى"), column("district", "District", "الحي"),
                         column("city", "City", "المدينة"), column("postalCode", "Postal code", "الرمز البريدي"),
                         column("country", "Country code", "رمز الدولة"), column("phone", "Phone", "الهاتف"),
                         column("email", "Email", "البريد الإلكتروني"),
                         column("creditLimit", "Credit limit", "حد الائتمان"),
                         column("creditDays", "Credit days", "أيام الائتمان"),
                         column("nationalId", "National ID", "رقم الهوية الوطنية")}},
        SheetDefinition{"Stock items",
                        "أصناف المخزون",
                        {nameColumn(), column("unit", "Unit", "الوحدة", true),
                         column("costing", "Costing method", "طريقة التكلفة"),
                         column("openingQty", "Opening quantity", "الكمية الافتتاحية"),
                         column("openingValue", "Opening value", "القيمة الافتتاحية"),
                         column("location", "Opening location", "موقع المخزون الافتتاحي"),
                         column("batches", "Batches", "الدفعات"), column("reorder", "Reorder level", "حد إعادة الطلب")}},
        SheetDefinition{"Vouchers",
                        "السندات",
                        {column("number", "Voucher number", "رقم السند", true), column("date", "Date", "التاريخ", true),
                         column("type", "Type", "النوع", true), column("ledger", "Ledger", "الحساب"),
                         column("debit", "Debit", "مدين"), column("credit", "Credit", "دائن"),
                         column("item", "Stock item", "الصنف"), column("quantity", "Quantity", "الكمية"),
                         column("rate", "Rate", "السعر"), column("location", "Location", "الموقع"),
                         column("narration", "Narration", "البيان"), column("bill", "Bill", "الفاتورة"),
                         column("vatRole", "VAT line", "بند الضريبة"), vatTreatmentColumn(), vatRateColumn(),
                         column("exchangeRate", "Exchange rate", "سعر الصرف")}},
    };
    return all;
}

// at() checks the range, so a value cast from outside the table throws std::out_of_range instead
// of reading past its end.
const SheetDefinition& definition(ImportSheet sheet) { return definitions().at(static_cast<std::size_t>(sheet)); }

}  // namespace

QString importSheetEnglishName(ImportSheet sheet) { return QString::fromUtf8(definition(sheet).english); }

QString importSheetArabicName(ImportSheet sheet) { return QString::fromUtf8(definition(sheet).arabic); }

// Returns the table's own vector in template order, without copying it.
const std::vector<ImportColumn>& importSheetColumns(ImportSheet sheet) { return definition(sheet).columns; }

// Scans the sheet's columns for an exact, case-sensitive key; headings are not matched. "symbol"
// is found on Units but gives null on Locations.
const ImportColumn* importSheetColumn(ImportSheet sheet, const QString& key) {
    for (const ImportColumn& column : importSheetColumns(sheet)) {
        // The loop variable is a reference into the static table, so its address outlives this
        // call; a copy here would leave the pointer dangling.
        if (column.key == key) return &column;
    }
    // An unknown key is an ordinary outcome, so callers must test for null before use.
    return nullptr;
}

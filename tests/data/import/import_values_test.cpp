/*
 * Pins down how single cell texts become dates, percentages, whole numbers, flags and enum values,
 * and which texts yield no value at all. The date, percentage and number tests each walk a table
 * of texts paired with an expected optional, where nullopt stands for a refused text. The readers
 * of words are checked one call at a time. Texts with Arabic letters or digits pass through
 * QString::fromUtf8, since the literals hold UTF-8 bytes.
 */
#include "data/import/import_values.h"

#include <gtest/gtest.h>

using namespace ImportValues;

namespace {

// Slashed dates are read day first: 1/4/2026 is 1 April, and 1/13/2026 is refused rather than
// turned into 13 January. A year has two or four digits, so 26 gives 2026 while 026 gives nothing.
// The 29 February cases differ by the leap year: 2028 has that day, 2025 does not.
TEST(ImportValues, DatesInTheFourFormsOnlyWhenTheDayExists) {
    const std::vector<std::pair<const char*, std::optional<QDate>>> cases{
        {"2026-04-01", QDate(2026, 4, 1)},  {"2026-4-1", QDate(2026, 4, 1)},    {"01.04.2026", QDate(2026, 4, 1)},
        {"1/4/2026", QDate(2026, 4, 1)},    {"1-Apr-26", QDate(2026, 4, 1)},    {"1 April 2026", QDate(2026, 4, 1)},
        {" 29-feb-2028 ", QDate(2028, 2, 29)}, {"٢٠٢٦-٠٤-٠١", QDate(2026, 4, 1)}, {"۲۰۲۶-۰۴-۰۱", QDate(2026, 4, 1)},
        {"31/04/2026", std::nullopt},       {"29/02/2025", std::nullopt},       {"2026/04/01", std::nullopt},
        {"1-Abc-2026", std::nullopt},       {"2026-13-01", std::nullopt},       {"0000-01-01", std::nullopt},
        {"1-Apr-026", std::nullopt},        {"", std::nullopt},                 {"2026-04-01T00:00", std::nullopt},
        {"00/00/0000", std::nullopt},       {"0/5/2026", std::nullopt},         {"32/05/2026", std::nullopt},
        {"1/13/2026", std::nullopt},        {"2026-00-10", std::nullopt},       {"31-Jun-2026", std::nullopt},
    };
    // EXPECT lets the loop go on after a mismatch, and the streamed text tells which entry failed.
    for (const auto& [text, expected] : cases) EXPECT_EQ(parseImportDate(QString::fromUtf8(text)), expected) << text;
}

// Values strictly between 0 and 1 are refused, so a fraction such as 0.5 is not taken for half a
// percent. An exponent is allowed (1.5e1 is 15), but 1e999 overflows a double and yields nothing.
TEST(ImportValues, PercentsFromZeroOrOneToAHundredAndNothingElse) {
    const std::vector<std::pair<const char*, std::optional<double>>> cases{
        {"15", 15.0},   {"15%", 15.0},   {" 15 % ", 15.0},     {"١٥", 15.0},       {"0", 0.0},          {"100", 100.0},
        {"1", 1.0},     {"1.5e1", 15.0}, {"0.5", std::nullopt}, {"101", std::nullopt}, {"-1", std::nullopt},
        {"inf", std::nullopt}, {"nan", std::nullopt}, {"1e999", std::nullopt}, {"0x10", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parsePercent(QString::fromUtf8(text)), expected) << text;
}

// The first group has one to three digits, so 1234,567 fails although three digits follow its
// comma.
TEST(ImportValues, WholeNumbersTakeSeparatorsButNoSignOrPoint) {
    const std::vector<std::pair<const char*, std::optional<BigInt>>> cases{
        {"12", BigInt(12)},
        {"1,234", BigInt(1234)},
        {"١٬٢٣٤", BigInt(1234)},
        {" 7 ", BigInt(7)},
        {"9999999999999999999", BigInt("9999999999999999999")},
        {"99999999999999999999999", std::nullopt},
        {"-3", std::nullopt},
        {"1.0", std::nullopt},
        {"1 2", std::nullopt},
        {"+4", std::nullopt},
        {",", std::nullopt},
        // A comma groups thousands only where it stands before three digits: "1,5" is no fifteen.
        {"1,234,567", BigInt(1234567)},
        {"1,5", std::nullopt},
        {"12,34", std::nullopt},
        {"1,2345", std::nullopt},
        {"1234,567", std::nullopt},
        {",123", std::nullopt},
        {"١٬٢٣", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parseWholeNumber(QString::fromUtf8(text)), expected) << text;
}

TEST(ImportValues, WordReadersIgnoreCaseBlanksUnderscoresAndHyphens) {
    // The yes/no and debit/credit readers return an optional bool, so the value itself is
    // compared: testing the optional for truth would also pass for a contained false.
    EXPECT_EQ(parseYesNo("Y"), true);
    EXPECT_EQ(parseYesNo(QString::fromUtf8("نعم")), true);
    EXPECT_EQ(parseYesNo("0"), false);
    // The Arabic digit zero is no word for "no" here, although the number readers take Arabic
    // digits.
    EXPECT_EQ(parseYesNo(QString::fromUtf8("٠")), std::nullopt);
    // True stands for debit and false for credit; dots are skipped like blanks.
    EXPECT_EQ(parseDrCr("D.R."), true);
    EXPECT_EQ(parseDrCr("DEBIT"), true);
    EXPECT_EQ(parseDrCr(QString::fromUtf8("دائن")), false);
    EXPECT_EQ(parseDrCr("Dx"), std::nullopt);
    EXPECT_EQ(parseNature("Liabilities"), LedgerNature::liability);
    EXPECT_EQ(parseNature("revenue"), LedgerNature::income);
    EXPECT_EQ(parseNature(QString::fromUtf8("أصول")), std::nullopt);
    EXPECT_EQ(parseVatTreatment("Citizen health or education"), VatTreatment::citizenHealthOrEducation);
    EXPECT_EQ(parseVatTreatment("import-paid-at_customs"), VatTreatment::importPaidAtCustoms);
    EXPECT_EQ(parseVatTreatment("Export"), VatTreatment::export_);
    EXPECT_EQ(parseCostingMethod("Weighted average"), CostingMethod::weightedAverage);
    EXPECT_EQ(parseCostingMethod("LIFO"), std::nullopt);
    EXPECT_EQ(parseCostingMethod("Standard"), std::nullopt);
    EXPECT_EQ(parseVoucherType("Credit note"), VoucherType::creditNote);
    EXPECT_EQ(parseVoucherType("debit-note"), VoucherType::debitNote);
    EXPECT_EQ(parseVatRole(QString::fromUtf8("ضريبة")), VatLineRole::vat);
    EXPECT_TRUE(isNewBillMarker(" N-E-W "));
    EXPECT_TRUE(isNewBillMarker(QString::fromUtf8("جديدة")));
    EXPECT_FALSE(isNewBillMarker("newer"));
    // keyForm keeps one blank between words, where wordForm drops blanks, underscores and hyphens
    // altogether.
    EXPECT_EQ(keyForm("  Main Store "), "main store");
    EXPECT_EQ(wordForm(" Out_of-scope "), "outofscope");
}

}  // namespace

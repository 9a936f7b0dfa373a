/*
 * Builds one payslip from fixed June data, renders it to PDF and checks what reads back from the
 * page, in Arabic and in English. The fixture supplies the run, line, employee and currency that
 * payslipTable turns into a ReportTable, which ReportExportService then turns into bytes. The
 * first test hands those bytes to a shared print check with the texts expected on the page, and
 * the second measures where the amounts end horizontally.
 */
#include "features/hr/presentation/payslip.h"

#include "core/export/pdf_text.h"
#include "core/export/printed_document_checks.h"
#include "core/export/report_export_service.h"
#include "l10n/app_localizations.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A June payslip with every item a payslip can carry, so each label reaches the page.
struct PayslipFixture {
    PayrollRun run;
    PayrollRunLine line;
    Employee employee;
    Currency currency;

    PayslipFixture() {
        run.id = 4;
        run.periodLabel = QStringLiteral("2025-06");
        run.periodStart = QDateTime(QDate(2025, 6, 1), QTime(0, 0));
        run.periodEnd = QDateTime(QDate(2025, 6, 30), QTime(0, 0));
        line.employeeId = 7;
        // Amounts are in minor units and the sums are typed in, so they must be kept in step by
        // hand: 800000 + 200000 + 50000 + 12550 gives the gross 1062550, and the gross less 97500
        // and 25000 gives the net 940050. The employer's 117500 is not taken off the pay.
        line.baseSalaryMinor = 800000;
        line.housingMinor = 200000;
        line.otherAllowancesMinor = 50000;
        line.commissionMinor = 12550;
        line.grossPayMinor = 1062550;
        line.gosiBaseMinor = 1000000;
        line.gosiEmployeeMinor = 97500;
        line.gosiEmployerMinor = 117500;
        line.otherDeductionsMinor = 25000;
        line.netPayMinor = BigInt(940050);
        employee.id = 7;
        employee.name = QStringLiteral("عمر الفارس");
        employee.gosiNumber = QStringLiteral("1234567890");
        employee.iban = QStringLiteral("SA0380000000608010167519");
        currency.isoCode = QStringLiteral("SAR");
        currency.symbol = QStringLiteral("SAR");
        currency.decimalPlaces = 2;
        currency.isBaseCurrency = true;
    }
};

TEST(PayslipDocument, EveryItemReadsBackInItsLanguageAndNothingPrintsPastTheMargins) {
    const PayslipFixture f;
    const QDateTime now(QDate(2025, 7, 1), QTime(8, 30));
    for (const bool arabic : {true, false}) {
        const AppLocalizations l = lookupAppLocalizations(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")));
        const ReportTable table = payslipTable(l, QStringLiteral("شركة النخيل للتجارة"), f.run, f.line, f.employee, f.currency);
        // Every item of the line above is on the slip, with the net pay as its total.
        EXPECT_EQ(table.rows.size(), 11u) << arabic;
        EXPECT_EQ(table.totals->at(0), arabic ? QStringLiteral("صافي الأجر") : QStringLiteral("Net pay"));
        // The fixed time goes into the PDF as now and into the expected texts as 2025-07-01 08:30,
        // so the two must change together.
        expectPrintedWell(ReportExportService::buildPdfBytes(table, now),
                          reportDrawnTexts(table, 1, ReportExportService::isRightToLeft(table),
                                           QStringLiteral("2025-07-01 08:30")),
                          arabic ? QStringLiteral("payslip_pdf_ar_300dpi") : QStringLiteral("payslip_pdf_en_300dpi"));
    }
}

}  // namespace

namespace {

// The slip's amounts, net pay included, end on one line by their last digit in both languages,
// though the same column also holds the GOSI number and the IBAN.
TEST(PayslipDocument, TheAmountsEndByTheirLastDigitOnOneLine) {
    const PayslipFixture f;
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        const AppLocalizations l = lookupAppLocalizations(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")));
        const ReportTable table = payslipTable(l, QStringLiteral("Acme"), f.run, f.line, f.employee, f.currency);
        QTemporaryDir dir;
        // Called for the document it leaves in dir, which pdfWords reads next, so the order
        // matters.
        pdfTextOfBytes(ReportExportService::buildPdfBytes(table, QDateTime(QDate(2025, 7, 1), QTime(8, 30))), dir);
        const std::vector<PdfWord> words = pdfWords(dir.filePath("document.pdf"));
        std::vector<qreal> ends;
        QStringList amounts;
        for (const QStringList& row : table.rows) {
            // Amount cells carry the text SAR; the GOSI number and the IBAN, which begins SA0, do
            // not and so stay out of the measurement.
            if (row.at(1).contains(QStringLiteral("SAR"))) amounts << row.at(1);
        }
        amounts << table.totals->at(1);
        for (const QString& amount : amounts) {
            // The first matching word wins, so two equal amounts would both be measured at one
            // place. The fixture's amounts all differ.
            const auto found = std::find_if(words.begin(), words.end(), [&](const PdfWord& w) { return sameWord(w, amount); });
            ASSERT_NE(found, words.end()) << amount.toStdString();
            ends.push_back(found->xMax);
        }
        const auto [low, high] = std::minmax_element(ends.begin(), ends.end());
        EXPECT_LT(*high - *low, 0.5) << "the amounts end from " << *low << " to " << *high << " pt";
    }
}

}  // namespace

/*
 * Checks the VAT return from the period it opens on to the voucher opened from its review list.
 * Vouchers are inserted with chosen VAT roles and treatments, then the view is shown and its boxes
 * are read as text lines such as "1. Standard rated sales | ...". Periods are switched and boxes
 * filled through key presses, and since the view reloads after such a change, the tests wait until
 * it reports itself loaded before reading figures. Two callbacks handed to the view record the
 * vouchers it opens and the tables it exports. Amounts are in minor units, debits positive and
 * credits negative.
 */
#include "features/reports/presentation/vat_return_view.h"

#include "asset_screens_fixture.h"
#include "report_layout_checks.h"
#include "core/widgets/choice_box.h"
#include "support/visual_order.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace {

constexpr auto Tx = VatLineRole::taxable;
constexpr auto Vt = VatLineRole::vat;

// One side of a voucher. Role and treatment may be left out, as for a cash line, and such a line
// is then stored without VAT details.
struct Line {
    std::int64_t ledger;
    std::int64_t amount;
    std::optional<VatLineRole> role = std::nullopt;
    std::optional<VatTreatment> treatment = std::nullopt;
};

class VatReturnViewTest : public AssetScreensFixture {
protected:
    // The ledgers are created in the constructor, which relies on the base fixture having its
    // books ready by the end of its own constructor.
    VatReturnViewTest() {
        outputVat_ = ledger("VAT output", "Assets");
        inputVat_ = ledger("VAT input", "Assets");
    }

    // Inserts the voucher and its entries directly, so nothing here checks that the lines add up
    // to zero; the caller has to balance them.
    std::int64_t voucher(VoucherType type, const QString& number, QDate day, const std::vector<Line>& lines, bool detail = true) {
        auto holder = VouchersCompanion::insert(type, number, QDateTime(day, QTime(10, 0)), VoucherStatus::posted);
        // When false, the voucher is marked as lacking its VAT treatment, whatever its lines say,
        // and the view is expected to list it for review and leave it out of the boxes.
        holder.vatDetailRecorded = detail;
        const std::int64_t id = db().vouchers().insert(holder);
        int order = 0;
        for (const Line& l : lines) {
            auto entry = VoucherEntriesCompanion::insert(id, l.ledger, l.amount, currency_);
            entry.vatRole = l.role;
            entry.vatTreatment = l.treatment;
            // A line with a role gets 15 percent if standard rated and 0 otherwise; a line without
            // a role keeps no rate at all.
            if (l.role) entry.vatRatePercent = l.treatment == VatTreatment::standardRated ? 15.0 : 0.0;
            entry.lineOrder = order++;
            db().voucherEntries().insert(entry);
        }
        return id;
    }
    std::int64_t sale(const QString& number, QDate day, std::int64_t net, bool detail = true) {
        // Integer arithmetic drops any fraction of a minor unit. A net of 100 gives 15, and 100000
        // gives 15000.
        const std::int64_t vat = net * 15 / 100;
        return voucher(VoucherType::sales, number, day,
                       {{cash_, net + vat}, {sales_, -net, Tx, VatTreatment::standardRated}, {outputVat_, -vat, Vt, VatTreatment::standardRated}},
                       detail);
    }

    VatReturnView* openView(bool arabic = false, bool dark = false) {
        QVBoxLayout* layout = prepareHost(arabic, dark);
        auto* view = new VatReturnView(context(), scope(), [this](std::int64_t id) { opened_.push_back(id); }, host_.get());
        // The first action, the one behind the PDF button, records its table; the other two do
        // nothing.
        view->setExports({[this](const ReportTable& t) { exported_.push_back(t); }, [](const ReportTable&) {}, [](const ReportTable&) {}});
        layout->addWidget(view);
        showHost();
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions need a function that
        // returns void.
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->isLoaded(); }, 10000));
        return view;
    }
    static bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 10000); }
    // Returns the first line with the given start, or an empty string when there is none, so
    // comparing with "" asserts that a line is absent. The dot and space in "1. " keep it from
    // matching "13. ".
    static QString lineStarting(const VatReturnView* view, const QString& start) {
        for (const QString& text : view->blockTexts()) {
            if (text.startsWith(start)) return text;
        }
        return {};
    }
    static void typeBox(QLineEdit* field, const QString& text) {
        // Uses real key presses, because setting the text in code would not emit QLineEdit's
        // textEdited signal. The old text is selected and deleted first, or the new text would be
        // added to it.
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        typeInto(field, text);
    }

    std::int64_t outputVat_ = 0, inputVat_ = 0;
    std::vector<std::int64_t> opened_;
    std::vector<ReportTable> exported_;
};

}  // namespace

TEST_F(VatReturnViewTest, OpensOnTheMonthBeforeTodayAndOffersFiveYears) {
    // Opened on 15 January 2025 the view shows December 2024; its quarter is the fourth.
    window_.now_ = QDateTime(QDate(2025, 1, 15), QTime(9, 0));
    VatReturnView* view = openView();
    EXPECT_EQ(view->kind(), VatReturnView::PeriodKind::monthly);
    // Stepping back from January has to change the year as well as the month.
    EXPECT_EQ(view->period(), VatPeriod::month(2024, 12));
    EXPECT_EQ(view->periodText(), "2024-12-01 to 2024-12-31");
    EXPECT_EQ(view->periodBox()->objectName(), "vatReturnMonth");
    EXPECT_EQ(view->periodBox()->currentText(), "December");
    QStringList years;
    for (int i = 0; i < view->yearBox()->count(); ++i) years << view->yearBox()->itemText(i);
    // The list ends with today's year, 2025, although the selected year is the period's, 2024.
    EXPECT_EQ(years, QStringList({"2021", "2022", "2023", "2024", "2025"}));
    EXPECT_EQ(view->yearBox()->currentText(), "2024");
    view->quarterlyButton()->setFocus();
    QTest::keyClick(view->quarterlyButton(), Qt::Key_Space);
    // December falls in the fourth quarter, so switching from months keeps the place in the year.
    EXPECT_EQ(view->period(), VatPeriod::quarter(2024, 4));
    // The period box answers to another name once it lists quarters, so the tests ask the view for
    // it each time instead of keeping a pointer.
    EXPECT_EQ(view->periodBox()->objectName(), "vatReturnQuarter");
    EXPECT_EQ(view->periodBox()->currentText(), "Q4");
    ASSERT_TRUE(waitFor([&] { return view->periodText() == "2024-10-01 to 2024-12-31" && view->isLoaded(); }));
    // With no vouchers entered, the period counts as fully recorded.
    EXPECT_EQ(lineStarting(view, "Every sales"), "Every sales and purchase voucher in this period has its VAT treatment recorded.");

    // Opened in May, April is shown and the second quarter is its quarter.
    window_.now_ = QDateTime(QDate(2025, 5, 20), QTime(9, 0));
    view = openView(true);
    EXPECT_EQ(view->period(), VatPeriod::month(2025, 4));
    // The quarter is available while the view still shows months; April belongs to the second.
    EXPECT_EQ(view->quarter(), 2);
    // The marks that isolate the days are invisible: the words are the ones written, and each day
    // reads year, month, day from left to right in the right-to-left heading.
    const QString heading = view->periodText();
    EXPECT_EQ(QString(heading).remove(QChar(0x2066)).remove(QChar(0x2069)), "من 2025-04-01 إلى 2025-04-30");
    for (const QString day : {"2025-04-01", "2025-04-30"}) EXPECT_EQ(readsLeftToRightInRtl(heading, day, view->font()), true) << day.toStdString();
}

TEST_F(VatReturnViewTest, ShowsTheBoxesFollowsTypedBoxesAndOpensVouchersForReview) {
    // May 2025: a standard sale of 1,000.00 (+150.00 VAT), a purchase of 400.00 (+60.00), an
    // out-of-scope sale of 70.00, a sale typed without its VAT treatment, and a journal that moves
    // the output VAT ledger by 5.00 more. April holds one more sale of 200.00.
    sale("S-1", QDate(2025, 5, 3), 100000);
    // Rent 400.00 and input VAT 60.00 are debited, and 460.00 leaves cash.
    voucher(VoucherType::purchase, "P-1", QDate(2025, 5, 4),
            {{rent_, 40000, Tx, VatTreatment::standardRated}, {inputVat_, 6000, Vt, VatTreatment::standardRated}, {cash_, -46000}});
    voucher(VoucherType::sales, "S-2", QDate(2025, 5, 5), {{cash_, 7000}, {sales_, -7000, Tx, VatTreatment::outOfScope}});
    // Dated on the last day of May at 10:00, which also shows that the period takes in the whole
    // of its final day.
    const std::int64_t untreated = sale("S-3", QDate(2025, 5, 31), 10000, false);
    // Neither line has a VAT role, so the 5.00 shows up in the movement of the VAT ledger but in
    // no box.
    voucher(VoucherType::journal, "J-1", QDate(2025, 5, 6), {{outputVat_, -500}, {cash_, 500}});
    sale("S-0", QDate(2025, 4, 10), 20000);

    VatReturnView* view = openView();
    EXPECT_EQ(view->periodText(), "2025-05-01 to 2025-05-31");
    // S-1 alone makes up this box: S-2 is out of scope, S-3 has no recorded treatment, and S-0
    // belongs to April.
    EXPECT_EQ(lineStarting(view, "1. "), "1. Standard rated sales | " + money(100000) + " | " + money(0) + " | " + money(15000));
    EXPECT_EQ(lineStarting(view, "6. "), "6. Total sales | " + money(100000) + " | " + money(0) + " | " + money(15000));
    EXPECT_EQ(lineStarting(view, "7. "), "7. Standard rated domestic purchases | " + money(40000) + " | " + money(0) + " | " + money(6000));
    // 150.00 on sales less 60.00 on purchases is 90.00. Box 16 equals it as long as boxes 14 and
    // 15 are empty.
    EXPECT_EQ(lineStarting(view, "13. "), "13. Total VAT due for the current period | " + money(9000));
    EXPECT_EQ(view->netVatDueText(), money(9000));
    EXPECT_EQ(lineStarting(view, "Out of scope"), "Out of scope, not on the return: sales " + money(7000) + ", purchases " + money(0) + ".");
    // The journal's 5.00 and the untreated sale's 15.00 moved the VAT ledgers beyond box 13.
    EXPECT_TRUE(lineStarting(view, "The VAT ledgers moved by " + money(2000) + " more").size() > 0);
    EXPECT_EQ(lineStarting(view, "1 voucher"), "1 voucher needs review before filing");
    EXPECT_EQ(lineStarting(view, "Sales S-3"), "Sales S-3 | 2025-05-31 · VAT treatment not recorded");

    // Box 14 of -100 lowers box 16 by 100.00 at once; text that is no amount counts as zero, and
    // Arabic-Indic digits are read.
    typeBox(view->correctionsField(), QStringLiteral("-100"));
    // Box 14 is added with its sign: 90.00 - 100.00 = -10.00.
    EXPECT_EQ(view->netVatDueText(), money(-1000));
    typeBox(view->carriedForwardField(), QStringLiteral("abc"));
    EXPECT_EQ(view->netVatDueText(), money(-1000));
    typeBox(view->carriedForwardField(), QStringLiteral("٥٠"));
    // Box 15 is subtracted, unlike box 14, so 50.00 brought forward takes -10.00 to -60.00.
    EXPECT_EQ(view->netVatDueText(), money(-6000));
    shoot(QStringLiteral("vat_return_en_light"));

    // The export carries every box, with 14 to 16 as typed, in the last column.
    QTest::keyClick(view->findChild<ReportExportToolbar*>()->pdfButton(), Qt::Key_Space);
    ASSERT_EQ(exported_.size(), 1u);
    // A reference into the vector, valid only until another export is appended.
    const ReportTable& table = exported_.front();
    EXPECT_EQ(table.title, "VAT Return");
    EXPECT_EQ(table.companyName, "Acme");
    EXPECT_EQ(table.periodText, "2025-05-01 to 2025-05-31");
    EXPECT_EQ(table.headers, QStringList({"Field", "Amount", "Adjustments", "VAT amount"}));
    ASSERT_EQ(table.rows.size(), 16u);
    // Box n sits at index n - 1, so index 5 is box 6, 13 is box 14 and 15 is box 16.
    EXPECT_EQ(table.rows[5], QStringList({"6. Total sales", money(100000), money(0), money(15000)}));
    EXPECT_EQ(table.rows[13], QStringList({"14. Corrections from previous periods", "", "", money(-10000)}));
    EXPECT_EQ(table.rows[15], QStringList({"16. Net VAT due (or claimed)", "", "", money(-6000)}));
    EXPECT_FALSE(table.totals);

    // Enter on the review row opens its voucher.
    ASSERT_EQ(view->reviewRows().size(), 1);
    view->reviewRows().front()->setFocus();
    QTest::keyClick(view->reviewRows().front(), Qt::Key_Return);
    // The callback must receive the id of S-3 exactly once.
    EXPECT_EQ(opened_, std::vector<std::int64_t>{untreated});
    // Scrolls to the end so that the picture shows the lower part of the return.
    auto* bar = view->findChild<QScrollArea*>()->verticalScrollBar();
    bar->setValue(bar->maximum());
    shoot(QStringLiteral("vat_return_review_en_light"));

    // The second quarter adds April's sale; the typed boxes stay.
    view->quarterlyButton()->setFocus();
    QTest::keyClick(view->quarterlyButton(), Qt::Key_Space);
    // The period can change before the new figures arrive, so the wait also asks for a finished
    // load and a net amount that is filled in.
    ASSERT_TRUE(waitFor([&] { return view->period() == VatPeriod::quarter(2025, 2) && view->isLoaded() && !view->netVatDueText().isEmpty(); }));
    // 1,000.00 from May and 200.00 from April, with VAT of 150.00 + 30.00.
    EXPECT_EQ(lineStarting(view, "1. "), "1. Standard rated sales | " + money(120000) + " | " + money(0) + " | " + money(18000));
    EXPECT_EQ(view->correctionsField()->text(), "-100");
    // 180.00 on sales less 60.00 on purchases leaves 120.00 due; the typed -100 and 50 bring it to
    // -30.00.
    EXPECT_EQ(view->netVatDueText(), money(12000 - 10000 - 5000));
    // The first quarter, picked from the keyboard, holds nothing.
    view->periodBox()->setFocus();
    QTest::keyClick(view->periodBox(), Qt::Key_Up);
    ASSERT_TRUE(waitFor([&] { return view->period() == VatPeriod::quarter(2025, 1) && view->isLoaded() && !view->netVatDueText().isEmpty(); }));
    EXPECT_EQ(lineStarting(view, "6. "), "6. Total sales | " + money(0) + " | " + money(0) + " | " + money(0));
    EXPECT_EQ(lineStarting(view, "Out of scope"), "") << "no out-of-scope line when both sums are zero";
    EXPECT_EQ(lineStarting(view, "The VAT ledgers"), "") << "no ledger warning when the ledgers match box 13";

    // Back to May by month, from the keyboard; a new posting recomputes what is shown.
    view->monthlyButton()->setFocus();
    QTest::keyClick(view->monthlyButton(), Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return view->period() == VatPeriod::month(2025, 5) && view->isLoaded() && !view->netVatDueText().isEmpty(); }));
    // A second untreated sale, inserted while May is on display, so the new count can come only
    // from the open view refreshing itself.
    sale("S-4", QDate(2025, 5, 20), 100, false);
    ASSERT_TRUE(waitFor([&] { return lineStarting(view, "2 vouchers") == "2 vouchers need review before filing"; }));
    // June, one month on, is empty of vouchers.
    view->periodBox()->setFocus();
    QTest::keyClick(view->periodBox(), Qt::Key_Down);
    ASSERT_TRUE(waitFor([&] { return view->period() == VatPeriod::month(2025, 6) && view->isLoaded() && !view->netVatDueText().isEmpty(); }));
    EXPECT_EQ(lineStarting(view, "13. "), "13. Total VAT due for the current period | " + money(0));

    // The three combinations that remain, since English in the light theme was pictured above.
    for (const auto& [arabic, dark, name] : {std::tuple{true, true, "vat_return_ar_dark"}, std::tuple{false, true, "vat_return_en_dark"},
                                              std::tuple{true, false, "vat_return_ar_light"}}) {
        view = openView(arabic, dark);
        typeBox(view->correctionsField(), QStringLiteral("-100"));
        shoot(QString::fromLatin1(name));
        // Each head stands over its amounts, which line up by place, in both directions.
        for (const QString& head : arabic ? QStringList{"المبلغ", "التعديلات", "مبلغ الضريبة"} : QStringList{"Amount", "Adjustments", "VAT amount"}) {
            report_checks::expectColumnEndsUnderItsHeader(view, head, name);
        }
    }
    // The view is now the last one of the loop, Arabic in light. Box 1 is still 1,000.00, as the
    // untreated S-3 and S-4 are counted in the review line and not here.
    EXPECT_EQ(lineStarting(view, "1. "), "1. المبيعات الخاضعة للنسبة الأساسية | " + money(100000) + " | " + money(0) + " | " + money(15000));
    EXPECT_EQ(lineStarting(view, "2 "), "2 مستندات تحتاج إلى مراجعة قبل التقديم");
}

TEST_F(VatReturnViewTest, WithoutCurrenciesOnlyThatIsSaid) {
    // Ledgers refer to a currency, so they are deleted before the currencies.
    db().customStatement(QStringLiteral("DELETE FROM ledgers"));
    db().customStatement(QStringLiteral("DELETE FROM currencies"));
    VatReturnView* view = openView();
    // The view still has to report itself loaded in this state, because openView waits for that
    // before returning.
    ASSERT_TRUE(waitFor([&] { return view->findChild<QLabel*>("noCurrencies") != nullptr; }));
    EXPECT_EQ(view->findChild<QLabel*>("noCurrencies")->text(), "No currencies configured yet");
    EXPECT_TRUE(view->blockTexts().isEmpty());
    // With no boxes to show there is nothing to export, so the toolbar is absent rather than
    // disabled.
    EXPECT_EQ(view->findChild<ReportExportToolbar*>(), nullptr);
}

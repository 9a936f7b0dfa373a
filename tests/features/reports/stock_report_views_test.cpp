#include "core/money/money.h"
#include "data/repositories/inventory_repository.h"
#include "features/ledgers/masters_screens_fixture.h"
#include "features/reports/presentation/batch_expiry_view.h"
#include "features/reports/presentation/stock_ageing_view.h"
#include "features/reports/presentation/stock_summary_view.h"
#include "report_layout_checks.h"
#include "support/shows_whole.h"

#include <QLabel>
#include <QListView>
#include <QStyle>
#include <QPushButton>
#include <QScrollBar>

namespace {

using Tone = StockReportView::Tone;

// Where a label's text is drawn in its window: its advance, placed by its alignment.
QRect textRectInWindow(const QLabel* label) {
    const QSize text(label->fontMetrics().horizontalAdvance(label->text()), label->height());
    const QRect inLabel = QStyle::alignedRect(Qt::LeftToRight, label->alignment() & Qt::AlignHorizontal_Mask, text, label->contentsRect());
    return inLabel.translated(label->mapTo(label->window(), QPoint(0, 0)));
}

// The blank pixels between the texts of two labels side by side, in either order.
int inkGap(const QLabel* a, const QLabel* b) {
    const QRect ra = textRectInWindow(a), rb = textRectInWindow(b);
    return std::max(rb.left() - ra.right(), ra.left() - rb.right()) - 1;
}

class StockReportViewsTest : public MastersScreensFixture {
protected:
    // A stock book as of 15 June 2025, 10:00 (the window's clock).
    void buildBook() {
        const InventoryRepository& inventory = scope().inventory();
        const auto kg = inventory.createUnit(QStringLiteral("Kilograms"), QStringLiteral("Kg"));
        store_ = inventory.createGodown(QStringLiteral("Main"), std::nullopt);
        apples_ = inventory.createStockItem(CostingMethod::fifo, true, QStringLiteral("Apples"), std::nullopt, 0, 0, std::nullopt, kg);
        inventory.createStockItem(CostingMethod::weightedAverage, false, QStringLiteral("Beans"), store_, 12, 100000, std::nullopt, kg);
        inventory.createStockItem(CostingMethod::fifo, false, QStringLiteral("Corn"), store_, 3, 300, std::nullopt, kg);
        inventory.createStockItem(std::nullopt, false, QStringLiteral("Dates"), std::nullopt, 0, 0, std::nullopt, kg);
        // Apples in three batches: one expired yesterday, one due within 30 days, one later.
        purchase(QDateTime(QDate(2025, 3, 1), QTime(9, 0)), 5, 200, QStringLiteral("B-OLD"), QDateTime(QDate(2025, 6, 14), QTime(0, 0)));
        purchase(QDateTime(QDate(2025, 6, 10), QTime(9, 0)), 10, 150, QStringLiteral("B-SOON"), QDateTime(QDate(2025, 7, 15), QTime(0, 0)));
        purchase(QDateTime(QDate(2025, 6, 12), QTime(9, 0)), 4, 100, std::nullopt, QDateTime(QDate(2025, 9, 1), QTime(0, 0)));
    }
    void purchase(const QDateTime& date, std::int64_t quantity, std::int64_t rate, std::optional<QString> batch, std::optional<QDateTime> expiry) {
        const auto id = db().vouchers().insert(VouchersCompanion::insert(VoucherType::purchase, QStringLiteral("P-%1").arg(++vouchers_), date, VoucherStatus::posted));
        auto line = VoucherInventoryLinesCompanion::insert(id, apples_, store_, quantity, rate, BigInt(quantity * rate));
        line.batchNumber = batch;
        line.expiryDate = expiry;
        db().voucherInventoryLines().insert(line);
    }
    QString money(std::int64_t minor) {
        const Currency base = db().currencies().selectSingle(QStringLiteral("ORDER BY is_base_currency DESC, id LIMIT 1"));
        return Money(minor, base.decimalPlaces, base.symbol).format();
    }
    static std::vector<Tone> tones(const StockReportView* view, std::size_t column) {
        std::vector<Tone> result;
        for (const auto& row : view->shownCells()) result.push_back(row[column].tone);
        return result;
    }
    // Presses PDF from the keyboard and gives the table the export received.
    static ReportTable exported(StockReportView* view) {
        std::optional<ReportTable> received;
        const auto keep = [&](const ReportTable& table) { received = table; };
        view->setExports({keep, keep, keep});
        QPushButton* pdf = view->toolbar()->pdfButton();
        // As the user finds it: a toolbar just made is shown at the next turn of the event loop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return pdf->isVisible(); }));
        pdf->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return pdf->hasFocus(); }));
        QTest::keyClick(pdf, Qt::Key_Space);
        EXPECT_TRUE(QTest::qWaitFor([&] { return received.has_value(); }));
        return received.value_or(ReportTable{});
    }

    std::int64_t store_ = 0, apples_ = 0;
    int vouchers_ = 0;
};

}  // namespace

TEST_F(StockReportViewsTest, ShowTheStockFiguresWithTheirMarksAndExportThem) {
    buildBook();
    for (const bool isArabic : {false, true}) {
        const QString suffix = isArabic ? QStringLiteral("_ar_dark") : QStringLiteral("_en_light");

        auto* summary = open<StockSummaryView>(isArabic, isArabic);
        EXPECT_EQ(summary->rowTexts(), QStringList({
                                           "Apples | Kg | 19 | " + money(152) + " | " + money(2900),
                                           "Beans | Kg | 12 | " + money(8333) + " | " + money(100000),
                                           "Corn | Kg | 3 | " + money(100) + " | " + money(300),
                                           "Dates | Kg | 0 | " + money(0) + " | " + money(0),
                                       }));
        EXPECT_EQ(summary->totalText(), money(103200));
        shoot(QStringLiteral("stock_summary") + suffix);
        EXPECT_FALSE(summary->list()->verticalScrollBar()->isVisible()) << "four rows leave nothing to scroll";
        const ReportTable summaryTable = exported(summary);
        EXPECT_EQ(summaryTable.title, isArabic ? "ملخص المخزون" : "Stock Summary");
        EXPECT_EQ(summaryTable.periodText, isArabic ? "كما في 2025-06-15" : "As of 2025-06-15");
        EXPECT_EQ(summaryTable.headers, isArabic ? QStringList({"الصنف", "الوحدة", "الكمية", "متوسط السعر", "القيمة"})
                                                 : QStringList({"Item", "Unit", "Qty", "Avg Rate", "Value"}));
        EXPECT_EQ(summaryTable.rows.size(), 4u);
        EXPECT_EQ(summaryTable.totals, QStringList({isArabic ? "الإجمالي" : "Total", "", "", "", money(103200)}));

        // FIFO layers only: the weighted-average beans give none; the corn's opening layer is dated at the epoch.
        auto* ageing = open<StockAgeingView>(isArabic, isArabic);
        const QString opening = isArabic ? QStringLiteral("الرصيد الافتتاحي") : QStringLiteral("Opening balance");
        const QString over90 = isArabic ? QStringLiteral("أكثر من ٩٠ يوماً") : QStringLiteral("Over 90 days");
        const QString recent = isArabic ? QStringLiteral("٠–٣٠ يوماً") : QStringLiteral("0–30 days");
        EXPECT_EQ(ageing->rowTexts(), QStringList({
                                          "Apples | 2025-03-01 | 5 | " + over90 + " | " + money(1000),
                                          "Apples | 2025-06-10 | 10 | " + recent + " | " + money(1500),
                                          "Apples | 2025-06-12 | 4 | " + recent + " | " + money(400),
                                          "Corn | " + opening + " | 3 | " + over90 + " | " + money(300),
                                      }));
        EXPECT_EQ(tones(ageing, 3), std::vector<Tone>({Tone::danger, Tone::normal, Tone::normal, Tone::danger}));
        EXPECT_EQ(ageing->totalText(), money(3200));
        shoot(QStringLiteral("stock_ageing") + suffix);
        // A right-aligned figure and the words of the next column keep a clear gap, so "10" and
        // "0–30 days" never read as "100–30 days". The header's labels sit in the cells' rects.
        {
            const QLabel* qty = report_checks::shownLabel(ageing, isArabic ? QStringLiteral("الكمية") : QStringLiteral("Qty"));
            const QLabel* age = report_checks::shownLabel(ageing, isArabic ? QStringLiteral("الأعمار") : QStringLiteral("Ageing"));
            ASSERT_NE(qty, nullptr);
            ASSERT_NE(age, nullptr);
            EXPECT_GE(inkGap(qty, age), 24) << (isArabic ? "Arabic" : "English");
        }
        EXPECT_FALSE(ageing->list()->verticalScrollBar()->isVisible()) << "four rows leave nothing to scroll";
        const ReportTable ageingTable = exported(ageing);
        EXPECT_EQ(ageingTable.rows.back(), QStringList({"Corn", opening, "3", over90, money(300)}));
        EXPECT_EQ(ageingTable.totals, QStringList({isArabic ? "الإجمالي" : "Total", "", "", "", money(3200)}));

        // Soonest expiry first; expired in the danger colour, within 30 days in the warning colour.
        auto* batches = open<BatchExpiryView>(isArabic, isArabic);
        EXPECT_EQ(batches->rowTexts(), QStringList({
                                           "Apples | B-OLD | 2025-06-14 | 5 | " + money(1000),
                                           "Apples | B-SOON | 2025-07-15 | 10 | " + money(1500),
                                           "Apples | — | 2025-09-01 | 4 | " + money(400),
                                       }));
        EXPECT_EQ(tones(batches, 2), std::vector<Tone>({Tone::danger, Tone::warning, Tone::normal}));
        EXPECT_EQ(batches->totalText(), "");
        shoot(QStringLiteral("batch_expiry") + suffix);
        EXPECT_FALSE(batches->list()->verticalScrollBar()->isVisible()) << "three rows leave nothing to scroll";
        const ReportTable batchTable = exported(batches);
        EXPECT_EQ(batchTable.title, isArabic ? "الدفعات وتواريخ الصلاحية" : "Batch & Expiry");
        EXPECT_FALSE(batchTable.totals.has_value());
    }
}

TEST_F(StockReportViewsTest, TellWhatIsMissingAndFollowTheBooks) {
    auto* summary = open<StockSummaryView>();
    EXPECT_EQ(summary->notice(), "No stock items yet");
    auto* ageing = open<StockAgeingView>(true);
    EXPECT_EQ(ageing->notice(), "لا توجد طبقات FIFO مفتوحة لحساب أعمارها — إما لا يوجد مخزون متوفر، أو أن كل صنف متوفر يستخدم طريقة المتوسط المرجح.");
    shoot(QStringLiteral("stock_ageing_empty_ar_light"));
    EXPECT_TRUE(readsInAComfortableWidth(report_checks::shownLabel(ageing, ageing->notice())));
    auto* batches = open<BatchExpiryView>();
    EXPECT_EQ(batches->notice(), "No open batches — either no stock item has batch/expiry tracking turned on, or none of them have any stock on hand right now.");

    // A change of the books is shown in place; a batch without an expiry says so on screen and exports a dash.
    buildBook();
    purchase(QDateTime(QDate(2025, 6, 1), QTime(9, 0)), 2, 50, QStringLiteral("B-NONE"), std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return batches->rowTexts().size() == 4; }, 10000));
    EXPECT_EQ(batches->rowTexts().back(), "Apples | B-NONE | No expiry set | 2 | " + money(100));
    EXPECT_EQ(tones(batches, 2).back(), Tone::normal);
    EXPECT_EQ(exported(batches).rows.back(), QStringList({"Apples", "B-NONE", "—", "2", money(100)}));

    // The books changing under the keyboard on PDF read the report again without taking the key away.
    QPushButton* pdf = batches->toolbar()->pdfButton();
    ASSERT_TRUE(pdf->hasFocus());
    purchase(QDateTime(QDate(2025, 6, 2), QTime(9, 0)), 1, 50, QStringLiteral("B-MORE"), std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return batches->rowTexts().size() == 5; }, 10000));
    QApplication::processEvents();
    const QWidget* focused = QApplication::focusWidget();
    EXPECT_EQ(focused, batches->toolbar()->pdfButton()) << "the report read again left the keyboard on "
                                                        << (focused ? focused->metaObject()->className() : "nothing");
}

TEST_F(StockReportViewsTest, KeepTheMarginsOfTheOtherReportsWithTheirHeaderAndTotalsOverAndUnderTheValues) {
    buildBook();
    for (const bool isArabic : {false, true}) {
        const std::string language = isArabic ? "Arabic" : "English";
        // The ageing report in a window too short for its rows, so the list's scroll bar shows.
        for (const bool isSummary : {true, false}) {
            // Each view opens in a window of its own, which closes the one before.
            StockReportView* view = isSummary ? static_cast<StockReportView*>(open<StockSummaryView>(isArabic, isArabic))
                                              : open<StockAgeingView>(isArabic, isArabic);
            const std::string where = std::string(isSummary ? "stock summary, " : "stock ageing, ") + language;
            if (!isSummary) {
                view->window()->resize(view->window()->width(), view->window()->minimumSizeHint().height());
                view->window()->resize(view->window()->width(), view->window()->height() - view->list()->height() + 80);
                ASSERT_TRUE(QTest::qWaitFor([&] { return view->list()->verticalScrollBar()->isVisible(); })) << where;
                QTest::qWait(0);
            }
            // Nothing of the report runs into the 24 px beside the window's edges.
            const int windowWidth = view->window()->width();
            for (const QWidget* part : view->findChildren<QWidget*>()) {
                if (!part->isVisibleTo(view->window()) || part->width() == 0) continue;
                const auto [left, right] = report_checks::xRangeInWindow(part);
                EXPECT_GE(left, 24) << where << ": " << part->metaObject()->className();
                EXPECT_LE(right, windowWidth - 25) << where << ": " << part->metaObject()->className();
            }
            // The value stands at the right of its column in both languages, so its digits line up
            // by place; the total's ink ends where every row's value does, and the header's too.
            const QLabel* total = report_checks::shownLabel(view, view->totalText());
            const QLabel* header = report_checks::shownLabel(view, isArabic ? "القيمة" : "Value");
            ASSERT_NE(total, nullptr) << where;
            ASSERT_NE(header, nullptr) << where;
            const QImage shown = view->window()->grab().toImage();
            QListView* list = view->list();
            std::vector<int> valueEdges;
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                const QRect band = list->visualRect(list->model()->index(row, 0)).adjusted(0, 2, 0, -3);
                if (!list->viewport()->rect().contains(band)) continue;  // scrolled out of sight
                const QPoint topLeft = list->viewport()->mapTo(view->window(), band.topLeft());
                // The value's own column only: the one under its header.
                const auto [columnLeft, columnRight] = report_checks::xRangeInWindow(header);
                const QRect inWindow(QPoint(columnLeft, topLeft.y()), QPoint(columnRight, topLeft.y() + band.height() - 1));
                valueEdges.push_back(report_checks::inkRange(shown, inWindow).second);
            }
            ASSERT_FALSE(valueEdges.empty());
            const auto [low, high] = std::minmax_element(valueEdges.begin(), valueEdges.end());
            EXPECT_LE(*high - *low, 1) << where << ": the values end apart";
            EXPECT_LE(std::abs(report_checks::inkRange(shown, total).second - *low), 1) << where << ": the total against its column";
            EXPECT_LE(std::abs(report_checks::inkRange(shown, header).second - *low), 2) << where << ": the header against its column";
        }
    }
}

#include "features/intelligence/presentation/margin_screen.h"

#include "core/money/money.h"
#include "core/widgets/card_box.h"
#include "core/widgets/figure_text.h"
#include "data/intelligence/margin_engine.h"
#include "data/repositories/new_voucher.h"
#include "data/repositories/voucher_repository.h"
#include "features/intelligence/financial_screens_fixture.h"
#include "l10n/app_localizations.h"
#include "features/intelligence/notice_placement.h"

#include <QGridLayout>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>

#include <climits>
#include <map>
#include <set>

namespace {

// The calendar year to 20 July 2025 of a trading company: dates sold below cost, coffee sold
// with a margin and partly returned, rice bought at rising prices, a cash sale without a party,
// and a product sold with no purchase behind it.
class MarginScreenTest : public FinancialScreensFixture {
protected:
    void writeBook(bool arabicNames = false) {
        const auto name = [arabicNames](const char* english, const char16_t* arabic) {
            return arabicNames ? QString::fromUtf16(arabic) : QString::fromUtf8(english);
        };
        sales_ = ledger(QStringLiteral("Sales"), income_);
        purchases_ = ledger(QStringLiteral("Purchases"), expenses_);
        cash_ = ledger(QStringLiteral("Cash"), assets_);
        noura_ = ledger(name("Noura Trading", u"مؤسسة نورة التجارية"), assets_);
        bayan_ = ledger(name("Bayan Stores", u"متاجر بيان"), assets_);
        const auto dates = stockItem(name("Dates 1kg", u"تمر ١ كجم"));
        const auto coffee = stockItem(name("Arabic coffee", u"قهوة عربية"));
        const auto rice = stockItem(name("Rice 5kg", u"أرز ٥ كجم"));
        const auto saffron = stockItem(name("Saffron", u"زعفران"));
        buy(dates, 20, 1000, day(5));
        buy(coffee, 20, 500, day(5));
        buy(rice, 4, 1000, day(6));
        buy(rice, 5, 1200, day(7));
        buy(rice, 3, 900, day(8));
        buy(rice, 2, 1100, day(9));
        sell(dates, 5, 800, day(20), noura_);
        sell(coffee, 4, 1000, day(30), bayan_);
        sell(coffee, 3, 1000, day(31));  // cash, no party
        sell(coffee, 1, 1000, day(35), bayan_, VoucherType::creditNote);
        sell(rice, 10, 1500, day(40), noura_);
        sell(saffron, 1, 2000, day(41), noura_);
    }

    void buy(std::int64_t item, std::int64_t qty, std::int64_t rate, const QDateTime& date) {
        stockLine(transfer(VoucherType::purchase, date, purchases_, cash_, qty * rate), item, qty, rate);
    }
    void sell(std::int64_t item, std::int64_t qty, std::int64_t rate, const QDateTime& date, std::optional<std::int64_t> customer = std::nullopt,
              VoucherType type = VoucherType::sales) {
        const std::int64_t party = customer.value_or(cash_);
        const bool isReturn = type == VoucherType::creditNote;
        const auto id = isReturn ? transfer(type, date, sales_, party, qty * rate, customer) : transfer(type, date, party, sales_, qty * rate, customer);
        stockLine(id, item, isReturn ? qty : -qty, rate);
    }

    QString fmt(std::int64_t minor) { return Money(minor, 2, db().currencies().selectOne()->symbol).format(); }
    static QString plain(std::int64_t minor) { return Money(minor, 2, QString()).formatNumberOnly(); }

    // The table rows the screen must show, worked out from the engine for the same period.
    QStringList expectedRows(const QList<MarginResult>& results) {
        const AppLocalizations l = lookupAppLocalizations(QLocale(QLocale::English));
        QStringList rows;
        for (qsizetype i = 0; i < results.size() && i < MarginScreen::kTableRows; ++i) {
            const MarginResult& r = results[i];
            rows << r.label + " | " + fmt(r.revenueMinor.convert_to<std::int64_t>()) + " | " +
                        plain(r.grossMarginMinor().convert_to<std::int64_t>()) + " | " + MarginScreen::percentText(l, r);
        }
        return rows;
    }

    std::int64_t noura_ = 0, bayan_ = 0;
};

// The scrolled column's sections stand one below the other once the layout has settled (on a busy
// machine that takes a few turns of the event loop): a table whose rows outgrew the place the
// column gave it would be drawn over the next section. Pictures are taken only after this.
void expectSectionsApart(QWidget* screen) {
    QScrollArea* scroll = screen->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QWidget* column = scroll->widget()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(column, nullptr);
    const auto firstOverlap = [column]() -> QString {
        int bottom = -1;
        QString above;
        for (QObject* child : column->children()) {
            auto* section = qobject_cast<QWidget*>(child);
            if (!section || !section->isVisible()) continue;
            const QRect r = section->geometry();
            const QString name = QString::fromLatin1(section->metaObject()->className());
            if (r.top() < bottom) return name + QStringLiteral(" at %1 overlaps the ").arg(r.top()) + above + QStringLiteral(" ending at %1").arg(bottom);
            bottom = r.bottom();
            above = name;
        }
        return {};
    };
    (void)QTest::qWaitFor([&] { return firstOverlap().isEmpty(); }, 3000);
    EXPECT_EQ(firstOverlap(), QString());
}

// The columns of ink a widget draws, in `root`'s coordinates: from the leftmost to the rightmost.
std::pair<int, int> inkSpan(QWidget* widget, QWidget* root) {
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const auto inked = [&image](int x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qAlpha(image.pixel(x, y)) > 64) return true;
        }
        return false;
    };
    int left = 0, right = image.width() - 1;
    while (left < image.width() && !inked(left)) ++left;
    while (right >= 0 && !inked(right)) --right;
    if (right < 0) return {-1, -1};
    return {widget->mapTo(root, QPoint(left, 0)).x(), widget->mapTo(root, QPoint(right, 0)).x()};
}

// Where the drawn figure of `figure` ends, in `root`'s coordinates: the rightmost column of ink.
int inkRight(FigureText* figure, QWidget* root) { return inkSpan(figure, root).second; }

// The percentages of the product and customer tables and the leakage amounts under them make one
// column at the table's end: in English at its right edge, in Arabic the mirror, at its left.
// Their figures keep one right edge for their decimals; the widest reaches the table's end.
void expectPercentsAndLeakageAtTheEnd(QWidget* screen, const char* look) {
    QWidget* leakage = screen->findChild<QWidget*>(QStringLiteral("leakage"));
    ASSERT_NE(leakage, nullptr) << look;
    std::vector<std::pair<std::pair<int, int>, QString>> inks;
    for (QLabel* label : screen->findChildren<QLabel*>()) {
        auto* grid = qobject_cast<QGridLayout*>(label->parentWidget()->layout());
        if (!grid || grid->columnCount() != 4 || !label->isVisible()) continue;
        int row = 0, column = 0, rows = 0, span = 0;
        grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &span);
        if (column == 3) inks.emplace_back(inkSpan(label, screen), label->text());
    }
    for (FigureText* figure : leakage->findChildren<FigureText*>()) inks.emplace_back(inkSpan(figure, screen), figure->displayedText());
    ASSERT_EQ(inks.size(), 6u + 4u) << look;
    const bool rightToLeft = screen->layoutDirection() == Qt::RightToLeft;
    const int tableEnd = rightToLeft ? leakage->mapTo(screen, QPoint(0, 0)).x() : leakage->mapTo(screen, QPoint(leakage->width() - 1, 0)).x();
    int reach = rightToLeft ? INT_MAX : INT_MIN;
    for (const auto& [span, text] : inks) {
        EXPECT_NEAR(span.second, inks.front().first.second, 2) << look << ": " << text.toStdString() << " ends apart from "
                                                               << inks.front().second.toStdString();
        reach = rightToLeft ? std::min(reach, span.first) : std::max(reach, span.second);
    }
    EXPECT_NEAR(reach, tableEnd, 2) << look << ": the column stops short of the table's end";
}

// The figures of each amount column (revenue, margin, leakage) end their ink at one edge, the
// leakage total with the amounts it totals, so the decimals line up.
void expectFiguresEndTogether(QWidget* screen, const char* look) {
    std::map<std::pair<int, int>, std::vector<std::pair<int, QString>>> columns;
    for (FigureText* figure : screen->findChildren<FigureText*>()) {
        auto* grid = qobject_cast<QGridLayout*>(figure->parentWidget()->layout());
        if (!grid || !figure->isVisible()) continue;
        int row = 0, column = 0, rows = 0, span = 0;
        grid->getItemPosition(grid->indexOf(figure), &row, &column, &rows, &span);
        columns[{grid->columnCount(), column}].emplace_back(inkRight(figure, screen), figure->displayedText());
    }
    EXPECT_EQ(columns.size(), 3u) << look;
    for (const auto& [key, figures] : columns) {
        for (const auto& [end, text] : figures) {
            EXPECT_NEAR(end, figures.front().first, 1) << look << ": " << text.toStdString() << " ends apart from "
                                                        << figures.front().second.toStdString();
        }
    }
}

// The four cards' values, the percentage among them, are drawn with one weight and size.
void expectCardValuesOfOneWeight(QWidget* screen, const char* look) {
    auto* cards = screen->findChild<QWidget*>(QStringLiteral("marginCards"));
    ASSERT_NE(cards, nullptr) << look;
    const QList<FigureText*> figures = cards->findChildren<FigureText*>();
    ASSERT_EQ(figures.size(), 3) << look;
    const QFont money = figures.front()->baseStyle().font();
    QLabel* percent = nullptr;
    for (QLabel* label : cards->findChildren<QLabel*>()) {
        if (label->text().endsWith(QLatin1Char('%'))) percent = label;
    }
    ASSERT_NE(percent, nullptr) << look;
    EXPECT_EQ(percent->font().weight(), money.weight()) << look;
    EXPECT_EQ(percent->font().pixelSize(), money.pixelSize()) << look;
    EXPECT_EQ(percent->font().pointSizeF(), money.pointSizeF()) << look;
}

// The four cards stand in one row where they fit, otherwise two by two: never three with the
// last alone on a row of its own. Laid out on the screen as it is, then across a range of widths.
void expectCardsInEvenRows(QWidget* screen) {
    auto* cards = screen->findChild<QWidget*>(QStringLiteral("marginCards"));
    ASSERT_NE(cards, nullptr);
    const QList<CardBox*> boxes = cards->findChildren<CardBox*>();
    ASSERT_EQ(boxes.size(), 4);
    const auto perRow = [&] {
        std::map<int, int> rows;
        for (const CardBox* box : boxes) ++rows[box->y()];
        QStringList counts;
        for (const auto& [y, n] : rows) counts << QString::number(n);
        return counts.join(QLatin1Char('+')).toStdString();
    };
    EXPECT_TRUE(perRow() == "4" || perRow() == "2+2") << perRow() << " in " << cards->width() << " px";
    const int card = boxes.front()->width();
    struct Width {
        int px;
        const char* rows;
    };
    for (const Width& w : {Width{4 * card + 60, "4"}, Width{4 * card, "2+2"}, Width{3 * card + 30, "2+2"}, Width{2 * card + 40, "2+2"},
                           Width{card + 10, "1+1+1+1"}}) {
        cards->layout()->setGeometry(QRect(0, 0, w.px, cards->layout()->heightForWidth(w.px)));
        EXPECT_EQ(perRow(), w.rows) << w.px << " px";
    }
    cards->layout()->invalidate();
}

const QStringList fixedLines{
    "Leakage categories that cannot be measured here",
    "• Discounting: a discount is applied to the sale rate with no list price stored to compare against, so the amount discounted cannot be recovered.",
    "• Free deliveries: delivery is not tracked as a cost.",
    "• Expired stock: expiry dates are recorded on batches, but a write-off is not distinguished from any other stock adjustment.",
    "• Overtime: payroll has no overtime component.",
    "• Credit notes: counted under returns rather than separately, because a credit note is how a return is recorded here.",
    "Dimensions this app cannot measure",
    "• This app has no branch dimension.",
    "• This app has no project dimension.",
    "• Stock items are not grouped into categories.",
    "• Cost centres are recorded on ledger entries but not on inventory lines, so cost of goods sold cannot be attributed to one.",
    "• A salesperson is recorded on the sale but not on the cost of what was sold, so only revenue could be attributed, not margin.",
};

TEST_F(MarginScreenTest, ShowsTheYearToDateMarginsAndLeakageFromTheShellShortcut) {
    writeBook();
    auto* screen = openTab<MarginScreen>(Qt::Key_M);
    ASSERT_NE(screen, nullptr);
    const auto [from, to] = MarginScreen::periodTo(scope().clock()());
    EXPECT_EQ(from, QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    const QStringList lines = screen->bodyLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], QStringLiteral("Margin Intelligence"));
    // Revenue: dates 40.00, coffee 70.00 less 10.00 returned, rice 150.00, saffron 20.00.
    // Cost: dates 50.00, coffee 3 net at 5.00, rice 10 of the 14 bought at their average
    // (4,000 + 6,000 + 2,700 + 2,200) / 14, saffron nothing.
    const MarginResult company = MarginEngine::forCompany(db(), OperatorRole::owner, from, to);
    EXPECT_EQ(company.revenueMinor, BigInt(27000));
    const std::int64_t cost = company.costOfGoodsSoldMinor.convert_to<std::int64_t>();
    EXPECT_EQ(lines[1], "Revenue: " + fmt(27000) + " | Cost of goods sold: " + fmt(cost) + " | Gross margin: " + fmt(27000 - cost) +
                            " | Margin %: " + MarginScreen::percentText(lookupAppLocalizations(QLocale(QLocale::English)), company));
    EXPECT_EQ(screen->productRows(), expectedRows(MarginEngine::byProduct(db(), OperatorRole::owner, from, to)));
    ASSERT_EQ(screen->productRows().size(), 4);
    // Sold with nothing bought behind it: revenue and margin shown, the percentage cannot be.
    EXPECT_EQ(screen->productRows().last(), "Saffron | " + fmt(2000) + " | " + plain(2000) + " | Cannot be calculated");
    // The cash sale counts for the product and the company but for no customer.
    EXPECT_EQ(screen->customerRows(), expectedRows(MarginEngine::byCustomer(db(), OperatorRole::owner, from, to)));
    ASSERT_EQ(screen->customerRows().size(), 2);
    EXPECT_TRUE(screen->customerRows()[1].startsWith("Bayan Stores | " + fmt(3000) + " | ")) << screen->customerRows()[1].toStdString();

    // Dates lost 10.00; 10.00 came back; rice rose (12.00 − 10.00) × 5 + (11.00 − 10.00) × 2.
    const int heading = lines.indexOf(QStringLiteral("Measurable margin leakage"));
    ASSERT_GE(heading, 0);
    EXPECT_EQ(lines.mid(heading + 1, 4), (QStringList{"Purchase price increases | " + fmt(1200), "Sold below cost | " + fmt(1000),
                                                      "Returns | " + fmt(1000), "Total measurable leakage | " + fmt(3200)}));
    EXPECT_EQ(lines.mid(heading + 5), fixedLines);
    window_.shoot(QStringLiteral("margin_shell_en"));
    expectCardsInEvenRows(screen);
}

TEST_F(MarginScreenTest, TheTablesHoldTheTwentyFiveLargestInRevenueOrder) {
    cash_ = ledger(QStringLiteral("Cash"), assets_);
    sales_ = ledger(QStringLiteral("Sales"), income_);
    purchases_ = ledger(QStringLiteral("Purchases"), expenses_);
    // Thirty products and customers; pairs share a revenue so that ties are settled by the
    // order the items and customers were read in.
    for (int i = 0; i < 30; ++i) {
        const auto item = stockItem(QStringLiteral("Item %1").arg(i, 2, 10, QLatin1Char('0')));
        const auto customer = ledger(QStringLiteral("Customer %1").arg(i, 2, 10, QLatin1Char('0')), assets_);
        buy(item, 5, 100, day(3));
        sell(item, 1, 1000 + (i / 2) * 100, day(10 + i), customer);
    }
    auto* screen = open<MarginScreen>();
    const QStringList products = screen->productRows();
    ASSERT_EQ(products.size(), 25);
    ASSERT_EQ(screen->customerRows().size(), 25);
    QStringList names;
    for (const QString& row : products) names << row.section(QStringLiteral(" | "), 0, 0);
    QStringList expected;
    for (int i = 29; i >= 5; --i) expected << QStringLiteral("Item %1").arg(i - (i % 2 == 1 ? 1 : -1), 2, 10, QLatin1Char('0'));
    EXPECT_EQ(names, expected);
    EXPECT_EQ(products[0], "Item 28 | " + fmt(2400) + " | " + plain(2300) + " | 95.8%");
    EXPECT_TRUE(screen->customerRows()[0].startsWith(QStringLiteral("Customer 28 | "))) << screen->customerRows()[0].toStdString();
    expectSectionsApart(screen);
    shoot(QStringLiteral("margin_thirty_en_light"));
}

TEST_F(MarginScreenTest, NoticesForAViewerAndNothingSold) {
    cash_ = ledger(QStringLiteral("Cash"), assets_);
    purchases_ = ledger(QStringLiteral("Purchases"), expenses_);
    // Only purchases so far: nothing sold, but the rise in price is already leakage.
    const auto rice = stockItem(QStringLiteral("Rice 5kg"));
    buy(rice, 4, 1000, day(6));
    buy(rice, 5, 1200, day(7));
    // Last year's sale stays out of this year's figures.
    sales_ = ledger(QStringLiteral("Sales"), income_);
    sell(rice, 1, 5000, QDateTime(QDate(2024, 12, 30), QTime(10, 0)));

    auto* screen = open<MarginScreen>();
    EXPECT_TRUE(screen->noticeText().isEmpty());
    EXPECT_EQ(screen->bodyLines().mid(0, 5),
              (QStringList{"Margin Intelligence", "Nothing has been sold in this period, so there is no margin to report.", "Measurable margin leakage",
                           "Purchase price increases | " + fmt(1000), "Total measurable leakage | " + fmt(1000)}));
    EXPECT_TRUE(screen->productRows().isEmpty());
    EXPECT_EQ(screen->bodyLines().mid(5), fixedLines);
    shoot(QStringLiteral("margin_nothing_sold_en_light"));

    session().signIn(addViewer());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isLoaded() && !screen->noticeText().isEmpty(); }, 10000));
    EXPECT_EQ(screen->noticeText(), QStringLiteral("Profitability is not visible to your role, so margin cannot be shown."));
    EXPECT_TRUE(screen->bodyLines().isEmpty());
    expectNoticeOnThePageMargin(screen);
    shoot(QStringLiteral("margin_viewer_en_light"));
}

TEST_F(MarginScreenTest, APostingWorksTheFiguresOutAgain) {
    writeBook();
    auto* screen = open<MarginScreen>();
    const int before = screen->computeCount();
    const auto item = db().stockItems().selectOne(QStringLiteral("WHERE name = ?"), {QStringLiteral("Arabic coffee")})->id;
    const auto godown = db().godowns().selectOne()->id;
    scope().vouchers().postVoucher(NewVoucher{
        .voucherType = VoucherType::sales,
        .voucherNumber = QStringLiteral("S-NEW"),
        .voucherDate = day(199),
        .lines = {VoucherLineInput{.ledgerId = cash_, .amountMinor = 5000, .currencyId = currency_},
                  VoucherLineInput{.ledgerId = sales_, .amountMinor = -5000, .currencyId = currency_, .lineOrder = 1}},
        .operatorId = owner_,
        .acknowledgeDuplicateWarning = true,
        .acknowledgeCreditWarning = true,
        .inventoryLines = {VoucherInventoryLineInput{.stockItemId = item, .godownId = godown, .quantityMinor = -5, .rateMinor = 1000}}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->computeCount() > before && screen->isLoaded(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->bodyLines().size() > 1 && screen->bodyLines()[1].startsWith("Revenue: " + fmt(32000)); }, 10000))
        << screen->bodyLines().value(1).toStdString();
}

TEST_F(MarginScreenTest, Screenshots) {
    writeBook(true);
    const char* names[] = {"en_light", "ar_light", "en_dark", "ar_dark"};
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (int i = 0; i < 4; ++i) {
        const bool arabic = i % 2 == 1;
        auto* screen = open<MarginScreen>(arabic, i >= 2);
        ASSERT_EQ(screen->productRows().size(), 4);
        if (arabic) {
            for (const QString& line : screen->bodyLines()) {
                // Amounts carry the currency's code; every word around them is Arabic.
                QString words = line;
                words.remove(QRegularExpression(QStringLiteral("SAR|SR")));
                EXPECT_FALSE(words.contains(latin)) << line.toStdString();
            }
        }
        expectSectionsApart(screen);
        // The product and customer tables are separate grids; their amounts still end in the
        // same two places, the revenue's and the margin's (once the grids have placed them).
        const auto ends = [screen] {
            std::set<int> xs;
            for (FigureText* figure : screen->findChildren<FigureText*>()) {
                auto* grid = qobject_cast<QGridLayout*>(figure->parentWidget()->layout());
                if (grid && grid->columnCount() == 4) xs.insert(figure->mapTo(screen, QPoint(figure->width(), 0)).x());
            }
            return xs;
        };
        (void)QTest::qWaitFor([&] { return ends().size() >= 2; }, 3000);
        EXPECT_EQ(ends().size(), 2u) << names[i];
        expectFiguresEndTogether(screen, names[i]);
        expectPercentsAndLeakageAtTheEnd(screen, names[i]);
        expectCardValuesOfOneWeight(screen, names[i]);
        shoot(QStringLiteral("margin_") + QString::fromLatin1(names[i]));
        // The keyboard scrolls the column to the fixed lists at the end.
        QScrollArea* scroll = nullptr;
        // The column is taller than the window once its layout has settled.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (QScrollArea* area : screen->findChildren<QScrollArea*>()) {
                if (area->verticalScrollBar()->maximum() > 0) scroll = area;
            }
            return scroll != nullptr;
        }, 5000));
        for (int k = 0; k < 8; ++k) QTest::keyClick(scroll->verticalScrollBar(), Qt::Key_PageDown);
        EXPECT_EQ(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());
        QTest::qWait(30);
        shoot(QStringLiteral("margin_end_") + QString::fromLatin1(names[i]));
    }
    open<MarginScreen>(true, false);
    host_->resize(600, 900);
    QTest::qWait(50);
    shoot(QStringLiteral("margin_narrow_ar_light"));
}

}  // namespace

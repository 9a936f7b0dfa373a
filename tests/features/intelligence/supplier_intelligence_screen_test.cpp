/*
 * Drives the supplier price screen over a small purchase book and checks the text it exposes and
 * the pixels it draws. `writeBook` creates ledgers and items, then `buy` stores a purchase voucher
 * with one stock line, so a test must fill the book before it opens the screen. The screen turns
 * those lines into rise alerts and a price list, which the tests compare as joined strings. Later
 * tests change the signed-in role or post another voucher while the screen is open and wait for it
 * to follow. The last ones examine text direction, baselines and screenshots.
 */
#include "features/intelligence/presentation/supplier_intelligence_screen.h"

#include "core/money/money.h"
#include "core/widgets/figure_text.h"
#include "core/widgets/styled_label.h"
#include "data/intelligence/supplier_intelligence.h"
#include "data/repositories/new_voucher.h"
#include "data/repositories/voucher_repository.h"
#include "features/intelligence/financial_screens_fixture.h"
#include "support/visual_order.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Rice bought from Gulf Foods at 10.00 then 11.00 (a line worth 110.00), and from Najd
// Wholesale at 13.00; sugar from Gulf Foods only, 5.00 four times then 6.00; tea at a rise on a
// line worth only 99.99.
class SupplierScreenTest : public FinancialScreensFixture {
protected:
    // `latestRiceLine` sets only the stored amount of Gulf's second rice purchase; its rate stays
    // 1100. The default 11000 equals 10 × 1100, so passing a smaller amount shrinks the line's
    // worth without touching the 10 % rise.
    void writeBook(bool arabicNames = false, std::int64_t latestRiceLine = 11000) {
        const auto name = [arabicNames](const char* english, const char16_t* arabic) {
            return arabicNames ? QString::fromUtf16(arabic) : QString::fromUtf8(english);
        };
        purchases_ = ledger(QStringLiteral("Purchases"), expenses_);
        gulf_ = ledger(name("Gulf Foods", u"أغذية الخليج"), liabilities_);
        najd_ = ledger(name("Najd Wholesale", u"نجد للجملة"), liabilities_);
        rice_ = stockItem(name("Rice 5kg", u"أرز ٥ كجم"));
        const auto sugar = stockItem(name("Sugar", u"سكر"));
        const auto tea = stockItem(name("Tea", u"شاي"));
        // Gulf's rice has one earlier purchase as its baseline, 1000, against a latest rate of
        // 1100. Najd's 1300 does not enter that baseline; it only feeds the comparison between
        // suppliers.
        buy(gulf_, rice_, 10, 1000, day(10));
        buy(najd_, rice_, 10, 1300, day(11));
        buy(gulf_, rice_, 10, 1100, day(20), latestRiceLine);
        // Four lines at one rate give a baseline of exactly 500, so the later 600 is a rise of 100
        // / 500 = 20 %. That last line is worth 20 × 600 = 12000, which keeps it large enough to
        // alert.
        for (int i = 0; i < 4; ++i) buy(gulf_, sugar, 5, 500, day(30 + i));
        buy(gulf_, sugar, 20, 600, day(40));
        buy(najd_, tea, 10, 1000, day(12));
        buy(najd_, tea, 1, 9999, day(13), 9999);
    }

    // Stores the voucher first because the stock line needs its id, and gives both the same worth.
    // `rate` and `amount` are in minor units.
    void buy(std::int64_t supplier, std::int64_t item, std::int64_t qty, std::int64_t rate, const QDateTime& date, std::int64_t amount = -1) {
        // A negative `amount` means "work it out": 10 at 1000 becomes 10000. Zero or more is
        // stored as given, even where it differs from quantity times rate.
        const std::int64_t worth = amount < 0 ? qty * rate : amount;
        const auto id = transfer(VoucherType::purchase, date, purchases_, supplier, worth, supplier);
        db().voucherInventoryLines().insert(VoucherInventoryLinesCompanion::insert(id, item, godown(), qty, rate, worth));
    }
    // Creates the single location on first use and returns the same id afterwards; 0 stands for
    // not created yet. Tests can therefore call `buy` without setting up a location.
    std::int64_t godown() {
        if (!godown_) godown_ = db().godowns().insert(GodownsCompanion::insert(QStringLiteral("Store")));
        return godown_;
    }

    // Takes the symbol from the test database, so the expected strings follow the book's own
    // currency. With two decimals, 1050 minor units stand for 10.50.
    QString fmt(std::int64_t minor) { return Money(minor, 2, db().currencies().selectOne()->symbol).format(); }

    // Ids stay 0 until `writeBook` or the test itself assigns them. `rice_` is kept because a
    // later test posts another purchase of the same item.
    std::int64_t gulf_ = 0, najd_ = 0, rice_ = 0, godown_ = 0;
};

TEST_F(SupplierScreenTest, ShowsTheRisesAsCardsAboveEveryPriceFromTheShellShortcut) {
    writeBook();
    auto* screen = openTab<SupplierIntelligenceScreen>(Qt::Key_U);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->noticeText().isEmpty());
    // Sugar rose 20 % over four purchases at one rate; rice 10 % over a single purchase, with
    // Najd the only other supplier though dearer. Tea's line is too small to count.
    EXPECT_EQ(screen->alertTexts(),
              (QStringList{
                  "Sugar — Gulf Foods | +20.00% | Previous average: " + fmt(500) + " | Latest rate: " + fmt(600) +
                      " | 5 purchase(s) | Every earlier purchase was at an identical rate, so any change looks abrupt."
                      " | This item has only ever been bought from this supplier.",
                  "Rice 5kg — Gulf Foods | +10.00% | Previous average: " + fmt(1000) + " | Latest rate: " + fmt(1100) +
                      " | 2 purchase(s) | The baseline is a single earlier purchase, so this is a comparison of two prices rather than a trend."
                      " | Every earlier purchase was at an identical rate, so any change looks abrupt."
                      " | Lowest past average: Najd Wholesale at " + fmt(1300) +
                      " | Historical purchases only — this does not mean these suppliers can supply the item today.",
              }));
    // The alerts are worked out once more from the data class, because the card text spells out
    // reasons but not the confidence level. Index 1 is Rice, whose baseline is one purchase.
    const auto alerts = SupplierIntelligence(db()).priceAlerts(OperatorRole::owner);
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts[1].confidence.level(), ConfidenceLevel::low);
    // Averages are weighted by quantity. Sugar is (20 × 500 + 20 × 600) / 40 = 550, where a plain
    // mean of its five rates would give 520.
    EXPECT_EQ(screen->priceRows(),
              (QStringList{"Rice 5kg | Gulf Foods | " + fmt(1050) + " | 2 purchase(s) | Range " + fmt(1000) + " to " + fmt(1100),
                           "Rice 5kg | Najd Wholesale | " + fmt(1300) + " | 1 purchase(s) | Range " + fmt(1300) + " to " + fmt(1300),
                           "Sugar | Gulf Foods | " + fmt(550) + " | 5 purchase(s) | Range " + fmt(500) + " to " + fmt(600),
                           // 10 at 10.00 and 1 at 99.99: 199.99 / 11 = 18.18.
                           "Tea | Najd Wholesale | " + fmt(1818) + " | 2 purchase(s) | Range " + fmt(1000) + " to " + fmt(9999)}));
    window_.shoot(QStringLiteral("supplier_shell_en"));
}

TEST_F(SupplierScreenTest, ALatestLineUnderOneHundredRaisesNoAlert) {
    // The rate still rises from 1000 to 1100; only the stored amount drops below 10000 minor
    // units. A check based on quantity times rate would see 11000 and let the alert through.
    writeBook(false, 9999);
    // Sugar still alerts; rice's 10 % rise sits on a line worth 99.99.
    auto* screen = open<SupplierIntelligenceScreen>();
    ASSERT_EQ(screen->alertTexts().size(), 1);
    EXPECT_TRUE(screen->alertTexts()[0].startsWith(QStringLiteral("Sugar — ")));
}

// Runs three states in one book: no stock lines, falling prices, then a role without access. The
// order matters, since the viewer must take over a screen that already shows a price row.
TEST_F(SupplierScreenTest, NoticesForAViewerNoPurchasesAndNoRise) {
    purchases_ = ledger(QStringLiteral("Purchases"), expenses_);
    gulf_ = ledger(QStringLiteral("Gulf Foods"), liabilities_);
    // A purchase without stock lines is no price to compare.
    transfer(VoucherType::purchase, day(5), purchases_, gulf_, 5000, gulf_);
    // The voucher just written is a purchase with a ledger amount, so this also shows that the
    // notice depends on stock lines and not on purchase vouchers.
    auto* screen = open<SupplierIntelligenceScreen>();
    EXPECT_EQ(screen->noticeText(), QStringLiteral("No posted purchases with stock items yet, so there are no supplier prices to compare."));
    shoot(QStringLiteral("supplier_no_purchases_en_light"));

    // Prices that only fell: the no-rise card above the full list.
    const auto rice = stockItem(QStringLiteral("Rice 5kg"));
    buy(gulf_, rice, 10, 1000, day(10));
    buy(gulf_, rice, 10, 900, day(11));
    // Opens the screen afresh for the new purchases. The latest rate of 900 is below the baseline
    // of 1000, so the price list has a row while the alerts stay empty.
    screen = open<SupplierIntelligenceScreen>();
    EXPECT_TRUE(screen->noticeText().isEmpty());
    EXPECT_TRUE(screen->alertTexts().isEmpty());
    EXPECT_EQ(screen->noAlertText(), QStringLiteral("No material price increases found."));
    EXPECT_EQ(screen->priceRows().size(), 1);
    shoot(QStringLiteral("supplier_no_rise_en_light"));

    session().signIn(addViewer());
    // `isLoaded` may still be true from the owner's load, so the wait also needs a notice, which
    // was empty until the role changed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isLoaded() && !screen->noticeText().isEmpty(); }, 10000));
    EXPECT_EQ(screen->noticeText(),
              QStringLiteral("Supplier Intelligence is not available to your role, because it shows supplier price history."));
    // Prices loaded for the owner must be gone, not merely covered by the notice.
    EXPECT_TRUE(screen->priceRows().isEmpty());
    EXPECT_TRUE(screen->alertTexts().isEmpty());
    shoot(QStringLiteral("supplier_viewer_en_light"));
}

TEST_F(SupplierScreenTest, APostedPurchaseWorksThePricesOutAgain) {
    writeBook();
    auto* screen = open<SupplierIntelligenceScreen>();
    ASSERT_EQ(screen->alertTexts().size(), 2);
    // Taken before posting, so that the wait below can tell a new calculation from the one already
    // on screen. The voucher balances at 20000 and -20000, matches 10 × 2000 on its stock line,
    // and is dated day 199 so that it becomes the latest rice purchase.
    const int before = screen->computeCount();
    // Gulf's rice now at 20.00: the rise over (10.00 + 11.00) / 2 is 90.48 %.
    scope().vouchers().postVoucher(NewVoucher{
        .voucherType = VoucherType::purchase,
        .voucherNumber = QStringLiteral("P-NEW"),
        .voucherDate = day(199),
        .lines = {VoucherLineInput{.ledgerId = purchases_, .amountMinor = 20000, .currencyId = currency_},
                  VoucherLineInput{.ledgerId = gulf_, .amountMinor = -20000, .currencyId = currency_, .lineOrder = 1}},
        .operatorId = owner_,
        .acknowledgeDuplicateWarning = true,
        .acknowledgeDuplicateInvoiceWarning = true,
        .inventoryLines = {VoucherInventoryLineInput{.stockItemId = rice_, .godownId = godown(), .quantityMinor = 10, .rateMinor = 2000}}});
    // The count shows that a new calculation took place, and the empty check protects the index.
    // Rice must now be first, since 2000 / 1050 - 1 = 90.48 % overtakes Sugar's 20 %.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return screen->computeCount() > before && screen->isLoaded() && !screen->alertTexts().isEmpty() &&
               screen->alertTexts()[0].startsWith(QStringLiteral("Rice 5kg — Gulf Foods | +90.48% | "));
    }, 10000)) << screen->alertTexts().join(u'\n').toStdString();
}

// A card names an Arabic item and an Arabic supplier: in the English screen the item stays on the
// left of the dash and the supplier on its right, in the Arabic one the item on the right.
TEST_F(SupplierScreenTest, ArabicItemAndSupplierNamesKeepTheirPlacesInTheCardTitle) {
    writeBook(true);
    auto* screen = open<SupplierIntelligenceScreen>(false, false);
    ASSERT_EQ(screen->alertTexts().size(), 2);
    const QString supplier = QStringLiteral("أغذية الخليج");
    QStringList items;
    for (const QString& text : screen->alertTexts()) {
        const QString title = text.section(QStringLiteral(" | "), 0, 0);
        QString shown = title;
        // U+2068 and U+2069 are invisible direction isolates. They are dropped from the copy used
        // for text comparison, while `title` keeps them because they affect the order in which the
        // line is drawn.
        shown.remove(QChar(0x2068)).remove(QChar(0x2069));
        items << shown.section(QStringLiteral(" — "), 0, 0);
        EXPECT_TRUE(shown.endsWith(QStringLiteral(" — ") + supplier)) << title.toStdString();
        // Both a fixed left-to-right line and one that takes its direction from its content must
        // give the same order. The second would turn right to left if the leading Arabic name were
        // allowed to decide it.
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::LayoutDirectionAuto}) {
            EXPECT_TRUE(standsLeftOf(title, items.back(), QStringLiteral(" — "), screen->font(), direction)) << title.toStdString();
            EXPECT_TRUE(standsLeftOf(title, QStringLiteral(" — "), supplier, screen->font(), direction)) << title.toStdString();
        }
    }
    EXPECT_EQ(items, (QStringList{QStringLiteral("سكر"), QStringLiteral("أرز ٥ كجم")}));
    // The card's label draws its line in the direction of the line's first strong letter.
    screen = open<SupplierIntelligenceScreen>(true, false);
    ASSERT_EQ(screen->alertTexts().size(), 2);
    const QString title = screen->alertTexts()[0].section(QStringLiteral(" | "), 0, 0);
    EXPECT_TRUE(standsLeftOf(title, supplier, QStringLiteral("سكر"), screen->font())) << title.toStdString();
}

// The ink of `widget` as drawn on `card`: per glyph group (columns of ink between blank columns),
// its left, right and lowest inked row in card coordinates. Latin digits stand on the baseline.
struct InkGroup {
    // Both column bounds are inclusive, so a group one pixel wide has `left` equal to `right`.
    int left, right, bottom;
};
// Scans column by column, so groups come back from left to right on screen whatever the reading
// direction. Callers rely on this when they take the front or the back group.
std::vector<InkGroup> inkGroups(const QImage& shot, const QWidget* card, const QWidget* widget) {
    const QRect rect(widget->mapTo(card, QPoint(0, 0)), widget->size());
    // The widget's top-left pixel serves as its background, so no glyph may reach that corner.
    const QRgb ground = shot.pixel(rect.topLeft());
    const auto inked = [&](int x, int y) {
        const QRgb c = shot.pixel(x, y);
        // The three channel differences are added, up to 765. The threshold of 200 leaves out
        // faint smoothing at glyph edges, which would otherwise join neighbouring glyphs or lower
        // their bottom row.
        return std::abs(qRed(c) - qRed(ground)) + std::abs(qGreen(c) - qGreen(ground)) + std::abs(qBlue(c) - qBlue(ground)) > 200;
    };
    std::vector<InkGroup> groups;
    for (int x = rect.left(); x <= rect.right(); ++x) {
        // Rows are scanned downwards and the last inked one wins; -1 marks a blank column.
        int bottom = -1;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            if (inked(x, y)) bottom = y;
        if (bottom < 0) continue;
        // Only a directly adjacent column extends a group. Ink in columns 4 to 6 and 8 gives the
        // groups 4–6 and 8–8, because the skipped column 7 breaks the run.
        if (!groups.empty() && groups.back().right == x - 1) {
            groups.back().right = x;
            groups.back().bottom = std::max(groups.back().bottom, bottom);
        } else {
            groups.push_back({x, x, bottom});
        }
    }
    return groups;
}

// The purchases count on a card reads on one line with the rates beside it, in both languages.
TEST_F(SupplierScreenTest, ThePurchasesCountSitsOnTheBaselineOfTheRates) {
    writeBook(true);
    for (const bool arabic : {false, true}) {
        auto* screen = open<SupplierIntelligenceScreen>(arabic, false);
        ASSERT_EQ(screen->alertTexts().size(), 2);
        for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("priceAlert"))) {
            const QString count = arabic ? QStringLiteral("عملية شراء") : QStringLiteral("purchase");
            const StyledLabel* counted = nullptr;
            for (const StyledLabel* label : card->findChildren<StyledLabel*>()) {
                // The leading digits in the pattern pick out the label with the count, such as "5
                // purchase(s)", and pass over notes that merely mention purchases.
                if (label->text().contains(QRegularExpression(QStringLiteral("^\\d+ ") + count))) counted = label;
            }
            ASSERT_NE(counted, nullptr);
            const QList<FigureText*> figures = card->findChildren<FigureText*>();
            ASSERT_EQ(figures.size(), 2);
            const QImage shot = card->grab().toImage();
            // The count's digits stand alone at one end of its line, the figures' last digit at their right.
            const auto words = inkGroups(shot, card, counted);
            ASSERT_FALSE(words.empty());
            const int digitWidth = counted->fontMetrics().horizontalAdvance(QLatin1Char('0'));
            // The digit is leftmost in English and rightmost in Arabic. The front group is taken
            // if it is no wider than a digit, otherwise the back one. The counts here are 5 and 2,
            // so a single group holds the whole number.
            const InkGroup digit = words.front().right - words.front().left <= digitWidth ? words.front() : words.back();
            ASSERT_LE(digit.right - digit.left, digitWidth) << counted->text().toStdString();
            for (const FigureText* figure : figures) {
                const auto inks = inkGroups(shot, card, figure);
                ASSERT_FALSE(inks.empty());
                // One pixel of tolerance allows for rounding between fonts of different sizes.
                EXPECT_NEAR(digit.bottom, inks.back().bottom, 1) << (arabic ? "ar " : "en ") << counted->text().toStdString();
            }
        }
    }
}

TEST_F(SupplierScreenTest, Screenshots) {
    writeBook(true);
    const char* names[] = {"en_light", "ar_light", "en_dark", "ar_dark"};
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    // Odd passes are Arabic and the last two are dark, which matches the order of `names`.
    for (int i = 0; i < 4; ++i) {
        const bool arabic = i % 2 == 1;
        auto* screen = open<SupplierIntelligenceScreen>(arabic, i >= 2);
        ASSERT_EQ(screen->alertTexts().size(), 2);
        if (arabic) {
            for (const QString& text : screen->alertTexts() + screen->priceRows()) {
                QString words = text;
                // The currency code is the one Latin text allowed. The book's names are Arabic
                // here, so other Latin letters would come from wording the screen left
                // untranslated.
                words.remove(QRegularExpression(QStringLiteral("SAR|SR")));
                EXPECT_FALSE(words.contains(latin)) << text.toStdString();
            }
        }
        shoot(QStringLiteral("supplier_") + QString::fromLatin1(names[i]));
    }
    open<SupplierIntelligenceScreen>(true, false);
    host_->resize(600, 900);
    // Lets the event loop run the new layout before the picture is taken.
    QTest::qWait(50);
    shoot(QStringLiteral("supplier_narrow_ar_light"));
}

}  // namespace

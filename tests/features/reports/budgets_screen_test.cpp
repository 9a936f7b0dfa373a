#include "features/reports/presentation/budgets_screen.h"

#include "asset_screens_fixture.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/figure_text.h"
#include "core/widgets/report_export_toolbar.h"
#include "data/repositories/budget_repository.h"
#include "report_layout_checks.h"
#include "support/colour_contrast.h"
#include "support/leading_plus.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

class BudgetsScreenTest : public AssetScreensFixture {
protected:
    void setBudget(BudgetsScreen* screen, const QString& group, const QString& amount) {
        if (!screen->form()) QTest::keyClick(screen->setButton(), Qt::Key_Space);
        QWidget* form = screen->form();
        ASSERT_NE(form, nullptr);
        pick(form->findChild<ChoiceBox*>("group"), group);
        auto* field = form->findChild<QLineEdit*>("amount");
        field->clear();
        typeInto(field, amount);
        QTest::keyClick(field, Qt::Key_Return);
    }
};

// The line a figure drawn in `area` of the picture stands on: the lowest row of clear ink under
// its last few characters (digits or capitals, none of which reach below the line).
int baselineOfInk(const QImage& picture, const QRect& area) {
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) ++counts[picture.pixel(x, y)];
    }
    const QRgb paper = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
    const auto isInk = [&](int x, int y) { return contrastRatio(picture.pixel(x, y), paper) >= 2.0; };
    int right = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (isInk(x, y)) right = std::max(right, x);
        }
    }
    int bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = std::max(area.left(), right - 14); x <= right; ++x) {
            if (isInk(x, y)) bottom = y;
        }
    }
    return bottom;
}

// The x of a widget's trailing edge in its window: its right in English, its left in Arabic.
int trailingEdge(const QWidget* widget) {
    const QRect inWindow(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    return widget->isRightToLeft() ? inWindow.left() : inWindow.right();
}

// That the export toolbar's last button ends where Set Budget above it does, once the month bar is
// laid out: a toolbar just put in place (or drawn again, in place of the last one) is laid out on
// the event loop's next turns, and one that stretches never gets there.
void expectToolbarAtTheFarEnd(BudgetsScreen* screen) {
    const auto lastButton = [screen]() -> QWidget* {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* toolbar = screen->findChild<ReportExportToolbar*>();
        return toolbar ? toolbar->excelButton() : nullptr;
    };
    static_cast<void>(QTest::qWaitFor([&] { return lastButton() && trailingEdge(lastButton()) == trailingEdge(screen->setButton()); }, 2000));
    ASSERT_NE(lastButton(), nullptr);
    EXPECT_EQ(trailingEdge(lastButton()), trailingEdge(screen->setButton()));
}

}  // namespace

TEST_F(BudgetsScreenTest, SetsComparesAndDeletesTheMonthsBudgets) {
    // June 2025: 300.00 of sales on the first instant, 150.00 of rent on the last, and July's rent.
    posted(QDateTime(QDate(2025, 6, 1), QTime(0, 0)), cash_, sales_, 30000);
    posted(QDateTime(QDate(2025, 7, 1), QTime(0, 0)).addMSecs(-1), rent_, cash_, 15000);
    posted(QDateTime(QDate(2025, 7, 1), QTime(0, 0)), rent_, cash_, 99900);

    auto* screen = open<BudgetsScreen>();
    EXPECT_EQ(screen->monthLabel(), "June 2025");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->findChild<QLabel*>("emptyText") != nullptr; }, 10000));
    EXPECT_EQ(screen->findChild<QLabel*>("emptyText")->text(), "No budgets set for June 2025 yet.");

    // Zero and text that is no amount are refused in the form; Arabic-Indic digits are read.
    setBudget(screen, QStringLiteral("Income (Income)"), QStringLiteral("0"));
    EXPECT_EQ(screen->form()->findChild<QLabel*>("error")->text(), "Enter a positive amount");
    setBudget(screen, QStringLiteral("Income (Income)"), QStringLiteral("abc"));
    EXPECT_EQ(screen->form()->findChild<QLabel*>("error")->text(), "Enter a positive amount");
    setBudget(screen, QStringLiteral("Income (Income)"), QStringLiteral("٢٠٠"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->form() == nullptr && screen->rowTexts().size() == 1; }, 10000));
    setBudget(screen, QStringLiteral("Expenses (Expense)"), QStringLiteral("100"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowTexts().size() == 2; }, 10000));
    // Income 100.00 over its target is good news; rent 50.00 over is adverse.
    EXPECT_EQ(screen->rowTexts(), QStringList({"Income | " + money(20000) + " | " + money(30000) + " | " + money(10000) + " | ok",
                                               "Expenses | " + money(10000) + " | " + money(15000) + " | " + money(5000) + " | adverse"}));
    // Setting it again replaces the amount; the group is listed once.
    setBudget(screen, QStringLiteral("Expenses (Expense)"), QStringLiteral("200"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowTexts().value(1).endsWith(money(-5000) + " | ok"); }, 10000));
    EXPECT_EQ(count(QStringLiteral("budgets")), 2);
    QTest::keyClick(screen->setButton(), Qt::Key_Space);
    shoot(QStringLiteral("budgets_en_light"));
    EXPECT_TRUE(plusLeadsLabel(screen->setButton()));
    // The export toolbar ends the month bar, flush with the button above it.
    expectToolbarAtTheFarEnd(screen);
    EXPECT_EQ(screen->exportTable().rows.size(), 2u);
    EXPECT_EQ(screen->exportTable().periodText, "June 2025");

    // A posting recomputes the comparison in place.
    posted(QDateTime(QDate(2025, 6, 20), QTime(9, 0)), rent_, cash_, 10000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowTexts().value(1).endsWith(money(5000) + " | adverse"); }, 10000));

    // The owner deletes the expense budget after confirming.
    const std::int64_t expenses = group("Expenses");
    auto* remove = screen->findChild<QPushButton*>(QStringLiteral("delete-%1").arg(expenses));
    ASSERT_NE(remove, nullptr);
    QTest::keyClick(remove, Qt::Key_Space);
    // The dialog is wide enough for its question on one line: "2025?" never stands alone below "June".
    {
        ConfirmDialog* question = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (question = qobject_cast<ConfirmDialog*>(QApplication::activeModalWidget())); }, 10000));
        QApplication::processEvents();
        const QLabel* title = question->titleLabel();
        EXPECT_LT(title->height(), 2 * QFontMetrics(title->font()).lineSpacing())
            << "the question takes " << title->height() << " px in a dialog " << question->width() << " px wide";
    }
    // The question is the dialog's bold title; the explanation is the message below it.
    confirm(ConfirmDialog::StartAt::cancel, QStringLiteral("budgets_delete_dialog_en_light"),
            QStringLiteral("Delete the Expenses budget for June\u00A02025?"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowTexts().size() == 1; }, 10000));

    // From June, seven months back is December of the year before; then forward to January.
    for (int i = 0; i < 6; ++i) QTest::keyClick(screen->findChild<QPushButton*>("previousMonth"), Qt::Key_Space);
    EXPECT_EQ(screen->monthLabel(), "December 2024");
    QTest::keyClick(screen->findChild<QPushButton*>("nextMonth"), Qt::Key_Space);
    EXPECT_EQ(screen->monthLabel(), "January 2025");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->findChild<QLabel*>("emptyText") != nullptr; }, 10000));

    // A viewer may open the form; saving shows the permission sentence and changes nothing.
    session().signIn(addViewer());
    screen = open<BudgetsScreen>(true, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowTexts().size() == 1; }, 10000));
    EXPECT_EQ(screen->findChild<QPushButton*>(QStringLiteral("delete-%1").arg(group("Income"))), nullptr);
    // In Arabic the system groups go by their Arabic names, on the tiles, in the export and in the form.
    EXPECT_EQ(screen->rowTexts(), QStringList({"الإيرادات | " + money(20000) + " | " + money(30000) + " | " + money(10000) + " | ok"}));
    EXPECT_EQ(screen->exportTable().rows.front().front(), "الإيرادات");
    shoot(QStringLiteral("budgets_ar_dark"));
    EXPECT_TRUE(plusLeadsLabel(screen->setButton()));
    expectToolbarAtTheFarEnd(screen);
    setBudget(screen, QStringLiteral("المصروفات (مصروف)"), QStringLiteral("50"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->form()->findChild<QLabel*>("error")->text().isEmpty(); }, 10000));
    EXPECT_EQ(count(QStringLiteral("budgets")), 1);
    shoot(QStringLiteral("budgets_form_ar_dark"));
}

// The variance is text where the budget and the actual are drawn figures; it still stands on the
// same line as they do, in both languages and both themes, though an Arabic name makes the tile
// taller than its figure columns.
TEST_F(BudgetsScreenTest, TheVarianceStandsOnTheLineOfTheRowsOtherFigures) {
    posted(QDateTime(QDate(2025, 6, 3), QTime(9, 0)), rent_, cash_, 15000);
    scope().budgets().setBudget(BigInt(10000), group("Expenses"), 6, 2025);
    struct Look {
        const char* name;
        bool isArabic;
        bool isDark;
    };
    for (const Look look : {Look{"en_light", false, false}, Look{"ar_light", true, false}, Look{"en_dark", false, true},
                            Look{"ar_dark", true, true}}) {
        SCOPED_TRACE(look.name);
        auto* screen = open<BudgetsScreen>(look.isArabic, look.isDark);
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->rowTexts().size() == 1; }, 10000));
        auto* tile = screen->findChild<QFrame*>(QStringLiteral("budgetRow"));
        ASSERT_NE(tile, nullptr);
        const QList<FigureText*> figures = tile->findChildren<FigureText*>();
        ASSERT_EQ(figures.size(), 2);
        QLabel* variance = nullptr;
        for (QLabel* label : tile->findChildren<QLabel*>()) {
            if (label->text() == money(5000)) variance = label;
        }
        ASSERT_NE(variance, nullptr);
        QTest::qWait(30);
        QWidget* window = screen->window();
        const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const auto baseline = [&](const QWidget* figure) { return baselineOfInk(picture, QRect(figure->mapTo(window, QPoint(0, 0)), figure->size())); };
        const int budgeted = baseline(figures[0]);
        ASSERT_GT(budgeted, 0);
        EXPECT_EQ(baseline(figures[1]), budgeted);
        EXPECT_LE(std::abs(baseline(variance) - budgeted), 1) << "variance at " << baseline(variance) << ", budget at " << budgeted;
        // Each figure ends by its last digit at the right of its column, in Arabic as in English, so
        // that the figures of the tiles one under another end on one line.
        for (const QWidget* figure : {static_cast<const QWidget*>(figures[0]), static_cast<const QWidget*>(figures[1]),
                                      static_cast<const QWidget*>(variance)}) {
            const QWidget* column = figure->parentWidget();
            const int columnEnd = column->mapTo(window, QPoint(column->width() - 1, 0)).x();
            const int inkEnd = report_checks::inkRange(picture, figure).second;
            EXPECT_LE(columnEnd - inkEnd, 3) << "a figure ends at x " << inkEnd << ", its column at " << columnEnd;
        }
        // The tile stays as tall as its content asks, however its columns line up.
        EXPECT_EQ(tile->height(), tile->sizeHint().height());
        shoot(QStringLiteral("budgets_row_") + QLatin1String(look.name));
    }
}

#include "features/reports/presentation/kept_figure_rows.h"

#include "core/widgets/figure_text.h"
#include "core/widgets/styled_label.h"
#include "features/reports/presentation/report_view_parts.h"
#include "support/test_ui_scope.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

Money sar(std::int64_t minor) { return Money(minor, 2, QStringLiteral("SAR")); }

using Row = KeptFigureRows::Row;

// Two rows drawn as the statements draw them: a label and one amount, two labels and two amounts.
class KeptFigureRowsTest : public ::testing::Test {
protected:
    KeptFigureRowsTest() { draw(); }

    // Draws the rows anew, in place of any drawn before.
    void draw() {
        qDeleteAll(widgets_);
        widgets_.clear();
        for (const Row& row : drawnRows()) {
            std::vector<std::pair<QWidget*, int>> cells;
            for (const QString& label : row.labels) cells.emplace_back(new StyledLabel(label, TextStyles::body(), &host_), 1);
            for (const Money& amount : row.amounts) cells.emplace_back(report_parts::figure(amount, &host_), 1);
            widgets_.push_back(report_parts::cellsRow(cells, row.texts(), &host_));
        }
    }

    static std::vector<Row> drawnRows() {
        return {{QStringLiteral("ledger|1"), {QStringLiteral("Cash")}, {sar(10000)}},
                {QStringLiteral("ledger|2"), {QStringLiteral("Rent"), QStringLiteral("Expenses")}, {sar(500), sar(0)}}};
    }
    void keepAll(KeptFigureRows& kept) {
        const std::vector<Row> rows = drawnRows();
        for (std::size_t i = 0; i < rows.size(); ++i) kept.add(rows[i], widgets_[i]);
    }
    // What the rows show: their texts and the amounts their figures draw.
    QStringList shown() const {
        QStringList out;
        for (QWidget* widget : widgets_) {
            out << widget->property("rowText").toString();
            for (const FigureText* figure : widget->findChildren<FigureText*>()) out << figure->money().format();
        }
        return out;
    }

    TestUiScope host_;
    std::vector<QWidget*> widgets_;
};

}  // namespace

TEST_F(KeptFigureRowsTest, SetsOnlyTheAmountsThatMovedAndRefusesRowsThatDiffer) {
    struct Case {
        const char* what;
        std::function<void(std::vector<Row>&)> change;
        bool updated;
        int changedRows;
    };
    const std::vector<Case> cases{
        {"nothing moved", [](std::vector<Row>&) {}, true, 0},
        {"one amount moved", [](std::vector<Row>& rows) { rows[1].amounts[1] = sar(-250); }, true, 1},
        {"both rows moved", [](std::vector<Row>& rows) { rows[0].amounts[0] = sar(1); rows[1].amounts[0] = sar(2); }, true, 2},
        {"a row more", [](std::vector<Row>& rows) { rows.push_back(rows.front()); }, false, 0},
        {"a row fewer", [](std::vector<Row>& rows) { rows.pop_back(); }, false, 0},
        {"another ledger in a row's place", [](std::vector<Row>& rows) { rows[0].identity = QStringLiteral("ledger|9"); rows[0].amounts[0] = sar(1); }, false, 0},
        {"a renamed row", [](std::vector<Row>& rows) { rows[1].labels[0] = QStringLiteral("Rates"); rows[1].amounts[0] = sar(1); }, false, 0},
        {"an amount more", [](std::vector<Row>& rows) { rows[0].amounts.push_back(sar(1)); }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        draw();
        KeptFigureRows kept;
        keepAll(kept);
        const QStringList before = shown();
        std::vector<Row> rows = drawnRows();
        c.change(rows);
        ASSERT_EQ(kept.update(rows), c.updated);
        if (!c.updated) {
            EXPECT_EQ(shown(), before) << "a refused update changes nothing";
            continue;
        }
        EXPECT_EQ(kept.lastChangedRows(), c.changedRows);
        QStringList expected;
        for (const Row& row : rows) {
            expected << row.rowText();
            for (const Money& amount : row.amounts) expected << amount.format();
        }
        EXPECT_EQ(shown(), expected);
        // What was set is kept as drawn: the same rows again change nothing more.
        ASSERT_TRUE(kept.update(rows));
        EXPECT_EQ(kept.lastChangedRows(), 0);
    }
}

TEST_F(KeptFigureRowsTest, RowsThatDoNotMatchWhatWasDrawnAreNeverUpdated) {
    KeptFigureRows nothing;
    EXPECT_FALSE(nothing.update({})) << "nothing drawn, nothing to update";

    // A row described with another amount than its figure shows makes the whole drawing one that
    // is drawn anew; so does a widget without figures for the row's amounts.
    std::vector<Row> rows = drawnRows();
    KeptFigureRows wrongAmount;
    wrongAmount.add({rows[0].identity, rows[0].labels, {sar(1)}}, widgets_[0]);
    wrongAmount.add(rows[1], widgets_[1]);
    EXPECT_FALSE(wrongAmount.update(rows));

    KeptFigureRows noFigures;
    noFigures.add(rows[0], widgets_[0]);
    noFigures.add(rows[1], new QWidget(&host_));
    EXPECT_FALSE(noFigures.update(rows));

    // Cleared and kept again as drawn, it updates.
    wrongAmount.clear();
    keepAll(wrongAmount);
    rows[0].amounts[0] = sar(42);
    EXPECT_TRUE(wrongAmount.update(rows));
    EXPECT_EQ(widgets_[0]->property("rowText").toString(), QStringLiteral("Cash | ") + sar(42).format());
}

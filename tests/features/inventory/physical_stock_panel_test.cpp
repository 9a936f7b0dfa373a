/*
 * Drives the stock count panel with key events inside a shown host, then checks the texts it
 * reports, the counts stored and the pixels it paints. A test seeds locations and items first,
 * opens a panel through the fixture, waits for its loads to finish and then types, commits and
 * records. The pixel checks grab a widget as an image, find columns that stand out from the
 * surface colour, and compare those spans with the cell rectangles the grid reports. Loading and
 * repainting happen later than the call that causes them, so steps wait on a condition instead of
 * reading at once. Several helpers depend on whether a cell editor is open and which row is
 * chosen, so the order of typing, committing and measuring matters.
 */
#include "features/inventory/presentation/physical_stock_panel.h"

#include "core/localization/bidi_isolate.h"
#include "core/widgets/choice_box.h"
#include "core/widgets/styled_label.h"
#include "data/repositories/physical_stock_repository.h"
#include "stock_panels_fixture.h"
#include "support/eventually.h"
#include "support/shows_whole.h"

#include <QDateEdit>
#include <QGlyphRun>
#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QTableView>
#include <QTextLayout>

#include <tuple>

namespace {

class PhysicalStockPanelTest : public StockPanelsFixture {
protected:
    // The panel is parented to the host and placed in the layout that prepareHost returns, so that
    // call has to come first. A wait that runs past 10000 ms is an EXPECT failure, since a gtest
    // ASSERT cannot be used in a function that returns a value; the panel is still handed back and
    // the test goes on. Book lines and history have their own loaded flags, which tests wait for
    // separately.
    PhysicalStockPanel* openPanel(bool isArabic = false, bool isDark = false) {
        QVBoxLayout* layout = prepareHost(isArabic, isDark);
        auto* panel = new PhysicalStockPanel(context(), scope(), host_.get());
        layout->addWidget(panel);
        showHost();
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel->isLoaded(); }, 10000));
        return panel;
    }

    // Types into the counted cell of a row from the keyboard, replacing what was there.
    void typeCounted(PhysicalStockPanel* panel, int row, const QString& text) {
        // Leaves the editor open, so a test can look at the panel between keystrokes and commit;
        // commitCell closes the edit. A failed assertion here ends this helper, not the test that
        // called it.
        QTableView* grid = panel->grid();
        grid->setFocus();
        ASSERT_EVENTUALLY(grid->hasFocus());
        // Choosing column 0 picks the row. The editor that F2 brings up lies over the counted
        // cell, column 2, as expectEditorOverItsDrawnField checks.
        grid->setCurrentIndex(grid->model()->index(row, 0));
        QTest::keyClick(grid, Qt::Key_F2);
        QLineEdit* editor = nullptr;
        ASSERT_EVENTUALLY((editor = openEditor(panel)) != nullptr);
        // Select and delete first, so that retyping a row that already holds a figure replaces it:
        // a 9 typed over -1 must give 9, not a mix of both.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Backspace);
        // Characters are sent as event text with no key code, which lets digits such as ٩ through
        // the same path as Western ones.
        for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // findChildren can also return editors that are hidden, so visibility decides which one counts
    // as open. A null result means no cell is being edited, and the painting checks poll for that
    // before they grab an image.
    static QLineEdit* openEditor(PhysicalStockPanel* panel) {
        for (QLineEdit* editor : panel->grid()->findChildren<QLineEdit*>()) {
            if (editor->isVisible()) return editor;
        }
        return nullptr;
    }
    // Does nothing when no editor is open. It does not wait for the editor to go away; the helpers
    // that need a bare cell wait for that themselves.
    void commitCell(PhysicalStockPanel* panel) {
        if (QLineEdit* editor = openEditor(panel)) QTest::keyClick(editor, Qt::Key_Return);
    }
    // The chosen cell is painted in the theme's selection wash, not the toolkit's own bright blue,
    // and its text keeps the theme's text colour.
    static void expectChosenCellInTheThemesWash(PhysicalStockPanel* panel) {
        // Works on the grid's current cell, so the caller must have chosen one, normally by typing
        // into it and committing.
        QTableView* grid = panel->grid();
        // An editor still open would cover the cell and its own colours would be measured in place
        // of the wash.
        ASSERT_EVENTUALLY(openEditor(panel) == nullptr);
        const QModelIndex chosen = grid->currentIndex();
        ASSERT_TRUE(chosen.isValid());
        ASSERT_TRUE(grid->selectionModel()->isSelected(chosen));
        // The viewport is grabbed, not the whole grid, because visualRect answers in viewport
        // coordinates. Using those as pixel positions relies on one image pixel per logical pixel.
        const QImage picture = grid->viewport()->grab().toImage();
        const QRect cell = grid->visualRect(chosen);
        const AppColorScheme& scheme = AppTheme::of(panel).scheme();
        // Each channel may differ by up to 11: a red of 100 matches 111 but not 112.
        const auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 && std::abs(a.blue() - b.blue()) < 12;
        };
        // A corner of the cell, away from its digits.
        const QColor wash = picture.pixelColor(cell.left() + 3, cell.bottom() - 3);
        EXPECT_TRUE(near(wash, scheme.secondary)) << wash.name().toStdString() << " against " << scheme.secondary.name().toStdString();
        bool textInThemeColour = false;
        // One matching pixel is enough and ends both loops. Smoothed glyph edges are blends of
        // text and wash, so it takes the solid part of a stroke to match.
        for (int x = cell.left(); x <= cell.right() && !textInThemeColour; ++x) {
            for (int y = cell.top(); y <= cell.bottom() && !textInThemeColour; ++y) {
                textInThemeColour = near(picture.pixelColor(x, y), scheme.onSurface);
            }
        }
        EXPECT_TRUE(textInThemeColour) << "the counted figure is not drawn in the text colour";
    }

    // The columns of ink in `picture` between rows `top` and `bottom` whose colour stands apart from `ground`.
    static std::vector<bool> inkColumns(const QImage& picture, int top, int bottom, const QColor& ground, int apart = 90) {
        // A pixel is ink when its red, green and blue distances from the ground add up to more
        // than `apart`. On a white ground a grey of 235 sums to 60: not ink at the default 90, but
        // ink at the 24 used for faint frames. A threshold of 300 leaves little but strong glyph
        // strokes. Rows outside the picture are clamped away, and a column is settled by its first
        // inked pixel.
        std::vector<bool> ink(picture.width(), false);
        for (int x = 0; x < picture.width(); ++x) {
            for (int y = std::max(top, 0); y <= std::min(bottom, picture.height() - 1) && !ink[x]; ++y) {
                const QColor c = picture.pixelColor(x, y);
                ink[x] = std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) + std::abs(c.blue() - ground.blue()) > apart;
            }
        }
        return ink;
    }
    // The first and last inked column in [from, to], or none.
    static std::optional<std::pair<int, int>> inkSpan(const std::vector<bool>& ink, int from, int to) {
        // Gaps inside the range are bridged: ink at columns 5, 6 and 9 gives 5..9. That keeps a
        // caption of several words as one span. The range is clamped to the vector, and a range
        // without ink gives an empty optional.
        std::optional<std::pair<int, int>> span;
        for (int x = std::max(from, 0); x <= std::min(to, int(ink.size()) - 1); ++x) {
            if (!ink[x]) continue;
            if (!span) span = std::pair(x, x);
            span->second = x;
        }
        return span;
    }
    // Each caption stands inside its own column, at the end its figures keep: the item and the
    // counted figure at the start of the reading direction, the book figure and the difference at
    // its end.
    static void expectCaptionsOverTheirColumns(PhysicalStockPanel* panel) {
        // Needs at least one row in the grid, because the column edges are taken from the cells of
        // row 0.
        QTableView* grid = panel->grid();
        QHeaderView* header = grid->horizontalHeader();
        const QImage picture = header->viewport()->grab().toImage();
        const QColor ground = AppTheme::of(panel).scheme().surface;
        // Three rows are left out at the top and three at the bottom, so lines along the header's
        // edges do not count as caption ink. A header 40 high is read from row 3 to row 36.
        const std::vector<bool> ink = inkColumns(picture, 3, picture.height() - 4, ground);
        const bool rightToLeft = panel->layoutDirection() == Qt::RightToLeft;
        for (int column = 0; column < 4; ++column) {
            const QRect cell = grid->visualRect(grid->model()->index(0, column));
            // Header and cells are separate widgets with their own origins, so the cell's left
            // edge goes through global coordinates to land in the header picture.
            const int left = header->viewport()->mapFromGlobal(grid->viewport()->mapToGlobal(cell.topLeft())).x();
            const int right = left + cell.width() - 1;
            const std::optional<std::pair<int, int>> caption = inkSpan(ink, left, right);
            ASSERT_TRUE(caption.has_value()) << "no caption over column " << column;
            const bool atEnd = column == 1 || column == 3;
            // Reading right to left swaps the sides. Column 1 keeps to the end: right when reading
            // left to right, left in Arabic. Column 0 keeps to the start, so it is the other way
            // round.
            const bool atRight = atEnd != rightToLeft;
            const int nearLeft = caption->first - left;
            const int nearRight = right - caption->second;
            // The comparison is strict, so a caption centred with equal margins fails for either
            // side.
            EXPECT_TRUE(atRight ? nearRight < nearLeft : nearLeft < nearRight)
                << "column " << column << " spans " << left << ".." << right << ", its caption " << caption->first << ".."
                << caption->second << (rightToLeft ? " right to left" : " left to right");
        }
    }
    // The book caption and the book figures end on one edge, the end of the reading direction, and
    // the Counted caption starts where its fields do. Between the two columns stands a clear gap, at
    // least a line of the captions' type, so "In books" and "Counted" never read as one phrase.
    static void expectBookColumnApartFromCounted(PhysicalStockPanel* panel, int row) {
        // Measures one row's book and counted cells against their captions. The row needs a figure
        // in its book cell and must not be the current one, so tests type into another row last
        // before calling this.
        QTableView* grid = panel->grid();
        QHeaderView* header = grid->horizontalHeader();
        ASSERT_EVENTUALLY(openEditor(panel) == nullptr);
        ASSERT_NE(grid->currentIndex().row(), row) << "the row measured is not the chosen one, whose wash would hide its field";
        const AppColorScheme& scheme = AppTheme::of(panel).scheme();
        const QImage captions = header->viewport()->grab().toImage();
        const QImage cells = grid->viewport()->grab().toImage();
        const std::vector<bool> captionInk = inkColumns(captions, 3, captions.height() - 4, scheme.surface);
        const QRect book = grid->visualRect(grid->model()->index(row, 1));
        const QRect counted = grid->visualRect(grid->model()->index(row, 2));
        // Adding `shift` turns a viewport x into a header x, and subtracting it turns one back.
        // Caption spans are found in the header picture, and their ends are shifted back below so
        // they can be compared with the figure and the field.
        const int shift = header->viewport()->mapFromGlobal(grid->viewport()->mapToGlobal(QPoint(0, 0))).x();
        const auto captionIn = [&](const QRect& cell) { return inkSpan(captionInk, cell.left() + shift, cell.right() + shift); };
        // The book figure's glyphs; the field's frame, faint beside them, along the row's middle.
        const std::optional<std::pair<int, int>> figure = inkSpan(inkColumns(cells, book.top() + 6, book.bottom() - 6, scheme.surface, 300), book.left(), book.right());
        // A strip three rows high across the middle crosses the frame's two upright sides. Digits
        // lie between those sides, so the low threshold of 24 can pick them up without widening
        // the span.
        const std::optional<std::pair<int, int>> field = inkSpan(inkColumns(cells, counted.center().y() - 1, counted.center().y() + 1, scheme.surface, 24), counted.left(), counted.right());
        const std::optional<std::pair<int, int>> bookCaption = captionIn(book);
        const std::optional<std::pair<int, int>> countedCaption = captionIn(counted);
        ASSERT_TRUE(figure && field && bookCaption && countedCaption);
        const bool rightToLeft = panel->layoutDirection() == Qt::RightToLeft;
        const char* look = rightToLeft ? "right to left" : "left to right";
        // In viewport coordinates; the book column's end faces the counted column.
        const int captionEnd = (rightToLeft ? bookCaption->first : bookCaption->second) - shift;
        const int figureEnd = rightToLeft ? figure->first : figure->second;
        const int captionStart = (rightToLeft ? countedCaption->second : countedCaption->first) - shift;
        const int fieldStart = rightToLeft ? field->second : field->first;
        EXPECT_LE(std::abs(captionEnd - figureEnd), 2) << look << ": the book caption ends at " << captionEnd << ", its figure at " << figureEnd;
        EXPECT_LE(std::abs(captionStart - fieldStart), 2) << look << ": the counted caption starts at " << captionStart << ", its field at " << fieldStart;
        // The least gap follows the header font's height. At a height of 16, a book caption ending
        // at 250 needs the counted caption to start at 266 or later when reading left to right.
        const int gap = QFontMetrics(header->font()).height();
        for (const auto& [from, to, what] : {std::tuple(captionEnd, captionStart, "captions"), std::tuple(figureEnd, fieldStart, "figure and field")}) {
            EXPECT_GE(std::abs(to - from), gap) << look << ": the " << what << " stand " << std::abs(to - from) << " apart";
        }
    }
    // The open counted editor of `editedRow` covers exactly the field drawn in `drawnRow`'s cell,
    // inside its own row, and its typed figure stands where the drawn figure does.
    static void expectEditorOverItsDrawnField(PhysicalStockPanel* panel, int editedRow, int drawnRow) {
        // Compares two rows in one picture: one with its editor open, the other painted by the
        // grid with a counted figure in it. Call it between typeCounted and commitCell, while the
        // editor is still there.
        QTableView* grid = panel->grid();
        QLineEdit* editor = openEditor(panel);
        ASSERT_NE(editor, nullptr);
        // With the viewport as parent, the editor's geometry shares coordinates with visualRect
        // and the grabbed picture, so the rectangles below can be compared directly.
        ASSERT_EQ(editor->parentWidget(), grid->viewport());
        const QRect editedCell = grid->visualRect(grid->model()->index(editedRow, 2));
        const QRect drawnCell = grid->visualRect(grid->model()->index(drawnRow, 2));
        EXPECT_TRUE(editedCell.contains(editor->geometry())) << "the editor spans " << editor->geometry().top() << ".."
                                                             << editor->geometry().bottom() << ", its row " << editedCell.top()
                                                             << ".." << editedCell.bottom();
        // The drawn field's frame: faint against the surface, along its cell's middle and centre.
        const QImage picture = grid->viewport()->grab().toImage();
        const QColor surface = AppTheme::of(panel).scheme().surface;
        const auto apart = [&](const QColor& c, int by) {
            return std::abs(c.red() - surface.red()) + std::abs(c.green() - surface.green()) + std::abs(c.blue() - surface.blue()) > by;
        };
        const std::optional<std::pair<int, int>> across = inkSpan(inkColumns(picture, drawnCell.center().y(), drawnCell.center().y(), surface, 24),
                                                                  drawnCell.left(), drawnCell.right());
        // The frame's height is found by walking down the cell's centre column. The first and last
        // pixels that stand apart are its top and bottom edges; digits met on the way fall between
        // them.
        std::optional<std::pair<int, int>> down;
        const int middle = drawnCell.center().x();
        for (int y = drawnCell.top(); y <= drawnCell.bottom(); ++y) {
            if (!apart(picture.pixelColor(middle, y), 24)) continue;
            if (!down) down = std::pair(y, y);
            down->second = y;
        }
        ASSERT_TRUE(across && down);
        // Vertical positions are taken from the top of the row they belong to, which lets two
        // different rows be compared. A frame at 45..75 in a row starting at 40 becomes 5..35, and
        // an editor starting at 85 in a row starting at 80 also becomes 5.
        const QRect drawn(QPoint(across->first, down->first - drawnCell.top()), QPoint(across->second, down->second - drawnCell.top()));
        const QRect edited = editor->geometry().translated(0, -editedCell.top());
        EXPECT_EQ(edited, drawn);
        // The figures' glyphs, inside the frames; the editor's cursor stands beside its figure.
        const QRect around = editor->inputMethodQuery(Qt::ImCursorRectangle).toRect().translated(editor->pos());
        const QRect cursor(around.center().x() - 1, around.top(), 3, around.height());
        const auto glyphs = [&](const QRect& cell) {
            // Keeps three pixels clear of the frame on all sides. For a frame from 10 to 50 the
            // area starts at 13 and is 35 wide, ending at 47.
            const QRect inside(across->first + 3, cell.top() + down->first - drawnCell.top() + 3, across->second - across->first - 5,
                               down->second - down->first - 5);
            std::optional<QRect> ink;
            for (int y = inside.top(); y <= inside.bottom(); ++y) {
                for (int x = inside.left(); x <= inside.right(); ++x) {
                    if (!apart(picture.pixelColor(x, y), 300) || cursor.contains(x, y)) continue;
                    // Grows one bounding box around the glyph pixels; the optional stays empty
                    // when the cell shows no figure.
                    ink = ink ? ink->united(QRect(x, y, 1, 1)) : QRect(x, y, 1, 1);
                }
            }
            return ink;
        };
        const std::optional<QRect> typed = glyphs(editedCell);
        const std::optional<QRect> shown = glyphs(drawnCell);
        ASSERT_TRUE(typed && shown);
        // Left and top are compared, but not right or bottom, because the two rows may hold
        // different digits of different widths, such as the 9 and the 0 in the counting test.
        EXPECT_LE(std::abs(typed->left() - shown->left()), 1) << "typed from " << typed->left() << ", drawn from " << shown->left();
        EXPECT_LE(std::abs((typed->top() - editedCell.top()) - (shown->top() - drawnCell.top())), 1)
            << "typed top " << typed->top() - editedCell.top() << ", drawn top " << shown->top() - drawnCell.top();
    }
    // The book figure and the counted figure of a row stand well apart, and the grid's frame is the
    // colour of a text field's frame.
    static void expectFiguresApartInAFieldFrame(PhysicalStockPanel* panel, int row) {
        // Both cells of the row need a figure, and the edit must be committed, since the glyphs
        // are read from what the grid paints.
        QTableView* grid = panel->grid();
        ASSERT_EVENTUALLY(openEditor(panel) == nullptr);
        const QImage picture = grid->viewport()->grab().toImage();
        const AppColorScheme& scheme = AppTheme::of(panel).scheme();
        const QRect book = grid->visualRect(grid->model()->index(row, 1));
        const QRect counted = grid->visualRect(grid->model()->index(row, 2));
        // Only the glyphs: a dark ink on the light theme, a light one on the dark.
        const std::vector<bool> ink = inkColumns(picture, book.top() + 6, book.bottom() - 6, scheme.surface, 300);
        const std::optional<std::pair<int, int>> bookInk = inkSpan(ink, book.left(), book.right());
        const std::optional<std::pair<int, int>> countedInk = inkSpan(ink, counted.left(), counted.right());
        ASSERT_TRUE(bookInk && countedInk);
        // One of the two distances is negative whichever way the columns run, so the larger is the
        // real gap. Book at 200..210 and counted at 240..250 give 30 and -50, so 30. Overlapping
        // figures give no positive distance and fail.
        const int gap = std::max(countedInk->first - bookInk->second, bookInk->first - countedInk->second);
        EXPECT_GE(gap, 14) << "book " << bookInk->first << ".." << bookInk->second << ", counted " << countedInk->first << ".."
                           << countedInk->second;
        // The whole grid is grabbed here, because its frame lies outside the viewport. The pixel
        // halfway down the left edge stands for the frame, for the grid and the field alike.
        const QImage frame = grid->grab().toImage();
        const QImage field = panel->countNumberField()->grab().toImage();
        const QColor gridFrame = frame.pixelColor(0, frame.height() / 2);
        const QColor fieldFrame = field.pixelColor(0, field.height() / 2);
        // Lightness alone is compared, so a difference of hue at equal lightness passes.
        EXPECT_LT(std::abs(gridFrame.lightness() - fieldFrame.lightness()), 16)
            << gridFrame.name().toStdString() << " against " << fieldFrame.name().toStdString();
    }
};

// In a narrow panel the count date still shows the whole day.
TEST_F(PhysicalStockPanelTest, TheCountDateShowsWholeInANarrowPanel) {
    // A location has to exist, since without one the panel shows a hint in place of the count.
    const std::int64_t main = location("المستودع الرئيسي");
    item("أرز", 12, 1200, main);
    // English comes last so that the picture taken after the loop shows the English panel its name
    // promises.
    for (const bool arabic : {true, false}) {
        PhysicalStockPanel* panel = openPanel(arabic);
        ASSERT_EVENTUALLY(panel->bookLinesLoaded());
        host_->resize(440, 780);
        QDateEdit* date = panel->dateField();
        // The resize reaches the field through the layout, so its new width is awaited before the
        // text is measured.
        ASSERT_EVENTUALLY(date->width() < 400);
        QApplication::processEvents();
        const QString day = date->text();
        ASSERT_EQ(day.size(), 10) << day.toStdString();
        // Text, the frame and padding of the field, and its drop-down arrow.
        const int needed = date->fontMetrics().horizontalAdvance(day) + 2 * (2 + 9) + 22;
        EXPECT_GE(date->width(), needed) << day.toStdString() << (arabic ? " in Arabic" : " in English");
    }
    shoot(QStringLiteral("physical_stock_narrow_en_light"));
}

// However narrow the panel (down to the least window the program allows), every caption of the
// count grid shows whole, with the inset its column keeps at each side: a column is never given
// less than its caption.
TEST_F(PhysicalStockPanelTest, EveryCaptionShowsWholeInANarrowPanel) {
    // The caption keeps this far in from each edge of its column, as the cells under it do.
    constexpr int kCaptionInset = 12;
    const std::int64_t main = location("المستودع الرئيسي");
    item("أرز", 12, 1200, main);
    for (const auto& [arabic, dark] : {std::pair(false, false), std::pair(true, false), std::pair(true, true), std::pair(false, true)}) {
        PhysicalStockPanel* panel = openPanel(arabic, dark);
        ASSERT_EVENTUALLY(panel->bookLinesLoaded());
        QTableView* grid = panel->grid();
        QHeaderView* header = grid->horizontalHeader();
        // The same panel is narrowed step by step, so a column that fails to follow a later resize
        // shows up too, and the picture after the loop is of the narrowest width.
        for (const int width : {1000, 600, 440, 360}) {
            host_->resize(width, 780);
            ASSERT_EVENTUALLY(grid->width() < width);
            QApplication::processEvents();
            for (int column = 0; column < header->count(); ++column) {
                const QString caption = grid->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
                // The fractional text width is rounded up before the insets are added: 50.2
                // becomes 51, plus 24 gives 75.
                const int needed = int(std::ceil(QFontMetricsF(header->font()).horizontalAdvance(caption))) + 2 * kCaptionInset;
                EXPECT_GE(header->sectionSize(column), needed)
                    << "\"" << caption.toStdString() << "\" in a panel " << width << " px wide" << (arabic ? " in Arabic" : " in English");
            }
        }
        shoot(QStringLiteral("physical_stock_narrow_captions_%1_%2").arg(arabic ? "ar" : "en", dark ? "dark" : "light"));
    }
}

// An item is seeded so that the lack of a location is what brings up the hint, in both languages.
TEST_F(PhysicalStockPanelTest, WithoutALocationOnlyTheHintShows) {
    item("Bolts");
    PhysicalStockPanel* panel = openPanel();
    ASSERT_EVENTUALLY_EQ(panel->hintText(), QStringLiteral("Create a location (Godown) before recording a stock count."));
    EXPECT_FALSE(panel->recordButton()->isVisible());
    shoot(QStringLiteral("physical_stock_no_location_en_light"));
    EXPECT_TRUE(readsInAComfortableWidth(panel->findChild<QLabel*>(QStringLiteral("hint"))));
    panel = openPanel(true);
    ASSERT_EVENTUALLY_EQ(panel->hintText(), QStringLiteral("أنشئ موقعاً (مستودعاً) قبل تسجيل جرد المخزون."));
    shoot(QStringLiteral("physical_stock_no_location_ar_light"));
    EXPECT_TRUE(readsInAComfortableWidth(panel->findChild<QLabel*>(QStringLiteral("hint"))));
}

// One long session in which later steps rely on earlier ones: the figures typed at the start
// survive several refusals, are recorded once, and become the book figures for the rest of the
// test.
TEST_F(PhysicalStockPanelTest, CountsFromTheKeyboardAndListsWhatEachCountFound) {
    const std::int64_t main = location("Main");
    const std::int64_t branch = location("Branch");
    const std::int64_t bolts = item("Bolts", 5, 500, main);
    const std::int64_t nuts = item("Nuts", 8, 80, main);
    item("Washers", 3, 30);
    // Three earlier counts at the branch, which holds nothing.
    for (int n = 1; n <= 3; ++n) {
        // Counting 0 where 0 is held changes no stock, so Bolts still opens at 5 in Main. What
        // these counts add is three history lines and three used numbers, which makes PS-4 the
        // next suggestion.
        scope().physicalStock().recordCount(QDateTime(QDate(2025, 6, n), QTime(0, 0)), QStringLiteral("PS-%1").arg(n),
                                            {{bolts, 0}}, branch, {}, owner_);
    }

    PhysicalStockPanel* panel = openPanel();
    // Book lines and history are waited for together, because the checks below read both.
    ASSERT_EVENTUALLY(panel->bookLinesLoaded() && panel->historyLoaded());
    ASSERT_EVENTUALLY_EQ(panel->countNumberField()->text(), QStringLiteral("PS-4"));
    EXPECT_EQ(panel->dateField()->date(), QDate(2025, 6, 15));
    EXPECT_EQ(panel->dateField()->maximumDate(), QDate(2025, 6, 15));
    EXPECT_EQ(panel->dateField()->minimumDate(), QDate(2000, 1, 1));
    // Opening stock with no location counts at none.
    EXPECT_EQ(panel->gridTexts(), QStringList({"Bolts | 5 |  | ", "Nuts | 8 |  | ", "Washers | 0 |  | "}));
    EXPECT_EQ(panel->historyTexts().size(), 3);

    // The difference follows each keystroke, in the danger colour when short.
    typeCounted(panel, 0, QStringLiteral("0"));
    ASSERT_EVENTUALLY_EQ(panel->gridTexts().value(0), QStringLiteral("Bolts | 5 | 0 | -5"));
    EXPECT_EQ(panel->differenceTone(bolts), QStringLiteral("danger"));
    typeCounted(panel, 1, QStringLiteral("-1"));
    // A negative figure is taken while typing and still gives a difference, -1 - 8 = -9. The
    // refusal comes when the count is recorded.
    ASSERT_EVENTUALLY_EQ(panel->gridTexts().value(1), QStringLiteral("Nuts | 8 | -1 | -9"));
    commitCell(panel);
    press(panel->recordButton());
    ASSERT_EVENTUALLY_EQ(panel->errorText(), QStringLiteral("Counted quantities must be whole numbers of 0 or more."));
    // Digits that are not Western show no difference and are refused the same way.
    typeCounted(panel, 1, QStringLiteral("٩"));
    ASSERT_EVENTUALLY_EQ(panel->gridTexts().value(1), QStringLiteral("Nuts | 8 | ٩ | "));
    // The message from the refused attempt goes as soon as a cell is typed into again.
    EXPECT_TRUE(panel->errorText().isEmpty());
    commitCell(panel);
    press(panel->recordButton());
    ASSERT_EVENTUALLY_EQ(panel->errorText(), QStringLiteral("Counted quantities must be whole numbers of 0 or more."));
    typeCounted(panel, 1, QStringLiteral("9"));
    ASSERT_EVENTUALLY_EQ(panel->gridTexts().value(1), QStringLiteral("Nuts | 8 | 9 | +1"));
    EXPECT_EQ(panel->differenceTone(nuts), QStringLiteral("success"));
    expectCaptionsOverTheirColumns(panel);
    // Must run before the commit below: row 1 still has its editor open, while row 0 shows its 0
    // as painted text.
    expectEditorOverItsDrawnField(panel, 1, 0);
    shoot(QStringLiteral("physical_stock_typed_en_light"));

    // A number already used is refused and everything typed stays.
    commitCell(panel);
    expectFiguresApartInAFieldFrame(panel, 0);
    retype(panel->countNumberField(), QStringLiteral("PS-2"));
    press(panel->recordButton());
    ASSERT_EVENTUALLY_EQ(panel->errorText(), QStringLiteral("That count number is already used. Choose another."));
    EXPECT_EQ(panel->gridTexts().value(0), QStringLiteral("Bolts | 5 | 0 | -5"));
    shoot(QStringLiteral("physical_stock_refused_en_light"));

    retype(panel->countNumberField(), QString());
    retype(panel->narrationField(), QStringLiteral("Year-end count"));
    // Emptying the number brings the suggestion back. Waiting for it makes sure the count is
    // recorded as PS-4 and not under the refused PS-2.
    ASSERT_EVENTUALLY_EQ(panel->countNumberField()->text(), QStringLiteral("PS-4"));
    press(panel->recordButton());
    ASSERT_EVENTUALLY_EQ(panel->successText(), QStringLiteral("Count PS-4 recorded."));
    ASSERT_EVENTUALLY_EQ(panel->countNumberField()->text(), QStringLiteral("PS-5"));
    EXPECT_TRUE(panel->narrationField()->text().isEmpty());
    // The books now hold what was counted, and the history shows the count first.
    ASSERT_EVENTUALLY_EQ(panel->gridTexts(), QStringList({"Bolts | 0 |  | ", "Nuts | 9 |  | ", "Washers | 0 |  | "}));
    // Bolts went from 5 to 0 and Nuts from 8 to 9, hence 5 short and 1 over. Washers had nothing
    // typed and adds to neither.
    ASSERT_EVENTUALLY_EQ(panel->historyTexts().value(0), QString(QStringLiteral("PS-4 · 2025-06-15") +
                                                         QStringLiteral(" · Main | 5 short, 1 over")));
    // Three seeded counts plus this one: the refused attempts stored nothing.
    EXPECT_EQ(count(QStringLiteral("physical_stock_counts")), 4);
    shoot(QStringLiteral("physical_stock_recorded_en_light"));

    // Nothing typed: the panel's own check.
    press(panel->recordButton());
    // Recording emptied the counted cells, so pressing again straight away meets this check.
    ASSERT_EVENTUALLY_EQ(panel->errorText(), QStringLiteral("Enter the counted quantity of at least one item."));

    // Another location or day empties what was typed; the number and narration stay.
    typeCounted(panel, 2, QStringLiteral("4"));
    commitCell(panel);
    retype(panel->narrationField(), QStringLiteral("Spot check"));
    panel->locationBox()->setFocus();
    ASSERT_EVENTUALLY(panel->locationBox()->hasFocus());
    QTest::keyClick(panel->locationBox(), Qt::Key_Down);
    ASSERT_EVENTUALLY_EQ(panel->locationBox()->currentText(), QStringLiteral("Branch"));
    ASSERT_EVENTUALLY_EQ(panel->gridTexts(), QStringList({"Bolts | 0 |  | ", "Nuts | 0 |  | ", "Washers | 0 |  | "}));
    EXPECT_EQ(panel->narrationField()->text(), QStringLiteral("Spot check"));
    EXPECT_EQ(panel->countNumberField()->text(), QStringLiteral("PS-5"));
    typeCounted(panel, 0, QStringLiteral("2"));
    commitCell(panel);
    panel->dateField()->setFocus();
    ASSERT_EVENTUALLY(panel->dateField()->hasFocus());
    // The key steps the year, so the day goes from 2025-06-15 to 2024-06-15, which stays within
    // the field's limits.
    QTest::keyClick(panel->dateField(), Qt::Key_Down);
    ASSERT_EVENTUALLY_EQ(panel->dateField()->date(), QDate(2024, 6, 15));
    ASSERT_EVENTUALLY_EQ(panel->gridTexts().value(0), QStringLiteral("Bolts | 0 |  | "));
}

// The viewer signs in before the panel is opened. Typing and committing work as for others; the
// refusal comes on recording, names the action in Arabic, and leaves no count stored.
TEST_F(PhysicalStockPanelTest, AViewerIsToldTheyMayNotCount) {
    const std::int64_t main = location("Main");
    item("Bolts", 5, 500, main);
    session().signIn(addViewer());
    PhysicalStockPanel* panel = openPanel(true, true);
    ASSERT_EVENTUALLY(panel->bookLinesLoaded());
    typeCounted(panel, 0, QStringLiteral("4"));
    commitCell(panel);
    press(panel->recordButton());
    ASSERT_EVENTUALLY(!panel->errorText().isEmpty());
    EXPECT_TRUE(panel->errorText().contains(QStringLiteral("تسجيل جرد المخزون"))) << panel->errorText().toStdString();
    EXPECT_EQ(count(QStringLiteral("physical_stock_counts")), 0);
    shoot(QStringLiteral("physical_stock_viewer_ar_dark"));
}

TEST_F(PhysicalStockPanelTest, ArabicAndDarkScreens) {
    const std::int64_t main = location("المستودع الرئيسي");
    const std::int64_t bolts = item("براغي", 5, 500, main);
    item("صواميل", 8, 80, main);
    // Counting 3 where 5 were held gives the history its 2 short and 0 over, and makes 3 the book
    // figure that both passes of the loop start from. The loop records nothing, so the dark pass
    // sees the same numbers as the light one.
    scope().physicalStock().recordCount(QDateTime(QDate(2025, 6, 1), QTime(0, 0)), QStringLiteral("PS-1"), {{bolts, 3}}, main, {}, owner_);
    for (const bool dark : {false, true}) {
        PhysicalStockPanel* panel = openPanel(true, dark);
        ASSERT_EVENTUALLY(panel->bookLinesLoaded() && panel->historyLoaded());
        ASSERT_EVENTUALLY_EQ(panel->historyTexts().value(0), QString(QStringLiteral("PS-1 · 2025-06-01") +
                                                             QStringLiteral(" · المستودع الرئيسي | عجز 2، زيادة 0")));
        typeCounted(panel, 0, QStringLiteral("1"));
        ASSERT_EVENTUALLY_EQ(panel->gridTexts().value(0), QStringLiteral("براغي | 3 | 1 | -2"));
        // Typing into row 1 last makes it the current row. The wash is then checked there, while
        // row 0 stays unselected with its 1 painted, as expectBookColumnApartFromCounted needs.
        typeCounted(panel, 1, QStringLiteral("9"));
        commitCell(panel);
        expectChosenCellInTheThemesWash(panel);
        expectCaptionsOverTheirColumns(panel);
        expectFiguresApartInAFieldFrame(panel, 0);
        expectBookColumnApartFromCounted(panel, 0);
        // An earlier count's line reads from the right: its number, then its day, then its place.
        {
            StyledLabel* line = nullptr;
            for (StyledLabel* label : panel->findChildren<StyledLabel*>()) {
                if (label->text().contains(QStringLiteral("PS-1"))) line = label;
            }
            ASSERT_NE(line, nullptr);
            const QString text = line->text();
            // The line is laid out afresh with the label's text, font and reading direction, and
            // glyph positions are read from that layout, not from painted pixels. This checks the
            // order in which the text runs, where a larger x is further right.
            QTextLayout layout(text, line->font());
            QTextOption option;
            option.setTextDirection(readingDirection(text, line->layoutDirection()));
            layout.setTextOption(option);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            const auto xOf = [&](qsizetype at) { return layout.glyphRuns(static_cast<int>(at), 1).front().positions().front().x(); };
            EXPECT_GT(xOf(text.indexOf(QStringLiteral("PS-1"))), xOf(text.indexOf(QStringLiteral("2025-06-01")))) << "the number stands right of the day";
        }
        // The captions' row ends at the grid's frame on either side with nothing drawn at its ends.
        {
            QHeaderView* header = panel->grid()->horizontalHeader();
            const QImage drawn = header->grab().toImage();
            const QColor ground = AppTheme::of(panel).scheme().surface;
            int stray = 0;
            // Looks at the two outermost pixel columns on either side and leaves out the bottom
            // two rows, so a line under the captions is not counted. Each pixel whose lightness is
            // more than 40 away from the surface adds one.
            for (const int x : {0, 1, drawn.width() - 2, drawn.width() - 1}) {
                for (int y = 0; y < drawn.height() - 2; ++y) {
                    const QColor c = drawn.pixelColor(x, y);
                    stray += std::abs(c.lightness() - ground.lightness()) > 40;
                }
            }
            EXPECT_EQ(stray, 0) << (dark ? "dark" : "light") << ": pixels drawn at the ends of the captions' row";
        }
        shoot(dark ? QStringLiteral("physical_stock_ar_dark") : QStringLiteral("physical_stock_ar_light"));
    }
    PhysicalStockPanel* panel = openPanel(false, true);
    ASSERT_EVENTUALLY(panel->bookLinesLoaded() && panel->historyLoaded());
    typeCounted(panel, 0, QStringLiteral("4"));
    // Row 1 is typed last here too, leaving row 0 free of the selection wash for the measurement
    // below.
    typeCounted(panel, 1, QStringLiteral("8"));
    commitCell(panel);
    expectBookColumnApartFromCounted(panel, 0);
    shoot(QStringLiteral("physical_stock_en_dark"));
}

}  // namespace

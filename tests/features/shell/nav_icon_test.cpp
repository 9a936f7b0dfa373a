#include "features/shell/presentation/nav_icon.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

// The sidebar's size for a destination's icon: a mark must read as what it is there.
constexpr int kSidebarSize = 17;

// The mark alone, drawn in one ink at the sidebar's size so that only its shape tells it apart.
QImage shapeOf(NavIconSpec look) {
    look.color = Qt::black;
    ColoredNavIcon icon(look, kSidebarSize, nullptr);
    QImage picture(icon.size(), QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    icon.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

// The tile is faint; the mark's strokes are solid.
bool inked(const QImage& picture, int x, int y) { return qAlpha(picture.pixel(x, y)) >= 128; }

// How much the mark drawn for `look` reads as a cross at the sidebar's size: where an upright stroke
// that runs the mark's whole height meets a level one that runs its whole width at the middle, the
// share of the ink that lies on those two strokes; nought where no such strokes meet. A stroke that
// leans a pixel off upright still reads as upright there, so each stroke is looked for in a band
// three pixels wide.
double crossShare(const NavIconSpec& look) {
    const QImage picture = shapeOf(look);
    QRect inkBox;
    int ink = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (!inked(picture, x, y)) continue;
            inkBox |= QRect(x, y, 1, 1);
            ++ink;
        }
    }
    if (ink == 0) return 0.0;
    const auto column = [&](int c, int y) { return inked(picture, c - 1, y) || inked(picture, c, y) || inked(picture, c + 1, y); };
    const auto row = [&](int r, int x) { return inked(picture, x, r - 1) || inked(picture, x, r) || inked(picture, x, r + 1); };
    const int middle = picture.width() / 2;
    double share = 0.0;
    for (int c = middle - 1; c <= middle + 1; ++c) {
        for (int r = middle - 1; r <= middle + 1; ++r) {
            bool upright = true;
            for (int y = inkBox.top(); y <= inkBox.bottom(); ++y) upright = upright && column(c, y);
            bool level = true;
            for (int x = inkBox.left(); x <= inkBox.right(); ++x) level = level && row(r, x);
            if (!upright || !level) continue;
            int onStrokes = 0;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    onStrokes += inked(picture, x, y) && (std::abs(x - c) <= 1 || std::abs(y - r) <= 1);
                }
            }
            share = std::max(share, double(onStrokes) / ink);
        }
    }
    return share;
}

}  // namespace

// No destination is marked with what reads as an "add" sign. Four short arms round a hollow middle
// still read as one at the sidebar's size, though a good part of their ink is off the two strokes.
TEST(NavIcon, NoDestinationIsMarkedWithAPlus) {
    for (const WorkspaceTabType type : allWorkspaceTabTypes()) {
        EXPECT_LT(crossShare(navIconFor(type)), 0.7) << workspaceTabTypeName(type).toStdString();
    }
}

// Destinations listed together have marks of their own: the colour alone does not tell them apart.
TEST(NavIcon, DestinationsListedTogetherHaveMarksOfTheirOwn) {
    using T = WorkspaceTabType;
    const std::vector<std::vector<T>> groups = {{T::dashboard, T::reports, T::commandCentre, T::pulse},
                                                {T::ledgerList, T::inventory, T::costCentres, T::currencies}};
    for (const std::vector<T>& group : groups) {
        std::set<NavIconSpec::Glyph> glyphs;
        QStringList names;
        for (const T type : group) {
            glyphs.insert(navIconFor(type).glyph);
            names << workspaceTabTypeName(type);
        }
        EXPECT_EQ(glyphs.size(), group.size()) << names.join(u' ').toStdString();
    }
}

namespace {

// The share of the ink of two marks that lies in only one of them: near nought when one mark is the
// other with a stroke more or less.
double inkApart(const QImage& a, const QImage& b) {
    int either = 0;
    int one = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const bool inA = inked(a, x, y);
            const bool inB = inked(b, x, y);
            either += inA || inB;
            one += inA != inB;
        }
    }
    return either == 0 ? 0.0 : double(one) / either;
}

}  // namespace

// Every destination, and the two switches, has a mark whose shape is its own at the size the sidebar
// draws it: the sidebar lists them together, and marks that differ by a bar or two on the same page
// tell the reader nothing about either.
TEST(NavIcon, EveryDestinationDrawsAShapeOfItsOwn) {
    std::vector<std::pair<QString, QImage>> drawn;
    for (const WorkspaceTabType type : allWorkspaceTabTypes()) {
        drawn.emplace_back(workspaceTabTypeName(type), shapeOf(navIconFor(type)));
    }
    drawn.emplace_back(QStringLiteral("switchCompany"), shapeOf(switchCompanyIcon()));
    drawn.emplace_back(QStringLiteral("switchUser"), shapeOf(switchUserIcon()));
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        for (std::size_t j = i + 1; j < drawn.size(); ++j) {
            const double apart = inkApart(drawn[i].second, drawn[j].second);
            EXPECT_GT(apart, 0.18) << drawn[i].first.toStdString() << " and " << drawn[j].first.toStdString()
                                  << " draw nearly the same mark";
        }
    }
}

// Payment's and Receipt's arrows have a head that reads as one at the sidebar's size: it spreads
// from the stem's end wider than the stem by a clear margin, over at least a third of the arrow's
// length, and stops short of the slip's sides. A short bar that meets the sides reads as a cross
// bar, and the arrow as a dagger in a box.
TEST(NavIcon, APaymentOrReceiptArrowHasAClearHead) {
    struct Case {
        WorkspaceTabType type;
        bool headUp;
    };
    for (const Case& c : {Case{WorkspaceTabType::payment, true}, Case{WorkspaceTabType::receipt, false}}) {
        SCOPED_TRACE(workspaceTabTypeName(c.type).toStdString());
        const QImage picture = shapeOf(navIconFor(c.type));
        QRect inkBox;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (inked(picture, x, y)) inkBox |= QRect(x, y, 1, 1);
            }
        }
        // Inside the slip's outline: its sides are a column wide with a faint edge inside.
        const int left = inkBox.left() + 2;
        const int right = inkBox.right() - 2;
        // Rows from the head's end of the arrow to its tail, each with the width of its ink.
        std::vector<int> rows;
        for (int y = inkBox.top() + 1; y <= inkBox.bottom() - 1; ++y) rows.push_back(y);
        if (!c.headUp) std::reverse(rows.begin(), rows.end());
        std::vector<int> widths;
        for (const int y : rows) {
            int first = -1;
            int last = -1;
            for (int x = left; x <= right; ++x) {
                if (!inked(picture, x, y)) continue;
                if (first < 0) first = x;
                last = x;
            }
            widths.push_back(first < 0 ? 0 : last - first + 1);
        }
        const auto headEnd = std::find_if(widths.begin(), widths.end(), [](int w) { return w > 0; });
        const auto tailEnd = std::find_if(widths.rbegin(), widths.rend(), [](int w) { return w > 0; }).base();
        ASSERT_TRUE(headEnd != widths.end());
        const auto widest = std::max_element(headEnd, tailEnd);
        const int stem = *std::min_element(widest, tailEnd);
        EXPECT_GE(*widest, stem + 4) << "head " << *widest << " px, stem " << stem << " px";
        EXPECT_TRUE(std::is_sorted(headEnd, widest + 1)) << "the head narrows before its widest row";
        EXPECT_GE(3 * (widest - headEnd), tailEnd - headEnd - 1) << "the head's arms reach " << widest - headEnd
                                                                << " rows down an arrow of " << tailEnd - headEnd;
        const int y = rows[widest - widths.begin()];
        EXPECT_FALSE(inked(picture, inkBox.left() + 1, y) || inked(picture, inkBox.right() - 1, y))
            << "the head's widest row meets the slip's sides";
    }
}

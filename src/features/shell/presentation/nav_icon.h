#pragma once

#include "features/shell/presentation/workspace/workspace_tab_type.h"

#include <QColor>
#include <QWidget>

class QPainter;

// The icon and colour of one navigation destination.
struct NavIconSpec {
    // Which mark is drawn.
    enum class Glyph {
        voucher, book, chart, box, gear, people, spark, switchCompany, switchUser, coins, pie, pulse, repeat, tiles,
        question, wallet, trend, percent, factory, receiptCode, approval, magnifier, shieldTick, calendarLock, badge,
        hourglass, truck, archive, bank, sheetImport, sheetUp, sheetDown, sheetSwap, sheetMinus, sheetFolded, sheetOut,
        sheetIn, tag, bag, clipboard, cart, gauge
    };
    Glyph glyph = Glyph::spark;
    QColor color;

    bool operator==(const NavIconSpec&) const = default;
};

// The icon of every tab type.
NavIconSpec navIconFor(WorkspaceTabType type);
NavIconSpec switchCompanyIcon();
NavIconSpec switchUserIcon();

// Draws a navigation icon in its colour at a square size.
class ColoredNavIcon : public QWidget {
    Q_OBJECT

public:
    ColoredNavIcon(NavIconSpec spec, int size, QWidget* parent);

    const NavIconSpec& spec() const { return spec_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintIcon(QPainter& painter) const;

    NavIconSpec spec_;
};

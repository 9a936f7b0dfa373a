#pragma once

#include <QRect>
#include <QSize>

// Where the one window opens on the screen it opens on.
struct WindowPlacement {
    QRect geometry;
    bool maximised = false;

    bool operator==(const WindowPlacement&) const = default;
};

// At its usual size, centred in the screen's available area (the screen less its task bars and
// docks), where that area holds it with room for the frame the window manager draws around it;
// otherwise filling the area, maximised, so that its foot (the key bar, the last rows) stays on the
// screen. Never smaller than the window's minimum. A window narrower than the shell's narrow width
// takes the narrow layout as any narrow window does. With no area known (no screen), the usual
// size at the origin.
WindowPlacement openingPlacement(const QSize& usual, const QSize& minimum, const QRect& available);

#include "app/window_placement.h"

namespace {

// The frame a window manager draws around the window: a title bar and thin borders. Its size is
// known only once the window is shown, so a generous one is reckoned with.
constexpr QSize kFrameRoom(16, 48);

}  // namespace

WindowPlacement openingPlacement(const QSize& usual, const QSize& minimum, const QRect& available) {
    if (available.isEmpty()) return {QRect(QPoint(0, 0), usual), false};
    const QSize framed = usual + kFrameRoom;
    if (framed.width() <= available.width() && framed.height() <= available.height()) {
        QRect centred(QPoint(0, 0), usual);
        centred.moveCenter(available.center());
        return {centred, false};
    }
    return {QRect(available.topLeft(), available.size().expandedTo(minimum)), true};
}

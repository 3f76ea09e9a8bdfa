#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a window of frame size `size` opens beside the window whose frame is
// `beside`, on the screen area `screen` (all in screen coordinates): a gap away on
// the right, else on the left, below or above, wholly on the screen and covering
// nothing of `beside`. Where the screen has no such room, the place on the screen
// that covers the least of `avoid` (the part of `beside` the user works in), to the
// right rather than the left, at the height of `beside` rather than another.
// Returns the frame's top left corner.
QPoint PlaceBeside(const QRect& beside, const QSize& size, const QRect& screen, const QRect& avoid);

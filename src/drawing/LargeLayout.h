#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <vector>

#include "drawing/GraphLayout.h"

// Graphs beyond DetailedLimitsFor() are laid out by Graphviz's own command (sfdp,
// the multiscale force layout, or dot) in a child process, for two reasons: a
// layout inside Graphviz's library cannot be interrupted, while a child process
// can be stopped at once when the user cancels, the graph changes or the time is
// up; and whatever memory the layout of 10^5 edges takes is given back whole when
// it ends. The weights go to Graphviz without labels (placing 10^5 labels takes
// minutes); the lines are drawn straight between the nodes and the labels beside
// their middles, so that the view shows them where the zoom makes them readable.

// How long a layout may take.
inline constexpr std::chrono::seconds kLongestLayout{30};

// The graph in DOT as the command reads it: nodes named by their number from 0,
// sized for their names, one edge per planned line.
QByteArray LargeLayoutInput(const GraphToDraw& snapshot, LayoutStyle style,
                            const std::vector<PlannedEdge>& planned);

// The drawing from the command's "plain" output of that input. Throws
// std::runtime_error with a German text for output it cannot read.
GraphDrawing ReadLargeLayout(QByteArrayView plain, const GraphToDraw& snapshot,
                             const std::vector<PlannedEdge>& planned);

// Why a layout ended without a drawing: asked to stop, or out of time.
class LayoutStopped : public std::runtime_error {
public:
    explicit LayoutStopped(bool timedOut)
        : std::runtime_error(timedOut ? "timed out" : "stopped"), timedOut_(timedOut) {}
    bool timedOut() const { return timedOut_; }

private:
    bool timedOut_;
};

// Lays snapshot out with Graphviz's command. Returns as soon as stop is set or
// limit has passed, throwing LayoutStopped, and the child process is killed; any
// other failure throws std::runtime_error with a German text.
GraphDrawing LayOutLarge(const GraphToDraw& snapshot, LayoutStyle style,
                         const std::atomic<bool>& stop,
                         std::chrono::milliseconds limit = kLongestLayout);

// The command that lays out large graphs of a style, and whether it is installed.
QString LargeLayoutCommand(LayoutStyle style);
bool LargeLayoutAvailable(LayoutStyle style);

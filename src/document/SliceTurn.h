#pragma once

#include <functional>

// Work that the GUI thread does a slice at a time between events (reading the
// grid in bands, copying it into the recovery journal) takes turns. Each turn of
// the event loop runs the slice of one piece of work, the one that has waited
// longest, and the events that came meanwhile are served before the next turn.
// With a zero timer each, the pieces under way at once ran their slices back to
// back in one turn: after "Knoten ordnen nach" with the window "Graph" open, four
// of them held up input for 20 to 25 ms.
//
// The slices run on the thread of the application object; a turn is asked for,
// and runs, there only.
class SliceTurn {
public:
    explicit SliceTurn(std::function<void()> slice) : slice_(std::move(slice)) {}
    ~SliceTurn() { cancel(); }
    SliceTurn(const SliceTurn&) = delete;
    SliceTurn& operator=(const SliceTurn&) = delete;

    // The slice runs on a turn to come, once however often this is asked before.
    void request();
    // The slice asked for does not run.
    void cancel();
    bool requested() const { return requested_; }
    // Whether any slice waits for its turn.
    static bool anyRequested();

private:
    friend class SliceTurns;
    std::function<void()> slice_;
    bool requested_ = false;
};

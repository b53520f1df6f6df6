#pragma once
// The steps the user can take back and make again: decisions, batches, album
// commands, folder skips and clean-ups. Each step is a pair of actions made by
// the command that recorded it: one takes the step back, the other makes it
// again. Recording a step forgets what was undone before it; only the last
// STEPS_KEPT steps are kept. The history lives beside the document and is never
// saved: a replaced document (load, new, reset, restore) starts an empty one.
// User-interface thread only.

#include <cstddef>
#include <deque>
#include <functional>
#include <string>

namespace orvanta {

struct UndoStep {
    std::string name;  // what the step did, for the log
    std::function<void()> undo;
    std::function<void()> redo;
};

class UndoHistory {
public:
    static constexpr std::size_t STEPS_KEPT = 1000;

    void record(UndoStep step);
    bool can_undo() const { return _done > 0; }
    bool can_redo() const { return _done < _steps.size(); }
    // Takes back the latest step still made, or makes again the earliest one
    // taken back; false when there is none.
    bool undo();
    bool redo();
    void clear();
    std::size_t size() const { return _steps.size(); }

private:
    std::deque<UndoStep> _steps;
    std::size_t _done = 0;  // steps [0, _done) are made, the rest taken back
    bool _running = false;  // a step's action may not record another
};

}  // namespace orvanta

/*
 * Keeps made and undone steps in one deque split by a cursor: undo and redo move the cursor and
 * run the step's action, while record cuts off what lies behind it. While an action runs, all
 * three do nothing.
 */
#include "model/undo_history.h"

#include "utils/logger.h"

namespace orvanta {
namespace {

// Marks a step's action as running for as long as it runs, even when it throws.
class Running {
public:
    explicit Running(bool& flag) : _flag(flag) { _flag = true; }
    ~Running() { _flag = false; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    bool& _flag;
};

}  // namespace

void UndoHistory::record(UndoStep step) {
    if (_running) return;
    // With five steps of which two are undone, _done is 3: steps 3 and 4 go, and the new one
    // becomes step 3.
    _steps.erase(_steps.begin() + static_cast<std::ptrdiff_t>(_done), _steps.end());
    _steps.push_back(std::move(step));
    if (_steps.size() > STEPS_KEPT) _steps.pop_front();
    _done = _steps.size();
}

bool UndoHistory::undo() {
    if (!can_undo() || _running) return false;
    // The cursor moves before the action runs, so a step whose action throws still counts as taken
    // back.
    --_done;
    const UndoStep& step = _steps[_done];
    log().info("Undo: " + step.name);
    const Running running(_running);
    step.undo();
    return true;
}

bool UndoHistory::redo() {
    if (!can_redo() || _running) return false;
    const UndoStep& step = _steps[_done];
    ++_done;
    log().info("Redo: " + step.name);
    const Running running(_running);
    step.redo();
    return true;
}

void UndoHistory::clear() {
    _steps.clear();
    _done = 0;
}

}  // namespace orvanta

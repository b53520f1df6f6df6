#pragma once
// Handing work from a background thread to the user-interface thread.
//
// post_to_ui queues a call onto the wxWidgets event loop (wxApp::CallAfter, which
// is safe to use from any thread). Calls run on the user-interface thread in the
// order in which they were posted. A call posted with a LifeToken is dropped when
// the token's owner has been destroyed before the call runs.

#include <functional>
#include <memory>

namespace orvanta {

// Owned by an object that receives posted calls; its destruction (or reset())
// marks the owner as gone. Copies of the weak side travel with posted calls.
class LifeToken {
public:
    LifeToken() : _alive(std::make_shared<char>(0)) {}
    LifeToken(const LifeToken&) = delete;
    LifeToken& operator=(const LifeToken&) = delete;

    std::weak_ptr<void> watch() const { return _alive; }
    void reset() { _alive.reset(); }

private:
    std::shared_ptr<char> _alive;
};

// Posts `call` to the user-interface thread. Without a running application the
// call is dropped.
void post_to_ui(std::function<void()> call);

// Posts `call`; it runs only if the watched owner still exists at that moment.
void post_to_ui(std::weak_ptr<void> owner, std::function<void()> call);

}  // namespace orvanta

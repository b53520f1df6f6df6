/*
 * Keeps one hook for the whole process, swapped and fetched under a mutex but run outside it.
 */
#include "copying/copy_hook.h"

#include <memory>
#include <mutex>

namespace orvanta {
namespace {

std::mutex hook_mutex;
std::shared_ptr<const CopyHook> current_hook;

}  // namespace

void set_copy_hook(CopyHook hook) {
    auto next = hook ? std::make_shared<const CopyHook>(std::move(hook)) : nullptr;
    std::lock_guard lock(hook_mutex);
    current_hook = std::move(next);
}

void run_copy_hook(CopyStage stage, const std::string& src) {
    // This reference keeps the hook alive through the call even if it is replaced meanwhile.
    std::shared_ptr<const CopyHook> hook;
    {
        std::lock_guard lock(hook_mutex);
        hook = current_hook;
    }
    if (hook) (*hook)(stage, src);
}

}  // namespace orvanta

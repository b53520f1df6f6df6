/*
 * One mutex guards both maps, but a value is settled outside it, so a slow decision for one key
 * blocks neither name claims nor other keys.
 */
#include "copying/copy_claims.h"

#include <filesystem>

#include "copying/copy_job.h"

namespace orvanta {
namespace {

std::string claim_key(const std::string& name) {
    // Purely textual: "a/./b.jpg" and "a/x/../b.jpg" both give "a/b.jpg", but links are not
    // resolved and letter case still counts.
    return std::filesystem::path(name).lexically_normal().string();
}

}  // namespace

struct CopyClaims::Settled {
    std::once_flag once;
    int value = 0;
};

void CopyClaims::plan(const std::vector<CopyJob>& jobs) {
    std::lock_guard lock(_mutex);
    for (const CopyJob& job : jobs) _owners.emplace(claim_key(job.dest), job.src);
}

bool CopyClaims::claim(const std::string& name, const std::string& photo) {
    std::lock_guard lock(_mutex);
    // An existing entry stays untouched and is returned, so check and claim are one step; the same
    // photo may claim its name repeatedly.
    const auto [owner, fresh] = _owners.emplace(claim_key(name), photo);
    return fresh || owner->second == photo;
}

bool CopyClaims::may_claim(const std::string& name, const std::string& photo) {
    std::lock_guard lock(_mutex);
    const auto found = _owners.find(claim_key(name));
    return found == _owners.end() || found->second == photo;
}

int CopyClaims::settle(const std::string& key, const std::function<int()>& decide) {
    std::shared_ptr<Settled> settled;
    {
        std::lock_guard lock(_mutex);
        std::shared_ptr<Settled>& slot = _settled[key];
        if (!slot) slot = std::make_shared<Settled>();
        // Copied under the lock, because the map must not be touched once it is released.
        settled = slot;
    }
    // call_once lets the other callers wait; one whose `decide` throws leaves the
    // value to the next caller.
    std::call_once(settled->once, [&] { settled->value = decide(); });
    return settled->value;
}

}  // namespace orvanta

#pragma once
// What the jobs of one copy have claimed in the destination, so that jobs
// running at the same time never pick one name for two photos:
// - names: each file name a job will write, with the photo it is for. Every
//   job's planned name is claimed before the jobs run (plan), so that a photo
//   that has to be numbered (" (2)") never takes the name another photo of the
//   copy is planned under;
// - settled values: a value that the first job to ask for it works out and the
//   others wait for and share (the number the two files of a RAW+JPEG pair get,
//   the clean-up of a folder at its first use in the copy).
//
// Any thread; one CopyClaims lives as long as the copy's jobs (DestinationLocks
// carries it). Names are compared after lexical normalisation.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvanta {

struct CopyJob;

class CopyClaims {
public:
    // Claims every job's planned destination for its photo; the first job of a
    // name keeps it.
    void plan(const std::vector<CopyJob>& jobs);

    // Claims `name` for the photo `photo`: true when no other photo holds it
    // (it is then this photo's).
    bool claim(const std::string& name, const std::string& photo);
    // Whether claim would succeed now, without claiming.
    bool may_claim(const std::string& name, const std::string& photo);

    // The value of `key`: the first caller works it out with `decide` while
    // later callers wait, and every caller gets the same value. `decide` must
    // not ask for the same key.
    int settle(const std::string& key, const std::function<int()>& decide);

private:
    struct Settled;

    std::mutex _mutex;
    std::map<std::string, std::string> _owners;
    std::map<std::string, std::shared_ptr<Settled>> _settled;
};

}  // namespace orvanta

#pragma once
// The grid's status colour of a photo, first match winning: "green" when it is
// in any album, "red" when rejected, "amber" when flagged for review, "bg"
// otherwise.
//
// The document's rejected and flagged lists are indexed once after each change
// notice (invalidate()), not walked at every paint: a repaint then costs the
// same however many photos a large project has rejected. Album membership is the
// document's own cached answer. User-interface thread only; holds a reference to
// the project document, which outlives it.

#include <string>
#include <unordered_set>

namespace orvanta {

class ProjectManager;

class PhotoStatusIndex {
public:
    explicit PhotoStatusIndex(const ProjectManager& project) : _project(project) {}

    // The document changed: the next question indexes it afresh.
    void invalidate() { _valid = false; }
    // A key of the theme settings record.
    const char* colour_key(const std::string& photo);

private:
    void build();

    const ProjectManager& _project;
    bool _valid = false;
    std::unordered_set<std::string> _rejected;
    std::unordered_set<std::string> _flagged;
};

}  // namespace orvanta

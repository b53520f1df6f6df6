#pragma once
// The photos checked in the thumbnail grid. Owned by the grid; user-interface
// thread only.

#include <string>
#include <unordered_set>
#include <vector>

namespace orvanta {

class GridSelectionManager {
public:
    bool is_checked(const std::string& path) const { return _checked.contains(path); }
    void toggle(const std::string& path);
    // In no defined order.
    std::vector<std::string> get_checked() const { return {_checked.begin(), _checked.end()}; }
    void clear() { _checked.clear(); }
    // Adds every path; nothing already checked is removed.
    void select_all(const std::vector<std::string>& paths) { _checked.insert(paths.begin(), paths.end()); }
    std::size_t size() const { return _checked.size(); }

private:
    std::unordered_set<std::string> _checked;
};

}  // namespace orvanta

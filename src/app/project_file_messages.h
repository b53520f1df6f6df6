#pragma once
// What the user is told about the project file's one writer: the question
// before a project that another program has open is opened read-only, the
// notice at the first change made to it, the reasons a save is refused, and
// the news that a file changed elsewhere was kept beside this window's version.
//
// User-interface thread only; every box goes through the DialogService. Holds
// references to the frame, the dialogs and the translations, which outlive it.

#include <string>

class wxWindow;

namespace orvanta {

class DialogService;
class Languages;
class ProjectFile;

class ProjectFileMessages {
public:
    ProjectFileMessages(wxWindow& frame, DialogService& dialogs, const Languages& languages)
        : _frame(frame), _dialogs(dialogs), _languages(languages) {}

    // Whether to open read-only the project whose lock another program holds.
    bool confirm_read_only(const ProjectFile& file) const;
    // A change was made to the read-only project; it stays in this window.
    void tell_read_only(const ProjectFile& file) const;
    // The translated text of `key` (one placeholder) about the lock's holder:
    // "process 1234 on host, since ...".
    std::string about_owner(const char* key, const ProjectFile& file) const;
    // `original` was changed elsewhere; this window's version is now in `copy`.
    void tell_kept_both(const std::string& original, const std::string& copy) const;

private:
    std::string _owner_text(const ProjectFile& file) const;

    wxWindow& _frame;
    DialogService& _dialogs;
    const Languages& _languages;
};

}  // namespace orvanta

/*
 * Lets a test run code that opens dialogs without showing a window. The test queues answers
 * beforehand; each call records what it was asked, and those that return a value take the front
 * answer, or a default when their queue is empty. Afterwards the test reads the recorded lists.
 * Saving and opening share one queue, so their answers must be queued in the order the dialogs
 * come.
 */
#pragma once
// A DialogService for tests: records every dialog and answers from queues.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <wx/defs.h>

#include "ui/dialog_service.h"

namespace orvanta::testing {

struct ShownMessage {
    std::string message;
    std::string caption;
    long style;
};

class FakeDialogs : public DialogService {
public:
    std::vector<ShownMessage> messages;
    // Captions of text entry boxes are added too, since they also go through next().
    std::vector<std::string> titles;  // titles of file and folder dialogs, in order
    std::deque<int> message_answers;  // default: wxOK (or wxYES for a yes/no box)
    std::deque<std::optional<std::string>> file_answers;  // save and open; default: cancelled
    std::deque<std::optional<std::string>> directory_answers;
    std::deque<std::optional<std::string>> text_answers;
    std::vector<AboutInfo> about_boxes;

    int message_box(wxWindow*, const std::string& message, const std::string& caption, long style) override {
        messages.push_back({message, caption, style});
        if (!message_answers.empty()) {
            const int answer = message_answers.front();
            message_answers.pop_front();
            return answer;
        }
        // Either yes/no bit in the style gives wxYES: wxYES_NO | wxICON_QUESTION does, while wxOK
        // | wxICON_ERROR gives wxOK.
        return (style & wxYES_NO) ? wxYES : wxOK;
    }
    std::optional<std::string> save_file(wxWindow*, const std::string& title, const std::string&) override {
        return next(file_answers, title);
    }
    std::optional<std::string> open_file(wxWindow*, const std::string& title, const std::string&) override {
        return next(file_answers, title);
    }
    std::optional<std::string> choose_directory(wxWindow*, const std::string& title) override {
        return next(directory_answers, title);
    }
    std::optional<std::string> text_entry(wxWindow*, const std::string&, const std::string& caption,
                                          const std::string&) override {
        return next(text_answers, caption);
    }
    void about_box(wxWindow*, const AboutInfo& info) override { about_boxes.push_back(info); }

private:
    std::optional<std::string> next(std::deque<std::optional<std::string>>& answers, const std::string& title) {
        titles.push_back(title);
        // An empty queue and a queued nullopt both mean cancelled; queueing nullopt and then a
        // path cancels the first dialog and answers the second.
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

}  // namespace orvanta::testing

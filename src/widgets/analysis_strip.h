#pragma once
// The analysis's progress inside the main window, below the photos: a line of
// text, a bar and a button. While a run goes on it reads "Analyzed {k}/{n}" and
// its button, Cancel, publishes "cancel.task"; when the run ends it shows the
// run's closing words (cancelled, no issues, or how many photos were marked)
// until the user dismisses them or the next run starts. Hidden otherwise.
//
// It is a strip and not a dialog so that the photo area keeps the keyboard:
// culling, the grid, the loupe and every shortcut work during a run, and the
// end of a run takes no key typed at that moment.
//
// Reads the progress topics that name ANALYSIS_TASK and the "task.event" of a
// finished run; its texts come from the translation table in the current
// language, its colours from the current theme. Holds the settings and the
// translations without owning them. User-interface thread only. The parent is
// told to lay itself out whenever the strip appears or goes.

#include <wx/panel.h>

#include <cstddef>
#include <optional>
#include <string>

#include "events.h"

class wxGauge;
class wxStaticText;

namespace orvanta {

class AppConfigManager;
class ColourButton;
class Languages;

class AnalysisStrip : public wxPanel {
public:
    AnalysisStrip(wxWindow* parent, AppConfigManager& app_config, Languages& languages);

    // What it shows now, in the current language; empty while hidden.
    std::string text() const;
    // A run is going on (the button cancels it) rather than ended (the button dismisses).
    bool running() const { return _state == State::running; }
    int gauge_value() const;
    ColourButton* button() const { return _button; }

    void apply_theme();
    void apply_language();

private:
    enum class State { hidden, running, ended };
    // What the text says, kept so that a change of language can say it again.
    struct Words {
        std::string key;
        std::vector<std::string> values;
    };

    void bind_events();
    void on_show(const ShowProgressPayload& payload);
    void on_update(const UpdateProgressPayload& payload);
    void on_task_event(const EventDataPayload& payload);
    void on_button();
    void set_state(State state);
    void show_words();

    AppConfigManager& _app_config;
    Languages& _languages;
    State _state = State::hidden;
    Words _words;
    wxStaticText* _message = nullptr;
    wxGauge* _gauge = nullptr;
    ColourButton* _button = nullptr;
    EventSubscriptions _subscriptions;
};

}  // namespace orvanta

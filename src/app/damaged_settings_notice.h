#pragma once
// Telling the user that the settings file could not be read: where it was kept
// (or that it was left alone and nothing will be saved), in the current language.
// The main window shows it once, when it starts, before the last project opens.
// User-interface thread only.

class wxWindow;

namespace orvanta {

class DialogService;
class Languages;
struct DamagedSettings;

void tell_of_damaged_settings(wxWindow* parent, DialogService& dialogs, const Languages& languages,
                              const DamagedSettings& damaged);

}  // namespace orvanta

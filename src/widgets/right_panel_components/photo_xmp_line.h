#pragma once
// The status block's line of what the current photo's XMP holds from other
// programs and the photographer: its rating, label and keywords
// ("Rating: 3 · Label: Red · Keywords: Family, Paris"), empty when it holds none.
//
// show_for() reads the photo's XMP (xmp_summary.h) on a background thread and
// shows it once it is back; a result for a photo no longer asked for is dropped
// by request number, and none arrives after this line is gone. User-interface
// thread only.

#include <string>

#include "copying/xmp_summary.h"
#include "utils/background_threads.h"
#include "utils/ui_thread.h"
#include "widgets/shortened_label.h"

namespace orvanta {

class Languages;

// The line's text for `summary` in the current language; empty for an empty summary.
std::string xmp_summary_text(const Languages& languages, const XmpSummary& summary);

class PhotoXmpLine : public ShortenedLabel {
public:
    PhotoXmpLine(wxWindow* parent, const Languages& languages);

    // Reads and shows the XMP of `photo` (empty: nothing shown).
    void show_for(const std::string& photo);
    // Shows the last summary again in the current language.
    void retranslate();

private:
    const Languages& _languages;
    std::string _photo;
    XmpSummary _summary;
    int _request = 0;
    LifeToken _life;
    // Last, so that its threads are stopped before the members they report to go.
    BackgroundThreads _background;
};

}  // namespace orvanta

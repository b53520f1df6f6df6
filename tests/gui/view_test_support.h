#pragma once
// A frame holding the photo area, built from the real settings, translations,
// project document and controllers in the order the main window builds them,
// with a scratch home folder for the settings. Also: a recorder of the topics
// the views publish, and helpers that draw a view into an image to read pixels.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "config/languages.h"
#include "controllers/album_controller.h"
#include "controllers/photo_manager.h"
#include "controllers/selection_controller.h"
#include "events.h"
#include "fake_dialogs.h"
#include "gui_test_support.h"
#include "model/app_config_manager.h"
#include "model/project_manager.h"
#include "model/state/ui_state.h"
#include "saving/analysis_findings.h"
#include "temp_home.h"
#include "widgets/grid_panel.h"
#include "widgets/photo_panel.h"

namespace orvanta::testing {

// Topics as "select:<path>", "reject:<path>", "next", "prev", "open:<index>",
// "select_checked:<n>", "reject_checked:<n>", "remove_checked:<n>", in order.
class ViewTopicRecorder {
public:
    ViewTopicRecorder() {
        _subs += AppEventSubscriptions::select_photo(
            [this](const PhotoPathPayload& p) { topics.push_back("select:" + p.photo_path.value_or("")); });
        _subs += AppEventSubscriptions::reject_photo(
            [this](const PhotoPathPayload& p) { topics.push_back("reject:" + p.photo_path.value_or("")); });
        _subs += AppEventSubscriptions::photo_next([this](const NoPayload&) { topics.push_back("next"); });
        _subs += AppEventSubscriptions::photo_prev([this](const NoPayload&) { topics.push_back("prev"); });
        _subs += AppEventSubscriptions::grid_open_photo([this](const IndexPayload& p) {
            topics.push_back("open:" + std::to_string(p.index.value_or(-1)));
        });
        _subs += AppEventSubscriptions::edit_select_checked([this](const PhotosPayload& p) {
            topics.push_back("select_checked:" + std::to_string(p.photos ? p.photos->size() : 99));
            last_photos = p.photos.value_or(PhotoList{});
        });
        _subs += AppEventSubscriptions::edit_reject_checked([this](const PhotosPayload& p) {
            topics.push_back("reject_checked:" + std::to_string(p.photos ? p.photos->size() : 99));
            last_photos = p.photos.value_or(PhotoList{});
        });
        _subs += AppEventSubscriptions::grid_remove_checked_from_album([this](const PhotosPayload& p) {
            topics.push_back("remove_checked:" + std::to_string(p.photos ? p.photos->size() : 99));
            last_photos = p.photos.value_or(PhotoList{});
        });
    }
    int count(const std::string& topic) const {
        return static_cast<int>(std::count(topics.begin(), topics.end(), topic));
    }
    std::vector<std::string> topics;
    PhotoList last_photos;

private:
    EventSubscriptions _subs;
};

// Draws a window's paint into an image of its client size.
template <class View>
wxImage render(View* view) {
    const wxSize size = view->GetClientSize();
    wxBitmap canvas(size);
    {
        wxMemoryDC dc(canvas);
        view->PrepareDC(dc);
        view->paint(dc);
    }
    return canvas.ConvertToImage();
}

// How many pixels of the image have exactly this colour, from row `first_row` down.
inline int count_colour(const wxImage& image, const wxColour& colour, int first_row = 0) {
    int n = 0;
    for (int y = first_row; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            n += image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
                 image.GetBlue(x, y) == colour.Blue();
    return n;
}

inline wxColour pixel(const wxImage& image, int x, int y) {
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

class ViewHarness {
public:
    // A frame whose client area (all photo area) is `client` pixels.
    explicit ViewHarness(wxSize client = {1600, 1000}) {
        frame = new wxFrame(nullptr, wxID_ANY, "views");
        panel = new PhotoPanel(frame, app_config, project, findings, photos, selection, albums, languages,
                               ui_state);
        frame->SetClientSize(client);
        frame->Show();
        pump_until([&] { return panel->GetClientSize() == client; });
        pump_for(std::chrono::milliseconds(100));
    }
    ~ViewHarness() {
        frame->Destroy();
        pump_until([&] { return !wxTheApp->IsScheduledForDestruction(frame); });
        EventBus::instance().clear();
    }
    ViewHarness(const ViewHarness&) = delete;
    ViewHarness& operator=(const ViewHarness&) = delete;

    GridPanel* grid() { return panel->grid_panel; }

    // Hands the photos to the controller as a finished scan would and waits until
    // the shown list and the first photo have arrived.
    void show_photos(const PhotoList& list) {
        int loaded = 0;
        EventSubscriptions watch;
        watch += AppEventSubscriptions::photo_loaded([&](const NoPayload&) { ++loaded; });
        photos.on_photos_found(list);
        pump_until([&] { return loaded > 0 && photos.n_viewable_photos() == static_cast<int>(list.size()); });
    }

    // Switches the view as the view options block does, through the bus.
    void set_grid(bool on) {
        AppEvents::view_grid_toggle({on});
        pump_for(std::chrono::milliseconds(50));
    }

private:
    // Before anything subscribes: a clean bus for this test.
    struct CleanBus {
        CleanBus() { EventBus::instance().clear(); }
    } _clean_bus;

public:
    TempHome home;
    FakeDialogs dialogs;
    UIState ui_state;
    AppConfigManager app_config;
    Languages languages{app_config};
    ProjectManager project;
    AnalysisFindings findings{project};
    PhotoManager photos{project, ui_state, dialogs};
    AlbumController albums{project, dialogs};
    SelectionController selection{project, photos, albums};
    wxFrame* frame = nullptr;
    PhotoPanel* panel = nullptr;
};

// A folder of symbolic links to `target`, `count` of them, named p00000.png on.
inline PhotoList linked_photos(const std::filesystem::path& folder, const std::string& target, int count) {
    std::filesystem::create_directories(folder);
    PhotoList list;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "p%05d.png", i);
        list.push_back((folder / name).string());
        std::filesystem::create_symlink(target, list.back());
    }
    return list;
}

// A photo of one-pixel black and white squares, which any scaling blurs to grey.
inline std::string write_checker_photo(const std::string& path, wxSize size) {
    wxImage checker(size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const unsigned char v = (x + y) % 2 ? 255 : 0;
            checker.SetRGB(x, y, v, v, v);
        }
    EXPECT_TRUE(checker.SaveFile(path, wxBITMAP_TYPE_PNG));
    return path;
}

// Counts, in a square of `side` pixels around `centre`, the pixels that are pure
// black or white with a neighbour to the right of the other colour: a checker
// photo's own pixels on screen.
inline int alternating_pixels(const wxImage& image, wxPoint centre, int side) {
    const int x0 = centre.x - side / 2, y0 = centre.y - side / 2;
    int count = 0;
    for (int y = y0; y < y0 + side; ++y)
        for (int x = x0; x < x0 + side; ++x) {
            const int here = image.GetRed(x, y), right = image.GetRed(x + 1, y);
            if ((here == 0 && right == 255) || (here == 255 && right == 0)) ++count;
        }
    return count;
}

inline std::string test_photo(const std::string& name) { return std::string(ORVANTA_TEST_DATA) + "/" + name; }

}  // namespace orvanta::testing

#pragma once
// An owner-drawn push button whose background and text colours can be set
// freely (GTK's native buttons ignore them). It takes the keyboard focus,
// activates on Space or Enter and sends the usual wxEVT_BUTTON. When disabled it
// is drawn dimmed, without changing the colours it was given.
// User-interface thread only.

#include <wx/control.h>

#include "utils/theme.h"

class wxDC;

namespace orvanta {

class ColourButton : public wxControl, public ThemedButton {
public:
    // With wxDefaultSize the button is as large as its label needs; a given
    // width or height (not -1) is kept.
    ColourButton(wxWindow* parent, wxWindowID id, const wxString& label,
                 const wxSize& size = wxDefaultSize, bool bold = false);

    void SetLabel(const wxString& label) override;
    bool Enable(bool enable = true) override;
    bool AcceptsFocus() const override { return IsEnabled(); }
    bool HasTransparentBackground() override { return false; }

    // The colour used to draw the face: the set colour, blended towards grey
    // while the button is disabled.
    wxColour face_colour() const;
    wxColour text_colour() const;

protected:
    wxSize DoGetBestSize() const override;
    // Draws the label on the face; `dc` already has the font and text colour.
    // By default the label is centred.
    virtual void draw_label(wxDC& dc, const wxRect& area);

private:
    void on_paint(wxPaintEvent& event);
    void on_left_down(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void on_key_down(wxKeyEvent& event);
    void on_focus_changed(wxFocusEvent& event);
    void on_mouse_leave(wxMouseEvent& event);
    void click();

    wxSize _fixed_size;
    bool _pressed = false;
};

}  // namespace orvanta

/*
 * Draws a push button entirely by itself and turns mouse and keyboard input into a wxEVT_BUTTON.
 * Mouse handlers keep the pressed state in one flag, which the face colour reads at the next
 * repaint, so each change of it is followed by Refresh(). A mouse release inside the button and an
 * activating key both end in click(). Size comes from the label and font, except where the creator
 * fixed a width or height, and is computed again when the label changes.
 */
#include "widgets/colour_button.h"

#include <wx/dcbuffer.h>
#include <wx/renderer.h>
#include <wx/settings.h>

namespace orvanta {
namespace {

constexpr int PADDING_X = 12;
constexpr int PADDING_Y = 6;

// Moves each channel by the fraction `amount` towards the other colour, dropping decimals: 255
// towards 0 by 0.2 gives 204. `amount` must stay within 0 to 1 for the result to fit a byte.
wxColour blend(const wxColour& colour, const wxColour& towards, double amount) {
    auto mix = [amount](unsigned char a, unsigned char b) {
        return static_cast<unsigned char>(a + (b - a) * amount);
    };
    return wxColour(mix(colour.Red(), towards.Red()), mix(colour.Green(), towards.Green()),
                    mix(colour.Blue(), towards.Blue()));
}

}  // namespace

ColourButton::ColourButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxSize& size, bool bold)
    : wxControl(parent, id, wxDefaultPosition, size, wxBORDER_NONE | wxWANTS_CHARS), _fixed_size(size) {
    // wxAutoBufferedPaintDC in on_paint() requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The font is set before SetInitialSize(), so that the label is measured in bold.
    if (bold) SetFont(GetFont().Bold());
    wxControl::SetLabel(label);
    // During construction this reaches ColourButton's own DoGetBestSize(), even for a derived
    // class; an override takes part only in later sizing, such as from SetLabel().
    SetInitialSize(size);
    Bind(wxEVT_PAINT, &ColourButton::on_paint, this);
    Bind(wxEVT_LEFT_DOWN, &ColourButton::on_left_down, this);
    // The second press of a quick pair arrives as a double click instead of a button-down, so
    // without this binding fast clicking would lose presses.
    Bind(wxEVT_LEFT_DCLICK, &ColourButton::on_left_down, this);
    Bind(wxEVT_LEFT_UP, &ColourButton::on_left_up, this);
    Bind(wxEVT_LEAVE_WINDOW, &ColourButton::on_mouse_leave, this);
    Bind(wxEVT_KEY_DOWN, &ColourButton::on_key_down, this);
    Bind(wxEVT_SET_FOCUS, &ColourButton::on_focus_changed, this);
    Bind(wxEVT_KILL_FOCUS, &ColourButton::on_focus_changed, this);
}

void ColourButton::SetLabel(const wxString& label) {
    wxControl::SetLabel(label);
    // The cached best size belongs to the old label and must be dropped before sizing. Passing
    // _fixed_size rather than the current size lets the sides left at -1 follow the new text.
    InvalidateBestSize();
    SetInitialSize(_fixed_size);
    Refresh();
}

bool ColourButton::Enable(bool enable) {
    const bool changed = wxControl::Enable(enable);
    if (changed) Refresh();
    return changed;
}

// A label measuring 60 by 16 gives 84 by 28 with the padding; a fixed width of 100 makes that 100
// by 28. Menu codes are stripped as in draw_label(), so the measured text is the drawn one.
wxSize ColourButton::DoGetBestSize() const {
    wxClientDC dc(const_cast<ColourButton*>(this));
    dc.SetFont(GetFont());
    const wxSize text = dc.GetMultiLineTextExtent(wxStripMenuCodes(GetLabel()));
    wxSize best(text.x + 2 * PADDING_X, text.y + 2 * PADDING_Y);
    if (_fixed_size.x > 0) best.x = _fixed_size.x;
    if (_fixed_size.y > 0) best.y = _fixed_size.y;
    return best;
}

wxColour ColourButton::face_colour() const {
    const wxColour base = GetBackgroundColour();
    if (IsEnabled()) return _pressed ? blend(base, *wxBLACK, 0.2) : base;
    return blend(base, wxColour(128, 128, 128), 0.55);
}

wxColour ColourButton::text_colour() const {
    const wxColour base = GetForegroundColour();
    // Fades towards the face as already dimmed, so a disabled label loses contrast whatever the
    // two colours are.
    return IsEnabled() ? base : blend(base, face_colour(), 0.45);
}

void ColourButton::on_paint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxRect area = GetClientRect();
    // The corners show the parent's background.
    const wxWindow* parent = GetParent();
    dc.SetBackground(wxBrush(parent != nullptr ? parent->GetBackgroundColour() : GetBackgroundColour()));
    dc.Clear();

    const wxColour face = face_colour();
    dc.SetBrush(wxBrush(face));
    dc.SetPen(wxPen(blend(face, *wxBLACK, 0.25)));
    dc.DrawRoundedRectangle(area, 4);

    // Font and text colour must be set before draw_label(), since overrides rely on them;
    // ColourChoice also takes its arrow colour from here.
    dc.SetFont(GetFont());
    dc.SetTextForeground(text_colour());
    draw_label(dc, area);

    if (HasFocus()) {
        wxRect focus = area;
        focus.Deflate(3);
        wxRendererNative::Get().DrawFocusRect(this, dc, focus, 0);
    }
}

void ColourButton::draw_label(wxDC& dc, const wxRect& area) {
    dc.DrawLabel(wxStripMenuCodes(GetLabel()), area, wxALIGN_CENTER);
}

void ColourButton::on_left_down(wxMouseEvent& event) {
    if (!IsEnabled()) return;
    _pressed = true;
    if (AcceptsFocus()) SetFocus();
    // Capturing the mouse brings the release here even when it happens outside the button.
    CaptureMouse();
    Refresh();
    event.Skip(false);
}

// Capture and pressed state are cleared before click(), because its handlers run at once and may
// open a menu, as ColourChoice does. Releasing outside the button cancels the press.
void ColourButton::on_left_up(wxMouseEvent& event) {
    if (HasCapture()) ReleaseMouse();
    const bool was_pressed = _pressed;
    _pressed = false;
    Refresh();
    if (was_pressed && IsEnabled() && GetClientRect().Contains(event.GetPosition())) click();
}

void ColourButton::on_mouse_leave(wxMouseEvent& event) {
    // While the mouse is captured, leaving does not end the press: the user can drag back in, and
    // on_left_up() decides.
    if (_pressed && !HasCapture()) {
        _pressed = false;
        Refresh();
    }
    event.Skip();
}

void ColourButton::on_key_down(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (IsEnabled() && !event.HasAnyModifiers() &&
        (key == WXK_SPACE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER)) {
        click();
        return;
    }
    // wxWANTS_CHARS delivers Tab to this control instead of using it for navigation, so moving the
    // focus has to be done by hand.
    if (key == WXK_TAB) {
        Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
        return;
    }
    event.Skip();
}

void ColourButton::on_focus_changed(wxFocusEvent& event) {
    Refresh();
    event.Skip();
}

void ColourButton::click() {
    wxCommandEvent event(wxEVT_BUTTON, GetId());
    event.SetEventObject(this);
    ProcessWindowEvent(event);
}

}  // namespace orvanta

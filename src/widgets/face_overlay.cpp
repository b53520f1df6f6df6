/*
 * Draws the findings as coloured boxes, rings and text plates on a device context.
 * draw_face_overlay sets the font first, because the plates are measured with it, then draws the
 * summary and passes each face to draw_face. Face and eye positions are fractions of the photo,
 * which the placement turns into pixels, so the same code serves any zoom or pan.
 */
#include "widgets/face_overlay.h"

#include <cmath>
#include <cstdio>
#include <string>

#include <wx/brush.h>
#include <wx/pen.h>

#include "config/languages.h"
#include "widgets/right_panel_components/status_block.h"

namespace orvanta {

namespace {

constexpr int LABEL_PAD = 3;

// A ratio that is not a number is shown as a dash.
std::string ratio_text(double ratio) {
    if (std::isnan(ratio)) return "-";
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", ratio);
    return text;
}

// A ratio equal to the limit counts as open, and so does NaN, since comparing it gives false.
bool closed(double ratio, const AnalysisLimits& limits) { return ratio < limits.eye; }

// Text on a dark plate, so that it reads on any photo; `anchor` is its bottom-left.
void draw_label(wxDC& dc, const wxString& text, wxPoint anchor, const wxColour& ink) {
    const wxSize extent = dc.GetTextExtent(text);
    // The plate grows upwards from the anchor: text of 50 by 14 pixels at (100, 80) gives a plate
    // of 56 by 20 with its top at 60.
    const wxRect plate(anchor.x, anchor.y - extent.y - 2 * LABEL_PAD, extent.x + 2 * LABEL_PAD,
                       extent.y + 2 * LABEL_PAD);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(0, 0, 0)));
    dc.DrawRectangle(plate);
    dc.SetTextForeground(ink);
    dc.DrawText(text, plate.x + LABEL_PAD, plate.y + LABEL_PAD);
}

void draw_face(wxDC& dc, const FaceFinding& face, const AnalysisLimits& limits, const OverlayPlacement& at,
               const Languages& languages) {
    const double mean = face.mean_eye();
    const wxColour& colour = closed(mean, limits) ? OVERLAY_CLOSED : OVERLAY_OPEN;
    const wxPoint top_left = at.at(face.x, face.y), bottom_right = at.at(face.x + face.width, face.y + face.height);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(colour, 2));
    dc.DrawRectangle(wxRect(top_left, bottom_right));
    const std::string verdict = languages.get_text(closed(mean, limits) ? "overlay_closed" : "overlay_open");
    draw_label(dc, wxString::FromUTF8(verdict + " " + ratio_text(mean)), top_left, colour);

    // The ring grows with the face on screen: a box 240 pixels wide gives a radius of 20, and one
    // narrower than 60 gets the minimum of 4.
    const int ring = std::max(4, (bottom_right.x - top_left.x) / 12);
    // Each ratio outside its eye: the subject's right eye is on the photo's left.
    auto eye = [&](double x, double y, double ratio, bool label_left) {
        const wxColour& eye_colour = closed(ratio, limits) ? OVERLAY_CLOSED : OVERLAY_OPEN;
        const wxPoint centre = at.at(x, y);
        // draw_label leaves a black brush and no pen in the dc, so both are set again for each
        // ring; otherwise the circle would cover the eye.
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(eye_colour, 2));
        dc.DrawCircle(centre, ring);
        const wxString text = wxString::FromUTF8(ratio_text(ratio));
        const int width = dc.GetTextExtent(text).x + 2 * LABEL_PAD;
        // With the centre at 200, a ring of 20 and a plate 40 wide, the left plate spans 140 to
        // 180 and a right one starts at 220.
        const int left = label_left ? centre.x - ring - width : centre.x + ring;
        draw_label(dc, text, wxPoint(left, centre.y + ring + dc.GetCharHeight() + 2 * LABEL_PAD), eye_colour);
    };
    eye(face.right_eye_x, face.right_eye_y, face.right_eye, true);
    eye(face.left_eye_x, face.left_eye_y, face.left_eye, false);
}

}  // namespace

std::string face_overlay_summary(const PhotoFindings* findings, const AnalysisLimits& limits,
                                 const Languages& languages) {
    if (!findings) return languages.get_text("overlay_not_analysed");
    const bool focus_missed = review_reasons(*findings, limits).focus_missed;
    std::string summary = languages.get_text(focus_missed ? "overlay_focus_missed" : "overlay_sharpness",
                                             format_score(findings->sharpness), format_score(limits.blur));
    // The number of faces is given only when the eyes were checked.
    if (findings->eyes_checked) {
        summary += "   " + languages.get_text("overlay_faces", std::to_string(findings->faces.size()));
    }
    return summary;
}

void draw_face_overlay(wxDC& dc, const PhotoFindings* findings, const AnalysisLimits& limits,
                       const OverlayPlacement& placement, const Languages& languages) {
    wxFont font = dc.GetFont();
    font.SetPointSize(10);
    font.MakeBold();
    dc.SetFont(font);
    const std::string summary = face_overlay_summary(findings, limits, languages);
    // Red depends on the sharpness alone, whatever the summary says about focus. The null test
    // comes first, so a photo without findings gets white.
    const wxColour& summary_colour =
        findings && findings->sharpness < limits.blur ? OVERLAY_CLOSED : wxColour(255, 255, 255);
    // draw_label takes the bottom-left corner, so the plate's height is added to put its top about
    // 8 pixels down.
    draw_label(dc, wxString::FromUTF8(summary), wxPoint(8, 8 + dc.GetCharHeight() + 2 * LABEL_PAD), summary_colour);
    if (!findings) return;
    for (const FaceFinding& face : findings->faces) draw_face(dc, face, limits, placement, languages);
}

}  // namespace orvanta

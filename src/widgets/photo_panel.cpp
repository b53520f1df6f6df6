#include "widgets/photo_panel.h"

namespace orvanta {

PhotoPanel::PhotoPanel(wxWindow* parent) : wxPanel(parent, wxID_ANY) {}

}  // namespace orvanta

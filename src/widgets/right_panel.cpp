#include "widgets/right_panel.h"

namespace orvanta {

RightPanel::RightPanel(wxWindow* parent) : wxScrolledWindow(parent, wxID_ANY) {
    SetScrollRate(0, 20);
}

}  // namespace orvanta

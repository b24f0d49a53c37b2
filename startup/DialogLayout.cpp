/*
 * Converts dialog units through the parent window, whose font sets the scale, so that font must be
 * set before controls are placed. Place does the sizing and PlaceRight corrects its result.
 */
#include "DialogLayout.h"

#include <wx/font.h>

#include <algorithm>

DialogLayout::DialogLayout(wxWindow* parent) : parent_(parent) {}

DialogLayout::~DialogLayout() {}

void DialogLayout::Place(wxWindow* control, int x, int y, int width, int height) const {
    wxSize size = ToPixels(wxSize(width, height));
    wxSize best = control->GetBestSize();
    size.x = std::max(size.x, best.x);
    size.y = std::max(size.y, best.y);
    control->SetSize(wxRect(ToPixels(x, y), size));
}

void DialogLayout::PlaceRight(wxWindow* control, int x, int y, int width, int height) const {
    Place(control, x, y, width, height);
    wxRect r = control->GetRect();
    // The right edge comes from the requested width, not the grown one: a label that asked for 40
    // pixels and needs 55 moves 15 to the left, stopping at the parent's left edge.
    int right = ToPixels(x + width, y).x;
    control->Move(std::max(0, right - r.width), r.y);
}

wxPoint DialogLayout::ToPixels(int x, int y) const {
    return parent_->ConvertDialogToPixels(wxPoint(x, y));
}

wxSize DialogLayout::ToPixels(const wxSize& units) const {
    return parent_->ConvertDialogToPixels(units);
}

wxFont DialogLayout::DialogFont(int points) {
    // Debian's IPA Gothic carries every glyph of the labels; fontconfig substitutes when absent.
    return wxFont(wxFontInfo(points).FaceName("IPAGothic"));
}

// Places controls at positions and sizes given in dialog units of their parent's font, as a
// dialog template does; a size is only a minimum, so a label in a wider font is never cut.
#pragma once

#include <wx/window.h>

class DialogLayout {
public:
    explicit DialogLayout(wxWindow* parent);
    virtual ~DialogLayout();

    // Moves and sizes `control` to the rectangle in dialog units, grown to its best size.
    void Place(wxWindow* control, int x, int y, int width, int height) const;
    // The same for a right-aligned label: it grows to the left, so it never runs under the control
    // it labels.
    void PlaceRight(wxWindow* control, int x, int y, int width, int height) const;
    wxPoint ToPixels(int x, int y) const;
    wxSize ToPixels(const wxSize& units) const;

    // The font every dialog of the program uses (a Japanese UI font).
    static wxFont DialogFont(int points);

private:
    wxWindow* parent_;
};

// The program's message boxes. Tests replace the box with a recorder, since a modal box would
// wait for a click nobody gives.
#pragma once

#include <wx/string.h>

#include <functional>

class wxWindow;

class Notice {
public:
    using Handler = std::function<void(const wxString&)>;

    virtual ~Notice();

    // An OK box with `text` over `parent`.
    static void Show(wxWindow* parent, const wxString& text);
    // Replaces the box; an empty handler restores it.
    static void SetHandler(const Handler& handler);

private:
    Notice();
    static Handler& Current();
};

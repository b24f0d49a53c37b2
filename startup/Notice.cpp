/*
 * Sends a message to the installed handler or, when none is set, to a modal box; one
 * function-local static holds the handler.
 */
#include "Notice.h"

#include <wx/msgdlg.h>

Notice::Notice() {}

Notice::~Notice() {}

Notice::Handler& Notice::Current() {
    static Handler handler;
    return handler;
}

void Notice::Show(wxWindow* parent, const wxString& text) {
    if (Current()) {
        Current()(text);
        return;
    }
    wxMessageBox(text, wxMessageBoxCaptionStr, wxOK, parent);
}

void Notice::SetHandler(const Handler& handler) {
    Current() = handler;
}

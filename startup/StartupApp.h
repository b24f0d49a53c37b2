// The settings program's application: runs the main dialog modally and ends with it.
#pragma once

#include <wx/app.h>

class CStartupApp : public wxApp {
public:
    CStartupApp();
    virtual ~CStartupApp();

    bool OnInit() override;
    // Runs the dialog; the program's exit status is 0 however the dialog was closed.
    int OnRun() override;
};

// The application object; wx owns it from its creation in main until the program ends.
extern CStartupApp* theApp;

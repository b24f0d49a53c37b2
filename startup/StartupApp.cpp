#include "StartupApp.h"

#include "StartupDlg.h"
#include "platform/os/FileSystem.h"

CStartupApp* theApp = nullptr;

CStartupApp::CStartupApp() {
    theApp = this;
}

CStartupApp::~CStartupApp() {
    theApp = nullptr;
}

bool CStartupApp::OnInit() {
    // No command line of its own: wx's option parser would refuse the X toolkit's arguments.
    return true;
}

int CStartupApp::OnRun() {
    CStartupDlg dialog(nullptr, os::FolderOf(os::ProgramPath()));
    if (dialog.OnInitDialog()) {
        SetTopWindow(&dialog);
        dialog.ShowModal();
    }
    return 0;
}

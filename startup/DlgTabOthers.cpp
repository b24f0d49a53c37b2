/*
 * Builds the page that names the game program in the given folder and opens its documents and
 * folders. OnInitDialog creates the labels and buttons, then tries to replace the not-found text
 * with the name and version read from the program's file. Each button handler only picks a path
 * and hands it to Open. Both label pointers are null until OnInitDialog has run, so VersionText
 * and PathText need it first.
 */
#include "DlgTabOthers.h"

#include <wx/button.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "DialogLayout.h"
#include "platform/os/FileSystem.h"
#include "platform/os/ProgramStart.h"
#include "platform/os/VersionResource.h"

CDlgTabOthers::CDlgTabOthers(wxWindow* parent, const std::string& ownFolder)
    : wxPanel(parent, wxID_ANY), ownFolder_(ownFolder), version_(nullptr), path_(nullptr) {
    SetFont(DialogLayout::DialogFont(9));
}

CDlgTabOthers::~CDlgTabOthers() {}

bool CDlgTabOthers::OnInitDialog() {
    DialogLayout at(this);
    at.Place(new wxStaticBox(this, wxID_ANY, "Execute File Info."), 6, 6, 234, 66);
    version_ = new wxStaticText(this, wxID_ANY, wxString::FromUTF8("ファイルが見つかりません！"));
    at.Place(version_, 18, 24, 210, 18);
    std::string program = ownFolder_ + "/QM";
    path_ = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(program));
    at.Place(path_, 18, 54, 216, 12);
    auto button = [&](const char* text, int y, void (CDlgTabOthers::*handler)(wxCommandEvent&)) {
        wxButton* b = new wxButton(this, wxID_ANY, wxString::FromUTF8(text));
        at.Place(b, 6, y, 234, 18);
        b->Bind(wxEVT_BUTTON, handler, this);
    };
    button("Readme.txtを開く", 78, &CDlgTabOthers::OnBnClickedReadme);
    button("ヘルプを開く", 102, &CDlgTabOthers::OnBnClickedHelp);
    button("実行フォルダをエクスプローラで開く", 126, &CDlgTabOthers::OnBnClickedProgramFolder);
    button("データフォルダをエクスプローラで開く", 150, &CDlgTabOthers::OnBnClickedDataFolder);
    // CStartupDlg::OnInitDialog reads this minimum when it sizes the notebook for its largest
    // page.
    SetMinSize(at.ToPixels(wxSize(248, 212)));

    // The game's file is only read, never run: running it would start its update check.
    os::VersionResource resource;
    std::string name, version;
    // A file that loads but lacks either string keeps the not-found text, since the label changes
    // only after all three calls succeed.
    if (resource.LoadFromFile(program) && resource.GetString("ProductName", name) &&
        resource.GetString("ProductVersion", version)) {
        version_->SetLabel(wxString::FromUTF8(name + "\nVer. " + version));
        // A wxStaticText without wxST_NO_AUTORESIZE resizes itself to a new label, so it is given
        // its rectangle again.
        at.Place(version_, 18, 24, 210, 18);
    }
    return true;
}

void CDlgTabOthers::Open(const std::string& path) {
    os::OpenDocument(path);
}

void CDlgTabOthers::OnBnClickedReadme(wxCommandEvent&) {
    Open(ownFolder_ + "/readme.txt");
}

void CDlgTabOthers::OnBnClickedHelp(wxCommandEvent&) {
    Open(ownFolder_ + "/Help/index.html");
}

void CDlgTabOthers::OnBnClickedProgramFolder(wxCommandEvent&) {
    Open(ownFolder_);
}

void CDlgTabOthers::OnBnClickedDataFolder(wxCommandEvent&) {
    Open(os::UserDataFolder());
}

wxString CDlgTabOthers::VersionText() const {
    return version_->GetLabel();
}

wxString CDlgTabOthers::PathText() const {
    return path_->GetLabel();
}

// The others page: the game program's path and version, and buttons that open the documents and
// the two folders.
#pragma once

#include <wx/panel.h>

#include <string>

class wxStaticText;

class CDlgTabOthers : public wxPanel {
public:
    // ownFolder: the folder of the settings program, which is the game folder.
    CDlgTabOthers(wxWindow* parent, const std::string& ownFolder);
    virtual ~CDlgTabOthers();

    bool OnInitDialog();
    void OnBnClickedReadme(wxCommandEvent& event);
    void OnBnClickedHelp(wxCommandEvent& event);
    void OnBnClickedProgramFolder(wxCommandEvent& event);
    void OnBnClickedDataFolder(wxCommandEvent& event);

    wxString VersionText() const;
    wxString PathText() const;

private:
    void Open(const std::string& path);

    std::string ownFolder_;
    wxStaticText* version_;
    wxStaticText* path_;
};

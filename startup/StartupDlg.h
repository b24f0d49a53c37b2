// The main dialog: the four settings pages on tabs, and the buttons that start the game, apply
// the settings, leave, and restore the defaults. Its title is how the game and the rename program
// find it to close it, so it stays exactly as it is.
#pragma once

#include <wx/dialog.h>

#include <string>

class wxButton;
class wxNotebook;
class wxBookCtrlEvent;
class CDlgTabGraphics;
class CDlgTabInput;
class CDlgTabSound;
class CDlgTabOthers;

class CStartupDlg : public wxDialog {
public:
    static const char* const kTitle;

    // ownFolder: the game folder (the settings program's own folder).
    CStartupDlg(wxWindow* parent, const std::string& ownFolder);
    virtual ~CStartupDlg();

    bool OnInitDialog();
    void OnTcnSelchangeTab(wxBookCtrlEvent& event);
    void OnBnClickedLaunch(wxCommandEvent& event);
    void OnBnClickedApply(wxCommandEvent& event);
    void OnBnClickedExit(wxCommandEvent& event);
    void OnBnClickedDefaults(wxCommandEvent& event);

    // Writes the graphics, controller and sound pages into the settings file; false when the
    // file cannot be read or written (reported to the player).
    bool SaveAll();
    static std::string SettingsPath();

    wxNotebook* Tabs() const { return tab_; }
    CDlgTabGraphics* Graphics() const { return graphics_; }
    CDlgTabInput* Controller() const { return input_; }
    CDlgTabSound* Sound() const { return sound_; }
    CDlgTabOthers* Others() const { return others_; }

private:
    void CreateControls();
    // Sizes the buttons to their template sizes, grown for their labels; the width of their row.
    int SizeButtons();
    // Puts the row at y, ending at x = right; the row's bottom.
    int MoveButtons(int right, int y);
    // The space between button i and the one before it, in pixels.
    int ButtonSpacing(int i) const;
    // Button i of the row: launch, apply, exit, defaults.
    wxButton* Button(int i) const;
    // The focused push button of this dialog or its pages, or null.
    wxButton* FocusedButton() const;
    void OnCharHook(wxKeyEvent& event);
    void OnClose(wxCloseEvent& event);
    void Finish();
    bool OwnsFocus() const;

    std::string ownFolder_;
    wxNotebook* tab_;
    CDlgTabGraphics* graphics_;
    CDlgTabInput* input_;
    CDlgTabSound* sound_;
    CDlgTabOthers* others_;
    wxButton* launch_;
    wxButton* apply_;
    wxButton* exit_;
    wxButton* defaults_;
};

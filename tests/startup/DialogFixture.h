// The real main dialog over a temporary per-user data folder, with message boxes recorded.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/app.h>
#include <wx/window.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Notice.h"
#include "StartupDlg.h"
#include "TempFolder.h"
#include "platform/os/ProfileFile.h"

// Runs the real dialog against a settings file in a temporary folder and collects message texts in
// notices_. SetUp points XDG_DATA_HOME at that folder, which must happen before the settings path
// is used. A test usually writes the file, calls Open, works the controls or their handlers, and
// reads the file back. Toolkit events need Pump or FocusOn to be processed in between.
class DialogFixture : public testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_DATA_HOME", data_.Path().c_str(), 1);
        Notice::SetHandler([this](const wxString& text) { notices_.push_back(text.utf8_string()); });
    }
    void TearDown() override {
        // The handler captures this fixture and may be called while the dialog lives, so the
        // dialog goes first and the handler is replaced after it.
        dialog_.reset();
        Notice::SetHandler(Notice::Handler());
    }

    std::string IniPath() const { return CStartupDlg::SettingsPath(); }
    void WriteIni(const std::string& text) {
        std::string folder = data_.Path() + "/Tessivar";
        // mkdir makes one level at a time, so the parent comes first. It fails harmlessly when the
        // folder exists, which lets a test write the file repeatedly.
        mkdir(folder.c_str(), 0700);
        mkdir((folder + "/Quellmoor").c_str(), 0700);
        std::ofstream(IniPath(), std::ios::binary) << text;
    }
    std::string ReadIni() const {
        std::ifstream in(IniPath(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The odd default makes a missing key fail a comparison instead of passing as a likely value.
    int32_t IniInt(const char* section, const char* key, int32_t def = -12345) const {
        os::ProfileFile p;
        p.Load(IniPath());
        return p.GetInt(section, key, def);
    }

    CStartupDlg& Open(const std::string& ownFolder = "/nonexistent") {
        // The new dialog is built before the old one is destroyed. References from an earlier Open
        // are dead after this line.
        dialog_.reset(new CStartupDlg(nullptr, ownFolder));
        EXPECT_TRUE(dialog_->OnInitDialog());
        dialog_->Show();
        Pump();
        return *dialog_;
    }

    // Runs the toolkit's queued work for a moment.
    static void Pump(int ms = 50) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            // With true, a nested call returns quietly instead of raising an assertion.
            wxTheApp->Yield(true);
        }
    }

    // Focuses `w` and waits (with a deadline) until the toolkit reports it focused.
    static bool FocusOn(wxWindow* w) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            // Focus is asked for again on each round, as a window that has just been shown may not
            // take it at once.
            w->SetFocus();
            wxTheApp->Yield(true);
            if (wxWindow::FindFocus() == w) {
                return true;
            }
        }
        return false;
    }

    static void Click(wxWindow* button) {
        wxCommandEvent e(wxEVT_BUTTON, button->GetId());
        e.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(e);
    }

    TempFolder data_;
    std::unique_ptr<CStartupDlg> dialog_;
    std::vector<std::string> notices_;
};

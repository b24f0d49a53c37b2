// The main dialog and its graphics, sound and others pages: what a settings file shows, what the
// buttons write, and that the labels fit.
#include <sys/stat.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "DialogFixture.h"
#include "DlgTabGraphics.h"
#include "DlgTabInput.h"
#include "DlgTabOthers.h"
#include "DlgTabSound.h"

namespace {
// Checks the dialog from both ends: what the controls show for a given settings file, and what the
// file holds after a button's handler has run. Most tests write a file, open the dialog, set
// controls directly and call the handler with an empty event like this one, then read single keys
// or the whole text. The later tests measure the laid-out windows and send key events to the
// dialog. Each Open replaces the dialog before it, so a test uses one reference at a time.
wxCommandEvent NoEvent() {
    return wxCommandEvent();
}
}  // namespace

using StartupDialog = DialogFixture;

TEST_F(StartupDialog, LoadShowsTheFileAndTheDefaults) {
    // The numbers are list positions. A window size must match as a pair: 852 by 480 is entry 1,
    // while 1000 by 480 fits none and shows entry 4. Resolution 600 shows the same entry as 480,
    // and a cascade of 7, which the list lacks, leaves nothing selected.
    struct Case {
        const char* ini;
        int windowSize, fullSize, resolution, cascade;
    } cases[] = {
        {"", 1, 1, 1, 2},
        {"[Window]\nWidth=1000\nHeight=480\n", 4, 1, 1, 2},
        {"[Window]\nWidth=852\nHeight=480\n[Graphics]\nFullWidth=800\nFullHeight=600\n", 1, 0, 1, 2},
        {"[Graphics]\nResolution=600\nCascade=7\n", 1, 1, 0, wxNOT_FOUND},
        {"[Window]\nWidth=1280\nHeight=720\n[Graphics]\nResolution=480\nCascade=0\n", 3, 1, 0, 0},
    };
    for (const Case& c : cases) {
        WriteIni(c.ini);
        CStartupDlg& d = Open();
        EXPECT_EQ(d.Graphics()->WindowSize()->GetSelection(), c.windowSize) << c.ini;
        EXPECT_EQ(d.Graphics()->FullSize()->GetSelection(), c.fullSize) << c.ini;
        EXPECT_EQ(d.Graphics()->Resolution()->GetSelection(), c.resolution) << c.ini;
        EXPECT_EQ(d.Graphics()->Cascade()->GetSelection(), c.cascade) << c.ini;
        // The preset box opens on "(Custom)" for each of these files, even the empty one.
        EXPECT_EQ(d.Graphics()->Preset()->GetStringSelection(), "(Custom)");
    }

    WriteIni("[Input]\nAxis2=255\nButton1=-1\nButton15=257\n");
    CStartupDlg& d = Open();
    EXPECT_EQ(d.Controller()->AxisField(2)->GetValue(), "Axis:255");
    EXPECT_EQ(d.Controller()->ButtonField(1)->GetValue(), "----------");
    EXPECT_EQ(d.Controller()->ButtonField(15)->GetValue(), "Axis:0-");
    EXPECT_EQ(d.Controller()->ButtonField(0)->GetValue(), "Button:0");
    // The values shown for missing keys are not those of the defaults button: motion blur is off
    // and the music volume 70 here, where that button gives on and 80.
    EXPECT_FALSE(d.Graphics()->MotionBlur()->GetValue());
    EXPECT_EQ(d.Sound()->BgmVolume()->GetValue(), 70);
    // No virtual controller is attached in this test, so the text also depends on the machine
    // having no real one.
    EXPECT_EQ(d.Controller()->ControllerText(), wxString::FromUTF8("パッドが見つかりません"));
}

TEST_F(StartupDialog, ApplyWritesShownKeysAndKeepsTheRest) {
    const std::string kept = "; the player's note\n[Graphics]\nShadowMapSize=1024\nAdapter=1\nCascade=7\n";
    const std::string keptInput = "[Input]\nKey3=77\nAxis2=255\nButton8=31\n[Sound]\nBufferSize=4096\n";
    {
        // 1000 by 700 is not in the list, so the dialog opens on the custom size, and Apply must
        // leave the window's size and position as they were.
        WriteIni(kept + "[Window]\nWidth=1000\nHeight=700\nX=5\nY=6\n" + keptInput);
        CStartupDlg& d = Open();
        {
            wxCommandEvent e = NoEvent();
            d.OnBnClickedApply(e);
        }
        std::string text = ReadIni();
        EXPECT_EQ(IniInt("Window", "Width"), 1000) << "(Custom) leaves the window keys";
        EXPECT_EQ(IniInt("Window", "Height"), 700);
        EXPECT_EQ(IniInt("Window", "X"), 5);
        EXPECT_EQ(IniInt("Window", "Y"), 6);
        EXPECT_EQ(IniInt("Graphics", "Cascade"), 7) << "a value outside the list is written back";
        EXPECT_EQ(IniInt("Input", "Axis2"), 255);
        EXPECT_EQ(IniInt("Input", "Button8"), 31) << "a button without a field passes through";
        // The file was written with bare line feeds, but the saved text is searched for with
        // carriage returns: Apply writes the kept lines with CRLF endings. The note has no line
        // break in front because it is the first line.
        for (const char* line : {"; the player's note\r\n", "\nShadowMapSize=1024\r\n", "\nAdapter=1\r\n",
                                 "\nKey3=77\r\n", "\nBufferSize=4096\r\n"}) {
            EXPECT_NE(text.find(line), std::string::npos) << line;
        }
        EXPECT_TRUE(notices_.empty());
    }
    {
        // This file has no window or input section, so those values can only come from the
        // dialog's controls and defaults.
        WriteIni(kept);
        CStartupDlg& d = Open();
        d.Graphics()->WindowSize()->SetSelection(1);
        d.Graphics()->Cascade()->SetSelection(3);
        ASSERT_TRUE(FocusOn(d.Controller()->ButtonField(1)));
        d.Controller()->OnCancel();
        {
            wxCommandEvent e = NoEvent();
            d.OnBnClickedApply(e);
        }
        EXPECT_EQ(IniInt("Window", "Width"), 852);
        EXPECT_EQ(IniInt("Window", "Height"), 480);
        // Choosing a listed size writes the smallest 32-bit integer as the position, where the
        // custom size kept 5 and 6. It is spelled as a subtraction because 2147483648 does not fit
        // an int before the minus sign is applied.
        EXPECT_EQ(IniInt("Window", "X"), -2147483647 - 1);
        EXPECT_EQ(IniInt("Window", "Y"), -2147483647 - 1);
        // Cascade's list position equals its value, so entry 3 is stored as 3 and replaces the 7
        // that was kept above.
        EXPECT_EQ(IniInt("Graphics", "Cascade"), 3);
        EXPECT_EQ(IniInt("Input", "Button1"), -1) << "Esc clears the focused binding";
        EXPECT_EQ(IniInt("Input", "Button0"), 0);
    }
}

TEST_F(StartupDialog, PresetsFillTheirValues) {
    // The rows follow the order of the preset list. The second differs from the first in two
    // values only: motion blur is off and there are 2 cascades in place of 4.
    struct Case {
        int vsync, autoFrameSkip, shader, hdr, softShadow, motionBlur, cascade, width, height, fullWidth,
            fullHeight, resolution;
    } cases[] = {
        {1, 0, 1, 1, 1, 1, 4, 1280, 720, 1280, 720, 720},
        {1, 0, 1, 1, 1, 0, 2, 1280, 720, 1280, 720, 720},
        {0, 1, 1, 1, 0, 0, 0, 1024, 576, 1024, 768, 720},
        {0, 1, 0, 0, 0, 0, 0, 852, 480, 800, 600, 480},
    };
    for (int preset = 0; preset < 4; ++preset) {
        const Case& c = cases[preset];
        // The starting values oppose what the presets should write. Windowed, Aspect and ViewFPS
        // begin at 0 and must end at 1, VSync must drop to 0 for the last two presets, and Shader
        // must rise to 1 for the first three.
        WriteIni("[Graphics]\nWindowed=0\nAspect=0\nViewFPS=0\nVSync=1\nShader=0\n");
        CStartupDlg& d = Open();
        d.Graphics()->Preset()->SetSelection(preset);
        wxCommandEvent e = NoEvent();
        // Setting a selection from code sends no event in wx, so the handler that fills in the
        // values is called by hand.
        d.Graphics()->OnCbnSelchangePreset(e);
        d.OnBnClickedApply(e);
        const char* g = "Graphics";
        EXPECT_EQ(IniInt(g, "VSync"), c.vsync) << preset;
        EXPECT_EQ(IniInt(g, "AutoFrameSkip"), c.autoFrameSkip) << preset;
        EXPECT_EQ(IniInt(g, "Shader"), c.shader) << preset;
        EXPECT_EQ(IniInt(g, "HDR"), c.hdr) << preset;
        EXPECT_EQ(IniInt(g, "SoftShadow"), c.softShadow) << preset;
        EXPECT_EQ(IniInt(g, "MotionBlur"), c.motionBlur) << preset;
        EXPECT_EQ(IniInt(g, "Cascade"), c.cascade) << preset;
        EXPECT_EQ(IniInt("Window", "Width"), c.width) << preset;
        EXPECT_EQ(IniInt("Window", "Height"), c.height) << preset;
        EXPECT_EQ(IniInt(g, "FullWidth"), c.fullWidth) << preset;
        EXPECT_EQ(IniInt(g, "FullHeight"), c.fullHeight) << preset;
        EXPECT_EQ(IniInt(g, "Resolution"), c.resolution) << preset;
        EXPECT_EQ(IniInt(g, "Windowed"), 1) << preset;
        EXPECT_EQ(IniInt(g, "Aspect"), 1) << preset;
        EXPECT_EQ(IniInt(g, "ViewFPS"), 1) << preset;
    }
}

TEST_F(StartupDialog, DefaultsAreWrittenOnlyByApply) {
    // Each value differs from its default (1, 2 and 80), so neither an early save nor a defaults
    // button without effect could pass unnoticed.
    const std::string original = "[Graphics]\r\nMotionBlur=0\r\nCascade=4\r\n[Sound]\r\nBGMVol=5\r\n";
    WriteIni(original);
    {
        CStartupDlg& d = Open();
        wxCommandEvent e = NoEvent();
        d.OnBnClickedDefaults(e);
        d.OnBnClickedExit(e);
        EXPECT_EQ(ReadIni(), original) << "Exit saves nothing";
    }
    CStartupDlg& d = Open();
    wxCommandEvent e = NoEvent();
    // The second dialog has loaded the untouched file, so the defaults have to be set again before
    // Apply can write them.
    d.OnBnClickedDefaults(e);
    d.OnBnClickedApply(e);
    EXPECT_EQ(IniInt("Graphics", "MotionBlur"), 1);
    EXPECT_EQ(IniInt("Graphics", "Cascade"), 2);
    EXPECT_EQ(IniInt("Sound", "BGMVol"), 80);
    EXPECT_EQ(IniInt("Sound", "SEVol"), 90);
    EXPECT_EQ(IniInt("Sound", "VoiceVol"), 100);
    EXPECT_EQ(IniInt("Window", "Width"), 852);
    // Axis 3 defaults to 5, so unlike the buttons an axis does not always start with its own
    // number.
    EXPECT_EQ(IniInt("Input", "Axis3"), 5);
}

TEST_F(StartupDialog, FailuresAreReported) {
    // A folder where the file should be: it can be neither read nor replaced.
    std::string folder = data_.Path() + "/Tessivar";
    mkdir(folder.c_str(), 0700);
    mkdir((folder + "/Quellmoor").c_str(), 0700);
    // This makes a folder at the exact path of the settings file. The two levels above it must
    // exist first, since mkdir creates only the last one.
    mkdir(IniPath().c_str(), 0700);
    CStartupDlg& d = Open();
    wxCommandEvent e = NoEvent();
    d.OnBnClickedApply(e);
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_NE(notices_[0].find("設定を保存できませんでした"), std::string::npos);
    // Cleared so that the count below covers the launch alone.
    notices_.clear();
    d.OnBnClickedLaunch(e);  // no game in the folder either
    // One launch brings two notices. The settings cannot be saved here any more than with Apply,
    // and the failure to start the game is reported second.
    ASSERT_EQ(notices_.size(), 2u);
    EXPECT_NE(notices_[1].find("ゲームを起動できませんでした"), std::string::npos);
}

TEST_F(StartupDialog, OthersPageShowsTheGamesVersion) {
    CStartupDlg& withGame = Open(QM_GAME_DIR);
    // The checks on the first dialog must come before the next Open, which destroys it.
    EXPECT_EQ(withGame.Others()->VersionText(), wxString::FromUTF8("QUELLMOOR\nVer. 1.1.0.0"));
    EXPECT_EQ(withGame.Others()->PathText(), wxString::FromUTF8(QM_GAME_DIR "/QM"));
    // The temporary folder exists but holds no game, so the page must report a missing file
    // instead of a version.
    CStartupDlg& without = Open(data_.Path());
    EXPECT_EQ(without.Others()->VersionText(), wxString::FromUTF8("ファイルが見つかりません！"));
}

TEST_F(StartupDialog, EveryLabelFitsAndOnePageShows) {
    CStartupDlg& d = Open();
    wxNotebook* tabs = d.Tabs();
    ASSERT_EQ(tabs->GetPageCount(), 4u);
    const char* names[] = {"グラフィック", "コントローラ", "サウンド", "その他"};
    for (size_t page = 0; page < 4; ++page) {
        EXPECT_EQ(tabs->GetPageText(page), wxString::FromUTF8(names[page]));
        tabs->SetSelection(page);
        // The page change and its layout go through the toolkit's queue; sizes read before it has
        // run could be stale.
        Pump();
        for (size_t other = 0; other < 4; ++other) {
            EXPECT_EQ(tabs->GetPage(other)->IsShown(), other == page) << page << " " << other;
        }
        wxWindow* p = tabs->GetPage(page);
        for (wxWindow* child : p->GetChildren()) {
            // The language's own cast: wx's macro casts before it has checked the class.
            bool labelled = dynamic_cast<wxStaticText*>(child) || dynamic_cast<wxCheckBox*>(child) ||
                            dynamic_cast<wxRadioButton*>(child) || dynamic_cast<wxButton*>(child) ||
                            dynamic_cast<wxChoice*>(child);
            // Text fields, sliders and group boxes are left out: they have no label of their own
            // that must fit, or are not measured by it.
            if (!labelled)
                continue;
            // The best size is what the toolkit computes for the control's text in the current
            // font, so a smaller control would cut its label. A longer translation or another font
            // can make this fail without a layout change.
            wxSize best = child->GetBestSize();
            EXPECT_GE(child->GetSize().x, best.x) << child->GetLabel().utf8_string();
            EXPECT_GE(child->GetSize().y, best.y) << child->GetLabel().utf8_string();
            wxRect r = child->GetRect();
            EXPECT_LE(r.GetRight(), p->GetClientSize().x) << child->GetLabel().utf8_string();
            EXPECT_LE(r.GetBottom(), p->GetClientSize().y) << child->GetLabel().utf8_string();
        }
    }
}

TEST_F(StartupDialog, ButtonsStandInARowUnderTheTabsWithinTheDialog) {
    CStartupDlg& d = Open();
    wxRect tabs = d.Tabs()->GetRect();
    wxSize client = d.GetClientSize();
    const char* labels[] = {"起動(&R)", "適用(&A)", "終了(&X)", "初期設定に戻す(&N)"};
    std::vector<wxRect> row;
    for (wxWindow* child : d.GetChildren()) {
        if (dynamic_cast<wxButton*>(child)) {
            row.push_back(child->GetRect());
            // Children come in the order they were created, so the buttons must be created in the
            // order of the labels, which is also the left-to-right order checked below.
            EXPECT_EQ(child->GetLabel(), wxString::FromUTF8(labels[row.size() - 1]));
            EXPECT_GE(child->GetSize().x, child->GetBestSize().x) << child->GetLabel().utf8_string();
        }
    }
    ASSERT_EQ(row.size(), 4u);
    EXPECT_LE(tabs.GetRight(), client.x) << "the tabs fit the dialog";
    for (size_t i = 0; i < row.size(); ++i) {
        SCOPED_TRACE(labels[i]);
        EXPECT_GT(row[i].y, tabs.GetBottom()) << "below the tabs";
        EXPECT_LE(row[i].GetBottom(), client.y);
        EXPECT_GE(row[i].x, tabs.x);
        EXPECT_LE(row[i].GetRight(), tabs.GetRight()) << "not past the tabs' right edge";
        if (i > 0) {
            // GetRight is the last pixel inside a rectangle. A button at x 10 that is 90 wide ends
            // at 99, so a neighbour starting at 100 touches it without overlap and passes.
            EXPECT_GT(row[i].x, row[i - 1].GetRight()) << "after the one before, not over it";
        }
    }
}

TEST_F(StartupDialog, EnterPressesTheFocusedButton) {
    CStartupDlg& d = Open();
    // Sends the key straight to the dialog's handler, naming the target as the source. No real key
    // press is made, so the target must also be focused beforehand for the two to agree.
    auto key = [&](wxWindow* target, int code) {
        wxKeyEvent e(wxEVT_CHAR_HOOK);
        e.m_keyCode = code;
        e.SetEventObject(target);
        d.GetEventHandler()->ProcessEvent(e);
    };
    // Looks only at the dialog's direct children, so buttons inside the pages are not found. The
    // label must match in full, with its & mnemonic.
    auto button = [&](const char* label) -> wxWindow* {
        for (wxWindow* child : d.GetChildren()) {
            if (dynamic_cast<wxButton*>(child) && child->GetLabel() == wxString::FromUTF8(label))
                return child;
        }
        return nullptr;
    };
    d.Tabs()->SetSelection(2);
    d.Sound()->BgmVolume()->SetValue(33);
    wxWindow* apply = button("適用(&A)");
    ASSERT_NE(apply, nullptr);
    ASSERT_TRUE(FocusOn(apply));
    key(apply, WXK_RETURN);
    EXPECT_TRUE(d.IsShown()) << "Enter on Apply applies, it does not close";
    EXPECT_EQ(IniInt("Sound", "BGMVol"), 33);
    // A new value is needed here: with 33 already in the file, a numpad key that did nothing would
    // pass.
    d.Sound()->BgmVolume()->SetValue(44);
    key(apply, WXK_NUMPAD_ENTER);
    EXPECT_EQ(IniInt("Sound", "BGMVol"), 44);
    wxWindow* defaults = button("初期設定に戻す(&N)");
    ASSERT_TRUE(FocusOn(defaults));
    key(defaults, WXK_RETURN);
    EXPECT_TRUE(d.IsShown());
    EXPECT_EQ(d.Sound()->BgmVolume()->GetValue(), 80) << "Enter on the defaults button restores them";
    EXPECT_EQ(IniInt("Sound", "BGMVol"), 44) << "and saves nothing";
    wxWindow* exit = button("終了(&X)");
    ASSERT_TRUE(FocusOn(exit));
    key(exit, WXK_RETURN);
    // Closing hides the dialog, but the fixture still owns it, so it can be asked whether it is
    // shown.
    EXPECT_FALSE(d.IsShown()) << "Enter on Exit closes";
    EXPECT_EQ(IniInt("Sound", "BGMVol"), 44);

    // Enter on the tabs still closes without saving; on a page control it does nothing.
    CStartupDlg& again = Open();
    again.Tabs()->SetSelection(2);
    ASSERT_TRUE(FocusOn(again.Sound()->BgmVolume()));
    // A plain event is built here because the key helper refers to the first dialog, which is
    // gone. It names no source window, and the same event is sent twice, so the focused control
    // alone decides: the slider keeps the dialog open and the tabs close it.
    wxKeyEvent e(wxEVT_CHAR_HOOK);
    e.m_keyCode = WXK_RETURN;
    again.GetEventHandler()->ProcessEvent(e);
    EXPECT_TRUE(again.IsShown());
    ASSERT_TRUE(FocusOn(again.Tabs()));
    again.GetEventHandler()->ProcessEvent(e);
    EXPECT_FALSE(again.IsShown());
}

TEST_F(StartupDialog, EscClosesOnlyFromTheDialogsOwnControls) {
    CStartupDlg& d = Open();
    auto esc = [&](wxWindow* target) {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_ESCAPE;
        key.SetEventObject(target);
        d.GetEventHandler()->ProcessEvent(key);
    };
    d.Tabs()->SetSelection(1);
    ASSERT_TRUE(FocusOn(d.Controller()->ButtonField(3)));
    // With no settings file button 3 starts bound to 3, so the -1 below can only come from this
    // key.
    esc(d.Controller()->ButtonField(3));
    EXPECT_TRUE(d.IsShown()) << "a page keeps Esc";
    EXPECT_EQ(d.Controller()->ButtonBinding(3), -1) << "and the controller page clears the focused binding";
    d.Tabs()->SetSelection(2);
    ASSERT_TRUE(FocusOn(d.Sound()->BgmVolume()));
    // The sound page has no binding to clear; Esc must still stop at the page and leave the dialog
    // open.
    esc(d.Sound()->BgmVolume());
    EXPECT_TRUE(d.IsShown());
    // The tabs belong to the dialog and not to a page, so the same key now closes it.
    ASSERT_TRUE(FocusOn(d.Tabs()));
    esc(d.Tabs());
    EXPECT_FALSE(d.IsShown()) << "Esc on the dialog's own controls closes it";
}

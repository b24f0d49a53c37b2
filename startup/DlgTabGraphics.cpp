/*
 * Moves the graphics settings between the profile, the value set v_ and the controls. Loading
 * fills v_ from the profile and ShowValues pushes it to the controls; saving goes the other way,
 * with ReadControls pulling the controls into v_ before the keys are written. Sizes and resolution
 * are held in v_ as list indices, which the tables below translate to pixels. OnInitDialog has to
 * run first, since the control pointers are null until it creates them.
 */
#include "DlgTabGraphics.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>

#include "DialogLayout.h"
#include "platform/os/ProfileFile.h"

namespace {

struct Size {
    int32_t width, height;
};

// The order of these tables is the order of the entries in FillLists: an index serves both as list
// selection and as table row. The index one past a size table is that list's "(Custom)" entry.
const Size kFullSizes[] = {{800, 600}, {1024, 768}, {1280, 720}};
const Size kWindowSizes[] = {{640, 360}, {852, 480}, {1024, 576}, {1280, 720}};
const int32_t kResolutions[] = {480, 720};
const int kFullSizeCount = 3, kWindowSizeCount = 4, kResolutionCount = 2;
// Written as a subtraction because 2147483648 does not fit an int, so the lowest value cannot be
// spelled as a negated literal.
const int32_t kWindowCentred = -2147483647 - 1;  // X and Y: the game centres its window

// One row of the quality presets, in the list's order.
struct QualityPreset {
    int32_t vsync, autoFrameSkip, shader, hdr, softShadow, motionBlur, cascade;
    int windowSize, fullSize, resolution;
};
// The last three columns are indices into the size and resolution tables. The first row's 3, 2, 1
// means a 1280x720 window, 1280x720 full screen and 720p rendering.
const QualityPreset kPresets[] = {
    {1, 0, 1, 1, 1, 1, 4, 3, 2, 1},
    {1, 0, 1, 1, 1, 0, 2, 3, 2, 1},
    {0, 1, 1, 1, 0, 0, 0, 2, 1, 1},
    {0, 1, 0, 0, 0, 0, 0, 1, 0, 0},
};
const int kPresetCount = 4;
// Equal to kPresetCount, so the entry has no row in kPresets and the range check in
// OnCbnSelchangePreset passes it by.
const int kCustom = 4;  // "(Custom)" in the preset list

// Both dimensions must match. Without a match the result is count, which selects "(Custom)": a
// stored window of 800x600 gives 4.
int SizeIndex(const Size* sizes, int count, int32_t width, int32_t height) {
    for (int i = 0; i < count; ++i) {
        if (sizes[i].width == width && sizes[i].height == height) {
            return i;
        }
    }
    return count;
}

bool Append(wxChoice* list, std::initializer_list<const char*> items) {
    for (const char* item : items) {
        if (list->Append(wxString::FromUTF8(item)) < 0) {
            return false;
        }
    }
    return true;
}

// A list selection shows nothing for a value outside the list.
void Select(wxChoice* list, int index) {
    list->SetSelection(index >= 0 && index < static_cast<int>(list->GetCount()) ? index : wxNOT_FOUND);
}

// A list with nothing selected keeps its value, so an unknown stored value is written back as read.
void ReadSelection(wxChoice* list, int& value) {
    if (list->GetSelection() != wxNOT_FOUND) {
        value = list->GetSelection();
    }
}

}  // namespace

CDlgTabGraphics::CDlgTabGraphics(wxWindow* parent)
    : wxPanel(parent, wxID_ANY),
      v_{},
      preset_(nullptr),
      fullScreen_(nullptr),
      window_(nullptr),
      fullSize_(nullptr),
      windowSize_(nullptr),
      viewFps_(nullptr),
      autoFrameSkip_(nullptr),
      aspect_(nullptr),
      vsync_(nullptr),
      resolution_(nullptr),
      shader_(nullptr),
      hdr_(nullptr),
      cascade_(nullptr),
      shaderBox_(nullptr),
      softShadow_(nullptr),
      motionBlur_(nullptr) {
    SetFont(DialogLayout::DialogFont(9));
}

CDlgTabGraphics::~CDlgTabGraphics() {}

// Creation order is also the keyboard tab order. The panel owns the controls as its children and
// deletes them, so the destructor has nothing to free.
void CDlgTabGraphics::CreateControls() {
    DialogLayout at(this);
    auto label = [&](const char* text, int x, int y, int w, int h) {
        at.PlaceRight(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(text), wxDefaultPosition,
                                       wxDefaultSize, wxALIGN_RIGHT | wxST_NO_AUTORESIZE),
                      x, y, w, h);
    };
    auto box = [&](const char* text, int x, int y, int w, int h) {
        wxStaticBox* b = new wxStaticBox(this, wxID_ANY, wxString::FromUTF8(text));
        at.Place(b, x, y, w, h);
        return b;
    };
    auto check = [&](const char* text, int x, int y, int w, int h) {
        wxCheckBox* c = new wxCheckBox(this, wxID_ANY, wxString::FromUTF8(text));
        at.Place(c, x, y, w, h);
        return c;
    };
    auto list = [&](int x, int y, int w, int h) {
        wxChoice* c = new wxChoice(this, wxID_ANY);
        at.Place(c, x, y, w, h);
        return c;
    };

    label("画質プリセット", 6, 6, 48, 12);
    preset_ = list(60, 6, 120, 12);
    box("画面モード", 12, 24, 210, 78);
    // wxRB_GROUP starts a new radio group, and window_, created next without the flag, joins it;
    // that makes the two exclude each other.
    fullScreen_ = new wxRadioButton(this, wxID_ANY, wxString::FromUTF8("フルスクリーン"), wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP);
    at.Place(fullScreen_, 24, 36, 57, 12);
    label("サイズ", 60, 49, 30, 12);
    fullSize_ = list(96, 49, 120, 12);
    window_ = new wxRadioButton(this, wxID_ANY, wxString::FromUTF8("ウィンドウ"));
    at.Place(window_, 24, 66, 57, 12);
    label("サイズ", 60, 78, 30, 14);
    windowSize_ = list(96, 78, 120, 12);
    viewFps_ = check("FPS表示", 234, 24, 42, 12);
    autoFrameSkip_ = check("自動フレームスキップ", 234, 42, 84, 12);
    aspect_ = check("アスペクト比固定", 234, 60, 66, 12);
    vsync_ = check("垂直同期", 234, 78, 48, 12);
    motionBlur_ = check("残像表示", 234, 96, 48, 12);
    label("レンダリング解像度", 12, 108, 66, 14);
    resolution_ = list(84, 108, 120, 12);
    shader_ = check("プログラマブルシェーダ(v2.0)", 12, 132, 102, 12);
    shaderBox_ = box("シェーダ処理", 12, 150, 210, 72);
    hdr_ = check("疑似HDR処理", 24, 168, 60, 12);
    label("シャドウマップ　枚数", 24, 186, 66, 14);
    cascade_ = list(96, 186, 120, 12);
    softShadow_ = check("ソフトシャドウ", 24, 204, 60, 12);

    preset_->Bind(wxEVT_CHOICE, &CDlgTabGraphics::OnCbnSelchangePreset, this);
    SetMinSize(at.ToPixels(wxSize(386, 320)));
}

// Stops at the first entry that cannot be added. The shadow map list needs no table, because its
// index is the stored number of maps, 0 meaning none.
bool CDlgTabGraphics::FillLists() {
    return Append(preset_, {"最高", "高", "中", "低", "(Custom)"}) &&
           Append(fullSize_, {"800x600", "1024x768", "1280x720", "(Custom)"}) &&
           Append(windowSize_, {"640x360", "852x480", "1024x576", "1280x720", "(Custom)"}) &&
           Append(resolution_, {"480p", "720p"}) &&
           Append(cascade_, {"(シャドウマップを利用しない)", "1", "2", "3", "4"});
}

void CDlgTabGraphics::FitLists() {
    // The lists were placed empty: each grows to show its longest entry, and the box around the
    // shadow map list with it.
    for (wxChoice* list : {preset_, fullSize_, windowSize_, resolution_, cascade_}) {
        wxSize size = list->GetSize();
        // Only the width grows; the height stays as placed.
        list->SetSize(std::max(size.x, list->GetBestSize().x), size.y);
    }
    DialogLayout at(this);
    wxRect box = shaderBox_->GetRect();
    // Keeps a margin of 6 dialog units between the list and the frame of the box.
    int right = cascade_->GetRect().GetRight() + at.ToPixels(wxSize(6, 0)).x;
    if (right > box.GetRight()) {
        // GetRight is the last pixel inside the rectangle, hence the + 1: with x 20 and right 300
        // the width is 281.
        shaderBox_->SetSize(box.x, box.y, right - box.x + 1, box.height);
    }
}

bool CDlgTabGraphics::OnInitDialog(const os::ProfileFile& profile) {
    CreateControls();
    if (!FillLists()) {
        return false;
    }
    // Has to follow FillLists, as the best size of a list depends on its entries.
    FitLists();
    // The loaded values are not compared with the presets, so the page opens on "(Custom)".
    // Setting a selection from code sends no event, so no preset is applied here.
    preset_->SetSelection(kCustom);
    LoadSettings(profile);
    return true;
}

// The third argument is used when the key is missing. The window size lives in the "Window"
// section, the full-screen size in "Graphics".
void CDlgTabGraphics::LoadSettings(const os::ProfileFile& p) {
    v_.windowed = p.GetInt("Graphics", "Windowed", 1);
    v_.aspect = p.GetInt("Graphics", "Aspect", 1);
    v_.vsync = p.GetInt("Graphics", "VSync", 0);
    v_.viewFps = p.GetInt("Graphics", "ViewFPS", 1);
    v_.autoFrameSkip = p.GetInt("Graphics", "AutoFrameSkip", 1);
    v_.shader = p.GetInt("Graphics", "Shader", 1);
    v_.hdr = p.GetInt("Graphics", "HDR", 1);
    v_.cascade = p.GetInt("Graphics", "Cascade", 2);
    v_.softShadow = p.GetInt("Graphics", "SoftShadow", 1);
    v_.motionBlur = p.GetInt("Graphics", "MotionBlur", 0);
    v_.windowSize = SizeIndex(kWindowSizes, kWindowSizeCount, p.GetInt("Window", "Width", 852),
                              p.GetInt("Window", "Height", 480));
    v_.fullSize = SizeIndex(kFullSizes, kFullSizeCount, p.GetInt("Graphics", "FullWidth", 1024),
                            p.GetInt("Graphics", "FullHeight", 768));
    // Any stored height other than 720 selects index 0, the 480p entry.
    v_.resolution = p.GetInt("Graphics", "Resolution", 720) == 720 ? 1 : 0;
    ShowValues();
}

void CDlgTabGraphics::SaveSettings(os::ProfileFile& p) {
    ReadControls();
    p.SetInt("Graphics", "Windowed", v_.windowed);
    p.SetInt("Graphics", "Aspect", v_.aspect);
    p.SetInt("Graphics", "VSync", v_.vsync);
    p.SetInt("Graphics", "ViewFPS", v_.viewFps);
    p.SetInt("Graphics", "AutoFrameSkip", v_.autoFrameSkip);
    p.SetInt("Graphics", "Shader", v_.shader);
    p.SetInt("Graphics", "HDR", v_.hdr);
    p.SetInt("Graphics", "Cascade", v_.cascade);
    p.SetInt("Graphics", "SoftShadow", v_.softShadow);
    p.SetInt("Graphics", "MotionBlur", v_.motionBlur);
    // With "(Custom)" selected the index is 4 and fails this test, so a size set outside this page
    // stays in the profile, along with the window position. A listed size also resets the position
    // to centred.
    if (v_.windowSize >= 0 && v_.windowSize < kWindowSizeCount) {
        p.SetInt("Window", "Width", kWindowSizes[v_.windowSize].width);
        p.SetInt("Window", "Height", kWindowSizes[v_.windowSize].height);
        p.SetInt("Window", "X", kWindowCentred);
        p.SetInt("Window", "Y", kWindowCentred);
    }
    // The same rule for full screen, where "(Custom)" is index 3.
    if (v_.fullSize >= 0 && v_.fullSize < kFullSizeCount) {
        p.SetInt("Graphics", "FullWidth", kFullSizes[v_.fullSize].width);
        p.SetInt("Graphics", "FullHeight", kFullSizes[v_.fullSize].height);
    }
    if (v_.resolution >= 0 && v_.resolution < kResolutionCount) {
        p.SetInt("Graphics", "Resolution", kResolutions[v_.resolution]);
    }
}

void CDlgTabGraphics::SetDefaults() {
    // Positional, in the member order of Values. The last three are list indices: 852x480 window,
    // 1024x768 full screen and 720p.
    v_ = Values{1, 1, 0, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1};
    ShowValues();
}

void CDlgTabGraphics::OnCbnSelchangePreset(wxCommandEvent&) {
    // Matters for "(Custom)": no preset is applied then, and ShowValues would otherwise put back
    // the older contents of v_ over edits not yet saved.
    ReadControls();
    int preset = preset_->GetSelection();
    if (preset >= 0 && preset < kPresetCount) {
        ApplyPreset(preset);
    }
    ShowValues();
}

// The index is not checked here; the caller keeps it within kPresets. Together with the three
// fixed values at the end, every member of v_ is replaced.
void CDlgTabGraphics::ApplyPreset(int preset) {
    const QualityPreset& p = kPresets[preset];
    v_.vsync = p.vsync;
    v_.autoFrameSkip = p.autoFrameSkip;
    v_.shader = p.shader;
    v_.hdr = p.hdr;
    v_.softShadow = p.softShadow;
    v_.motionBlur = p.motionBlur;
    v_.cascade = p.cascade;
    v_.windowSize = p.windowSize;
    v_.fullSize = p.fullSize;
    v_.resolution = p.resolution;
    // These are the same for all presets, so choosing one also switches from full screen to a
    // window.
    v_.windowed = 1;
    v_.aspect = 1;
    v_.viewFps = 1;
}

// Setting controls from code raises no events, so this can be called from the preset handler
// without running it again.
void CDlgTabGraphics::ShowValues() {
    fullScreen_->SetValue(v_.windowed == 0);
    window_->SetValue(v_.windowed == 1);
    Select(fullSize_, v_.fullSize);
    Select(windowSize_, v_.windowSize);
    Select(resolution_, v_.resolution);
    Select(cascade_, v_.cascade);
    viewFps_->SetValue(v_.viewFps != 0);
    autoFrameSkip_->SetValue(v_.autoFrameSkip != 0);
    aspect_->SetValue(v_.aspect != 0);
    vsync_->SetValue(v_.vsync != 0);
    shader_->SetValue(v_.shader != 0);
    hdr_->SetValue(v_.hdr != 0);
    softShadow_->SetValue(v_.softShadow != 0);
    motionBlur_->SetValue(v_.motionBlur != 0);
}

// Check boxes come back as 0 or 1, so a stored 2 becomes 1. If neither radio button is set,
// windowed keeps its value.
void CDlgTabGraphics::ReadControls() {
    if (fullScreen_->GetValue()) {
        v_.windowed = 0;
    } else if (window_->GetValue()) {
        v_.windowed = 1;
    }
    ReadSelection(fullSize_, v_.fullSize);
    ReadSelection(windowSize_, v_.windowSize);
    ReadSelection(resolution_, v_.resolution);
    ReadSelection(cascade_, v_.cascade);
    v_.viewFps = viewFps_->GetValue() ? 1 : 0;
    v_.autoFrameSkip = autoFrameSkip_->GetValue() ? 1 : 0;
    v_.aspect = aspect_->GetValue() ? 1 : 0;
    v_.vsync = vsync_->GetValue() ? 1 : 0;
    v_.shader = shader_->GetValue() ? 1 : 0;
    v_.hdr = hdr_->GetValue() ? 1 : 0;
    v_.softShadow = softShadow_->GetValue() ? 1 : 0;
    v_.motionBlur = motionBlur_->GetValue() ? 1 : 0;
}

/*
 * Moves five sound settings between the "Sound" section of a profile, the member fields and the
 * page's controls. LoadSettings and SetValues fill the fields and call ShowValues; SaveSettings
 * goes the other way, through ReadControls. OnInitDialog must come first, because it creates the
 * controls that the other methods use without a null check. Nothing here writes the file:
 * SaveSettings only changes the profile object its caller passes.
 */
#include "DlgTabSound.h"

#include <wx/checkbox.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <algorithm>

#include "DialogLayout.h"
#include "platform/os/ProfileFile.h"

namespace {
const int kVolumeMax = 100;

// Keeps a volume within the sliders' range: 130 becomes 100 and -5 becomes 0.
int Clamp(int32_t v) {
    return std::min<int32_t>(std::max<int32_t>(v, 0), kVolumeMax);
}
}  // namespace

CDlgTabSound::CDlgTabSound(wxWindow* parent)
    : wxPanel(parent, wxID_ANY),
      bgm_(1),
      se_(1),
      bgmVolume_(70),
      seVolume_(100),
      voiceVolume_(85),
      bgmCheck_(nullptr),
      seCheck_(nullptr),
      bgmVol_(nullptr),
      seVol_(nullptr),
      voiceVol_(nullptr) {
    SetFont(DialogLayout::DialogFont(9));
}

CDlgTabSound::~CDlgTabSound() {}

bool CDlgTabSound::OnInitDialog(const os::ProfileFile& profile) {
    DialogLayout at(this);
    auto label = [&](const char* text, int x, int y, int w, int h) {
        at.PlaceRight(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(text), wxDefaultPosition,
                                       wxDefaultSize, wxALIGN_RIGHT | wxST_NO_AUTORESIZE),
                      x, y, w, h);
    };
    auto slider = [&](int x, int y, int w, int h) {
        wxSlider* s = new wxSlider(this, wxID_ANY, 0, 0, kVolumeMax);
        at.Place(s, x, y, w, h);
        return s;
    };
    bgmCheck_ = new wxCheckBox(this, wxID_ANY, "BGM");
    at.Place(bgmCheck_, 12, 6, 60, 8);
    label("Volume", 12, 24, 42, 12);
    bgmVol_ = slider(60, 18, 150, 24);
    seCheck_ = new wxCheckBox(this, wxID_ANY, "SE");
    at.Place(seCheck_, 12, 48, 60, 8);
    label("Volume", 12, 66, 42, 12);
    seVol_ = slider(60, 60, 150, 24);
    label("Voice Volume", 12, 96, 42, 12);
    voiceVol_ = slider(60, 90, 150, 24);
    SetMinSize(at.ToPixels(wxSize(248, 146)));
    // Runs last because LoadSettings ends in ShowValues, which needs all five controls.
    LoadSettings(profile);
    return true;
}

// The fields take the profile's numbers unclamped; only the display is limited. The fallback
// volumes 70, 100 and 85 repeat the constructor's, so change both together.
void CDlgTabSound::LoadSettings(const os::ProfileFile& p) {
    bgm_ = p.GetInt("Sound", "BGM", 1);
    se_ = p.GetInt("Sound", "SE", 1);
    bgmVolume_ = p.GetInt("Sound", "BGMVol", 70);
    seVolume_ = p.GetInt("Sound", "SEVol", 100);
    voiceVolume_ = p.GetInt("Sound", "VoiceVol", 85);
    ShowValues();
}

void CDlgTabSound::SaveSettings(os::ProfileFile& p) {
    // The controls hold the player's latest choices, so they are read first. This also normalizes
    // what was loaded: a BGMVol of 130 is saved as 100, and a BGM of 2 as 1.
    ReadControls();
    p.SetInt("Sound", "BGM", bgm_);
    p.SetInt("Sound", "SE", se_);
    p.SetInt("Sound", "BGMVol", bgmVolume_);
    p.SetInt("Sound", "SEVol", seVolume_);
    p.SetInt("Sound", "VoiceVol", voiceVolume_);
}

void CDlgTabSound::SetValues(int32_t bgm, int32_t se, int32_t bgmVol, int32_t seVol, int32_t voiceVol) {
    bgm_ = bgm;
    se_ = se;
    bgmVolume_ = bgmVol;
    seVolume_ = seVol;
    voiceVolume_ = voiceVol;
    ShowValues();
}

void CDlgTabSound::ShowValues() {
    bgmCheck_->SetValue(bgm_ != 0);
    seCheck_->SetValue(se_ != 0);
    bgmVol_->SetValue(Clamp(bgmVolume_));
    seVol_->SetValue(Clamp(seVolume_));
    voiceVol_->SetValue(Clamp(voiceVolume_));
}

void CDlgTabSound::ReadControls() {
    bgm_ = bgmCheck_->GetValue() ? 1 : 0;
    se_ = seCheck_->GetValue() ? 1 : 0;
    bgmVolume_ = Clamp(bgmVol_->GetValue());
    seVolume_ = Clamp(seVol_->GetValue());
    voiceVolume_ = Clamp(voiceVol_->GetValue());
}

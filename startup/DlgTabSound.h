// The sound page: music and sound effects on or off, and the three volumes.
#pragma once

#include <wx/panel.h>

#include <cstdint>

class wxCheckBox;
class wxSlider;

namespace os {
class ProfileFile;
}

class CDlgTabSound : public wxPanel {
public:
    explicit CDlgTabSound(wxWindow* parent);
    virtual ~CDlgTabSound();

    bool OnInitDialog(const os::ProfileFile& profile);
    void LoadSettings(const os::ProfileFile& profile);
    void SaveSettings(os::ProfileFile& profile);
    // The values the main dialog's restore-defaults gives; shown at once.
    void SetValues(int32_t bgm, int32_t se, int32_t bgmVol, int32_t seVol, int32_t voiceVol);

    wxSlider* BgmVolume() const { return bgmVol_; }

private:
    void ShowValues();
    void ReadControls();

    int32_t bgm_, se_, bgmVolume_, seVolume_, voiceVolume_;
    wxCheckBox* bgmCheck_;
    wxCheckBox* seCheck_;
    wxSlider* bgmVol_;
    wxSlider* seVol_;
    wxSlider* voiceVol_;
};

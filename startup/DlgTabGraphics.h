// The graphics page: screen mode and sizes, rendering resolution, shader and shadow options and a
// quality preset that fills them in.
#pragma once

#include <wx/panel.h>

#include <cstdint>

class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxStaticBox;

namespace os {
class ProfileFile;
}

class CDlgTabGraphics : public wxPanel {
public:
    explicit CDlgTabGraphics(wxWindow* parent);
    virtual ~CDlgTabGraphics();

    // Creates the controls and the lists, then shows the settings of `profile`.
    bool OnInitDialog(const os::ProfileFile& profile);
    void LoadSettings(const os::ProfileFile& profile);
    // Reads the controls and writes the page's keys into `profile`.
    void SaveSettings(os::ProfileFile& profile);
    void SetDefaults();
    void OnCbnSelchangePreset(wxCommandEvent& event);

    // Controls, for the main dialog's tests.
    wxChoice* Preset() const { return preset_; }
    wxChoice* FullSize() const { return fullSize_; }
    wxChoice* WindowSize() const { return windowSize_; }
    wxChoice* Resolution() const { return resolution_; }
    wxChoice* Cascade() const { return cascade_; }
    wxCheckBox* MotionBlur() const { return motionBlur_; }

private:
    struct Values {
        int32_t windowed, aspect, vsync, viewFps, autoFrameSkip, shader, hdr, cascade, softShadow, motionBlur;
        int windowSize, fullSize, resolution;
    };

    void CreateControls();
    bool FillLists();
    void FitLists();
    void ShowValues();
    void ReadControls();
    void ApplyPreset(int preset);

    Values v_;
    wxChoice* preset_;
    wxRadioButton* fullScreen_;
    wxRadioButton* window_;
    wxChoice* fullSize_;
    wxChoice* windowSize_;
    wxCheckBox* viewFps_;
    wxCheckBox* autoFrameSkip_;
    wxCheckBox* aspect_;
    wxCheckBox* vsync_;
    wxChoice* resolution_;
    wxCheckBox* shader_;
    wxCheckBox* hdr_;
    wxChoice* cascade_;
    wxStaticBox* shaderBox_;
    wxCheckBox* softShadow_;
    wxCheckBox* motionBlur_;
};

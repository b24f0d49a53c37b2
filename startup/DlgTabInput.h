// The controller page: camera reversal, and the bindings of the game's logical buttons and axes to
// the controller's inputs, made by focusing a field and pressing what it should be.
#pragma once

#include <wx/panel.h>
#include <wx/timer.h>

#include <cstdint>

#include "BindingDetector.h"

class wxCheckBox;
class wxTextCtrl;

namespace input {
class InputSystem;
class Joypad;
}  // namespace input

namespace os {
class ProfileFile;
}

class CDlgTabInput : public wxPanel {
public:
    static const int kButtons = 20;
    static const int kAxes = 4;
    static const int kButtonFields = 14;

    explicit CDlgTabInput(wxWindow* parent);
    virtual ~CDlgTabInput();

    bool OnInitDialog(const os::ProfileFile& profile);
    void LoadSettings(const os::ProfileFile& profile);
    void SaveSettings(os::ProfileFile& profile);
    void SetDefaults();
    void OnTimer(wxTimerEvent& event);
    // Esc (routed here by the main dialog): clears the binding of the focused field.
    void OnCancel();
    // Takes the first controller that opens; false stops the enumeration.
    bool EnumJoysticksCallback(int deviceIndex);
    // Gives an axis the range the game reads; false stops the enumeration.
    bool EnumAxesCallback(int axis);

    // The field of logical button n (null for the buttons without one) and of axis binding a.
    wxTextCtrl* ButtonField(int n) const;
    wxTextCtrl* AxisField(int a) const { return axisFields_[a]; }
    int32_t ButtonBinding(int n) const { return buttons_[n]; }
    int32_t AxisBinding(int a) const { return axes_[a]; }
    wxString ControllerText() const;
    // The timer's work without waiting for it (tests).
    void CheckController();

private:
    void CreateControls();
    void ShowValues();
    void ReadControls();
    // Index of the focused binding field in the focus order, or -1.
    int FocusedField() const;
    void FocusNext(int field);
    void SetBinding(int field, int32_t value);

    int32_t reverseX_, reverseY_;
    int32_t buttons_[kButtons];
    int32_t axes_[kAxes];
    input::InputSystem* input_;
    input::Joypad* joypad_;
    BindingDetector detector_;
    wxTimer timer_;
    wxTextCtrl* controller_;
    wxCheckBox* reverseXCheck_;
    wxCheckBox* reverseYCheck_;
    wxTextCtrl* buttonFields_[kButtonFields];
    wxTextCtrl* axisFields_[kAxes];
};

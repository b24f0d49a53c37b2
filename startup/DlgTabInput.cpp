/*
 * Polls the controller on a timer and writes what the detector finds into the binding field that
 * has the keyboard focus, then moves the focus on, so all fields can be bound in one pass. The
 * bindings live in buttons_ and axes_, and the read-only text fields merely show them; the two
 * check boxes hold their own state until ReadControls fetches it. A field number counts the button
 * fields first and the axis fields after them. OnInitDialog must come before the other calls,
 * because it creates the controls.
 */
#include "DlgTabInput.h"

#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdio>

#include "DialogLayout.h"
#include "Notice.h"
#include "platform/input/Binding.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Joypad.h"
#include "platform/os/ProfileFile.h"

namespace {

const int kTimerMs = 100;
// BindingDetector's threshold of 512 is half of this range, so the two have to change together.
const int32_t kAxisRange = 1024;
// Numbers in the detector's axis order, where 0, 1, 2 and 5 are lX, lY, lZ and lRz.
const int32_t kDefaultAxes[CDlgTabInput::kAxes] = {0, 1, 2, 5};

struct Field {
    const char* label;
    int labelX, labelY, labelWidth;
    bool rightText;
    int editX, editY, editWidth;
    int button;  // logical button bound by the field
};

// The binding fields in their focus order: the face and shoulder buttons, then the directions.
const Field kButtonFieldTable[CDlgTabInput::kButtonFields] = {
    {"Aボタン（決定・攻撃）", 240, 12, 96, false, 264, 25, 108, 1},
    {"Bボタン（キャンセル・ジャンプ）", 240, 42, 96, false, 264, 54, 108, 0},
    {"Xボタン（装備切替）", 240, 73, 96, false, 264, 84, 108, 3},
    {"Yボタン（ガード）", 240, 103, 96, false, 264, 114, 108, 2},
    {"L1ボタン（ブースト）", 240, 132, 96, false, 264, 145, 108, 4},
    {"L2ボタン（カメラのズーム）", 240, 162, 96, false, 264, 174, 108, 5},
    {"R1ボタン（射撃）", 240, 193, 96, false, 264, 204, 108, 6},
    {"R2ボタン（ロックオン）", 240, 223, 96, false, 264, 234, 108, 7},
    {"R3ボタン（カメラリセット）", 240, 252, 96, false, 264, 263, 108, 11},
    {"STARTボタン（メニュー画面へ）", 240, 282, 96, false, 264, 294, 108, 9},
    {"上", 12, 240, 12, true, 30, 240, 60, 12},
    {"下", 12, 258, 12, true, 30, 258, 60, 14},
    {"右", 12, 276, 12, true, 30, 276, 60, 13},
    {"左", 12, 294, 12, true, 30, 294, 60, 15},
};

const Field kAxisFieldTable[CDlgTabInput::kAxes] = {
    {"左-横方向", 114, 240, 36, true, 156, 240, 60, 0},
    {"左-縦方向", 114, 258, 36, true, 156, 258, 60, 1},
    {"右-横方向", 114, 276, 36, true, 156, 276, 60, 2},
    {"右-縦方向", 114, 294, 36, true, 156, 294, 60, 3},
};

// 14 button fields and 4 axis fields, numbered 0 to 17.
const int kFields = CDlgTabInput::kButtonFields + CDlgTabInput::kAxes;

// Stand-in for the controller artwork: a pad outline with its two sticks and four face buttons.
class PadPicture : public wxWindow {
public:
    explicit PadPicture(wxWindow* parent) : wxWindow(parent, wxID_ANY) {
        wxWindow::Bind(wxEVT_PAINT, &PadPicture::OnPaint, this);
    }

private:
    void OnPaint(wxPaintEvent&) {
        wxPaintDC dc(this);
        // All coordinates are fractions of the client size, so the drawing scales with the
        // control.
        wxSize s = GetClientSize();
        dc.SetPen(*wxGREY_PEN);
        dc.SetBrush(*wxLIGHT_GREY_BRUSH);
        dc.DrawRoundedRectangle(s.x / 8, s.y / 4, s.x * 3 / 4, s.y / 2, s.y / 8);
        dc.SetBrush(*wxWHITE_BRUSH);
        int r = s.y / 14;
        dc.DrawCircle(s.x * 3 / 8, s.y * 5 / 8, r);
        dc.DrawCircle(s.x * 5 / 8, s.y * 5 / 8, r);
        // Centre of the face button diamond and the distance of each button from it. At a height
        // of 140, r is 10, so the buttons have radius 5 and lie 15 from the centre.
        int fx = s.x * 3 / 4, fy = s.y * 2 / 5, d = r + r / 2;
        dc.DrawCircle(fx, fy - d, r / 2);
        dc.DrawCircle(fx, fy + d, r / 2);
        dc.DrawCircle(fx - d, fy, r / 2);
        dc.DrawCircle(fx + d, fy, r / 2);
    }
};

}  // namespace

CDlgTabInput::CDlgTabInput(wxWindow* parent)
    : wxPanel(parent, wxID_ANY),
      reverseX_(0),
      reverseY_(0),
      buttons_{},
      axes_{},
      input_(nullptr),
      joypad_(nullptr),
      timer_(this),
      controller_(nullptr),
      reverseXCheck_(nullptr),
      reverseYCheck_(nullptr),
      buttonFields_{},
      axisFields_{} {
    SetFont(DialogLayout::DialogFont(9));
}

CDlgTabInput::~CDlgTabInput() {
    // The timer stops first so that no tick can use the objects deleted next. The joypad goes
    // before the input system that created it.
    timer_.Stop();
    delete joypad_;
    delete input_;
}

void CDlgTabInput::CreateControls() {
    DialogLayout at(this);
    controller_ = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    at.Place(controller_, 6, 6, 216, 12);
    at.Place(new PadPicture(this), 6, 24, 216, 140);
    reverseXCheck_ = new wxCheckBox(this, wxID_ANY, wxString::FromUTF8("カメラリバース（横）"));
    at.Place(reverseXCheck_, 18, 168, 132, 12);
    reverseYCheck_ = new wxCheckBox(this, wxID_ANY, wxString::FromUTF8("カメラリバース（縦）"));
    at.Place(reverseYCheck_, 18, 186, 132, 12);
    at.Place(new wxStaticText(this, wxID_ANY, wxString::FromUTF8("※ESCキーで設定を無効にできます")), 12, 204,
             126, 12);
    at.Place(new wxStaticBox(this, wxID_ANY, wxString::FromUTF8("ボタン入力")), 228, 0, 156, 312);
    at.Place(new wxStaticBox(this, wxID_ANY, wxString::FromUTF8("方向入力（デジタル）")), 6, 222, 90, 90);
    at.Place(new wxStaticBox(this, wxID_ANY, wxString::FromUTF8("方向入力（アナログ）")), 102, 222, 120, 90);

    // Created in the focus order, which the binding steps rely on.
    auto field = [&](const Field& f) {
        long align = f.rightText ? wxALIGN_RIGHT | wxST_NO_AUTORESIZE : 0;
        wxStaticText* label = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(f.label), wxDefaultPosition,
                                               wxDefaultSize, align);
        if (f.rightText) {
            at.PlaceRight(label, f.labelX, f.labelY, f.labelWidth, 12);
        } else {
            at.Place(label, f.labelX, f.labelY, f.labelWidth, 12);
        }
        wxTextCtrl* edit =
            new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
        at.Place(edit, f.editX, f.editY, f.editWidth, 12);
        return edit;
    };
    // Index i of each array belongs to row i of its table; ShowValues, SetBinding and ButtonField
    // depend on this.
    for (int i = 0; i < kButtonFields; ++i) buttonFields_[i] = field(kButtonFieldTable[i]);
    for (int i = 0; i < kAxes; ++i) axisFields_[i] = field(kAxisFieldTable[i]);

    // timer_ was constructed with this panel as its owner, so its events arrive here.
    wxWindow::Bind(wxEVT_TIMER, &CDlgTabInput::OnTimer, this);
    SetMinSize(at.ToPixels(wxSize(404, 320)));
}

// Returns true even without a working input system or controller: the settings can still be shown,
// cleared and saved, only binding by pressing is unavailable.
bool CDlgTabInput::OnInitDialog(const os::ProfileFile& profile) {
    CreateControls();
    input_ = new input::InputSystem();
    if (!input_->Init(nullptr)) {
        delete input_;
        // Null tells CheckController that there is nothing to poll and leaves the destructor
        // nothing to delete twice.
        input_ = nullptr;
        Notice::Show(this, wxString::FromUTF8("DirectInputの初期化に失敗しました"));
        controller_->SetValue(wxString::FromUTF8("パッドが見つかりません"));
        LoadSettings(profile);
        return true;
    }
    // The work is in the condition: the loop ends at the first device that opens, or with joypad_
    // still null after the last one.
    for (int i = 0; i < input_->JoypadCount() && EnumJoysticksCallback(i); ++i) {
    }
    if (joypad_) {
        // The ranges are set before the timer starts, so the first reading the detector sees is
        // already on the scale its threshold expects.
        for (int a = 0; a < joypad_->AxisCount() && EnumAxesCallback(a); ++a) {
        }
        controller_->SetValue(wxString::FromUTF8("パッドを検出：") +
                              wxString::FromUTF8(joypad_->ProductName()));
    } else {
        controller_->SetValue(wxString::FromUTF8("パッドが見つかりません"));
    }
    timer_.Start(kTimerMs);
    LoadSettings(profile);
    return true;
}

bool CDlgTabInput::EnumJoysticksCallback(int deviceIndex) {
    joypad_ = input_->CreateJoypad(deviceIndex);
    // True means carry on, so a device that fails to open leads to the next one.
    return joypad_ == nullptr;
}

bool CDlgTabInput::EnumAxesCallback(int axis) {
    return joypad_->SetAxisRange(axis, -kAxisRange, kAxisRange);
}

void CDlgTabInput::LoadSettings(const os::ProfileFile& p) {
    reverseX_ = p.GetInt("Input", "ReverseX", 0);
    reverseY_ = p.GetInt("Input", "ReverseY", 0);
    char key[16];
    for (int n = 0; n < kButtons; ++n) {
        snprintf(key, sizeof key, "Button%d", n);
        // A missing key binds logical button n to controller button n.
        buttons_[n] = p.GetInt("Input", key, n);
    }
    for (int a = 0; a < kAxes; ++a) {
        snprintf(key, sizeof key, "Axis%d", a);
        axes_[a] = p.GetInt("Input", key, kDefaultAxes[a]);
    }
    ShowValues();
}

// Writes all 20 buttons, including the six that have no field on the page, so their loaded values
// are kept.
void CDlgTabInput::SaveSettings(os::ProfileFile& p) {
    ReadControls();
    p.SetInt("Input", "ReverseX", reverseX_);
    p.SetInt("Input", "ReverseY", reverseY_);
    char key[16];
    for (int n = 0; n < kButtons; ++n) {
        snprintf(key, sizeof key, "Button%d", n);
        p.SetInt("Input", key, buttons_[n]);
    }
    for (int a = 0; a < kAxes; ++a) {
        snprintf(key, sizeof key, "Axis%d", a);
        p.SetInt("Input", key, axes_[a]);
    }
}

void CDlgTabInput::SetDefaults() {
    reverseX_ = 0;
    reverseY_ = 0;
    for (int n = 0; n < kButtons; ++n) buttons_[n] = n;
    for (int a = 0; a < kAxes; ++a) axes_[a] = kDefaultAxes[a];
    ShowValues();
}

void CDlgTabInput::ShowValues() {
    reverseXCheck_->SetValue(reverseX_ != 0);
    reverseYCheck_->SetValue(reverseY_ != 0);
    for (int i = 0; i < kButtonFields; ++i) {
        // Fields are not in button order, so the table translates: field 0 shows buttons_[1] and
        // field 1 shows buttons_[0]. ChangeValue, unlike SetValue, sends no text event.
        buttonFields_[i]->ChangeValue(input::ButtonBindingText(buttons_[kButtonFieldTable[i].button]));
    }
    for (int a = 0; a < kAxes; ++a) axisFields_[a]->ChangeValue(input::AxisBindingText(axes_[a]));
}

// Fetches the check boxes only, as bindings go into the arrays the moment they are made. It has to
// run before any ShowValues that follows a user's change, which would otherwise reset the ticks.
void CDlgTabInput::ReadControls() {
    reverseX_ = reverseXCheck_->GetValue() ? 1 : 0;
    reverseY_ = reverseYCheck_->GetValue() ? 1 : 0;
}

void CDlgTabInput::OnTimer(wxTimerEvent&) {
    CheckController();
}

void CDlgTabInput::CheckController() {
    if (!input_) {
        return;
    }
    input_->Pump();
    if (!joypad_) {
        return;
    }
    input::JoyState state = {};
    // Each step runs only if the one before succeeded. On failure the detector is told so and
    // ignores the zeroed state.
    bool read = joypad_->Acquire() && joypad_->Poll() && joypad_->GetDeviceState(state);
    // Fed on every tick, even with no field focused, so that an input already held when the user
    // enters a field does not count as new.
    BindingDetector::Candidate c = detector_.Feed(read, state);
    if (!c.found) {
        return;
    }
    int field = FocusedField();
    if (field >= 0 && field < kButtonFields) {
        ReadControls();
        // A button field accepts any kind of input as a binding code: axis 2 pushed negative is
        // stored as kAxisBase + 5.
        SetBinding(field, c.binding);
        FocusNext(field);
    }
    field = FocusedField();
    // An axis field takes the bare axis number, 2 in that case, whatever the direction. Buttons
    // and hats have axis -1 and leave it unchanged.
    if (c.axis >= 0 && field >= kButtonFields) {
        ReadControls();
        SetBinding(field, c.axis);
        FocusNext(field);
    }
}

void CDlgTabInput::OnCancel() {
    int field = FocusedField();
    if (field < 0) {
        return;
    }
    ReadControls();
    // -1 marks a button or an axis as unbound. This needs no controller, so bindings can be
    // cleared without one.
    SetBinding(field, -1);
    FocusNext(field);
}

// Field 0 writes buttons_[1]; field 15 writes axes_[1], as 15 - 14 is 1. The whole page is redrawn
// from the arrays afterwards.
void CDlgTabInput::SetBinding(int field, int32_t value) {
    if (field < kButtonFields) {
        buttons_[kButtonFieldTable[field].button] = value;
    } else {
        axes_[field - kButtonFields] = value;
    }
    ShowValues();
}

// Gives -1 when the focus is on a check box, in another window or nowhere, and the input is then
// dropped.
int CDlgTabInput::FocusedField() const {
    wxWindow* focus = wxWindow::FindFocus();
    if (!focus) {
        return -1;
    }
    for (int i = 0; i < kButtonFields; ++i) {
        if (buttonFields_[i] == focus)
            return i;
    }
    for (int a = 0; a < kAxes; ++a) {
        if (axisFields_[a] == focus)
            return kButtonFields + a;
    }
    return -1;
}

void CDlgTabInput::FocusNext(int field) {
    // Wraps around, so field 17, the last axis, leads back to field 0.
    int next = (field + 1) % kFields;
    wxTextCtrl* target = next < kButtonFields ? buttonFields_[next] : axisFields_[next - kButtonFields];
    target->SetFocus();
}

// Searches the table by logical button: 0 is found in row 1, while 8 has no row and gives null.
wxTextCtrl* CDlgTabInput::ButtonField(int n) const {
    for (int i = 0; i < kButtonFields; ++i) {
        if (kButtonFieldTable[i].button == n)
            return buttonFields_[i];
    }
    return nullptr;
}

wxString CDlgTabInput::ControllerText() const {
    return controller_->GetValue();
}

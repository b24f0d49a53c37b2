// The controller page with a virtual controller attached in this process: a press binds the
// focused field and moves the focus on, and Apply writes the binding.
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "DialogFixture.h"
#include "DlgTabInput.h"
#include "platform/input/VirtualJoypad.h"

namespace {

// Hat bits of the virtual device (SDL's values).
const uint8_t kHatCentred = 0, kHatUp = 1;

// Feeds a virtual controller's values into the real controller page and checks which field takes
// them, where the focus goes and what Apply stores. OpenPage has to come before Tick, since it
// sets page_ and takes the first reading, the one later readings are compared with. After that a
// test focuses a field, changes the pad and calls Tick.
class ControllerPage : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        ASSERT_TRUE(pad_.Attach(false, 6, 16, 1));
        pad_.SetHat(0, kHatCentred);
        pad_.Update();
    }
    void TearDown() override {
        // The dialog is destroyed first, so the page is gone before its controller is detached.
        DialogFixture::TearDown();
        pad_.Detach();
    }
    // One tick of the page's timer after the pad's new values.
    void Tick() {
        // Polling by a direct call spares the test from waiting for the timer; the short pump lets
        // the focus change arrive.
        page_->CheckController();
        Pump(10);
    }
    CDlgTabInput* OpenPage() {
        CStartupDlg& d = Open();
        page_ = d.Controller();
        d.Tabs()->SetSelection(1);
        Pump();
        Tick();  // seeds the resting state
        return page_;
    }

    input::VirtualJoypad pad_;
    CDlgTabInput* page_ = nullptr;
};

}  // namespace

TEST_F(ControllerPage, PressingBindsTheFocusedFieldAndMovesOn) {
    CDlgTabInput* page = OpenPage();
    EXPECT_TRUE(page->ControllerText().StartsWith(wxString::FromUTF8("パッドを検出：")))
        << page->ControllerText().utf8_string();

    ASSERT_TRUE(FocusOn(page->ButtonField(1)));
    pad_.SetButton(6, true);
    Tick();
    EXPECT_EQ(page->ButtonBinding(1), 6);
    EXPECT_EQ(page->ButtonField(1)->GetValue(), "Button:6");
    // The order of the fields is not numeric: button 0 follows button 1.
    EXPECT_EQ(wxWindow::FindFocus(), page->ButtonField(0)) << "the focus moved to the next field";
    Tick();
    EXPECT_EQ(page->ButtonBinding(0), 0) << "a held button binds nothing more";
    // The release needs its own tick, so that the next step starts from a resting reading.
    pad_.SetButton(6, false);
    Tick();

    ASSERT_TRUE(FocusOn(page->ButtonField(15)));
    // One tick fills two fields. Button 15 takes 257, which is 256 + 0 * 2 + 1 for the negative
    // side of axis 0; the focus then lands on axis field 0, which takes axis 0 and passes the
    // focus to axis field 1.
    pad_.SetAxis(0, -32768);
    Tick();
    EXPECT_EQ(page->ButtonBinding(15), 257);
    EXPECT_EQ(page->ButtonField(15)->GetValue(), "Axis:0-");
    EXPECT_EQ(page->AxisBinding(0), 0) << "the axis candidate also bound the axis field the focus moved to";
    EXPECT_EQ(wxWindow::FindFocus(), page->AxisField(1));
    pad_.SetAxis(0, 0);
    Tick();

    ASSERT_TRUE(FocusOn(page->ButtonField(12)));
    pad_.SetHat(0, kHatUp);
    Tick();
    EXPECT_EQ(page->ButtonBinding(12), 128);
    EXPECT_EQ(page->ButtonField(12)->GetValue(), "Button:128");

    ASSERT_TRUE(FocusOn(page->AxisField(3)));
    // An axis field stores the plain axis number, 4, where a button field would get 264. The hat
    // is still up from the step before, but a held hat is not new input.
    pad_.SetAxis(4, 20000);
    Tick();
    EXPECT_EQ(page->AxisBinding(3), 4);
    EXPECT_EQ(page->AxisField(3)->GetValue(), "Axis:4");

    ASSERT_TRUE(FocusOn(page->ButtonField(4)));
    page->OnCancel();
    EXPECT_EQ(page->ButtonBinding(4), -1);
    EXPECT_EQ(page->ButtonField(4)->GetValue(), "----------");

    wxCommandEvent e;
    dialog_->OnBnClickedApply(e);
    EXPECT_EQ(IniInt("Input", "Button1"), 6);
    EXPECT_EQ(IniInt("Input", "Button15"), 257);
    EXPECT_EQ(IniInt("Input", "Button12"), 128);
    EXPECT_EQ(IniInt("Input", "Button4"), -1);
    EXPECT_EQ(IniInt("Input", "Axis3"), 4);
}

TEST_F(ControllerPage, InputWithoutABindingFieldFocusedBindsNothing) {
    CDlgTabInput* page = OpenPage();
    pad_.SetButton(2, true);
    Tick();
    // Without a settings file button n starts bound to n. Had the press of button 2 been taken by
    // another field, that field would read 2.
    for (int n = 0; n < CDlgTabInput::kButtons; ++n) EXPECT_EQ(page->ButtonBinding(n), n);
}

/*
 * Runs the settings dialog: it builds the notebook and button row, fits the window around them,
 * and carries settings between the pages and the settings file. OnInitDialog must succeed before
 * the dialog is shown or saved, since it creates the pages and controls. Apply and Launch both go
 * through SaveAll, while Exit, the window's close button and Esc on the dialog's own controls end
 * in Finish without saving. Layout starts from dialog units and works in pixels, so it follows the
 * font.
 */
#include "StartupDlg.h"

#include <wx/button.h>
#include <wx/icon.h>
#include <wx/notebook.h>

#include <algorithm>

#include "DialogLayout.h"
#include "DlgTabGraphics.h"
#include "DlgTabInput.h"
#include "DlgTabOthers.h"
#include "DlgTabSound.h"
#include "Notice.h"
#include "platform/os/FileSystem.h"
#include "platform/os/ProfileFile.h"
#include "platform/os/ProgramStart.h"
#include "platform/os/Resources.h"

namespace {

const int kIconId = 128;

// The buttons' template columns (x and width in dialog units), in the row's order.
struct ButtonTemplate {
    int x, width;
};
const int kButtons = 4;
// The gaps between neighbours come out as 6, 12 and 16 units, for example 168 - (114 + 48) = 6.
// The order must match the array in Button.
const ButtonTemplate kButtonTemplates[kButtons] = {{114, 48}, {168, 48}, {228, 50}, {294, 66}};
const int kButtonHeight = 18;

// Unpacks each 32-bit pixel into colour and alpha: 0x80FF4000 gives red 255, green 64, blue 0 and
// alpha 128. When the icon is not found, an empty wxIcon is returned.
wxIcon ProgramIcon() {
    wxIcon icon;
    const os::IconImage* image = os::FindIcon(kIconId);
    if (!image) {
        return icon;
    }
    wxImage pixels(image->width, image->height);
    // SetAlpha needs an alpha channel, which a new wxImage does not have.
    pixels.InitAlpha();
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            uint32_t argb = image->argb[y * image->width + x];
            pixels.SetRGB(x, y, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
            pixels.SetAlpha(x, y, argb >> 24);
        }
    }
    icon.CopyFromBitmap(wxBitmap(pixels));
    return icon;
}

}  // namespace

const char* const CStartupDlg::kTitle = "QUELLMOOR 環境設定";

CStartupDlg::CStartupDlg(wxWindow* parent, const std::string& ownFolder)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(kTitle), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX),
      ownFolder_(ownFolder),
      tab_(nullptr),
      graphics_(nullptr),
      input_(nullptr),
      sound_(nullptr),
      others_(nullptr),
      launch_(nullptr),
      apply_(nullptr),
      exit_(nullptr),
      defaults_(nullptr) {
    SetFont(DialogLayout::DialogFont(9));
}

CStartupDlg::~CStartupDlg() {}

std::string CStartupDlg::SettingsPath() {
    return os::UserDataFolder() + "/QM.ini";
}

bool CStartupDlg::OnInitDialog() {
    SetIcon(ProgramIcon());
    // Comes before the pages because they are created as children of tab_.
    CreateControls();
    os::ProfileFile profile;
    // The result is not checked, so a failed load does not stop the dialog from opening; SaveAll
    // is where a failure is reported.
    profile.Load(SettingsPath());
    graphics_ = new CDlgTabGraphics(tab_);
    input_ = new CDlgTabInput(tab_);
    sound_ = new CDlgTabSound(tab_);
    others_ = new CDlgTabOthers(tab_, ownFolder_);
    if (!graphics_->OnInitDialog(profile) || !input_->OnInitDialog(profile) ||
        !sound_->OnInitDialog(profile) || !others_->OnInitDialog()) {
        return false;
    }
    tab_->AddPage(graphics_, wxString::FromUTF8("グラフィック"), true);
    tab_->AddPage(input_, wxString::FromUTF8("コントローラ"));
    tab_->AddPage(sound_, wxString::FromUTF8("サウンド"));
    tab_->AddPage(others_, wxString::FromUTF8("その他"));

    // The notebook is at least its template size and large enough for its largest page and for
    // the row of buttons below it.
    DialogLayout at(this);
    wxSize pages =
        tab_->CalcSizeFromPage(wxSize(std::max({graphics_->GetMinSize().x, input_->GetMinSize().x,
                                                sound_->GetMinSize().x, others_->GetMinSize().x}),
                                      std::max({graphics_->GetMinSize().y, input_->GetMinSize().y,
                                                sound_->GetMinSize().y, others_->GetMinSize().y})));
    wxSize book = at.ToPixels(wxSize(354, 372));
    // SizeButtons also sets the button sizes that MoveButtons reads, so it has to run first.
    // Counting the row's width here keeps its first button from passing the notebook's left edge.
    book.x = std::max({book.x, pages.x, SizeButtons()});
    book.y = std::max(book.y, pages.y);
    wxPoint origin = at.ToPixels(6, 6);
    tab_->SetSize(wxRect(origin, book));
    int gap = at.ToPixels(wxSize(6, 6)).y;
    int bottom = MoveButtons(origin.x + book.x, origin.y + book.y + gap);
    // With nothing grown, the width in dialog units is max(6 * 2 + 354, 367) = 367, and the height
    // is max(6 + 372 + 6 + 18 + 6, 407) = 408.
    SetClientSize(std::max(origin.x * 2 + book.x, at.ToPixels(wxSize(367, 0)).x),
                  std::max(bottom + gap, at.ToPixels(wxSize(0, 407)).y));
    return true;
}

// Needs i from 1 to kButtons - 1, because it reads the template before i.
int CStartupDlg::ButtonSpacing(int i) const {
    const ButtonTemplate& left = kButtonTemplates[i - 1];
    return ConvertDialogToPixels(wxSize(kButtonTemplates[i].x - (left.x + left.width), 0)).x;
}

int CStartupDlg::SizeButtons() {
    DialogLayout at(this);
    int width = 0;
    for (int i = 0; i < kButtons; ++i) {
        // The y of 0 is provisional; MoveButtons sets the final position. At template sizes the
        // row adds up to 212 for the buttons and 34 for the gaps, 246 units.
        at.Place(Button(i), kButtonTemplates[i].x, 0, kButtonTemplates[i].width, kButtonHeight);
        width += Button(i)->GetSize().x + (i > 0 ? ButtonSpacing(i) : 0);
    }
    return width;
}

int CStartupDlg::MoveButtons(int right, int y) {
    // The row ends at the notebook's right edge, as in the template; a button grown for its label
    // moves the ones before it to the left.
    int x = right;
    int bottom = y;
    // Walks from the last button to the first. In units, a right edge of 360 puts them at 294,
    // 228, 168 and 114, the template's own columns.
    for (int i = kButtons - 1; i >= 0; --i) {
        x -= Button(i)->GetSize().x;
        Button(i)->Move(x, y);
        x -= i > 0 ? ButtonSpacing(i) : 0;
        bottom = std::max(bottom, y + Button(i)->GetSize().y);
    }
    return bottom;
}

wxButton* CStartupDlg::Button(int i) const {
    wxButton* const row[kButtons] = {launch_, apply_, exit_, defaults_};
    return row[i];
}

void CStartupDlg::CreateControls() {
    tab_ = new wxNotebook(this, wxID_ANY);
    launch_ = new wxButton(this, wxID_ANY, wxString::FromUTF8("起動(&R)"));
    apply_ = new wxButton(this, wxID_ANY, wxString::FromUTF8("適用(&A)"));
    exit_ = new wxButton(this, wxID_ANY, wxString::FromUTF8("終了(&X)"));
    defaults_ = new wxButton(this, wxID_ANY, wxString::FromUTF8("初期設定に戻す(&N)"));
    tab_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CStartupDlg::OnTcnSelchangeTab, this);
    launch_->Bind(wxEVT_BUTTON, &CStartupDlg::OnBnClickedLaunch, this);
    apply_->Bind(wxEVT_BUTTON, &CStartupDlg::OnBnClickedApply, this);
    exit_->Bind(wxEVT_BUTTON, &CStartupDlg::OnBnClickedExit, this);
    defaults_->Bind(wxEVT_BUTTON, &CStartupDlg::OnBnClickedDefaults, this);
    Bind(wxEVT_CHAR_HOOK, &CStartupDlg::OnCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &CStartupDlg::OnClose, this);
}

void CStartupDlg::OnTcnSelchangeTab(wxBookCtrlEvent& event) {
    // The notebook shows the selected page and hides the others itself.
    event.Skip();
}

bool CStartupDlg::SaveAll() {
    std::string path = SettingsPath();
    os::CreateFolders(os::FolderOf(path));
    os::ProfileFile profile;
    // The file is loaded afresh because OnInitDialog's profile was local to it. If this fails,
    // Save is skipped and the file is left as it was.
    bool ok = profile.Load(path);
    if (ok) {
        graphics_->SaveSettings(profile);
        input_->SaveSettings(profile);
        sound_->SaveSettings(profile);
        ok = profile.Save(path);
    }
    if (!ok) {
        Notice::Show(this, wxString::FromUTF8("設定を保存できませんでした：") + wxString::FromUTF8(path));
    }
    return ok;
}

void CStartupDlg::OnBnClickedLaunch(wxCommandEvent&) {
    // The result is ignored: a failed save shows its notice, and the start is still tried.
    SaveAll();
    // The game finds its packs and programs in the working folder, which it inherits; it closes
    // this dialog when it starts.
    std::string program = ownFolder_ + "/QM";
    if (!os::SetWorkingFolder(ownFolder_) || !os::StartProgram(program)) {
        Notice::Show(this,
                     wxString::FromUTF8("ゲームを起動できませんでした：") + wxString::FromUTF8(program));
    }
}

void CStartupDlg::OnBnClickedApply(wxCommandEvent&) {
    SaveAll();
}

void CStartupDlg::OnBnClickedExit(wxCommandEvent&) {
    Finish();
}

// Changes the pages but writes no file here; Apply or Launch does that. The sound numbers are both
// switches on, then music 80, effects 90 and voice 100, which differ from that page's load
// fallbacks.
void CStartupDlg::OnBnClickedDefaults(wxCommandEvent&) {
    graphics_->SetDefaults();
    input_->SetDefaults();
    sound_->SetValues(1, 1, 80, 90, 100);
}

void CStartupDlg::Finish() {
    // EndModal is valid only while ShowModal runs, so a dialog shown any other way is hidden
    // instead.
    if (IsModal()) {
        EndModal(wxID_CANCEL);
    } else {
        Hide();
    }
}

void CStartupDlg::OnClose(wxCloseEvent&) {
    Finish();
}

// Focus inside a page does not count, though focus on the notebook itself does.
bool CStartupDlg::OwnsFocus() const {
    wxWindow* focus = wxWindow::FindFocus();
    return focus == this || focus == tab_ || focus == launch_ || focus == apply_ || focus == exit_ ||
           focus == defaults_;
}

wxButton* CStartupDlg::FocusedButton() const {
    // The language's own cast: wx's macro casts before it has checked the class.
    wxButton* button = dynamic_cast<wxButton*>(wxWindow::FindFocus());
    // IsDescendant accepts buttons on the pages too, so Enter also presses those.
    return button && IsDescendant(button) ? button : nullptr;
}

void CStartupDlg::OnCharHook(wxKeyEvent& event) {
    int key = event.GetKeyCode();
    bool enter = key == WXK_RETURN || key == WXK_NUMPAD_ENTER;
    if (!enter && key != WXK_ESCAPE) {
        event.Skip();
        return;
    }
    // Enter on a focused push button presses it, as in any dialog.
    wxButton* button = enter ? FocusedButton() : nullptr;
    if (button) {
        // Sent through the button's own handler, so whatever was bound to its click runs as for a
        // mouse click.
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
        return;
    }
    // Otherwise Enter and Esc close without saving only from the dialog's own controls; the pages
    // keep them, and on the controller page Esc clears the focused binding.
    if (OwnsFocus()) {
        Finish();
    } else if (key == WXK_ESCAPE) {
        // Reached whichever page is selected, since the current tab is not checked.
        input_->OnCancel();
    }
}

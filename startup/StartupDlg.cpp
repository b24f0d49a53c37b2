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

wxIcon ProgramIcon() {
    wxIcon icon;
    const os::IconImage* image = os::FindIcon(kIconId);
    if (!image) {
        return icon;
    }
    wxImage pixels(image->width, image->height);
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
    CreateControls();
    os::ProfileFile profile;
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

    // The notebook is at least its template size and large enough for its largest page; the
    // buttons sit below it.
    DialogLayout at(this);
    wxSize pages =
        tab_->CalcSizeFromPage(wxSize(std::max({graphics_->GetMinSize().x, input_->GetMinSize().x,
                                                sound_->GetMinSize().x, others_->GetMinSize().x}),
                                      std::max({graphics_->GetMinSize().y, input_->GetMinSize().y,
                                                sound_->GetMinSize().y, others_->GetMinSize().y})));
    wxSize book = at.ToPixels(wxSize(354, 372));
    book.x = std::max(book.x, pages.x);
    book.y = std::max(book.y, pages.y);
    wxPoint origin = at.ToPixels(6, 6);
    tab_->SetSize(wxRect(origin, book));
    int gap = at.ToPixels(wxSize(6, 6)).y;
    int buttonsY = origin.y + book.y + gap;
    int shift = std::max(0, book.x - at.ToPixels(wxSize(354, 0)).x);
    struct {
        wxButton* button;
        int x, width;
    } buttons[] = {{launch_, 114, 48}, {apply_, 168, 48}, {exit_, 228, 50}, {defaults_, 294, 66}};
    int bottom = buttonsY;
    int right = 0;
    for (const auto& b : buttons) {
        at.Place(b.button, b.x, 0, b.width, 18);
        // A button grown for its label pushes the ones after it to the right.
        int x = std::max(b.button->GetPosition().x + shift, right + (right ? gap : 0));
        b.button->Move(x, buttonsY);
        right = x + b.button->GetSize().x;
        bottom = std::max(bottom, buttonsY + b.button->GetSize().y);
    }
    SetClientSize(std::max({origin.x * 2 + book.x, right + origin.x, at.ToPixels(wxSize(367, 0)).x}),
                  std::max(bottom + gap, at.ToPixels(wxSize(0, 407)).y));
    return true;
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

void CStartupDlg::OnBnClickedDefaults(wxCommandEvent&) {
    graphics_->SetDefaults();
    input_->SetDefaults();
    sound_->SetValues(1, 1, 80, 90, 100);
}

void CStartupDlg::Finish() {
    if (IsModal()) {
        EndModal(wxID_CANCEL);
    } else {
        Hide();
    }
}

void CStartupDlg::OnClose(wxCloseEvent&) {
    Finish();
}

bool CStartupDlg::OwnsFocus() const {
    wxWindow* focus = wxWindow::FindFocus();
    return focus == this || focus == tab_ || focus == launch_ || focus == apply_ || focus == exit_ ||
           focus == defaults_;
}

void CStartupDlg::OnCharHook(wxKeyEvent& event) {
    int key = event.GetKeyCode();
    bool closing = key == WXK_ESCAPE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER;
    if (!closing) {
        event.Skip();
        return;
    }
    // Enter and Esc close without saving only from the dialog's own controls; the pages keep
    // them, and on the controller page Esc clears the focused binding.
    if (OwnsFocus()) {
        Finish();
    } else if (key == WXK_ESCAPE) {
        input_->OnCancel();
    }
}

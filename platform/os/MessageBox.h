// Message boxes without an owner window. The text is Shift-JIS as the game holds it.
// Every message is also written to standard error, so headless runs see it; the box itself
// is shown only when a display can be opened and QM_NO_MESSAGEBOX is not set, so tests
// never block on one.
#pragma once

#include <string>

namespace os {

enum MessageBoxKind { kMessageBoxError, kMessageBoxInfo, kMessageBoxWarning };

void ShowMessageBox(const std::string& text, const std::string& caption, MessageBoxKind kind);

// Yes/No question; without a display (or with QM_NO_MESSAGEBOX) the answer is taken from
// QM_MESSAGEBOX_ANSWER ("yes" or "no"), else no.
bool AskYesNo(const std::string& text, const std::string& caption);

}  // namespace os

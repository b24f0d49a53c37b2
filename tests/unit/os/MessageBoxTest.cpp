// Message box text reaches SDL and the terminal as UTF-8, converted from the game's CP932.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/os/MessageBox.h"

TEST(MessageBox, TextIsHandedOnInUtf8) {
    setenv("QM_NO_MESSAGEBOX", "1", 1);
    // The literal is CP932 here, as every text of the game.
    const std::string message = "QM_Pack2.datの読み込みに失敗しました．";
    ASSERT_NE(message, std::string(u8"QM_Pack2.datの読み込みに失敗しました．")) << "built as CP932";
    testing::internal::CaptureStderr();
    os::ShowMessageBox(message, "QUELLMOOR", os::kMessageBoxError);
    std::string shown = testing::internal::GetCapturedStderr();
    unsetenv("QM_NO_MESSAGEBOX");
    EXPECT_EQ(shown, u8"QUELLMOOR: QM_Pack2.datの読み込みに失敗しました．\n");
}

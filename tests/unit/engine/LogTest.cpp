// The log's fallback: a line the log file cannot take (a full disk) reaches standard error,
// in UTF-8 for the terminal.
#include <gtest/gtest.h>

#include <string>

#include "engine/Log.h"

TEST(Log, LinesTheDiskCannotTakeGoToStandardErrorInUtf8) {
    ASSERT_TRUE(OpenLog("/dev/full"));  // every write fails with "no space left"
    testing::internal::CaptureStderr();
    LogPrintf("QM.iniの書き込みに失敗しました．\n");
    std::string shown = testing::internal::GetCapturedStderr();
    CloseLog();
    EXPECT_EQ(shown, u8"QM.iniの書き込みに失敗しました．\r\n");
}

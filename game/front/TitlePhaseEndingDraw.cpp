// Title screen drawing: the ending roll, the results page and the records panels.
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "engine/App.h"
#include "front/TitleConstants.h"
#include "front/TitleDrawing.h"
#include "front/TitlePhase.h"
#include "stage/PlayerStatus.h"

using namespace titlescreen;

namespace {

// DrawRecordsPanel turns a page and a row into one bonus number, 8 * page + row, so this count and
// the page count bound by kBonusPages must agree for that number to stay inside the name table.
const int32_t kBonusNames = 24;
const int32_t kBonusesPerPage = 8;
// The position of a name is also its bit number in bonusBits, so reordering the entries would
// attach saved bonuses to the wrong names.
const char* const kBonusNameTable[kBonusNames] = {
    "イージークリア", "ノーマルクリア", "ハードクリア",       "連戦クリア",   "レベル１クリア",
    "低レベルクリア", "高レベルクリア", "ノーコンティニュー", "ノーダメージ", "マップ全制覇",
    "アイテム全回収", "モノを大事に",   "動物愛護",           "省エネプレイ", "革靴プレイ",
    "連射マスター",   "狙撃マスター",   "拳で語る",           "撃墜王",       "マッハクリア",
    "くじけぬ心",     "緊急回避縛り",   "ジャンプ縛り",       "ブースト縛り"};
// Indexed by unlockNotice - 1, where RecordUnlocks sets 1 to 3 for a notice and -1 for none.
const char* const kUnlockNotices[3] = {
    "シナリオ「ミルテアとセルカ色」ＨＡＲＤ\nシナリオ「決意に染まるユサ色」が\n遊べるようになりました！",
    "シナリオ「決意に染まるユサ色」ＨＡＲＤ\nシナリオ「百戦錬磨のセルカ色」\nシナリオ「一騎当千のユサ色」が\n"
    "遊べるようになりました！",
    "サウンドテストが\nできるようになりました！"};
const char* const kDifficultyAscii[kDifficultyRows] = {"- EASY -", "- NORMAL -", "- HARD -"};
const uint32_t kDifficultyColours[kDifficultyRows] = {0xff40ff40u, 0xffffff40u, 0xffff4040u};
const uint32_t kRecordYellow = 0xffffff00u;
const uint32_t kPanelColour = 0xa0101020u;
const uint32_t kStripeColour = 0x80202040u;
const uint32_t kLockedBonusColour = 0x80808080u;

// A colour whose own alpha is scaled by a (0..255).
uint32_t Faded(uint32_t colour, int32_t a) {
    // The colour's own alpha is a ceiling: kPanelColour has 0xa0 (160), so with a = 128 the result
    // is 160 * 128 / 255 = 80. The arithmetic is unsigned so that shifting a large alpha into the
    // top bit is well defined.
    uint32_t own = colour >> 24;
    return (colour & 0xffffffu) | ((own * static_cast<uint32_t>(ClampAlpha(a)) / 255u) << 24);
}

// "%2d:%02d:%02d" of minutes, seconds and hundredths; dashes for no time or one too large to convert.
void FormatTime(double ms, char* out, size_t size) {
    // Converting a double that does not fit into int32_t is undefined, so the range is tested
    // before the cast.
    const double kMaxHundredths = 2147483647.0;
    if (!std::isfinite(ms) || ms <= 0.0 || ms / 10.0 >= kMaxHundredths) {
        snprintf(out, size, "--:--:--");
        return;
    }
    // Fractions are cut off, not rounded: 83456 ms gives 8345 hundredths, shown as " 1:23:45".
    // Minutes have no upper wrap into hours, and a positive time under 10 ms shows as zero, not as
    // dashes.
    int32_t hundredths = static_cast<int32_t>(ms / 10.0);
    snprintf(out, size, "%2d:%02d:%02d", hundredths / 6000, (hundredths / 100) % 60, hundredths % 100);
}

void OutlinedText(const char* text, float x, float y, uint32_t colour, uint32_t outline) {
    static const int kAround[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    // The eight shifted copies must come first, as the final copy in the text colour has to lie on
    // top of them.
    for (const auto& o : kAround) {
        DrawTitleText(text, x + o[0], y + o[1], outline);
    }
    DrawTitleText(text, x, y, colour);
}

}  // namespace

// Every position comes from the counter alone, one pixel up per tick, so when UpdateEndingRoll
// adds its hurry step the roll simply moves faster. Any state other than the fade-in and the roll
// is drawn as the fade-out.
void TitlePhase::DrawEnding() {
    int32_t c = counter;
    Sprite(texBGED, 0, 0, {0, 0, kScreenWidth, kScreenHeight}, kWhite);
    if (state == kTitleEndingRoll) {
        // The strip enters at y = 736 when c is 384 and has fully passed the top by c = 2144,
        // where y is -1024. The next strip trails it by 996 pixels.
        if (c >= 384 && c < 2432)
            Sprite(texEDRoll[0], 128, static_cast<float>(1120 - c), {0, 0, 1024, 1024}, kWhite);
        if (c >= 1408 && c < 3456)
            Sprite(texEDRoll[1], 128, static_cast<float>(2116 - c), {0, 0, 1024, 1024}, kWhite);
        if (c >= 2304 && c < 4480)
            Sprite(texEDRoll[2], 128, static_cast<float>(3112 - c), {0, 0, 1024, 608}, kWhite);
        if (c >= 2944) {
            // The closing picture, cut from the lower part of the third texture, rises with the
            // roll until c = 3700 and then rests at y = 264.
            int32_t y = 3964 - c < 264 ? 264 : 3964 - c;
            Sprite(texEDRoll[2], 128, static_cast<float>(y), {0, 640, 1024, 192}, kWhite);
        }
    } else if (state == kTitleEndingFadeIn) {
        DrawTitleRect(0, 0, kScreenWidth, kScreenHeight, BlackAlpha(255 - 4 * c));
    } else {
        // This must repeat the resting place used in the roll, or the picture would jump when the
        // fade begins.
        Sprite(texEDRoll[2], 128, 264, {0, 640, 1024, 192}, kWhite);
        DrawTitleRect(0, 0, kScreenWidth, kScreenHeight, BlackAlpha(4 * c));
    }
}

void TitlePhase::DrawResults() {
    int32_t c = counter;
    if (!gApp->status) {
        return;
    }
    // In the fade-out the counter measures the fade itself, so it can no longer tell which lines
    // have been revealed; all of them are shown.
    bool all = state == kTitleResultsFadeOut;
    int32_t d = gApp->status->difficulty;
    if (d >= 0 && d < kDifficultyRows) {
        DrawTitleAscii(kDifficultyAscii[d], 256, 168, 48, kDifficultyColours[d]);
    }
    char text[32];
    if (all || c >= kResultsScoreTick) {
        DrawTitleAscii("SCORE :", 384, 224, 40, kWhite);
        snprintf(text, sizeof text, "%8" PRId64, gApp->status->score);
        DrawTitleAscii(text, 656, 224, 40, kWhite);
        if (scoreRecordFlag)
            DrawTitleAscii("RECORD!!", 880, 232, 32, kRecordYellow);
    }
    // Strictly later than the tick: UpdateResults calls RecordTime when the counter equals it and
    // increments afterwards, so at equality clearTime may not be filled yet.
    if (all || c > kResultsTimeTick) {
        DrawTitleAscii("TIME  :", 384, 274, 40, kWhite);
        FormatTime(clearTime, text, sizeof text);
        DrawTitleAscii(text, 656, 274, 40, kWhite);
        if (timeRecordFlag)
            DrawTitleAscii("RECORD!!", 880, 282, 32, kRecordYellow);
    }
    if (all || c > kResultsUnlockTick) {
        if (unlockNotice >= 1 && unlockNotice <= 3) {
            // The second notice has four lines of text, so it starts 24 pixels higher than the
            // others.
            DrawTitleText(kUnlockNotices[unlockNotice - 1], 320, unlockNotice == 2 ? 456.0f : 480.0f, kWhite);
        }
        Sprite(gApp->texBaseUI, 640, 656, kLegendGlyphMove, kWhite);
        Sprite(gApp->texBaseUI, 668, 656, {704, 704, 64, 32}, kWhite);
    }
    if (all) {
        DrawTitleRect(0, 0, kScreenWidth, kScreenHeight, BlackAlpha(8 * c));
    }
}

void TitlePhase::DrawRecords() {
    int32_t a = SectionAlpha(kSectionRecords);
    if (a < 0) {
        return;
    }
    // The remainder is the tick within the current cursor move, and a cursorAnim of 0 means that
    // no move has been started. The old panel fades out as the new one fades in, their alphas
    // adding up to about a.
    int32_t t = cursorAnim % 64;
    if (state == kTitleRecords && cursorAnim != 0 && t < kAnimTicks) {
        DrawRecordsPanel(prevRecordsEntry, recordsPage, a * (kAnimTicks - t) / kAnimTicks);
        DrawRecordsPanel(recordsEntry, recordsPage, a * t / kAnimTicks);
    } else if (state == kTitleRecordsPage) {
        // A page turn keeps the entry and cross-fades the two pages instead, driven by the state's
        // counter. Multiplying before dividing keeps the integer fraction from collapsing to 0.
        DrawRecordsPanel(recordsEntry, prevRecordsPage,
                         a * (kRecordsPageTicks - counter) / kRecordsPageTicks);
        DrawRecordsPanel(recordsEntry, recordsPage, a * counter / kRecordsPageTicks);
    } else {
        DrawRecordsPanel(recordsEntry, recordsPage, a);
    }
    uint32_t col = Alpha(a);
    // The bonus row has a third legend between the other two, so the group starts further left to
    // keep the 208 pixel spacing.
    if (recordsEntry == kRecordsBonusRow) {
        Sprite(gApp->texBaseUI, 352, 656, kLegendGlyphOK, col);
        Sprite(gApp->texBaseUI, 380, 656, kLegendCaptionOK, col);
        Sprite(gApp->texBaseUI, 560, 656, {32, 640, 32, 32}, col);
        Sprite(gApp->texBaseUI, 588, 656, {512, 672, 192, 32}, col);
        Sprite(gApp->texBaseUI, 768, 656, kLegendGlyphBack, col);
        Sprite(gApp->texBaseUI, 796, 656, kLegendCaptionBack, col);
    } else {
        Sprite(gApp->texBaseUI, 496, 656, kLegendGlyphOK, col);
        Sprite(gApp->texBaseUI, 524, 656, kLegendCaptionOK, col);
        Sprite(gApp->texBaseUI, 704, 656, kLegendGlyphBack, col);
        Sprite(gApp->texBaseUI, 732, 656, kLegendCaptionBack, col);
    }
}

void TitlePhase::DrawRecordsPanel(int32_t entry, int32_t page, int32_t alpha) {
    const PlayerStatus* status = gApp->status;
    // A panel with alpha 0, as at the first tick of a cross-fade, or of an entry still locked is
    // skipped entirely.
    if (!status || alpha <= 0 || !RecordsEntryOpen(status->clearFlags, entry)) {
        return;
    }
    uint32_t white = Alpha(alpha);
    char text[32];
    if (entry < kScenarios) {
        for (int32_t d = 0; d < kDifficultyRows; ++d) {
            float y = static_cast<float>(192 * d);
            DrawTitleRect(560, 96 + y, 704, 160, Faded(kPanelColour, alpha));
            DrawTitleAscii(kDifficultyAscii[d], 576, 104 + y, 48, Faded(kDifficultyColours[d], alpha));
            DrawTitleAscii("BEST SCORE :", 624, 160 + y, 40, white);
            int64_t best = status->bestScore[entry][d];
            // A best score of 0 means no record, the same reading ScoreBeats uses when it stores
            // one.
            if (best > 0) {
                snprintf(text, sizeof text, "%8" PRId64, best);
            } else {
                snprintf(text, sizeof text, "--------");
            }
            DrawTitleAscii(text, 896, 160 + y, 40, white);
            DrawTitleAscii("BEST TIME  :", 624, 210 + y, 40, white);
            FormatTime(status->bestTime[entry][d], text, sizeof text);
            DrawTitleAscii(text, 896, 210 + y, 40, white);
        }
        return;
    }
    // This check keeps the indexes into the name table and bonusBits in range.
    if (page < 0 || page >= kBonusPages) {
        return;
    }
    DrawTitleRect(560, 112, 704, 460, Faded(kPanelColour, alpha));
    // The stripes lie behind every second row: k = 0 gives y = 174, just below row 1, whose text
    // starts at 172.
    for (int32_t k = 0; k < 4; ++k) {
        DrawTitleRect(560, static_cast<float>(174 + 112 * k), 704, 48, Faded(kStripeColour, alpha));
    }
    snprintf(text, sizeof text, "PAGE : %d/3", page + 1);
    DrawTitleAscii(text, 1024, 608, 40, white);
    for (int32_t i = 0; i < kBonusesPerPage; ++i) {
        int32_t b = kBonusesPerPage * page + i;
        float y = static_cast<float>(116 + 56 * i);
        // The bits are packed 32 to a word. Page 2, row 3 gives b = 19, which is bit 19 of word 0.
        bool earned = (status->bonusBits[b / 32] >> (b % 32)) & 1u;
        if (earned) {
            OutlinedText(kBonusNameTable[b], 584, y, white, BlackAlpha(alpha));
        } else {
            // A bonus not yet earned shows the locked label in place of its name, with its outline
            // at half strength.
            OutlinedText(kLockedLabel, 584, y, Faded(kLockedBonusColour, alpha), BlackAlpha(alpha / 2));
        }
    }
}

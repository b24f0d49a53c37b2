// Title screen drawing: the lists of the menu screen with their cursor icon, the help strip and
// the button legends.
#include <cstdio>

#include "engine/App.h"
#include "front/TitleConstants.h"
#include "front/TitleDrawing.h"
#include "front/TitlePhase.h"
#include "stage/PlayerStatus.h"

using namespace titlescreen;

namespace {

// The shadow takes the row's colour at alpha 128 and is drawn first, two pixels down and right, so
// the black text stays readable over it.
void Label(const char* text, float x, float y, uint32_t rowColour) {
    DrawTitleText(text, x + 2, y + 2, WithAlpha(rowColour, 128));
    DrawTitleText(text, x, y, kBlack);
}

// Fraction 0..1 of the collapse of a list into its heading.
float Collapse(bool collapsing, bool expanding, bool collapsed, int32_t c) {
    // The count is capped so that a transition lasting longer than kCollapseTicks holds its final
    // value. The cast is needed because integer division would give 0 until the very end.
    float f = (c < kCollapseTicks ? c : kCollapseTicks) / static_cast<float>(kCollapseTicks);
    if (collapsing)
        return f;
    if (expanding)
        return 1.0f - f;
    // Outside both transitions the list is either fully folded or fully open, whatever the counter
    // says.
    return collapsed ? 1.0f : 0.0f;
}

// The debug row comes last, so DrawLists hides it merely by using the shorter row count. Labels
// and help texts share one index and must be kept in the same order.
const char* const kMainLabels[kMainRowsDebug] = {"はじめから", "つづきから", "実績",
                                                 "コンフィグ", "終了",       "デバッグプレイ"};
const char* const kMainHelp[kMainRowsDebug] = {
    "ゲームをはじめからプレイします",     "ゲームをつづきからプレイします",
    "今までの実績を見ることができます",   "設定を変更することができます",
    "「ＱＵＥＬＬＭＯＯＲ」を終了します", "デバッグプレイを行います"};
// The index is the scenario number of FinishedScenario: 0 and 1 for the two heroines' stories, 2
// and 3 for their boss rushes. The unlock tests and the stored records depend on this order.
const char* const kScenarioLabels[kScenarios] = {"「ミルテアとセルカ色」", "「決意に染まるユサ色」",
                                                 "「百戦錬磨のセルカ色」", "「一騎当千のユサ色」"};
const char* const kScenarioHelp[kScenarios] = {
    "セルカがさらわれた弟のルドーを助けに行くシナリオです", "ユサが父親の企みを止めに行くシナリオです",
    "「ミルテアのセルカ色」のボスと連続戦闘を行います", "「決意に染まるユサ色」のボスと連続戦闘を行います"};
const char* const kDifficultyLabels[kDifficultyRows] = {"ＥＡＳＹ", "ＮＯＲＭＡＬ", "ＨＡＲＤ"};
const char* const kDifficultyHelp[kDifficultyRows] = {
    "やさしめで初心者向けに設計されています", "標準的な難易度です", "一度クリアしている方におすすめです"};
const char* const kSettingsLabels[kSettingsRows] = {"グラフィックの設定", "カメラ操作の設定",
                                                    "サウンドの設定"};
const char* const kSettingsHelp[kSettingsRows] = {"グラフィックに関する設定を行います",
                                                  "カメラ操作に関する設定を行います",
                                                  "サウンドに関する設定を行います"};

// The first four rows use the scenario numbers, which DrawRecordsPanel takes directly as the first
// index of the best scores and times; the bonus list follows them.
const char* const kRecordsLabels[kRecordsRows] = {"「ミルテアとセルカ色」", "「決意に染まるユサ色」",
                                                  "「百戦錬磨のセルカ色」", "「一騎当千のユサ色」",
                                                  "取得クリアボーナス"};
const char* const kRecordsHelp[kRecordsRows] = {
    "シナリオ「ミルテアとセルカ色」のベストスコアです", "シナリオ「決意に染まるユサ色」のベストスコアです",
    "シナリオ「百戦錬磨のセルカ色」のベストスコアです", "シナリオ「一騎当千のユサ色」のベストスコアです",
    "これまでに取得したクリアボーナス一覧です"};

}  // namespace

void DrawAnimatedIcon(float x, float y, uint32_t colour, int32_t n) {
    if (!gApp->graphics) {
        return;
    }
    // Each cell lasts three ticks. C++ gives a negative remainder for a negative n, so kIconCells
    // is added before the second remainder: n = -4 selects the last cell instead of one left of
    // the strip.
    int32_t cell = ((n / 3) % kIconCells + kIconCells) % kIconCells;
    Rect source = {kIconCellWidth * cell, kIconStripY, kIconCellWidth, kIconCellHeight};
    Sprite(gApp->texBaseUI, x, y, source, colour);
}

// Draws one list from a view filled in by DrawLists. The view's collapse moves the rows vertically
// between their places and a shared heading, while the cursor move only shifts them sideways.
void TitlePhase::DrawList(const TitleListView& list) {
    int32_t t = cursorAnim % 64;
    // Only the live list plays the cursor move. A list that is sliding or folded keeps its
    // selected row at the resting shift, even if cursorAnim still holds a recent move.
    bool animating = list.live && cursorAnim != 0 && t < kAnimTicks;
    auto drawRow = [&](int32_t i) {
        float shift = 0;
        if (animating) {
            // The newly selected row speeds up outward, with shifts of 0, 2, 10, 22, 40 and 62 for
            // t = 0 to 5, and would reach 90 at t = 6. The previous row runs the same curve
            // backwards. The literal 6 has to match kAnimTicks, and kSelectedShift has to be 90,
            // for the ends to join without a jump.
            if (i == list.selected)
                shift = t * t * 5 / 2;
            else if (i == list.previous)
                shift = (6 - t) * (6 - t) * 5 / 2;
        } else if (i == list.selected) {
            shift = kSelectedShift;
        }
        float x = list.x + shift;
        // At collapse 0 row i sits at 184 + kRowPitch * i. At collapse 1 the row terms cancel and
        // every row lands on y = 72, which forms the heading.
        float y = (184 + kRowPitch * i) + list.collapse * (-kRowPitch * i - 112);
        // The plate takes the row colour too: a closed row's grey plate sets it apart from the
        // open rows, whose labels are the same black.
        Sprite(gApp->texBaseUI, x - 90, y, list.plate, list.colours[i]);
        Label(list.labels[i], x + 40, y + 8, list.colours[i]);
    };
    // The selected row is left for last because folded rows cover one another, and the heading
    // must show the selection. A selection outside the list just leaves no row highlighted.
    for (int32_t i = 0; i < list.rows; ++i) {
        if (i != list.selected)
            drawRow(i);
    }
    if (list.selected >= 0 && list.selected < list.rows)
        drawRow(list.selected);
}

// Draws each list that belongs to the current state, parents before children, and then one icon.
// Parent and child can both be visible, one folded into a heading; later blocks overwrite iconRow,
// so the deepest list decides where the icon goes.
void TitlePhase::DrawLists() {
    int32_t c = counter;
    // The tests below treat state values as ordered ranges, so adding or moving an enumerator can
    // make a list appear or vanish in the wrong states.
    int32_t s = state;
    // Without a player status nothing counts as cleared, and the unlock tests below run on empty
    // flags.
    uint32_t flags = gApp->status ? gApp->status->clearFlags : 0;
    int32_t t = cursorAnim % 64;
    bool anim = cursorAnim != 0 && t < kAnimTicks;
    float iconX = 0;
    float iconRow = 0;
    auto animatedRow = [&](int32_t current, int32_t previous) {
        // Moves the icon evenly between rows: from row 1 to row 3 at t = 3 it is (1 * 3 + 3 * 3) /
        // 6 = 2. This divisor, too, is tied to kAnimTicks.
        return anim ? (previous * (6 - t) + current * t) / 6.0f : static_cast<float>(current);
    };

    // The main menu, collapsing into the heading of the sub-screens.
    bool mainShown = (s >= kTitleMenuSlideIn && s <= kTitleBackToScenario) ||
                     (s >= kTitleToDebug && s <= kTitleFadeOutDebug) ||
                     (s >= kTitleToRecords && s <= kTitleRecordsPage) ||
                     (s >= kTitleToSettings && s <= kTitleFadeFromConfig);
    if (mainShown) {
        TitleListView main;
        main.rows = gApp->debugMode ? kMainRowsDebug : kMainRows;
        main.selected = mainCursor;
        main.previous = prevMainCursor;
        main.live = s == kTitleMainMenu;
        main.plate = kPlateMain;
        // The list starts off to the left and slows down as it arrives, since the offset is the
        // square of the ticks left. The minus applies to the first factor, so the product is never
        // positive.
        main.x = s == kTitleMenuSlideIn ? -(kSlideInTicks - c) * (kSlideInTicks - c) / 2.0f : 0;
        bool onMain = s == kTitleMenuSlideIn || s == kTitleFadeToBlack || s == kTitleMainMenu;
        // The menu folds while a sub-screen is being entered and unfolds on the way back; in the
        // remaining sub-screen states it stays folded as the heading.
        main.collapse = Collapse(LeavesMain(s), ReturnsToMain(s), !onMain, c);
        for (int32_t i = 0; i < main.rows; ++i) {
            main.labels[i] = kMainLabels[i];
            // Continue is greyed without a save to load, but keeps its row so that the indexes
            // stay the same.
            main.colours[i] = (i == kMainContinue && !hasContinueFile) ? kGreyRow : kWhite;
        }
        DrawList(main);
        // Only here does the icon follow the list's horizontal slide. For the sub-lists iconX
        // stays 0 and the icon moves by row alone.
        if (onMain) {
            iconX = main.x;
            iconRow = main.live ? animatedRow(mainCursor, prevMainCursor) : mainCursor;
        }
    }

    // The scenario list, itself collapsing into the heading of the difficulty list.
    if (s >= kTitleToScenario && s <= kTitleFadeOutRun) {
        TitleListView list;
        list.rows = kScenarios;
        list.selected = scenarioCursor;
        list.previous = prevScenarioCursor;
        list.live = s == kTitleScenarioList;
        list.plate = kPlateScenario;
        // Entering eases to a stop at x = 0; leaving starts gently and speeds up, for example -150
        // at c = 10 and -600 at c = 20.
        list.x = s == kTitleToScenario ? -1.5f * (kStepTicks - c) * (kStepTicks - c)
                                       : (s == kTitleBackToMain ? -1.5f * c * c : 0);
        // The same folding as the main menu, one level deeper: the chosen scenario becomes the
        // heading of the difficulty list and remains so while the run fades out.
        list.collapse = Collapse(s == kTitleToDifficulty, s == kTitleBackToScenario,
                                 s == kTitleDifficultyList || s == kTitleFadeOutRun, c);
        for (int32_t i = 0; i < kScenarios; ++i) {
            bool open = ScenarioUnlocked(flags, i);
            // A locked scenario keeps its place in the list but shows neither its name nor,
            // through BuildHelpText, its description.
            list.labels[i] = open ? kScenarioLabels[i] : kLockedLabel;
            list.colours[i] = open ? kWhite : kGreyRow;
        }
        DrawList(list);
        // The states shared with the difficulty list are left out, because the next block sets the
        // icon row for them.
        if (s == kTitleScenarioList) {
            iconRow = animatedRow(scenarioCursor, prevScenarioCursor);
        } else if (s == kTitleToScenario || s == kTitleBackToMain) {
            iconRow = Blend(mainCursor, scenarioCursor, s == kTitleToScenario);
        }
    }

    // The difficulty list.
    if (s >= kTitleToDifficulty && s <= kTitleFadeOutRun) {
        TitleListView list;
        list.rows = kDifficultyRows;
        list.selected = difficultyCursor;
        list.previous = prevDifficultyCursor;
        list.live = s == kTitleDifficultyList;
        list.plate = kPlateDifficulty;
        list.x = s == kTitleToDifficulty ? -1.5f * (kStepTicks - c) * (kStepTicks - c)
                                         : (s == kTitleBackToScenario ? -1.5f * c * c : 0);
        for (int32_t i = 0; i < kDifficultyRows; ++i) {
            list.labels[i] = kDifficultyLabels[i];
            // Whether a difficulty is open depends on the scenario chosen before it, so the same
            // row can be white under one scenario and grey under another.
            list.colours[i] = DifficultyUnlocked(flags, scenarioCursor, i) ? kWhite : kGreyRow;
        }
        DrawList(list);
        if (s == kTitleDifficultyList || s == kTitleFadeOutRun) {
            iconRow = animatedRow(difficultyCursor, prevDifficultyCursor);
        } else {
            // Only the two transitions between scenario and difficulty get here, so the icon
            // travels between the cursors of both lists.
            iconRow = Blend(scenarioCursor, difficultyCursor, s == kTitleToDifficulty);
        }
    }

    // The debug checkpoints.
    if (s >= kTitleToDebug && s <= kTitleFadeOutDebug) {
        TitleListView list;
        list.rows = kDebugVisibleRows;
        list.selected = debugRow;
        list.previous = prevDebugRow;
        list.live = s == kTitleDebugList;
        list.plate = kPlateDebug;
        list.x = s == kTitleToDebug ? -1.5f * (kStepTicks - c) * (kStepTicks - c)
                                    : (s == kTitleBackFromDebug ? -1.5f * c * c : 0);
        for (int32_t i = 0; i < kDebugVisibleRows; ++i) {
            // The list is a window on a longer table: with debugScroll = 5, row 2 shows checkpoint
            // 7. Rows past either end of the table get an empty label.
            int32_t k = debugScroll + i;
            list.labels[i] = (k >= 0 && k < kDebugCheckpoints) ? kDebugCheckpointTable[k].label : "";
            list.colours[i] = kWhite;
        }
        DrawList(list);
        // The icon follows debugRow, the row within the window, and not the checkpoint number,
        // which may lie far below the screen.
        iconRow = (s == kTitleDebugList || s == kTitleFadeOutDebug)
                      ? animatedRow(debugRow, prevDebugRow)
                      : Blend(mainCursor, debugRow, s == kTitleToDebug);
    }

    // The settings sub-menu.
    if (s >= kTitleToSettings && s <= kTitleFadeFromConfig) {
        TitleListView list;
        list.rows = kSettingsRows;
        list.selected = settingsCursor;
        list.previous = prevSettingsCursor;
        list.live = s == kTitleSettings;
        list.plate = kPlateSettings;
        // The factor of 2 makes this list start further out than the others and cover more
        // distance in the same ticks.
        list.x = s == kTitleToSettings ? -2.0f * (kStepTicks - c) * (kStepTicks - c)
                                       : (s == kTitleBackFromSettings ? -2.0f * c * c : 0);
        for (int32_t i = 0; i < kSettingsRows; ++i) {
            list.labels[i] = kSettingsLabels[i];
            list.colours[i] = kWhite;
        }
        DrawList(list);
        iconRow = (s == kTitleToSettings || s == kTitleBackFromSettings)
                      ? Blend(mainCursor, settingsCursor, s == kTitleToSettings)
                      : animatedRow(settingsCursor, prevSettingsCursor);
    }

    // The records list.
    if (s >= kTitleToRecords && s <= kTitleRecordsPage) {
        TitleListView list;
        list.rows = kRecordsRows;
        list.selected = recordsEntry;
        list.previous = prevRecordsEntry;
        list.live = s == kTitleRecords;
        list.plate = kPlateScenario;
        list.x = s == kTitleToRecords ? -1.5f * (kStepTicks - c) * (kStepTicks - c)
                                      : (s == kTitleBackFromRecords ? -1.5f * c * c : 0);
        for (int32_t i = 0; i < kRecordsRows; ++i) {
            bool open = RecordsEntryOpen(flags, i);
            list.labels[i] = open ? kRecordsLabels[i] : kLockedLabel;
            list.colours[i] = open ? kWhite : kGreyRow;
        }
        DrawList(list);
        // The page-turning state counts as part of the list here, so the icon stays on its row
        // while the bonus pages cross-fade.
        iconRow = (s == kTitleToRecords || s == kTitleBackFromRecords)
                      ? Blend(mainCursor, recordsEntry, s == kTitleToRecords)
                      : animatedRow(recordsEntry, prevRecordsEntry);
    }

    // Drawn after all the lists so that no plate covers it, 8 pixels above its row's y. It runs on
    // titleFrameCounter, so the animation does not restart when a state resets its counter.
    DrawAnimatedIcon(iconX, 176 + kRowPitch * iconRow, kWhite, titleFrameCounter);
}

float TitlePhase::Blend(int32_t leftRow, int32_t enteredRow, bool entering) const {
    // Entering: from the row being left toward the row being entered; returning: the reverse.
    float f = (counter < kCollapseTicks ? counter : kCollapseTicks) / static_cast<float>(kCollapseTicks);
    // On the way back the child's row is the starting point. With leftRow 0 and enteredRow 2,
    // halfway gives 1 in both directions.
    float from = entering ? static_cast<float>(leftRow) : static_cast<float>(enteredRow);
    float to = entering ? static_cast<float>(enteredRow) : static_cast<float>(leftRow);
    return from + (to - from) * f;
}

// Chooses the text by section, then by cursor. While a sub-screen is closing it already shows the
// help of the row being returned to, so the text does not change again on arrival. Locked rows and
// sections not handled here leave it empty.
void TitlePhase::BuildHelpText() {
    const char* help = "";
    uint32_t flags = gApp->status ? gApp->status->clearFlags : 0;
    switch (SectionOf(state)) {
        case kSectionMain:
            if (mainCursor >= 0 && mainCursor < kMainRowsDebug)
                help = kMainHelp[mainCursor];
            break;
        case kSectionScenario:
            if (state == kTitleBackToMain) {
                // The cursor is checked before it is used as an index, and row 0 stands in for a
                // value outside the table.
                help = kMainHelp[mainCursor >= 0 && mainCursor < kMainRowsDebug ? mainCursor : 0];
            } else if (scenarioCursor >= 0 && scenarioCursor < kScenarios &&
                       ScenarioUnlocked(flags, scenarioCursor)) {
                help = kScenarioHelp[scenarioCursor];
            }
            break;
        case kSectionDifficulty:
            if (state == kTitleBackToScenario) {
                if (scenarioCursor >= 0 && scenarioCursor < kScenarios &&
                    ScenarioUnlocked(flags, scenarioCursor)) {
                    help = kScenarioHelp[scenarioCursor];
                }
            } else if (difficultyCursor >= 0 && difficultyCursor < kDifficultyRows) {
                help = kDifficultyHelp[difficultyCursor];
            }
            break;
        case kSectionDebug: {
            // The same sum as in DrawLists, so the help always belongs to the checkpoint whose
            // label is highlighted.
            int32_t k = debugScroll + debugRow;
            if (state == kTitleBackFromDebug) {
                help = kMainHelp[kMainDebug];
            } else if (k >= 0 && k < kDebugCheckpoints) {
                help = kDebugCheckpointTable[k].help;
            }
            break;
        }
        case kSectionRecords:
            if (state == kTitleBackFromRecords) {
                help = kMainHelp[kMainRecords];
            } else if (RecordsEntryOpen(flags, recordsEntry)) {
                help = kRecordsHelp[recordsEntry];
            }
            break;
        case kSectionSettings:
            if (state == kTitleBackFromSettings) {
                help = kMainHelp[kMainSettings];
            } else if (settingsCursor >= 0 && settingsCursor < kSettingsRows) {
                help = kSettingsHelp[settingsCursor];
            }
            break;
        default:
            break;
    }
    // Passing the text as an argument keeps a percent sign in it from being read as a format, and
    // the size limits the copy to the buffer.
    snprintf(helpText, sizeof helpText, "%s", help);
}

void TitlePhase::DrawHelpStrip() {
    BuildHelpText();
    // On the first slide-in the strip fades in at 8 per tick, reaching 248 at counter 31; in later
    // states it is fully opaque.
    int32_t a = state == kTitleMenuSlideIn ? 8 * counter : 255;
    Sprite(gApp->texBaseUI, 0, 44, kHelpBand, Alpha(a));
    Sprite(gApp->texBaseUI, -32, 16, kHelpCap, Alpha(a));
    static const int kOutline[8][2] = {{-2, -2}, {0, -2}, {2, -2}, {-2, 0}, {2, 0}, {-2, 2}, {0, 2}, {2, 2}};
    // Each pass lays the outline and then the text over it, so the text ends on top. With alpha
    // blending, the repeated passes make the partly transparent edges of the glyphs denser.
    for (int pass = 0; pass < 4; ++pass) {
        for (const auto& o : kOutline) {
            DrawTitleText(helpText, 160.0f + o[0], 14.0f + o[1], BlackAlpha(a));
        }
        DrawTitleText(helpText, 160, 14, Alpha(a));
    }
}

void TitlePhase::DrawLegends() {
    Section own = SectionOf(state);
    int32_t mainAlpha = SectionAlpha(kSectionMain);
    // A negative alpha means the section is not on screen. The main menu has no parent to return
    // to, so its legend has no back button.
    if (mainAlpha >= 0) {
        uint32_t col = Alpha(mainAlpha);
        Sprite(gApp->texBaseUI, 512, 656, kLegendGlyphOK, col);
        Sprite(gApp->texBaseUI, 540, 656, kLegendCaptionOK, col);
        Sprite(gApp->texBaseUI, 720, 656, kLegendGlyphMove, col);
        Sprite(gApp->texBaseUI, 748, 656, kLegendCaptionMove, col);
    }
    // These three sections share one layout. The records screen draws its own legends in
    // DrawRecords, because its set of buttons changes with the row.
    for (int32_t s : {kSectionScenario, kSectionDifficulty, kSectionSettings}) {
        int32_t a = SectionAlpha(s);
        // One legend for the scenario and difficulty screens: the stronger of the two while they swap.
        if (a < 0 || (s == kSectionScenario && own == kSectionDifficulty)) {
            continue;
        }
        // With difficulty at 85 and scenario at 170 the shared legend is drawn once at 170, so it
        // does not dip to the weaker value or blend twice during the swap.
        if (s == kSectionDifficulty && SectionAlpha(kSectionScenario) > a) {
            a = SectionAlpha(kSectionScenario);
        }
        uint32_t col = Alpha(a);
        Sprite(gApp->texBaseUI, 448, 656, kLegendGlyphOK, col);
        Sprite(gApp->texBaseUI, 476, 656, kLegendCaptionOK, col);
        Sprite(gApp->texBaseUI, 656, 656, kLegendGlyphMove, col);
        Sprite(gApp->texBaseUI, 684, 656, kLegendCaptionMove, col);
        Sprite(gApp->texBaseUI, 768, 656, kLegendGlyphBack, col);
        Sprite(gApp->texBaseUI, 796, 656, kLegendCaptionBack, col);
    }
}

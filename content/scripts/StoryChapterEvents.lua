-- The events of the story chapters 2 to 6, joined after each chapter's settings
-- (content/scripts/ChapterNN.lua) and StageEvents.lua into its Chapter/<N>/Event.lua. The
-- last chapters 5 and 6 join LastChapterEvents.lua and ArenaEvents.lua after them.

-- The heroine's voice slot the chapters' lines are loaded into: her play script keeps the low
-- slots for her own cries (Heroine.lua), so a hit never replays the chapter's line.
EVENT_VOICE = 16

-- Whether the opening is the quick way to the ending: only the last chapters offer one.
function QuickStart()
	return false
end

-- The opening: her voice and mouth with her line, until the player confirms; then the
-- chapter's logo. From a continue point play starts at once. A quick start shows its line
-- without waiting for the player and clears the chapter by itself QUICK_FRAMES frames later.
function ev_Load(step)
	AllowEventSkip(EVENT_SEEN)
	if step == 0 then
		PlaceHeroine()
		if GetContinueFlag() ~= 0 then
			Mode(0)
			return 1, 0
		end
		SetVoice(0, EVENT_VOICE, "Voice01")
		Voice(0, EVENT_VOICE)
		RipSync(0, "aiueoaiuen")
		if QuickStart() then
			Text(QUICK[GetNowCharacter() + 1])
			return 0, 100
		end
		Text(OPENING[GetNowCharacter() + 1])
		return 0, 1
	end
	if step >= 100 then
		if step - 100 >= QUICK_FRAMES then
			ClearText()
			StageClear()
			return 1, 0
		end
		return 0, step + 1
	end
	return AfterConfirm(step, function()
		StopRipSync(0)
		SetEventSkip(EVENT_SEEN)
		StageLogo(LOGO)
		Mode(0)
	end)
end

-- The end of the way (the trigger, or the boss's fall): the story flags of the chapter, the
-- heroine's last line, then the result tally.
function ev_7(step)
	if STOP_X then
		HoldHeroine(STOP_X)
	end
	if step == 0 then
		for _, f in ipairs(FLAGS) do
			SetFlag(f, 1)
		end
		ResetAllBoss(0)
		Text(CLEAR_TEXT[GetNowCharacter() + 1])
		return 0, 1
	end
	return AfterConfirm(step, StageClear)
end

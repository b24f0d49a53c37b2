-- The events of the last story chapters 5 and 6, joined after each chapter's settings
-- (content/scripts/ChapterNN.lua) and StageEvents.lua into its Chapter/<N>/Event.lua.

-- A start from the debug list's first checkpoint of this chapter (flag 1006, set by chapter
-- 4's end, is clear) is the quick way to the ending: her line shows without waiting for the
-- player and the chapter is cleared by itself QUICK_FRAMES frames later.
QUICK_FRAMES = 180

function QuickStart()
	return GetContinueFlag() == 0 and GetFlag(1006) == 0
end

-- The opening: her voice and mouth with her line, until the player confirms; then the
-- chapter's logo. From a continue point play starts at once.
function ev_Load(step)
	AllowEventSkip(EVENT_SEEN)
	if step == 0 then
		PlaceHeroine()
		if GetContinueFlag() ~= 0 then
			Mode(0)
			return 1, 0
		end
		SetVoice(0, 0, "Voice01")
		Voice(0, 0)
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
	if WaitText() == 1 then
		ClearText()
		StopRipSync(0)
		SetEventSkip(EVENT_SEEN)
		StageLogo(LOGO)
		Mode(0)
		return 1, 0
	end
	return 0, step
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
	if WaitText() == 1 then
		ClearText()
		StageClear()
		return 1, 0
	end
	return 0, step
end

-- The arena's edge: she is held where the boss will come to her, and its name is announced.
function ev_6(step)
	HoldHeroine(ARENA_X)
	if step == 0 then
		Text(BOSS_TITLE .. "Ç™ÅAÇ†ÇÁÇÌÇÍÇΩÅI@")
		return 0, 1
	end
	if WaitText() == 1 then
		ClearText()
		Mode(0)
		return 1, 0
	end
	return 0, step
end

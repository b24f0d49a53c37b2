-- The events of chapters 2 to 4, joined after each chapter's settings
-- (content/scripts/ChapterNN.lua) and StageEvents.lua into its Chapter/<N>/Event.lua.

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
		Text(OPENING[GetNowCharacter() + 1])
		return 0, 1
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

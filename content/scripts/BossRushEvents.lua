-- The events of the boss-rush chapters 9 to 14, joined after each chapter's settings
-- (content/scripts/ChapterNN.lua) and StageEvents.lua, and before ArenaEvents.lua, into its
-- Chapter/<N>/Event.lua.

-- No opening here: play starts at once, the boss waiting at the far end of the arena.
function ev_Load(step)
	PlaceHeroine()
	Mode(0)
	return 1, 0
end

-- The boss has fallen: a short pause, then the result tally.
function ev_7(step)
	if step == 0 then
		ResetAllBoss(0)
	end
	if step >= 60 then
		StageClear()
		return 1, 0
	end
	return 0, step + 1
end

-- The boss arena's event of the last story chapters and the boss-rush chapters, joined after
-- their other events into Chapter/<N>/Event.lua.

-- The arena's edge: she is held where the boss will come to her, and its name is announced.
function ev_6(step)
	HoldHeroine(ARENA_X)
	if step == 0 then
		Text(BOSS_TITLE .. "Ç™ÅAÇ†ÇÁÇÌÇÍÇΩÅI@")
		return 0, 1
	end
	return AfterConfirm(step, function() Mode(0) end)
end

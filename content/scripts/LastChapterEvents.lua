-- The events of the last story chapters 5 and 6, joined after each chapter's settings
-- (content/scripts/ChapterNN.lua) into its Chapter/<N>/Event.lua.

-- Enemies already made, by slot: a block loaded again brings no enemy back.
made = {}

-- Start position by continue point: the chapter's start, else just past the continue
-- point's trigger (the debug list's later checkpoints start there too).
function StartX()
	if GetContinueFlag() == 0 then
		return START_X
	end
	return CONTINUE_X
end

-- Places the heroine and the camera and starts the music.
function PlaceHeroine()
	local x = StartX()
	Init(0)
	SetPos(0, x, 0, 0)
	SetDestPos(0, x, 0, 0)
	SetRot(0, 1, 0)
	CameraYPR(-90, 15, 0)
	CameraLookAt(x, 1, 0)
	BGM(MUSIC)
end

-- A stop trigger's event: she is held at x on the middle line, facing east, until the player
-- has read the message; then play goes on. Every walk ends at one, so a walk held too long
-- never carries her into a wall (a run that ends inside a box is pushed out sideways).
function HoldHeroine(x)
	SetPos(0, x, 0, 0)
	SetDestPos(0, x, 0, 0)
	SetRot(0, 1, 0)
end

-- The continue point: its sound, then the run is saved with this chapter's point.
function ev_5(step)
	PlaySESYS(11, 127, 64, 0)
	SetContinuePoint(0, CONTINUE_POINT)
	SaveFile(CONTINUE_POINT)
	Mode(0)
	return 1, 0
end

-- Makes the block's enemies: each is loaded on a worker (asked again on every call until it
-- has loaded), then placed and given its State once every agent is loaded. State 3 chases,
-- State 6 makes a boss, which joins the boss gauge.
function MakeEnemies(cell, isReady)
	local list = ENEMIES[cell]
	if not list then
		return
	end
	for _, e in ipairs(list) do
		local slot, name, x, z, state = e[1], e[2], e[3], e[4], e[5]
		if not made[slot] then
			if isReady == 1 then
				made[slot] = true
				SetPos(slot, x, 0, z)
				SetDestPos(slot, x, 0, z)
				SetRot(slot, 1, 180)
				SetState(slot, state)
				if state == 6 then
					if BOSS_COUNT == 1 then
						SetDeadEvent(slot, 7)
					else
						EndBossEvent(7)
					end
					SetBoss(slot)
					SetBossName(BOSS_NAME)
				end
			else
				InitEnemyThread(slot, name)
				SetPos(slot, x, 0, z)
				SetDestPos(slot, x, 0, z)
			end
		end
	end
end

function ev_MapLoad(col, layer, row, isReady)
	MakeEnemies(col .. "," .. layer .. "," .. row, isReady)
end

function ev_MapRelease(col, layer, row)
end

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

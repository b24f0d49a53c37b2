-- Chapter 14 stage events: a boss-rush arena, ガルザ waiting at its far end; its fall
-- clears the stage. The top level only defines functions and tables: the host
-- functions are registered after this chunk has run.

START_X = 0
CONTINUE_X = 6.5
CONTINUE_POINT = 1
ARENA_X = 8
MUSIC = "BossRush"
-- The name over the gauge (drawn in the ASCII font) and the one the message announces.
BOSS_NAME = "GARZA"
BOSS_TITLE = "ガルザ"
BOSS_COUNT = 1

-- Enemies the arena brings: slot, name, position x and z, State once loaded (6 a boss,
-- 3 a chaser), by the block's "col,layer,row".
-- A boss waits until she comes within 20 units: every boss here stands nearer than that to
-- the arena's edge (x 8), where she is held, so each comes to her.
ENEMIES = {
	["1,0,0"] = {{1, "Golem", 26, 0, 6}, {3, "Golem", 20, 0, 3}},
}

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

-- The arena's edge: she is held where the boss will come to her, and its name is announced.
function ev_6(step)
	HoldHeroine(ARENA_X)
	if step == 0 then
		Text(BOSS_TITLE .. "が、あらわれた！@")
		return 0, 1
	end
	if WaitText() == 1 then
		ClearText()
		Mode(0)
		return 1, 0
	end
	return 0, step
end

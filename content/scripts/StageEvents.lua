-- What every demo chapter but the first does: the heroine's start and the blocks' enemies,
-- joined after the chapter's settings and before its own events.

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

-- While the message shown waits for the player, the event stays at its step; once confirmed,
-- the message is cleared, andThen runs and the event ends.
function AfterConfirm(step, andThen)
	if WaitText() ~= 1 then
		return 0, step
	end
	ClearText()
	andThen()
	return 1, 0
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

-- Chapter 1 stage events. The top level only defines functions and tables: the host functions
-- are registered after this chunk has run.
--
-- The way runs east along z = 0: two Golems chase her from the second block; she is stopped
-- before the step of the third block, which she must jump; its far side is the continue point;
-- Golem boss waits in front of the pillar of the fourth block. Its fall, or the way out past the
-- pillar, clears the stage.

-- Block counters the map callbacks keep (each placed block counted once, though ev_MapLoad
-- repeats for it while an agent is still loading).
placed = 0
released = 0
ready = 0
waiting = {}

-- Blocks placed and ready (their agents loaded), by "col,layer,row".
readyCells = {}

-- Whether the block under x on the way (layer 0, row 0) and the blocks either side of it are
-- ready; a side beyond the map's edge never loads and is not waited for.
function BlocksReadyAround(x)
	local col = math.floor((x + 10) / 20)
	for c = col - 1, col + 1 do
		if c >= 0 and c < MAP_WIDTH and not readyCells[c .. ",0,0"] then
			return false
		end
	end
	return true
end

-- Enemies already made, by slot: a block loaded again brings no enemy back.
made = {}

START_X = 0
CONTINUE_X = 44
MAP_WIDTH = 5
BOSS_SLOT = 1
-- Set once the chapter's starting gift has been given.
GIFT_FLAG = 1100

-- Enemies each block brings: slot, name, position, State given once loaded (3 = chase,
-- 6 = boss), by the block's "col,layer,row".
ENEMIES = {
	["1,0,0"] = {{2, "Golem", 22, 0, 3}, {3, "Golem", 26, 0, 3}},
	
	["3,0,0"] = {{BOSS_SLOT, "Golem", 56, 0, 6}},
}

-- Start position by continue point: 0 the chapter's start, 1 the continue point's trigger,
-- 3 and 4 (the debug list's boss checkpoints) in front of the boss.
function StartX()
	if GetContinueFlag() == 0 then
		return START_X
	end
	return CONTINUE_X
end

function ev_Load(step)
	AllowEventSkip(0)
	if step == 0 then
		local x = StartX()
		Init(0)
		SetPos(0, x, 0, 0)
		SetDestPos(0, x, 0, 0)
		SetRot(0, 1, 0)
		CameraYPR(-90, 15, 0)
		CameraLookAt(x, 1, 0)
		BGM("Chapter01")
		if GetContinueFlag() ~= 0 then
			return 0, 2
		end
		-- A new run starts with an EX drink, given once (a retry from the start gives no
		-- second one): the pause menu's items tab has all its drinks to show.
		if GetFlag(GIFT_FLAG) == 0 then
			SetFlag(GIFT_FLAG, 1)
			PlusDrinkEx(1)
		end
		-- The opening: her voice and mouth with the message, until the player confirms.
		SetVoice(0, 0, "Voice01")
		Voice(0, 0)
		RipSync(0, "aiueoaiuen")
		Text("「ここが、いせきのいりぐち……」W\n「ゴーレムに、きをつけてすすもう。」@")
		return 0, 1
	end
	if step == 2 then
		-- A continue starts away from the start block: she is held where she stands until the
		-- block under her and those beside it have streamed in, or she would drop through.
		local x = StartX()
		SetPos(0, x, 0, 0)
		SetDestPos(0, x, 0, 0)
		if BlocksReadyAround(x) then
			Mode(0)
			return 1, 0
		end
		return 0, 2
	end
	if WaitText() == 1 then
		ClearText()
		StopRipSync(0)
		SetEventSkip(0)
		StageLogo(1)
		Mode(0)
		return 1, 0
	end
	return 0, step
end

-- The sign by the first block's wall.
function ev_1(step)
	if step == 0 then
		Text("『このさき、いせき』@")
		return 0, 1
	end
	if WaitText() == 1 then
		ClearText()
		Mode(0)
		return 1, 0
	end
	return 0, step
end

-- Before the step: she is held where she touched the trigger, on the middle line of her row,
-- until the player has read the hint; then she jumps the step from a standstill.
held = {0, 0, 0}

function ev_4(step)
	if step == 0 then
		local x, y, z = GetPos(0)
		held = {x, y, -20 * math.floor((10 - z) / 20)}
		Text("「だんさだ。とびこえよう。」@")
	end
	SetPos(0, held[1], held[2], held[3])
	SetDestPos(0, held[1], held[2], held[3])
	SetRot(0, 1, 0)
	if step > 0 and WaitText() == 1 then
		ClearText()
		Mode(0)
		return 1, 0
	end
	return 0, 1
end

-- The continue point.
function ev_5(step)
	PlaySESYS(11, 127, 64, 0)
	SetContinuePoint(0, 1)
	SaveFile(1)
	Mode(0)
	return 1, 0
end

-- The boss beaten, or the way out past the pillar: the stage is cleared.
function ev_7(step)
	if step == 0 then
		SetFlag(1000, 1)
		ResetAllBoss(0)
		Text("「みちが、ひらけた！」@")
		return 0, 1
	end
	if WaitText() == 1 then
		ClearText()
		StageClear()
		return 1, 0
	end
	return 0, step
end

-- Makes the block's enemies: each is loaded on a worker (asked again on every call until it
-- has loaded), then placed and given its State once every agent is loaded.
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
				SetState(slot, state)
				if state == 6 then
					SetDeadEvent(slot, 7)
					SetBoss(slot)
					SetBossName("GOLEM")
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
	local cell = col .. "," .. layer .. "," .. row
	if isReady == 1 then
		ready = ready + 1
		waiting[cell] = nil
		readyCells[cell] = true
	elseif not waiting[cell] then
		waiting[cell] = true
		placed = placed + 1
	end
	MakeEnemies(cell, isReady)
end

function ev_MapRelease(col, layer, row)
	released = released + 1
	waiting[col .. "," .. layer .. "," .. row] = nil
	readyCells[col .. "," .. layer .. "," .. row] = nil
end

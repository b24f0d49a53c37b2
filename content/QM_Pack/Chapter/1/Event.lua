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
-- The voice slot of the heroine the stage's lines are loaded into (Heroine.lua uses 0 and up).
EVENT_VOICE = 16
CONTINUE_X = 44
MAP_WIDTH = 5
BOSS_SLOT = 1
-- Set once the chapter's starting gift has been given.
GIFT_FLAG = 1100
-- Story flags of the keys: card key levels 1 to 3 and the elevator key.
KEY_FLAGS = {16, 17, 18}
ELEVATOR_KEY = 110
-- Set when the Golem that the sign wakes is beaten: it does not come back on a retry.
SIGN_GOLEM = 4
SIGN_GOLEM_FLAG = 1101
-- The weapon and boots each heroine is given at the start (bits of what she owns).
GIFT_WEAPON = {2, 6}
GIFT_BOOTS = {2, 3}
-- The event sound slot of the hum heard before the step, and how far the pillar sinks at the
-- clear.
HUM = 0
PILLAR_SINK = -3
-- The music is lowered under the voice of the opening; the scene is dimmed while she speaks.
OPENING_DARKNESS = 0.5

-- Enemies each block brings: slot, name, position, State given once loaded (3 = chase,
-- 6 = boss), by the block's "col,layer,row".
ENEMIES = {
	["1,0,0"] = {{2, "Golem", 22, 0, 3}, {3, "Golem", 26, 0, 3}},
	-- The boss's block lies in area 1 of the map: beaten there, it stays beaten while she
	-- stays in the area.
	["3,0,0"] = {{BOSS_SLOT, "Golem", 56, 0, 6, 1}},
}

-- Start position by continue point: 0 the chapter's start, 1 the continue point's trigger,
-- 3 and 4 (the debug list's boss checkpoints) in front of the boss.
function StartX()
	if GetContinueFlag() == 0 then
		return START_X
	end
	return CONTINUE_X
end

-- The chapter's start gives what she sets out with, once a run: the drinks (a spare one on
-- EASY), the first card key and the elevator key, an ETHER-maximum item, a second weapon and a
-- second pair of boots. The chapter holds one item to find, at the continue point.
function GiveStartGift()
	SetFlag(GIFT_FLAG, 1)
	PlusDrinkEx(1)
	if GetDifficulty() == 0 then
		PlusDrink(1)
	end
	PlusDrinkMP(1)
	SetFlag(KEY_FLAGS[1], 1)
	SetFlag(ELEVATOR_KEY, 1)
	PlusMaxMP(0)
	local heroine = GetNowCharacter() + 1
	SetWeaponFlag(GIFT_WEAPON[heroine], 1)
	SetBootsFlag(GIFT_BOOTS[heroine], 1)
	SetMaxItemFlag(1)
end

-- Beyond the step the light changes: paler, greyer, foggier, with a gustier wind.
function StormLook()
	SetMapLuminance(0.85, 0.1)
	SetMapSaturation(0.55)
	SetMapShadow(0.7, 0.35)
	SetMapFogParam(35.0, 90.0, -100.0, -99.0)
	SetMapWindRand(0.6)
end

function ev_Load(step)
	if step == 2 then
		DisableEventSkip()
	else
		AllowEventSkip(0)
	end
	if step == 0 then
		LoadSE2D(HUM, "Hum")
		local x = StartX()
		Init(0)
		SetPos(0, x, 0, 0)
		SetDestPos(0, x, 0, 0)
		SetRot(0, 1, 0)
		CameraYPR(-90, 15, 0)
		CameraLookAt(x, 1, 0)
		BGM("Chapter01")
		if GetContinueFlag() ~= 0 then
			StormLook()
			return 0, 2
		end
		-- Given once a run: a retry from the start gives no second gift.
		if GetFlag(GIFT_FLAG) == 0 then
			GiveStartGift()
		end
		Darkness(OPENING_DARKNESS)
		-- The opening: her voice and mouth with the message, until the player confirms. The
		-- line goes into a slot above the ones her play script loads her cries into, so a hit
		-- does not replay it.
		SetVoice(0, EVENT_VOICE, "Voice01")
		Voice(0, EVENT_VOICE)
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
		-- A confirm before her line has ended cuts it short.
		StopVoice(0, 0)
		StopRipSync(0)
		Darkness(0)
		SetEventSkip(0)
		StageLogo(1)
		Mode(0)
		return 1, 0
	end
	return 0, step
end

-- The sign by the first block's wall: read, it wakes a Golem beside it (loaded at once,
-- while the sign's message shows), and its trigger sinks away so it is read only once.
function ev_1(step)
	if step == 0 then
		MoveMapPhyObj(0, 0, 0, "01", 0, -20, 0)
		if not made[SIGN_GOLEM] then
			made[SIGN_GOLEM] = true
			InitEnemy(SIGN_GOLEM, "Golem")
			SetPos(SIGN_GOLEM, 4, 0, -6)
			SetDestPos(SIGN_GOLEM, 4, 0, -6)
			SetRot(SIGN_GOLEM, 1, 180)
			SetDeadFlag(SIGN_GOLEM, SIGN_GOLEM_FLAG)
		end
		Text("『このさき、いせき』@")
		return 0, 1
	end
	if WaitText() == 1 then
		ClearText()
		if MonsterExist(SIGN_GOLEM) == 1 then
			SetState(SIGN_GOLEM, 3)
		end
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
		-- The place falls quiet but for a hum from beyond the step, and the light changes.
		for i = 0, 4 do
			StopSE(i)
		end
		MuteBGM(1)
		PlaySE2D(HUM, 127, 64, 0)
		StormLook()
		ResetPitch(0)
		Text("「だんさだ。とびこえよう。」@")
	end
	SetPos(0, held[1], held[2], held[3])
	SetDestPos(0, held[1], held[2], held[3])
	SetRot(0, 1, 0)
	if step > 0 and WaitText() == 1 then
		ClearText()
		MuteBGM(0)
		Mode(0)
		return 1, 0
	end
	return 0, 1
end

-- The continue point: the chapter's item, the second card key; chasers left standing behind
-- the step, which they cannot cross, are gone.
function ev_5(step)
	PlaySESYS(11, 127, 64, 0)
	AddItemFlag()
	SetFlag(KEY_FLAGS[2], 1)
	for _, slot in ipairs({2, 3}) do
		if MonsterExist(slot) == 1 then
			DeleteEnemy(slot)
		end
	end
	SetContinuePoint(0, 1)
	SaveFile(1)
	Mode(0)
	return 1, 0
end

-- The boss beaten, or the way out past the pillar: the stage is cleared.
-- The pillar sinks, the camera draws back slowly and she turns to it; the music is lowered
-- under her line.
function ev_7(step)
	if step == 0 then
		SetFlag(1000, 1)
		ResetBoss(BOSS_SLOT)
		MoveMapMesh(3, 0, 0, "pillar", 0, PILLAR_SINK, 0)
		local x, y, z = GetPos(0)
		CameraCoefficient(0.05)
		CameraDist(9)
		CameraLookAt(x, 1, z)
		SetDestRot(0, 1, 180)
		BGMCalm(1)
		Text("「みちが、ひらけた！」@")
		return 0, 1
	end
	if WaitText() == 1 then
		ClearText()
		BGMCalm(0)
		StageClear()
		return 1, 0
	end
	return 0, step
end

-- Makes the block's enemies: each is loaded on a worker (asked again on every call until it
-- has loaded), then placed and given its State once every agent is loaded. An enemy with an
-- area (its sixth field) is not made again once beaten in that area. Chasers of one block
-- start their walks half a step apart, so they do not tread in step.
function MakeEnemies(cell, isReady)
	local list = ENEMIES[cell]
	if not list then
		return
	end
	for k, e in ipairs(list) do
		local slot, name, x, z, state, area = e[1], e[2], e[3], e[4], e[5], e[6]
		if not made[slot] then
			if isReady == 1 then
				made[slot] = true
				SetPos(slot, x, 0, z)
				SetDestPos(slot, x, 0, z)
				SetState(slot, state)
				SetCounter(slot, (k - 1) * 15)
				if state == 6 then
					SetDeadEvent(slot, 7)
					SetBoss(slot)
					SetBossName("GOLEM")
				end
			elseif area then
				InitEnemyThreadEx(slot, name, area)
				SetPos(slot, x, 0, z)
				SetDestPos(slot, x, 0, z)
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

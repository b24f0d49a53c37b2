-- Chapter 1 stage events. The top level only defines functions and the block counters the
-- map callbacks keep (each placed block counted once, though ev_MapLoad repeats for it while
-- an agent is still loading).
placed = 0
released = 0
ready = 0
waiting = {}

-- The heroine's start, the continue point past its trigger, and the Golem's post.
START_X = 0
CONTINUE_X = 44
GOLEM_X = 20
GOLEM_Z = -4

function ev_Load(step)
	AllowEventSkip(0)
	if step == 0 then
		local x = START_X
		if GetContinueFlag() == 1 then
			x = CONTINUE_X
		end
		Init(0)
		SetPos(0, x, 0, 0)
		SetDestPos(0, x, 0, 0)
		InitEnemy(1, "Golem")
		SetPos(1, GOLEM_X, 0, GOLEM_Z)
		SetDestPos(1, GOLEM_X, 0, GOLEM_Z)
		SetDeadEvent(1, 7)
		CameraLookAt(x, 1, 0)
		BGM("Chapter01")
		if GetContinueFlag() == 1 then
			return 1, 0
		end
		-- The opening: her voice and mouth with the message, until the player confirms.
		SetVoice(0, 0, "Voice01")
		Voice(0, 0)
		RipSync(0, "aiueoaiuen")
		Text("「ここが　いせきの　いりぐち……」\n「ゴーレムに　きを　つけて　すすもう。」@")
		return 0, 1
	end
	if WaitText() == 1 then
		ClearText()
		SetEventSkip(0)
		Mode(0)
		return 1, 0
	end
	return 0, step
end

-- The sign by the first block's wall.
function ev_1(step)
	if step == 0 then
		Text("『この　さき　いせき』@")
		return 0, 1
	end
	if WaitText() == 1 then
		ClearText()
		Mode(0)
		return 1, 0
	end
	return 0, step
end

-- The continue point.
function ev_5(step)
	PlaySESYS(11, 127, 64, 0)
	SaveFile(1)
	Mode(0)
	return 1, 0
end

-- The way out past the pillar, or the Golem beaten: the stage is cleared.
function ev_7(step)
	if step == 0 then
		Text("「みちが　ひらけた！」@")
		return 0, 1
	end
	if WaitText() == 1 then
		ClearText()
		StageClear()
		return 1, 0
	end
	return 0, step
end

function ev_MapLoad(col, layer, row, isReady)
	local cell = col .. "," .. layer .. "," .. row
	if isReady == 1 then
		ready = ready + 1
		waiting[cell] = nil
	elseif not waiting[cell] then
		waiting[cell] = true
		placed = placed + 1
	end
end

function ev_MapRelease(col, layer, row)
	released = released + 1
	waiting[col .. "," .. layer .. "," .. row] = nil
end

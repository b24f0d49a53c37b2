-- Chapter 1 stage events. ev_Load runs at the stage start and finishes in one step; the map
-- callbacks keep a count of the blocks placed and released.
placed = 0
released = 0
ready = 0

function ev_Load(step)
	return 1, 0
end

function ev_MapLoad(col, layer, row, isReady)
	if isReady == 1 then
		ready = ready + 1
	else
		placed = placed + 1
	end
end

function ev_MapRelease(col, layer, row)
	released = released + 1
end

-- The heroine while a stage event runs: she stands and waits.

function Init()
end

function state_0()
  Counter = Counter + 1
  SetAnime(0, "Stand", Counter)
end

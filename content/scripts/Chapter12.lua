-- Chapter 12 stage events: a boss-rush arena, ƒwƒ‹•ƒKƒ‹ƒ€ waiting at its far end; its fall
-- clears the stage. The top level only defines functions and tables: the host
-- functions are registered after this chunk has run.

START_X = 0
CONTINUE_X = 6.5
CONTINUE_POINT = 1
ARENA_X = 8
MUSIC = "BossRush"
-- The name over the gauge (drawn in the ASCII font) and the one the message announces.
BOSS_NAME = "HEL & GARM"
BOSS_TITLE = "ƒwƒ‹•ƒKƒ‹ƒ€"
BOSS_COUNT = 2

-- Enemies the arena brings: slot, name, position x and z, State once loaded (6 a boss,
-- 3 a chaser), by the block's "col,layer,row".
-- A boss waits until she comes within 20 units: every boss here stands nearer than that to
-- the arena's edge (x 8), where she is held, so each comes to her.
ENEMIES = {
	["1,0,0"] = {{1, "Golem", 24, 0, 6}, {2, "Golem", 27, 0, 6}},
}


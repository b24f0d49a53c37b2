-- Chapter 3 stage events: a chaser at the start, two more past the continue point, and the way out at the end.
-- The top level only defines functions and tables: the host functions are registered
-- after this chunk has run. Lines by heroine (0 first).

START_X = 0
CONTINUE_X = 28
CONTINUE_POINT = 2
STOP_X = 45
MUSIC = "Chapter03"
LOGO = 3
EVENT_SEEN = 2
-- 18: the third card key, found on the way out.
FLAGS = {1002, 1003, 18}
-- The name over the gauge (drawn in the ASCII font) and the one the message announces.
BOSS_NAME = ""
BOSS_TITLE = ""
BOSS_COUNT = 1
OPENING = {"「なぞのはこが、まっている……」W\n「さきへ、いそごう。」@", "「セルカ……あなたとも、たたかうの？」W\n「さきへ、いそごう。」@"}
CLEAR_TEXT = {"「このさきに、ルドーが……」@", "「もうすこし……」@"}

-- Enemies each block brings: slot, name, position x and z, State once loaded, by the
-- block's "col,layer,row".
ENEMIES = {
	["1,0,0"] = {{2, "Golem", 12, 0, 3}},
	["2,0,0"] = {{3, "Golem", 36, 4, 3}, {4, "Golem", 40, -4, 3}},
}


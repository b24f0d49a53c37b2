-- Chapter 2 stage events: a chaser in the second block, the continue point past it and the way out at the end.
-- The top level only defines functions and tables: the host functions are registered
-- after this chunk has run. Lines by heroine (0 first).

START_X = 0
CONTINUE_X = 28
CONTINUE_POINT = 2
STOP_X = 45
MUSIC = "Chapter02"
LOGO = 2
EVENT_SEEN = 1
FLAGS = {1001}
-- The name over the gauge (drawn in the ASCII font) and the one the message announces.
BOSS_NAME = ""
BOSS_TITLE = ""
BOSS_COUNT = 1
OPENING = {"「ここは、みずのみち……」W\n「ルドーは、このさきに！」@", "「父の企みを、とめてみせる。」W\n「このみちを、すすもう。」@"}
CLEAR_TEXT = {"「つぎへ、すすもう。」@", "「まだ、さきがある。」@"}

-- Enemies each block brings: slot, name, position x and z, State once loaded, by the
-- block's "col,layer,row".
ENEMIES = {
	["1,0,0"] = {{2, "Golem", 14, 1.5, 3}},
}


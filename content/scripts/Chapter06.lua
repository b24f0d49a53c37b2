-- Chapter 6 stage events: a chaser, the continue point, and the last boss in the end block.
-- The top level only defines functions and tables: the host functions are registered
-- after this chunk has run. Lines by heroine (0 first).

START_X = 0
CONTINUE_X = 26.5
CONTINUE_POINT = 2
ARENA_X = 28
STOP_X = nil
MUSIC = "Chapter06"
LOGO = 6
EVENT_SEEN = 5
FLAGS = {}
-- The name over the gauge (drawn in the ASCII font) and the one the message announces.
BOSS_NAME = "GARZA"
BOSS_TITLE = "ガルザ"
BOSS_COUNT = 1
OPENING = {"「ここが、さいごのへや……」W\n「いくよ！」@", "「父上、もうやめて！」W\n「ガルザ……あなたが、あいてなのね。」@"}
QUICK = {"「ここが、さいごのへや……」", "「父上、もうやめて！」"}
CLEAR_TEXT = {"「これで、おわり……」@", "「父上……かえりましょう。」@"}

-- Enemies each block brings: slot, name, position x and z, State once loaded, by the
-- block's "col,layer,row".
ENEMIES = {
	["1,0,0"] = {{2, "Golem", 14, 0, 3}},
	["2,0,0"] = {{1, "Garza", 42, 0, 6}},
}


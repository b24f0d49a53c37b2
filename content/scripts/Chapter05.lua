-- Chapter 5 stage events: a chaser, the continue point, and the last boss in the end block.
-- The top level only defines functions and tables: the host functions are registered
-- after this chunk has run. Lines by heroine (0 first).

START_X = 0
CONTINUE_X = 26.5
CONTINUE_POINT = 2
ARENA_X = 28
STOP_X = nil
MUSIC = "Chapter05"
LOGO = 5
EVENT_SEEN = 4
FLAGS = {}
-- The name over the gauge (drawn in the ASCII font) and the one the message announces.
BOSS_NAME = "RUDO"
BOSS_TITLE = "ルドー"
BOSS_COUNT = 1
OPENING = {"「ルドー！いまたすけるから！」W\n「……さいごのたたかいだ。」@", "「ここが、さいごのへや……」W\n「いくよ！」@"}
QUICK = {"「ルドー！いまたすけるから！」", "「ここが、さいごのへや……」"}
CLEAR_TEXT = {"「ルドー、いっしょにかえろう。」@", "「これで、おわり……」@"}

-- Enemies each block brings: slot, name, position x and z, State once loaded, by the
-- block's "col,layer,row".
ENEMIES = {
	["1,0,0"] = {{2, "Golem", 14, 0, 3}},
	["2,0,0"] = {{1, "Golem", 42, 0, 6}},
}


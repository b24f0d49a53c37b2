-- Chapter 4 stage events: two chasers, the continue point, a third chaser and the way out at the end.
-- The top level only defines functions and tables: the host functions are registered
-- after this chunk has run. Lines by heroine (0 first).

START_X = 0
CONTINUE_X = 28
CONTINUE_POINT = 3
STOP_X = 45
MUSIC = "Chapter04"
LOGO = 4
EVENT_SEEN = 3
FLAGS = {1004, 1005, 1006}
-- The name over the gauge (drawn in the ASCII font) and the one the message announces.
BOSS_NAME = ""
BOSS_TITLE = ""
BOSS_COUNT = 1
OPENING = {"「スイッチのへや……」W\n「ヘルとガルムのけはいがする。」@", "「ここをぬければ、父のもとへ。」W\n「ヘルとガルムに、きをつけて。」@"}
CLEAR_TEXT = {"「いよいよ、さいごだ。」@", "「いよいよ、さいごね。」@"}

-- Enemies each block brings: slot, name, position x and z, State once loaded, by the
-- block's "col,layer,row".
ENEMIES = {
	["1,0,0"] = {{2, "Golem", 12, 0, 3}, {3, "Golem", 20, 0, 3}},
	["2,0,0"] = {{4, "Golem", 38, 0, 3}},
}


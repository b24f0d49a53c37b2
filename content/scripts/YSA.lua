-- YSA's settings for Heroine.lua: the motions she is beaten and falls with.
-- Her model has no falling nor beaten motion of its own.
DEAD_MOTION, FALL_MOTION = "Down", "Jump"

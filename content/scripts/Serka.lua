-- Serka's settings for Heroine.lua: the motions she is beaten and falls with.
DEAD_MOTION, FALL_MOTION = "Dead", "Fall"

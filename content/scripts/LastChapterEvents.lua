-- What the last story chapters 5 and 6 add to StoryChapterEvents.lua, joined after it.

-- A start from the debug list's first checkpoint of this chapter (flag 1006, set by chapter
-- 4's end, is clear) is the quick way to the ending.
QUICK_FRAMES = 180

function QuickStart()
	return GetContinueFlag() == 0 and GetFlag(1006) == 0
end

"""What a program test asks of the game's log after a run: no error line of a script, a model,
a texture or a sound, and the normal last line."""

SHUTDOWN = "アプリケーションが正常に終了しました．"

# Script errors, failed file loads (models, textures, fonts, scripts) and unplayable sounds.
ERROR_MARKS = ("Error", "Cannot Run", "の読み込みに失敗", "cannot be played")


def error_lines(text):
    return [l for l in text.splitlines() if any(m in l for m in ERROR_MARKS)]


def last_line(text):
    lines = [l for l in text.splitlines() if l.strip()]
    return lines[-1] if lines else ""


def check_clean_end(c, game, code, what=""):
    """Exit code 0, the normal last log line and no error line, as three checks."""
    text = game.log_text()
    bad = error_lines(text)
    c.check(code == 0, "%sthe game ends with exit code 0 (got %s)" % (what, code))
    c.check(last_line(text).startswith(SHUTDOWN), "%sthe last log line is the normal end (%r)" % (what, last_line(text)))
    c.check(not bad, "%sthe log has no error line of a script, model, texture or sound (%r)" % (what, bad[:3]))

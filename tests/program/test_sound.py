"""QM's sound at start-up: with no audio device the game logs the failure and runs silent to
a normal end; with OpenAL Soft writing its mix to a WAV file the device opens at 44100 Hz
stereo and the run logs no sound failure."""

import os
import shutil
import struct
import tempfile
import time

from qmtest import Checker, Display, Game, parse_args, send_close_request

SHUTDOWN = "アプリケーションが正常に終了しました．"
TITLE = "QUELLMOOR - Ver. 1.1.0.0"
NO_DEVICE = "DirectSoundの初期化に失敗しました．"
FAILURES = (NO_DEVICE, "プライマリバッファの初期化に失敗しました．", "3Dサウンドの初期化に失敗しました．")


def wait_for_size(path, size, timeout):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if os.path.exists(path) and os.path.getsize(path) >= size:
            return True
        time.sleep(0.1)
    return False


def run_and_close(c, display, game_dir, env, what, until=None):
    g = Game(game_dir, display, env=env).start()
    try:
        wid = g.wait_for_window(TITLE)
        c.check(wid is not None, "%s: the window opens" % what)
        c.check(g.wait_for_log("LOG : "), "%s: the log is written" % what)
        if until:
            c.check(until(), "%s: the run reaches its mark" % what)
        else:
            time.sleep(1.0)
        c.check(g.proc.poll() is None, "%s: the game keeps running" % what)
        if wid is not None:
            send_close_request(display.name, wid)
        code = g.wait(30)
        c.check(code == 0, "%s: a window close ends the run with exit code 0 (got %s)" % (what, code))
        c.check(g.log_text().rstrip("\r\n").endswith(SHUTDOWN), "%s: the shutdown line ends the log" % what)
        return g
    finally:
        g.kill()


def no_device(c, display, game_dir):
    g = run_and_close(c, display, game_dir, {"ALSOFT_DRIVERS": "no-such-backend"}, "no device")
    lines = [l for l in g.log_text().split("\r\n") if l]
    c.check(lines.count(NO_DEVICE) == 1, "no device: the failure is logged once: %r" % lines)
    g.cleanup()


def wave_output(c, display, game_dir):
    folder = tempfile.mkdtemp(prefix="qm_wave_")
    try:
        out = os.path.join(folder, "mix.wav")
        conf = os.path.join(folder, "alsoft.conf")
        with open(conf, "w") as f:
            f.write("[general]\ndrivers = wave\n[wave]\nfile = %s\n" % out)
        # Long enough for the title music (10 s long, looping back to 2 s) to pass its loop
        # point: 24 s of the mix from its first sound (a loaded machine takes longer to reach
        # the title, so the mix is measured from where the music starts).
        mark = lambda: wait_for_music(out, LOOPED_SECONDS, 180)
        g = run_and_close(c, display, game_dir, {"ALSOFT_DRIVERS": "wave", "ALSOFT_CONF": conf}, "wave output",
                          until=mark)
        log = g.log_text()
        c.check(not any(f in log for f in FAILURES), "wave output: no sound failure is logged")
        data = open(out, "rb").read() if os.path.exists(out) else b""
        c.check(data[:4] == b"RIFF" and data[8:12] == b"WAVE", "wave output: the mix is written as a WAV file")
        if len(data) >= 44:
            channels, rate = struct.unpack("<HI", data[22:28])
            c.check((channels, rate) == (2, 44100), "wave output: 44100 Hz stereo (%d, %d)" % (channels, rate))
            c.check(len(data) > 44 + 44100, "wave output: the device mixed while the game ran")
            check_music(c, data)
        g.cleanup()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def wait_for_music(path, seconds, timeout):
    """Until the mix holds the given seconds after its first sound (the title music's start)."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError:
            data = b""
        if len(data) > 44:
            left = samples(data)
            start = first_sound(left)
            if start is not None and len(left) - start >= seconds * RATE:
                return True
        time.sleep(0.5)
    return False


RATE = 44100
LOOPED_SECONDS = 24
RMS_FLOOR = 0.01


def samples(data):
    """The left channel of the mix as floats from -1 to 1 (16-bit or float samples)."""
    tag, channels = struct.unpack("<HH", data[20:24])
    bits = struct.unpack("<H", data[34:36])[0]
    at = data.find(b"data", 12) + 8
    body = data[at:]
    if bits == 32 and tag in (3, 0xFFFE):
        values = struct.unpack("<%df" % (len(body) // 4), body[:len(body) // 4 * 4])
    else:
        values = [v / 32768.0 for v in struct.unpack("<%dh" % (len(body) // 2), body[:len(body) // 2 * 2])]
    return values[::channels]


def rms(values):
    return (sum(v * v for v in values) / len(values)) ** 0.5 if values else 0.0


def first_sound(left):
    return next((i for i, v in enumerate(left) if abs(v) > 0.001), None)


def check_music(c, data):
    """The title music starts with the title; 18 to 22 s after its start the mix lies past the
    music's 10 s end, so sound there means it looped back instead of ending."""
    left = samples(data)
    start = first_sound(left)
    c.check(start is not None, "wave output: sound starts with the title")
    if start is None:
        return
    c.check(len(left) - start >= LOOPED_SECONDS * RATE,
            "wave output: %d s were mixed from the music's start (%.1f s)" % (LOOPED_SECONDS, (len(left) - start) / RATE))
    for second in (18, 20):
        at = start + second * RATE
        heard = rms(left[at:at + 2 * RATE])
        c.check(heard > RMS_FLOOR, "wave output: the looped title music is heard %d s after its start (RMS %.4f)" %
                (second, heard))


def main():
    args = parse_args()
    c = Checker()
    display = Display()
    try:
        no_device(c, display, args.game_dir)
        wave_output(c, display, args.game_dir)
    finally:
        display.close()
    c.finish()


if __name__ == "__main__":
    main()

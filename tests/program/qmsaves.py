"""The records file (global.dat, version 3, little-endian, 216 bytes) as the program tests write
it before a start and read it after: clear flags, clear bonus bits, the twelve best scores and
times (record slot x 3 + difficulty) and the seen events."""

import math
import os
import struct

GLOBAL_VERSION = 3
SLOTS = 4
DIFFICULTIES = 3
GLOBAL_SIZE = 216


def pack_global(clear_flags=0, bonus_bits=0, bests=None, seen_events=0):
    """bests: {(scenario, difficulty): (score, time in ms)}; the others stay 0 (no record)."""
    bests = bests or {}
    out = bytearray(struct.pack("<iIQ", GLOBAL_VERSION, clear_flags, bonus_bits))
    for s in range(SLOTS):
        for d in range(DIFFICULTIES):
            score, ms = bests.get((s, d), (0, 0.0))
            out += struct.pack("<qd", score, ms)
    out += struct.pack("<Q", seen_events)
    assert len(out) == GLOBAL_SIZE
    return bytes(out)


def write_global(user_dir, **fields):
    os.makedirs(user_dir, exist_ok=True)
    with open(os.path.join(user_dir, "global.dat"), "wb") as f:
        f.write(pack_global(**fields))


class Records:
    def __init__(self, data):
        self.version, self.clear_flags, self.bonus_bits = struct.unpack_from("<iIQ", data, 0)
        self.best_score, self.best_time = {}, {}
        for k in range(SLOTS * DIFFICULTIES):
            score, ms = struct.unpack_from("<qd", data, 16 + 16 * k)
            self.best_score[(k // 3, k % 3)] = score
            self.best_time[(k // 3, k % 3)] = ms
        self.seen_events = struct.unpack_from("<Q", data, 208)[0] if len(data) >= GLOBAL_SIZE else 0

    def has_time(self, s, d):
        t = self.best_time[(s, d)]
        return math.isfinite(t) and t > 0


def read_global(user_dir):
    """The records file as the game last wrote it, or None while it is missing or short."""
    try:
        with open(os.path.join(user_dir, "global.dat"), "rb") as f:
            data = f.read()
    except OSError:
        return None
    return Records(data) if len(data) >= 208 else None

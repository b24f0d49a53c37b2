#!/usr/bin/env python3
"""Runs a command on an X display of its own: the program tests' private Xvfb (qmtest.Display,
which lets Xvfb pick a free display number), so tests that type into a window or read the
screen can run side by side.
  own_display.py <program> [args...]"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "program"))
from qmtest import Display  # noqa: E402


def main():
    os.environ.pop("DISPLAY", None)
    display = Display()
    try:
        code = subprocess.call(sys.argv[1:], env=dict(os.environ, DISPLAY=display.name))
    finally:
        display.close()
    sys.exit(code)


if __name__ == "__main__":
    main()

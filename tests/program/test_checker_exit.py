"""The program tests' checker cannot pass falsely: a test body that times out, raises or fails a
check exits non-zero with its message, also when the checker is finished from a `finally`."""

import os
import subprocess
import sys
import textwrap

HERE = os.path.dirname(os.path.abspath(__file__))

BODIES = {
    "a timeout in the body, finished in finally": """
        c = Checker()
        try:
            subprocess.run(["sleep", "5"], timeout=0.2)
        finally:
            c.finish()
    """,
    "an exception in the body, finished in finally": """
        c = Checker()
        try:
            raise RuntimeError("step failed")
        finally:
            c.finish()
    """,
    "a failed check": """
        c = Checker()
        c.check(False, "the window opens")
        c.finish()
    """,
}

PASSING = """
    c = Checker()
    try:
        c.check(True, "the window opens")
    finally:
        c.finish()
"""


def run(body):
    script = "import subprocess\nfrom qmtest import Checker\n" + textwrap.dedent(body)
    return subprocess.run([sys.executable, "-c", script], cwd=HERE, capture_output=True, text=True, timeout=60)


def main():
    failures = []
    for name, body in BODIES.items():
        r = run(body)
        shown = r.stdout + r.stderr
        if r.returncode == 0:
            failures.append("%s exits 0" % name)
        elif "FAIL" not in shown:
            failures.append("%s shows no failure message: %r" % (name, shown))
        else:
            print("ok: %s exits %d" % (name, r.returncode))
    r = run(PASSING)
    if r.returncode != 0:
        failures.append("a passing body exits %d: %s" % (r.returncode, r.stdout + r.stderr))
    else:
        print("ok: a passing body exits 0")
    for f in failures:
        print("FAIL:", f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

"""The frame of a program test that plays one game: a checker, a private display and a player,
and on the way out the game ended, the display closed and the checker's verdict as the exit
status."""

import contextlib

from qmplayer import Player
from qmtest import Checker, Display


@contextlib.contextmanager
def game_run(args, make_player=None, **player_options):
    """Yields (c, display, p): p is a Player of the game in args (with player_options), or what
    make_player(c, display) returns, which must have cleanup(). An exception on its way out
    (a RouteError when the route went astray, a timeout) fails the test: the checker's finish
    reports it with its message and where it was raised."""
    c = Checker()
    display = Display()
    if make_player:
        p = make_player(c, display)
    else:
        p = Player(c, display, args.game_dir, args.debug_key, **player_options)
    try:
        yield c, display, p
    finally:
        p.cleanup()
        display.close()
        c.finish()

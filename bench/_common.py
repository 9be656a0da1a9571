"""What every benchmark shares: the stand-in with its journal off (so the
wrapper is timed, not the fixture's bookkeeping), a registry on the
stand-in, careful ctypes access to an export, and timing that interleaves
the candidates and keeps each one's best run, so they are compared in one
run under the same conditions."""

import contextlib
import ctypes
import os
import timeit

from korvane import standin
from korvane.services.services import Services


@contextlib.contextmanager
def stand_in(journal_on=False):
    """The registry initialised on the stand-in folder, journal switched
    off unless asked; torn down and back in the caller's directory after."""
    cwd = os.getcwd()
    journal = standin.journal()
    journal.enabled = journal_on
    journal.reset()
    registry = Services()
    registry.initialize(standin.folder())
    try:
        yield journal
    finally:
        registry.deinitialize()
        journal.enabled = True
        journal.reset()
        os.chdir(cwd)


def export(name, restype, *argtypes):
    """Export "Library.Name" of the stand-in through ctypes, typed once."""
    library, symbol = name.split(".")
    fn = getattr(ctypes.CDLL(standin.library_path(library)), symbol)
    fn.restype, fn.argtypes = restype, list(argtypes)
    return fn


def best_ns(statements, names, number, repeats=15, between=None, collector=False):
    """Nanoseconds per execution of each statement: the best of `repeats`
    runs of `number` executions, the statements taking turns; `between` is
    called before each run.  The collector is off while a run is timed, as
    timeit has it, unless `collector` asks for it running, as in a program
    that makes a great many objects."""
    setup = "import gc; gc.enable()" if collector else "pass"
    timers = [timeit.Timer(s, setup=setup, globals=names) for s in statements]
    best = [float("inf")] * len(timers)
    for _ in range(repeats):
        for i, timer in enumerate(timers):
            if between:
                between()
            best[i] = min(best[i], timer.timeit(number=number) / number)
    return [b * 1e9 for b in best]


def table(title, header, rows, formats):
    """Prints rows under a header, each column as wide as its widest entry
    (the first, the labels, to the left); `formats` gives each column's format."""
    print(title)
    lines = [list(header)] + [[f % v for f, v in zip(formats, row)] for row in rows]
    widths = [max(10, *(len(line[i]) for line in lines)) for i in range(len(header))]
    for line in lines:
        print("  ".join(c.rjust(w) if i else c.ljust(w) for i, (c, w) in enumerate(zip(line, widths))))

"""Errors raised by korvane itself (library errors are returned as codes)."""


class NotBoundError(RuntimeError):
    """A library export was reached while its binding is not bound.

    The binding was never initialised, its initialisation stopped at a missing
    export, or its library has been released: calling through it would use a
    null or stale address.
    """


class LibraryInitError(RuntimeError):
    """A library's init export returned a non-zero code.

    ``code`` is that code and ``message`` the library's last error message.
    """

    def __init__(self, export, code, message):
        super().__init__("%s returned %d: %s" % (export, code, message))
        self.export = export
        self.code = code
        self.message = message

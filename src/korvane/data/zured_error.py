"""The error record that keys keep for every failure recorded on them."""

import sys

__all__ = ["ZuredError"]


class ZuredError(Exception):
    """A failure recorded on a key: the value that was refused or the
    library's error code, where it happened, and the library's last message.

    ``args`` are the three constructor arguments, also kept as
    ``error_value``, ``caller_trace`` and ``message``.
    """

    def __init__(self, error_value, caller_trace, message):
        super().__init__(error_value, caller_trace, message)
        self.error_value = error_value
        self.caller_trace = caller_trace
        self.message = message

    @staticmethod
    def get_caller_trace(n):
        """The innermost `n` frames of the caller's stack (at most), innermost
        first, one line each: ``file:line in function``.

        Reads no source file; a shorter stack gives fewer lines.
        """
        lines = []
        try:
            frame = sys._getframe(1)
        except ValueError:  # called with no Python frame above
            frame = None
        while frame is not None and len(lines) < n:
            code = frame.f_code
            lines.append("%s:%s in %s" % (code.co_filename, frame.f_lineno, code.co_name))
            frame = frame.f_back
        return "\n".join(lines)

"""Writing a file function's output so that a failure leaves no trace.

The library's file functions open their destination themselves and write
it as they go, so a failure part-way (a read error, a file that is not in
the encrypted-file format, a full disk) would leave an empty or partial
file.  Here the library writes into a temporary file in the destination's
folder, which is renamed over the destination only once the call has
succeeded; on any failure, an interrupt included, the temporary file is
removed and the destination is as it was.

What the destination is decides how it is written:

- a regular file, or a name that does not exist yet: the atomic replace
  above; a file that is replaced keeps its permission bits, a new one is
  created readable and writable by its owner only (mode 0600);
- a symbolic link: the link is followed and the file it names (even one
  that does not exist yet) is replaced the same way, so the link stays;
- a character or block device, a FIFO or a socket: written directly, since
  replacing it would put a regular file where the device or pipe was;
- a folder: refused.

A call whose source and destination are the same file (the same path, a
hard link, a symbolic link to it) is refused before anything is touched:
the library would truncate its own input.  A character device is the one
exception: it is read and written as it is.
"""

from __future__ import annotations

import errno
import os
import stat
import tempfile
from typing import Callable, Optional

from ._errors import ZarvoError, ZarvoFileError, file_error


def _stat(path: bytes) -> Optional[os.stat_result]:
    try:
        return os.stat(path)
    except FileNotFoundError:
        return None


def check_source(path: bytes, function: str) -> os.stat_result:
    """The source's status; a missing or unreadable source raises."""
    try:
        status = os.stat(path)
        if stat.S_ISDIR(status.st_mode):
            raise IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR))
        return status
    except OSError as failure:
        raise file_error(path, failure.errno, failure.strerror, function) from None


def write_atomically(
    source: bytes,
    destination: bytes,
    function: str,
    run: Callable[[bytes], None],
    regular_only: Optional[str] = None,
) -> None:
    """Calls ``run(path)`` with the path the library is to write, so that
    ``destination`` is either the complete output or unchanged.  With
    ``regular_only`` (the reason), a destination that is not a regular file
    or a new name is refused: the output must be a file that can be read
    back before it takes the destination's place."""
    source_status = check_source(source, function)
    target = os.path.realpath(destination) if os.path.islink(destination) else destination
    try:
        target_status = _stat(target)
    except OSError as failure:
        raise file_error(destination, failure.errno, failure.strerror, function) from None

    if target_status is not None:
        # A character device (/dev/null, a terminal) may be read and written
        # in one call; any other file would be cut short under its reader.
        same = (target_status.st_dev, target_status.st_ino) == (
            source_status.st_dev,
            source_status.st_ino,
        )
        if same and not stat.S_ISCHR(target_status.st_mode):
            raise ZarvoFileError(
                destination,
                "source and destination are the same file",
                function=function,
                other_path=source,
            )
        mode = target_status.st_mode
        if stat.S_ISDIR(mode):
            raise file_error(destination, errno.EISDIR, function=function)
        if regular_only is not None and not stat.S_ISREG(mode):
            raise ZarvoFileError(destination, regular_only, function=function)
        if not stat.S_ISREG(mode):
            run(target)  # a device, FIFO or socket: write it where it is
            return

    folder, name = os.path.split(target)
    try:
        handle, temporary = tempfile.mkstemp(
            prefix=b"." + name + b".", suffix=b".tmp", dir=folder or b"."
        )
    except OSError as failure:
        raise file_error(destination, failure.errno, failure.strerror, function) from None
    try:
        os.close(handle)
        run(temporary)
        # After the write: a read-only mode kept from the old file must not
        # keep the library from opening the temporary file.
        if target_status is not None:
            os.chmod(temporary, stat.S_IMODE(target_status.st_mode))
        os.replace(temporary, target)
    except ZarvoError:
        remove(temporary)
        raise
    except OSError as failure:
        remove(temporary)
        raise file_error(destination, failure.errno, failure.strerror, function) from None
    except BaseException:
        remove(temporary)
        raise


def write_text_atomically(path: bytes, text: bytes, function: str) -> None:
    """Writes a new or replaced regular file ``path`` holding ``text``, mode
    0666 less the umask, through a temporary file in its folder."""
    target = os.path.realpath(path) if os.path.islink(path) else path
    folder, name = os.path.split(target)
    try:
        handle, temporary = tempfile.mkstemp(
            prefix=b"." + name + b".", suffix=b".tmp", dir=folder or b"."
        )
    except OSError as failure:
        raise file_error(path, failure.errno, failure.strerror, function) from None
    try:
        with os.fdopen(handle, "wb") as f:
            f.write(text)
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(temporary, 0o666 & ~umask)
        os.replace(temporary, target)
    except OSError as failure:
        remove(temporary)
        raise file_error(path, failure.errno, failure.strerror, function) from None
    except BaseException:
        remove(temporary)
        raise


def same_file(a: os.stat_result, b: os.stat_result) -> bool:
    """True when nothing has written to or replaced the file between two
    looks at it."""
    return (a.st_dev, a.st_ino, a.st_size, a.st_mtime_ns, a.st_ctime_ns) == (
        b.st_dev,
        b.st_ino,
        b.st_size,
        b.st_mtime_ns,
        b.st_ctime_ns,
    )


def remove(path: bytes) -> None:
    try:
        os.unlink(path)
    except OSError:
        pass


def diagnose(
    source: bytes,
    destination: Optional[bytes],
    function: str,
    check_format: bool,
) -> ZarvoError:
    """A file error that names the file at fault, for the code 2 that the
    library stored while reading ``source`` and writing ``destination``
    (None: the call writes no file): the source when it cannot be read or
    (``check_format``) is not in the encrypted-file format, else the
    destination."""
    try:
        with open(source, "rb") as f:
            f.seek(0, os.SEEK_END)
            length = f.tell()
            if check_format and length > 0:
                f.seek(-1, os.SEEK_END)
                last = f.read(1)[0]
            else:
                last = 0
    except OSError as failure:
        return file_error(source, failure.errno, failure.strerror, function)
    if check_format and (length % 8 != 1 or last > 7):
        return ZarvoFileError(
            source,
            "not an encrypted file (its length or final byte cannot come "
            "from the encrypted-file format)",
            function=function,
        )
    if destination is None:
        return ZarvoFileError(source, "the file cannot be read to its end", function=function)
    return ZarvoFileError(destination, "the output cannot be written", function=function)

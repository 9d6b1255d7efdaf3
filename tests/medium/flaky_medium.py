#!/usr/bin/python3
"""A medium whose reads fail, as a scratched or dirty disc's do: the files of
<source>, read-only, mounted at <mountpoint>; while <stain> exists, reading a
file's data fails with EIO, and it reads again once it is gone (the disc
cleaned). Runs in the foreground until unmounted.
    flaky_medium.py <source> <mountpoint> <stain>"""
import errno
import os
import sys

from fusepy import FUSE, FuseOSError, Operations


class FlakyMedium(Operations):
    def __init__(self, source, stain):
        self.source = source
        self.stain = stain

    def _path(self, path):
        return os.path.join(self.source, path.lstrip("/"))

    def getattr(self, path, fh=None):
        st = os.lstat(self._path(path))
        keys = ("st_mode", "st_size", "st_mtime", "st_atime", "st_ctime", "st_nlink", "st_uid",
                "st_gid")
        return {k: getattr(st, k) for k in keys}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._path(path))

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise FuseOSError(errno.EROFS)
        return os.open(self._path(path), os.O_RDONLY)

    def read(self, path, size, offset, fh):
        if os.path.exists(self.stain):
            raise FuseOSError(errno.EIO)
        os.lseek(fh, offset, os.SEEK_SET)
        return os.read(fh, size)

    def release(self, path, fh):
        os.close(fh)


if __name__ == "__main__":
    source, mountpoint, stain = sys.argv[1:4]
    FUSE(FlakyMedium(source, stain), mountpoint, foreground=True, ro=True, nothreads=True)

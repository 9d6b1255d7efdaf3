#!/usr/bin/python3
"""Serves a folder read-only through FUSE at the read rate of a CD drive:
one request at a time, each taking its size divided by the rate.
    throttle.py <folder> <mount point> <bytes per second>
Runs until unmounted, then prints the bytes it served."""
import errno
import os
import sys
import threading
import time

from fusepy import FUSE, FuseOSError, Operations


class Throttled(Operations):
    def __init__(self, root, rate):
        self.root, self.rate = root, rate
        self.drive = threading.Lock()  # one request at a time
        self.free_at = 0.0  # when the drive has finished the last request
        self.served = 0

    def _host(self, path):
        return os.path.join(self.root, path.lstrip("/"))

    def getattr(self, path, fh=None):
        st = os.lstat(self._host(path))
        keys = ("st_mode", "st_size", "st_nlink", "st_uid", "st_gid", "st_atime", "st_mtime", "st_ctime")
        return {k: getattr(st, k) for k in keys}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._host(path))

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise FuseOSError(errno.EROFS)
        return os.open(self._host(path), os.O_RDONLY)

    def read(self, path, size, offset, fh):
        data = os.pread(fh, size, offset)
        with self.drive:
            now = time.monotonic()
            self.free_at = max(now, self.free_at) + len(data) / self.rate
            self.served += len(data)
            time.sleep(self.free_at - now)
        return data

    def release(self, path, fh):
        os.close(fh)

    def destroy(self, path):
        print(self.served, flush=True)


if __name__ == "__main__":
    folder, mount, rate = sys.argv[1], sys.argv[2], float(sys.argv[3])
    FUSE(Throttled(folder, rate), mount, foreground=True, ro=True)

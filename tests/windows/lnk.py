#!/usr/bin/env python3
"""Prints the target of a Windows shortcut (.lnk): the local path its link
information names (the Unicode form when the shortcut carries one, else the
ANSI form in code page 949), then its working folder when it has one.

  lnk.py FILE.lnk
"""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELPATH, HAS_WORKDIR, IS_UNICODE = 1, 2, 4, 8, 16, 128


def cstring(data, at, wide, codepage="cp949"):
    if wide:
        end = at
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[at:end].decode("utf-16-le")
    end = data.index(b"\0", at)
    return data[at:end].decode(codepage)


def main():
    data = open(sys.argv[1], "rb").read()
    if struct.unpack_from("<I", data, 0)[0] != 0x4C:
        sys.exit("not a shortcut")
    flags = struct.unpack_from("<I", data, 20)[0]
    at = 76
    if flags & HAS_ID_LIST:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    target = ""
    if flags & HAS_LINK_INFO:
        size, header, info_flags, _, base, _, suffix = struct.unpack_from("<7I", data, at)
        if info_flags & 1:  # a local volume with a base path
            if header >= 0x24:
                wide_base = struct.unpack_from("<I", data, at + 28)[0]
                target = cstring(data, at + wide_base, True)
            else:
                target = cstring(data, at + base, False)
        at += size
    # The string data: name, relative path, working folder, in that order.
    wide = bool(flags & IS_UNICODE)
    strings = {}
    for flag in (HAS_NAME, HAS_RELPATH, HAS_WORKDIR):
        if flags & flag:
            n = struct.unpack_from("<H", data, at)[0]
            at += 2
            raw = data[at:at + (2 * n if wide else n)]
            strings[flag] = raw.decode("utf-16-le" if wide else "cp949")
            at += len(raw)
    print(target)
    print(strings.get(HAS_WORKDIR, ""))


if __name__ == "__main__":
    main()

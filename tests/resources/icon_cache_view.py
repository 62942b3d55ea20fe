#!/usr/bin/env python3
"""The icons of one name as a GTK icon cache (icon-theme.cache, written by
gtk-update-icon-cache) lists them: one line per image, its folder and its
file's suffixes, as a desktop looks them up.

    icon_cache_view.py CACHE NAME
"""
import struct
import sys

# The image flags of the cache: which files the folder holds for the name.
SUFFIXES = ((4, "png"), (2, "svg"), (1, "xpm"))


def main(path, wanted):
    data = open(path, "rb").read()
    u16 = lambda at: struct.unpack_from(">H", data, at)[0]
    u32 = lambda at: struct.unpack_from(">I", data, at)[0]

    def text(at):
        return data[at:data.index(b"\0", at)].decode()

    if (u16(0), u16(2)) != (1, 0):
        sys.exit(f"{path}: not an icon cache of version 1.0")
    hash_at, folders_at = u32(4), u32(8)
    folders = [text(u32(folders_at + 4 + 4 * i)) for i in range(u32(folders_at))]
    found = False
    # Every chain of every bucket: the name's own bucket would do, but the
    # walk needs no copy of GTK's hash function.
    for bucket in range(u32(hash_at)):
        icon = u32(hash_at + 4 + 4 * bucket)
        while icon != 0xFFFFFFFF:
            if text(u32(icon + 4)) == wanted:
                found = True
                images = u32(icon + 8)
                for i in range(u32(images)):
                    image = images + 4 + 8 * i
                    flags = u16(image + 2)
                    kinds = [suffix for bit, suffix in SUFFIXES if flags & bit]
                    print(folders[u16(image)], " ".join(kinds))
            icon = u32(icon)
    if not found:
        sys.exit(f"{path}: no icon named {wanted}")


if __name__ == "__main__":
    main(*sys.argv[1:])

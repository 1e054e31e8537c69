"""What a recovery copy's header says it holds, read as the program lays it out: two header
slots at the start of the journal file, the one in force being the slot whose checksum is
good and whose sequence number is the higher."""

import os
import struct
import zlib

HEADER_SLOT_SIZE = 8192
HEADER_MAGIC = b"KLVRCPY1"
COPY_EXTENSION = ".recovery"


def decode_slot(slot):
    """The slot's sequence number, step count and the journal bytes it claims, or None for a
    slot empty, torn or damaged."""
    if slot[:len(HEADER_MAGIC)] != HEADER_MAGIC or len(slot) < len(HEADER_MAGIC) + 4:
        return None
    (length,) = struct.unpack_from("<I", slot, len(HEADER_MAGIC))
    end = len(HEADER_MAGIC) + 4 + length
    if end + 4 > len(slot):
        return None
    (crc,) = struct.unpack_from("<I", slot, end)
    if zlib.crc32(slot[:end]) != crc:
        return None
    body = slot[len(HEADER_MAGIC) + 4:end]
    # sequence, base generation, base kind, base size, base checksum, base cell, journal
    # start, length and step count. What follows (the last change, the origin, the flags and
    # what they announce: a long name's place, a search's counts and file) is not read here.
    sequence, generation, _, _, _, _, _, start, journal, steps = struct.unpack_from(
        "<QQBQIiiQQQ", body)
    return {"sequence": sequence, "generation": generation, "start": start,
            "length": journal, "steps": steps}


def header_in_force(path):
    try:
        with open(path, "rb") as file:
            slots = file.read(2 * HEADER_SLOT_SIZE)
            size = os.fstat(file.fileno()).st_size
    except OSError:
        return None
    found = [decode_slot(slots[i:i + HEADER_SLOT_SIZE]) for i in (0, HEADER_SLOT_SIZE)]
    found = [header for header in found if header is not None]
    if not found:
        return None
    header = max(found, key=lambda header: header["sequence"])
    # What it claims must stand in the file.
    return header if header["start"] + header["length"] <= size else None


def copies(folder):
    """The journal files of the copies in `folder` (a copy still under its first name,
    before its first header, is none)."""
    try:
        names = os.listdir(folder)
    except FileNotFoundError:
        return []
    return [os.path.join(folder, name) for name in names if name.endswith(COPY_EXTENSION)]


def steps_held(folder):
    """The steps the one copy in `folder` says it holds; None while there is no such copy
    (or more than one)."""
    found = copies(folder)
    if len(found) != 1:
        return None
    header = header_in_force(found[0])
    return None if header is None else header["steps"]

"""The data file's bytes, built independently of the program: 104-byte records of three
length-prefixed 30-byte Windows-1251 texts, three zero bytes of alignment and two
little-endian signed 32-bit numbers."""

import struct

TEXT_CAPACITY = 30
RECORD_SIZE = 104


def text_field(text):
    data = text.encode("cp1251")[:TEXT_CAPACITY]
    return bytes([len(data)]) + data.ljust(TEXT_CAPACITY, b"\0")


def record(kind, model, maker, price, quantity):
    data = (text_field(kind) + text_field(model) + text_field(maker) + b"\0\0\0" +
            struct.pack("<ii", price, quantity))
    assert len(data) == RECORD_SIZE
    return data


def data_file(rows):
    """The bytes of a file holding `rows`, each (kind, model, maker, price, quantity)."""
    return b"".join(record(*row) for row in rows)

"""A Level 5 MAT-file read from its element headers: where each variable
lies, its class and dimensions, read without its values. Small variables
are read by copying their elements behind the file's header for scipy;
raw_data is read where it lies, a block of columns at a time. A compressed
element hides its name, so it is passed over by its size, never inflated:
the converter writes none."""
import io
import os
import struct

import numpy as np
import scipy.io

from ._rules import RULES, refuse

HEADER_BYTES = 128
TAG_BYTES = 8
MI_MATRIX = 14
MI_COMPRESSED = 15
MX_CHAR = 4
# Stored number types: MAT data type -> numpy type.
NUMBER_TYPES = {1: "i1", 2: "u1", 3: "i2", 4: "u2", 5: "i4", 6: "u4", 7: "f4", 9: "f8", 12: "i8", 13: "u8"}
TYPE_NAMES = {1: "int8", 2: "uint8", 3: "int16", 4: "uint16", 5: "int32", 6: "uint32", 7: "single", 9: "double",
              12: "int64", 13: "uint64"}
TEXT_TYPES = {2: "latin-1", 4: None, 16: "utf-8"}   # None: UTF-16 code units


class TElement:
    """One top-level element: where it lies and, for a matrix, its name,
    class, dimensions and where the values of its real part lie."""

    def __init__(self, offset, kind, size):
        self.offset, self.kind = offset, kind
        self.bytes = TAG_BYTES + size + (0 if kind == MI_COMPRESSED else -size % 8)
        self.name, self.mat_class, self.dims = "", 0, ()
        self.data_type = self.data_offset = self.data_bytes = 0


def byte_order(header):
    """"<" or ">" for the header of a Level 5 MAT-file, None for another."""
    if len(header) == HEADER_BYTES and header[126:128] in (b"IM", b"MI"):
        order = "<" if header[126:128] == b"IM" else ">"
        if struct.unpack_from(order + "H", header, 124)[0] == 0x0100:
            return order
    return None


def is_mat_file(path):
    try:
        with open(path, "rb") as f:
            return byte_order(f.read(HEADER_BYTES)) is not None
    except OSError:
        return False


class TMatFile:
    """A MAT-file's top-level elements, walked from their headers when it is
    opened; its values stay on disk until a variable is asked for."""

    def __init__(self, path):
        self.path = path
        try:
            with open(path, "rb") as f:
                header = f.read(HEADER_BYTES)
                self.size = os.fstat(f.fileno()).st_size
                self.order = self.read_order(header)
                self.header = header
                self.elements = list(self.walk(f))
        except OSError as error:
            refuse("cannotOpen", path=path, reason=error.strerror or str(error))
        self.by_name = {}
        for element in self.elements:
            if element.name:
                self.by_name.setdefault(element.name, element)

    def read_order(self, header):
        order = byte_order(header)
        if order is None:
            refuse("notMatFile", path=self.path)
        return order

    def walk(self, f):
        offset = HEADER_BYTES
        while offset + TAG_BYTES <= self.size:
            f.seek(offset)
            kind, size = struct.unpack(self.order + "II", f.read(TAG_BYTES))
            element = TElement(offset, kind, size)
            if offset + TAG_BYTES + size > self.size:
                refuse("cutShort", path=self.path, offset=offset)
            if kind == MI_MATRIX:
                self.describe(f, element, offset + TAG_BYTES + size)
            yield element
            offset += element.bytes

    def describe(self, f, element, end):
        """Reads a matrix's flags, dimensions, name and the tag of its
        values; leaves it unnamed when these do not fit in the element."""
        def sub_element(limit):
            position = f.tell()
            if position + TAG_BYTES > end:
                return None
            word, size = struct.unpack(self.order + "II", f.read(TAG_BYTES))
            if word >> 16:   # up to four bytes packed into the tag
                return (word & 0xFFFF, position + 4, word >> 16, position + TAG_BYTES) if word >> 16 <= 4 else None
            if size > limit or position + TAG_BYTES + size > end:
                return None
            return word, position + TAG_BYTES, size, position + TAG_BYTES + size + (-size % 8)

        flags = sub_element(8)
        if not flags:
            return
        f.seek(flags[1])
        word = struct.unpack(self.order + "I", f.read(4))[0]
        f.seek(flags[3])
        dims = sub_element(8 * 64)
        if not dims:
            return
        f.seek(dims[1])
        element.dims = struct.unpack(f"{self.order}{dims[2] // 4}i", f.read(dims[2] // 4 * 4))
        f.seek(dims[3])
        name = sub_element(4096)
        if not name:
            return
        f.seek(name[1])
        element.name = f.read(name[2]).decode("latin-1")
        element.mat_class = word & 0xFF
        f.seek(name[3])
        values = sub_element(end)
        if values:
            element.data_type, element.data_offset, element.data_bytes = values[0], values[1], values[2]

    def element(self, name):
        return self.by_name.get(name)

    def read_text(self, name):
        """A char variable's text, read from its element alone; None when
        the file holds no such variable or it is not a row of text."""
        element = self.element(name)
        if element is None or element.mat_class != MX_CHAR or element.data_type not in TEXT_TYPES:
            return None
        with open(self.path, "rb") as f:
            f.seek(element.data_offset)
            data = f.read(element.data_bytes)
        encoding = TEXT_TYPES[element.data_type]
        if encoding is None:
            return "".join(map(chr, np.frombuffer(data[:len(data) // 2 * 2], dtype=self.order + "u2")))
        return data.decode(encoding, errors="replace")

    def read_variables(self, names):
        """The variables of NAMES that the file holds, as scipy gives them:
        their elements copied behind the file's header into memory."""
        wanted = [e for e in self.elements if e.name in names]
        if not wanted:
            return {}
        copy = bytearray(self.header)
        with open(self.path, "rb") as f:
            for element in wanted:
                f.seek(element.offset)
                copy += f.read(element.bytes)
        try:
            return scipy.io.loadmat(io.BytesIO(bytes(copy)), squeeze_me=False, chars_as_strings=True)
        except Exception:  # noqa: BLE001 (whatever scipy makes of damaged elements, they cannot be read)
            refuse("unreadable", path=self.path, variables=[e.name for e in wanted])


class TSamples:
    """raw_data where it lies: its columns read a block at a time, in the
    type the file stores them in. Its header gives its rows and columns; its
    values are checked when they are read, so a part none of whose columns
    are asked for is never read."""

    def __init__(self, mat):
        element = mat.element(RULES["read"]["samples"])
        if element is None or not element.data_offset:
            refuse("noSamples", path=mat.path)
        self.path, self.order, self.element = mat.path, mat.order, element
        if len(element.dims) != 2:
            self.stored_type()
        self.rows, self.columns = element.dims

    def refuse_bytes(self):
        element, dims = self.element, self.element.dims
        refuse("sampleBytes", path=self.path, bytes=element.data_bytes, rows=dims[0] if dims else 0,
               columns=dims[1] if len(dims) > 1 else 0, type=TYPE_NAMES[element.data_type])

    def stored_type(self):
        element = self.element
        if element.data_type not in NUMBER_TYPES:
            refuse("sampleType", path=self.path, type=element.data_type)
        stored = np.dtype(self.order + NUMBER_TYPES[element.data_type])
        dims = element.dims
        if len(dims) != 2 or element.data_bytes != dims[0] * dims[1] * stored.itemsize:
            self.refuse_bytes()
        return stored

    def read(self, pieces, rows, factors, data):
        """Each piece's columns (from piece.column, piece.count of them),
        the rows ROWS, times FACTORS, into DATA from column piece.target."""
        stored = self.stored_type()
        every_row = len(rows) == self.rows and np.array_equal(rows, np.arange(self.rows))
        column_bytes = self.rows * stored.itemsize
        step = max(1, RULES["blockBytes"] // column_bytes)
        factors = factors[:, None]
        buffer = np.empty(min(step, max(p.count for p in pieces)) * self.rows, dtype=stored)
        with open(self.path, "rb", buffering=0) as f:
            for piece in pieces:
                for done in range(0, piece.count, step):
                    count = min(step, piece.count - done)
                    f.seek(self.element.data_offset + (piece.column + done) * column_bytes)
                    block = buffer[:count * self.rows]
                    got = read_into(f, block.view(np.uint8))
                    if got != block.nbytes:
                        refuse("samplesCut", path=self.path, column=piece.column + done + got // column_bytes)
                    block = block.reshape(count, self.rows).T
                    target = data[:, piece.target + done:piece.target + done + count]
                    np.multiply(block if every_row else block[rows], factors, out=target)


def read_into(f, buffer):
    """Fills BUFFER from F; the bytes read, fewer only at the end of the file."""
    view, got = memoryview(buffer), 0
    while got < len(view):
        n = f.readinto(view[got:])
        if not n:
            break
        got += n
    return got

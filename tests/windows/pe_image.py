"""A small reader of 64-bit PE images: the headers, the import table, the debug directory,
the resource tree and the version block, as the loader and the shell read them."""
import struct
from dataclasses import dataclass, field


@dataclass
class Resource:
    type: int
    name: int
    language: int
    code_page: int
    data: bytes


@dataclass
class VersionNode:
    key: str
    value_type: int
    value: bytes
    children: list = field(default_factory=list)

    def child(self, key):
        found = [c for c in self.children if c.key == key]
        assert len(found) == 1, f"{key!r} appears {len(found)} times under {self.key!r}"
        return found[0]


class Image:
    def __init__(self, data: bytes):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no DOS header")
        pe = self.u32(0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        coff = pe + 4
        (self.machine, sections, _, _, _, optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", data, coff)
        optional = coff + 20
        self.magic = self.u16(optional)
        if self.magic != 0x20B:
            raise ValueError("not a PE32+ image")
        o = optional
        self.major_os, self.minor_os = self.u16(o + 40), self.u16(o + 42)
        self.major_subsystem, self.minor_subsystem = self.u16(o + 48), self.u16(o + 50)
        self.checksum = self.u32(o + 64)
        self.subsystem = self.u16(o + 68)
        self.dll_characteristics = self.u16(o + 70)
        self.stack_reserve, self.stack_commit, self.heap_reserve, self.heap_commit = \
            struct.unpack_from("<QQQQ", data, o + 72)
        count = self.u32(o + 108)
        self.directories = [struct.unpack_from("<II", data, o + 112 + 8 * i) for i in range(count)]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            name, vsize, vaddr, raw_size, raw_pointer = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((name.rstrip(b"\0").decode(), vaddr, max(vsize, raw_size), raw_pointer, raw_size))

    def u16(self, offset):
        return struct.unpack_from("<H", self.data, offset)[0]

    def u32(self, offset):
        return struct.unpack_from("<I", self.data, offset)[0]

    def offset(self, rva):
        for _, vaddr, size, raw_pointer, raw_size in self.sections:
            if vaddr <= rva < vaddr + size:
                if rva - vaddr >= raw_size:
                    raise ValueError(f"RVA {rva:#x} is not backed by file data")
                return raw_pointer + rva - vaddr
        raise ValueError(f"RVA {rva:#x} lies in no section")

    def c_string(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode()

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def imports(self):
        """{dll name (lower case): [imported names, or ordinals as ints]}"""
        rva, _ = self.directory(1)
        result = {}
        while rva:
            lookup, _, _, name, first_thunk = struct.unpack_from("<IIIII", self.data, self.offset(rva))
            if name == 0:
                break
            entries = []
            thunk = lookup or first_thunk
            while True:
                value = struct.unpack_from("<Q", self.data, self.offset(thunk))[0]
                if value == 0:
                    break
                entries.append(value & 0xFFFF if value >> 63 else self.c_string(value + 2))
                thunk += 8
            result[self.c_string(name).lower()] = entries
            rva += 20
        return result

    def codeview_pdb_names(self):
        rva, size = self.directory(6)
        names = []
        for i in range(size // 28):
            entry = self.offset(rva) + 28 * i
            kind, length, _, pointer = struct.unpack_from("<IIII", self.data, entry + 12)
            record = self.data[pointer:pointer + length]
            if kind == 2 and record[:4] == b"RSDS":
                names.append(record[24:].split(b"\0")[0].decode())
        return names

    def resources(self):
        """Every resource leaf: type, name, language (ids only, as this image uses)."""
        base_rva, _ = self.directory(2)
        if not base_rva:
            return []
        base = self.offset(base_rva)
        leaves = []

        def walk(directory, path):
            named, ids = struct.unpack_from("<HH", self.data, base + directory + 12)
            for i in range(named + ids):
                ident, target = struct.unpack_from("<II", self.data, base + directory + 16 + 8 * i)
                if ident & 0x80000000:
                    raise ValueError(f"resource named by a string under {path}")
                if target & 0x80000000:
                    walk(target & 0x7FFFFFFF, path + [ident])
                else:
                    data_rva, size, code_page, _ = struct.unpack_from("<IIII", self.data, base + target)
                    start = self.offset(data_rva)
                    t, n = path
                    leaves.append(Resource(t, n, ident, code_page, self.data[start:start + size]))

        walk(0, [])
        return leaves


def parse_version_node(data, offset=0):
    """One node of a version resource and its children; returns (node, end offset)."""
    length, value_length, value_type = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    key_start = offset + 6
    key_end = key_start
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[key_start:key_end].decode("utf-16-le")
    position = align4(key_end + 2)
    value_bytes = value_length * 2 if value_type == 1 else value_length
    value = data[position:position + value_bytes]
    position = align4(position + value_bytes)
    node = VersionNode(key, value_type, value)
    while position < end:
        child, position = parse_version_node(data, position)
        node.children.append(child)
        position = align4(position)
    return node, end


def align4(offset):
    return (offset + 3) & ~3


def png_chunks(data):
    """[(type, payload)] of a PNG file; raises unless the signature and layout hold."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    chunks, position = [], 8
    while position < len(data):
        length, kind = struct.unpack_from(">I4s", data, position)
        chunks.append((kind.decode(), data[position + 8:position + 8 + length]))
        position += 12 + length
    if position != len(data):
        raise ValueError("trailing bytes after the last chunk")
    return chunks

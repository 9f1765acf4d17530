"""The cross-built executable read back as the Windows loader and shell read it: the image
header, the imports, the debug record and every resource."""
import pathlib
import re
import struct
import subprocess
import sys
import unittest

from pe_image import Image, parse_version_node, png_chunks

EXE, ICON_DIR = sys.argv[1:3]
del sys.argv[1:3]

IMAGE = Image(pathlib.Path(EXE).read_bytes())

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
ICON_SIDES = [16, 24, 32, 48, 64, 256]
MANIFEST = (
    b'<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0"><dependency>'
    b'<dependentAssembly><assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" '
    b'version="6.0.0.0" processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*"/>'
    b"</dependentAssembly></dependency></assembly>"
)


def resources_of(kind):
    return {r.name: r for r in IMAGE.resources() if r.type == kind}


class ImageHeader(unittest.TestCase):
    def test_fields(self):
        image_file_executable, image_file_large_address_aware = 0x0002, 0x0020
        expected = {
            "machine (x86-64)": (IMAGE.machine, 0x8664),
            "characteristics": (IMAGE.characteristics, image_file_executable | image_file_large_address_aware),
            "subsystem (GUI)": (IMAGE.subsystem, 2),
            "subsystem version": ((IMAGE.major_subsystem, IMAGE.minor_subsystem), (6, 0)),
            "DLL characteristics": (IMAGE.dll_characteristics, 0x8160),
            "stack reserve": (IMAGE.stack_reserve, 0x100000),
            "stack commit": (IMAGE.stack_commit, 0x1000),
            "heap reserve": (IMAGE.heap_reserve, 0x100000),
            "heap commit": (IMAGE.heap_commit, 0x1000),
            "checksum": (IMAGE.checksum, 0),
            "certificate table (no signature)": (IMAGE.directory(4), (0, 0)),
        }
        for field, (actual, wanted) in expected.items():
            with self.subTest(field):
                self.assertEqual(actual, wanted)

    def test_debug_record_names_only_the_program_database(self):
        self.assertEqual(IMAGE.codeview_pdb_names(), ["kestrava_content_desktop.pdb"])

    def test_common_controls_imports_by_name(self):
        imports = IMAGE.imports()
        self.assertIn("comctl32.dll", imports)
        for name in ["TaskDialogIndirect", "SetWindowSubclass", "RemoveWindowSubclass", "DefSubclassProc"]:
            with self.subTest(name):
                self.assertIn(name, imports["comctl32.dll"])

    def test_no_runtime_library_of_the_compiler_is_needed(self):
        # ntdll.dll: the fs service opens each step below its folder relative to the last one.
        system = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll",
                  "comctl32.dll", "bcrypt.dll", "msvcrt.dll", "ntdll.dll"}
        self.assertLessEqual(set(IMAGE.imports()), system)


class ResourceDirectory(unittest.TestCase):
    def test_only_icons_version_and_manifest_all_us_english_code_page_0(self):
        found = sorted((r.type, r.name, r.language, r.code_page) for r in IMAGE.resources())
        expected = sorted([(RT_ICON, i, 1033, 0) for i in range(1, 7)] +
                          [(RT_GROUP_ICON, 32512, 1033, 0), (RT_VERSION, 1, 1033, 0),
                           (RT_MANIFEST, 1, 1033, 0)])
        self.assertEqual(found, expected)

    def test_manifest_is_the_one_line_common_controls_dependency(self):
        self.assertEqual(resources_of(RT_MANIFEST)[1].data, MANIFEST)


class ApplicationIcon(unittest.TestCase):
    def setUp(self):
        group = resources_of(RT_GROUP_ICON)[32512].data
        reserved, kind, count = struct.unpack_from("<HHH", group)
        self.assertEqual((reserved, kind, count), (0, 1, 6))
        self.assertEqual(len(group), 6 + 14 * count)
        self.entries = [struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i) for i in range(count)]
        self.images = resources_of(RT_ICON)

    def test_group_entries(self):
        for index, side in enumerate(ICON_SIDES):
            width, height, colours, reserved, planes, bits, byte_count, image_id = self.entries[index]
            field = 0 if side == 256 else side
            with self.subTest(side=side):
                self.assertEqual((width, height, colours, reserved, planes, bits, image_id),
                                 (field, field, 0, 0, 1, 32, index + 1))
                self.assertEqual(byte_count, len(self.images[image_id].data))

    def test_images_are_rgba_pngs_with_only_the_three_chunks(self):
        for index, side in enumerate(ICON_SIDES):
            data = self.images[index + 1].data
            with self.subTest(side=side):
                chunks = png_chunks(data)
                self.assertEqual([kind for kind, _ in chunks], ["IHDR", "IDAT", "IEND"])
                width, height, depth, colour, compression, filtering, interlace = \
                    struct.unpack(">IIBBBBB", chunks[0][1])
                self.assertEqual((width, height, depth, colour, interlace), (side, side, 8, 6, 0))

    def test_images_are_the_configured_icon_file_unchanged(self):
        ico = pathlib.Path(ICON_DIR, "icon.ico").read_bytes()
        _, _, count = struct.unpack_from("<HHH", ico)
        for i in range(count):
            size, offset = struct.unpack_from("<II", ico, 6 + 16 * i + 8)
            with self.subTest(image=i + 1):
                self.assertEqual(self.images[i + 1].data, ico[offset:offset + size])


class VersionBlock(unittest.TestCase):
    def setUp(self):
        self.root, _ = parse_version_node(resources_of(RT_VERSION)[1].data)

    def test_fixed_part(self):
        self.assertEqual(self.root.key, "VS_VERSION_INFO")
        fields = struct.unpack("<13I", self.root.value)
        self.assertEqual(fields, (
            0xFEEF04BD, 0x00010000,  # signature, structure version 1.0
            0x00010000, 0x00000000,  # file version 1.0.0.0
            0x00010000, 0x00000000,  # product version 1.0.0.0
            0x3F, 0,                 # flags mask, flags
            0x00040004, 1, 0,        # VOS_NT_WINDOWS32, application, no subtype
            0, 0))                   # no file date

    def test_strings_in_order_in_the_neutral_unicode_block(self):
        table = self.root.child("StringFileInfo")
        self.assertEqual([block.key for block in table.children], ["000004b0"])
        strings = [(s.key, s.value.decode("utf-16-le")) for s in table.children[0].children]
        self.assertEqual(strings, [
            ("CompanyName", "tiberlune\0"),
            ("FileDescription", "kestrava-content-engine\0"),
            ("FileVersion", "1.0.0\0"),
            ("ProductName", "kestrava-content-engine\0"),
            ("ProductVersion", "1.0.0\0"),
        ])

    def test_translation_matches_the_string_block(self):
        variables = self.root.child("VarFileInfo")
        self.assertEqual([v.key for v in variables.children], ["Translation"])
        self.assertEqual(struct.unpack("<HH", variables.children[0].value), (0x0000, 0x04B0))
        self.assertEqual([c.key for c in self.root.children], ["StringFileInfo", "VarFileInfo"])


class SecondOpinion(unittest.TestCase):
    """binutils' and icoutils' own readers agree with ours on what they show."""

    def test_objdump_header(self):
        text = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", EXE], capture_output=True,
                              text=True, check=True).stdout
        fields = dict(re.findall(r"^(Characteristics|CheckSum|DllCharacteristics|Subsystem|"
                                 r"SizeOfStackReserve|SizeOfStackCommit|SizeOfHeapReserve|"
                                 r"SizeOfHeapCommit)\s+(?:0x)?([0-9a-fA-F]+)", text, re.M))
        self.assertEqual({name: int(value, 16) for name, value in fields.items()}, {
            "Characteristics": IMAGE.characteristics, "CheckSum": IMAGE.checksum,
            "DllCharacteristics": IMAGE.dll_characteristics, "Subsystem": IMAGE.subsystem,
            "SizeOfStackReserve": IMAGE.stack_reserve, "SizeOfStackCommit": IMAGE.stack_commit,
            "SizeOfHeapReserve": IMAGE.heap_reserve, "SizeOfHeapCommit": IMAGE.heap_commit})
        self.assertIn("pdb kestrava_content_desktop.pdb)", text)

    def test_wrestool_resource_list(self):
        text = subprocess.run(["wrestool", "-l", EXE], capture_output=True, text=True, check=True).stdout
        listed = sorted((int(t), int(n), int(lang), int(size)) for t, n, lang, size in re.findall(
            r"--type=(\d+) --name=(\d+) --language=(\d+) .*size=(\d+)", text))
        ours = sorted((r.type, r.name, r.language, len(r.data)) for r in IMAGE.resources())
        self.assertEqual(listed, ours)


if __name__ == "__main__":
    unittest.main(verbosity=2)

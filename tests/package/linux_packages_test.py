"""The .deb and .rpm as a user's system sees them: their metadata and files, the desktop entry
and software-centre metadata through the validators desktops use, lintian, and the program
installed into a scratch root, started as an ordinary user with a fresh home on the test
display.

Usage: linux_packages_test.py <build dir>   (after cpack wrote <build dir>/packages)
"""
import glob
import json
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import desktop  # noqa: E402

SOURCE = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
BUILD = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None

with open(os.path.join(SOURCE, "app", "windhover.conf.json"), encoding="utf-8") as f:
    CONFIG = json.load(f)
IDENTIFIER = CONFIG["identifier"]
NAME = CONFIG["productName"]
VERSION = CONFIG["version"]
EXECUTABLE = "kestrava_content_desktop"
EXTENSION_DIR = "usr/lib/kestrava-content-engine/web-extensions"


def output(*args):
    return subprocess.run(args, capture_output=True, text=True, check=True).stdout


def expected_files():
    """What every package must carry, as paths below the root. Icons: each PNG named in the
    configuration, in the hicolor folder of its size."""
    files = {f"usr/bin/{EXECUTABLE}",
             f"usr/share/applications/{IDENTIFIER}.desktop",
             f"usr/share/metainfo/{IDENTIFIER}.metainfo.xml",
             f"usr/share/doc/{NAME}/copyright"}
    for folder in ("32x32", "128x128", "128x128@2"):
        files.add(f"usr/share/icons/hicolor/{folder}/apps/{IDENTIFIER}.png")
    # Whatever the shell loads beside itself in the build tree must be installed too.
    built = os.path.join(BUILD, "bin", "web-extensions")
    for path in glob.glob(os.path.join(built, "*.so")):
        files.add(f"{EXTENSION_DIR}/{os.path.basename(path)}")
    return files


def mapped_anywhere(path_prefix):
    """True when some process has a file below path_prefix mapped (a loaded shared object)."""
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/maps", encoding="utf-8", errors="replace") as f:
                if path_prefix in f.read():
                    return True
        except OSError:
            continue
    return False


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def one(pattern):
    found = glob.glob(os.path.join(BUILD, "packages", pattern))
    assert len(found) == 1, f"expected one {pattern} in {BUILD}/packages, found {found}"
    return found[0]


def field(text, name):
    for line in text.splitlines():
        if line.strip().startswith(name + ":") or line.startswith(name + " "):
            return line.split(":", 1)[1].strip()
    return None


class Deb(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deb = one("*.deb")
        cls.root = tempfile.mkdtemp(prefix="kestrava-deb-")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def test_metadata_names_the_app_and_its_libraries(self):
        info = output("dpkg-deb", "-I", self.deb)
        self.assertEqual(field(info, "Package"), NAME)
        self.assertEqual(field(info, "Version"), VERSION)
        self.assertEqual(field(info, "Architecture"), "amd64")
        self.assertEqual(field(info, "Section"), "video")
        self.assertIn(CONFIG["app"]["windows"][0]["title"], info)
        # Found from what the executable links, not written by hand.
        depends = field(info, "Depends") or ""
        for library in ("libwebkit2gtk-4.1-0", "libgtk-3-0", "libbrotli1", "libc6"):
            self.assertIn(library, depends)

    def test_lists_the_files_a_desktop_needs(self):
        listed = {line.split()[-1].removeprefix("./") for line in
                  output("dpkg-deb", "-c", self.deb).splitlines()}
        self.assertLessEqual(expected_files(), listed)
        # Nothing of the build tree or the tests slips in.
        self.assertFalse([p for p in listed if "test" in p or "probe" in p or p.endswith(".a")])

    def test_files_land_where_a_desktop_finds_them(self):
        for path in expected_files():
            self.assertTrue(os.path.isfile(os.path.join(self.root, path)), path)
        self.assertTrue(os.access(os.path.join(self.root, "usr/bin", EXECUTABLE), os.X_OK))
        entry = read(os.path.join(self.root, "usr/share/applications", IDENTIFIER + ".desktop"))
        self.assertIn(f"\nIcon={IDENTIFIER}\n", entry)
        self.assertIn(f"\nExec={EXECUTABLE}\n", entry)
        self.assertIn("\nCategories=AudioVideo;Video;\n", entry)
        self.assertIn(f"\nStartupWMClass={NAME}\n", entry)

    def test_icons_are_the_configured_images_at_their_sizes(self):
        for name, folder in (("32x32.png", "32x32"), ("128x128.png", "128x128"),
                             ("128x128@2x.png", "128x128@2")):
            installed = os.path.join(self.root, "usr/share/icons/hicolor", folder, "apps",
                                     IDENTIFIER + ".png")
            with open(installed, "rb") as a, open(os.path.join(SOURCE, "app/icons", name),
                                                    "rb") as b:
                self.assertEqual(a.read(), b.read(), folder)

    def test_desktop_entry_and_metainfo_pass_the_validators(self):
        entry = os.path.join(self.root, "usr/share/applications", IDENTIFIER + ".desktop")
        metainfo = os.path.join(self.root, "usr/share/metainfo", IDENTIFIER + ".metainfo.xml")
        result = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        self.assertEqual((result.returncode, result.stdout), (0, ""))
        result = subprocess.run(["appstreamcli", "validate", "--no-net", "--explain", metainfo],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        text = read(metainfo)
        for needle in (f"<id>{IDENTIFIER}</id>", f"<name>{NAME}</name>",
                       f'<launchable type="desktop-id">{IDENTIFIER}.desktop</launchable>',
                       f'<release version="{VERSION}"', '<content_rating type="oars-1.1"',
                       f"<binary>{EXECUTABLE}</binary>",
                       "Autonomous Video &amp; Teleprompter Studio"):
            self.assertIn(needle, text)

    def test_lintian_finds_no_error(self):
        result = subprocess.run(["lintian", "--tag-display-limit", "0", self.deb],
                                capture_output=True, text=True)
        errors = [line for line in result.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], result.stdout + result.stderr)

    def test_no_build_or_source_tree_path_in_what_is_installed(self):
        for path in expected_files():
            with open(os.path.join(self.root, path), "rb") as f:
                content = f.read()
            for tree in (BUILD, SOURCE):
                self.assertNotIn(tree.encode(), content, path)

    def test_installed_program_runs_as_an_ordinary_user(self):
        """Started from its installed place by a non-root user with a fresh home: the window
        opens, the web process loads the extension installed beside it (when the package carries
        one), closing the window ends the process with status 0, and its data stays in that
        user's XDG folders."""
        os.chmod(self.root, 0o755)
        home = tempfile.mkdtemp(prefix="kestrava-home-")
        os.chmod(home, 0o755)
        command = [os.path.join(self.root, "usr/bin", EXECUTABLE)]
        if os.getuid() == 0:
            nobody = pwd.getpwnam("nobody")
            os.chown(home, nobody.pw_uid, nobody.pw_gid)
            command = ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}",
                       "--clear-groups", "--"] + command
        env = {"PATH": "/usr/bin:/bin", "HOME": home, "DISPLAY": os.environ["DISPLAY"],
               "LANG": "C.UTF-8"}
        logs = tempfile.mkdtemp(prefix="kestrava-log-")
        try:
            with open(os.path.join(logs, "out"), "wb") as out, \
                    open(os.path.join(logs, "err"), "wb") as err:
                process = subprocess.Popen(command, stdout=out, stderr=err, env=env,
                                           stdin=subprocess.DEVNULL, start_new_session=True)
            try:
                def window():
                    ids = desktop.run("xdotool", "search", "--onlyvisible", "--pid",
                                      str(process.pid)).split()
                    if not ids:  # setpriv exec()s, so the pid is the program's own
                        return None
                    return ids[0]
                found = desktop.wait_for(window, 60)
                stderr = read(os.path.join(logs, "err"))
                self.assertIsNotNone(found, "no window; stderr:\n" + stderr)
                self.assertIn("Kestrava Content Engine",
                              desktop.run("xdotool", "getwindowname", found))
                # The class a dock matches to the desktop entry's StartupWMClass.
                self.assertIn(f'"{NAME}"', desktop.run("xprop", "-id", found, "WM_CLASS"))
                if os.getuid() == 0:
                    self.assertEqual(os.stat(f"/proc/{process.pid}").st_uid,
                                     pwd.getpwnam("nobody").pw_uid)
                if any(p.startswith(EXTENSION_DIR) for p in expected_files()):
                    installed = os.path.join(self.root, EXTENSION_DIR) + "/"
                    self.assertTrue(desktop.wait_for(lambda: mapped_anywhere(installed), 30),
                                    "the installed web-process extension was not loaded")
                subprocess.run(["wmctrl", "-i", "-c", found], check=True)
                self.assertEqual(process.wait(timeout=30), 0)
            finally:
                if process.poll() is None:
                    os.killpg(process.pid, 9)
                    process.wait()
            data = os.path.join(home, ".local", "share", IDENTIFIER)
            self.assertTrue(os.path.isdir(data), "no data folder at " + data)
            if os.getuid() == 0:
                self.assertEqual(os.stat(data).st_uid, pwd.getpwnam("nobody").pw_uid)
        finally:
            shutil.rmtree(home, ignore_errors=True)
            shutil.rmtree(logs, ignore_errors=True)


class Rpm(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rpm = one("*.rpm")

    def test_metadata_and_release(self):
        info = output("rpm", "-qpi", self.rpm)
        self.assertEqual(field(info, "Name"), NAME)
        self.assertEqual(field(info, "Version"), VERSION)
        self.assertEqual(field(info, "Release"), CONFIG["bundle"]["linux"]["rpm"]["release"])
        self.assertEqual(field(info, "Architecture"), "x86_64")
        requires = output("rpm", "-qpR", self.rpm)
        for library in ("libwebkit2gtk-4.1.so.0", "libgtk-3.so.0", "libbrotlidec.so.1"):
            self.assertIn(library, requires)

    def test_lists_the_same_files_and_owns_no_shared_folder(self):
        listed = {p.lstrip("/") for p in output("rpm", "-qpl", self.rpm).split()}
        self.assertLessEqual(expected_files(), listed)
        shared = {"usr/share/applications", "usr/share/metainfo", "usr/share/icons/hicolor",
                  "usr/share/icons/hicolor/32x32/apps", "usr/bin", "usr/lib"}
        self.assertEqual(listed & shared, set())


if __name__ == "__main__":
    if BUILD is None:
        sys.exit(__doc__)
    unittest.main(verbosity=2)

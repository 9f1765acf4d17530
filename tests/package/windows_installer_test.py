"""The Windows installer under wine, in a fresh prefix as a new machine: it installs the
executable and its Start-menu entry, registers its uninstaller, and the uninstaller takes all of
it away again. The web-view runtime step is checked where it can be here: a download that is not
signed by the runtime's vendor is refused before it could run.

Usage: windows_installer_test.py <settings.nsh>   (the build's, after it made the installer)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "..", ".."))
SETTINGS = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None

UNINSTALL = r"Software\Microsoft\Windows\CurrentVersion\Uninstall"
RUNTIME_KEY = (r"HKLM\SOFTWARE\WOW6432Node\Microsoft\EdgeUpdate\Clients"
               r"\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}")


def defines(path):
    """The !define lines of the build's settings file, as a dict (flags map to "")."""
    values = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[0] == "!define":
                values[parts[1]] = parts[2].strip('"') if len(parts) == 3 else ""
    return values


class Wine:
    """A fresh prefix of its own; every call waits until wine has nothing left running."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="kestrava-wine-")
        self.env = dict(os.environ, WINEPREFIX=os.path.join(self.dir, "prefix"),
                        WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        self.env.pop("DISPLAY", None)  # silent runs need no display
        self.run("wineboot", "-i")

    def run(self, *args):
        result = subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=300)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=300)
        return result

    def wine(self, *args):
        return self.run("wine", *args)

    def wine_offline(self, *args):
        """In a network namespace of its own: nothing it does can reach the network."""
        unshare = ["unshare", "-n"] if os.getuid() == 0 else ["unshare", "-rn"]
        return self.run(*unshare, "wine", *args)

    def path(self, windows_path):
        """The file in the prefix behind a C: path."""
        relative = windows_path.replace("\\", "/").removeprefix("C:/")
        return os.path.join(self.env["WINEPREFIX"], "drive_c", relative)

    def user_dir(self):
        users = os.path.join(self.env["WINEPREFIX"], "drive_c", "users")
        names = [n for n in os.listdir(users) if n not in ("Public", "public")]
        return "C:/users/" + names[0]

    def registry(self, key):
        result = self.wine("reg", "query", key)
        return result.stdout if result.returncode == 0 else None

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, check=False)
        shutil.rmtree(self.dir, ignore_errors=True)


class Installer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.settings = defines(SETTINGS)
        cls.installer = cls.settings["OUTFILE"]
        cls.wine = Wine()

    @classmethod
    def tearDownClass(cls):
        cls.wine.close()

    def per_machine_installer(self, out):
        """The same installer built with the per-machine setting."""
        variant = os.path.join(out, "settings.nsh")
        with open(SETTINGS, encoding="utf-8") as f:
            text = f.read()
        text = text.replace(self.settings["OUTFILE"], os.path.join(out, "per-machine.exe"))
        with open(variant, "w", encoding="utf-8") as f:
            f.write(text + "!define PER_MACHINE\n")
        subprocess.run(["makensis", "-V2", "-INPUTCHARSET", "UTF8", f"-DSETTINGS={variant}",
                        os.path.join(SOURCE, "packaging/windows/installer.nsi")],
                       check=True, capture_output=True)
        return os.path.join(out, "per-machine.exe")

    def test_installs_and_uninstalls(self):
        """Per user (what the configuration asks for, as it names no install mode) and per
        machine: the executable, its Start-menu entry and the uninstaller's registration, and
        the uninstaller removes all of them."""
        settings, wine = self.settings, self.wine
        self.assertNotIn("PER_MACHINE", settings)
        # The runtime is there, as on current Windows: the installer must not fetch it.
        wine.wine("reg", "add", RUNTIME_KEY, "/v", "pv", "/t", "REG_SZ", "/d", "120.0.2210.91",
                  "/f")
        name = settings["PRODUCT_NAME"]
        home = wine.user_dir()
        out = tempfile.mkdtemp(prefix="kestrava-nsis-")
        cases = (
            ("per user", self.installer, f"{home}/AppData/Local/Programs/{name}",
             f"{home}/AppData/Roaming/Microsoft/Windows/Start Menu/Programs", "HKCU"),
            ("per machine", self.per_machine_installer(out), f"C:/Program Files/{name}",
             "C:/ProgramData/Microsoft/Windows/Start Menu/Programs", "HKLM"),
        )
        try:
            for mode, installer, folder, menu, hive in cases:
                with self.subTest(mode):
                    self.install_and_uninstall(installer, folder, menu, hive)
        finally:
            shutil.rmtree(out, ignore_errors=True)

    def install_and_uninstall(self, installer, folder, menu, hive):
        settings, wine = self.settings, self.wine
        key = f"{hive}\\{UNINSTALL}\\{settings['IDENTIFIER']}"
        result = wine.wine_offline(installer, "/S")
        self.assertEqual(result.returncode, 0, result.stderr)

        executable = wine.path(f"{folder}/{settings['EXECUTABLE_NAME']}")
        shortcut = wine.path(f"{menu}/{settings['PRODUCT_NAME']}.lnk")
        uninstaller = wine.path(f"{folder}/uninstall.exe")
        with open(executable, "rb") as installed, open(settings["EXECUTABLE"], "rb") as built:
            self.assertEqual(installed.read(), built.read())
        with open(shortcut, "rb") as f:
            link = f.read()
        # The shortcut starts the installed executable and shows its icon.
        self.assertIn(settings["EXECUTABLE_NAME"].encode("utf-16-le"), link)
        self.assertTrue(os.path.isfile(uninstaller))
        entry = wine.registry(key)
        self.assertIsNotNone(entry, key)
        for value in (f"DisplayName    REG_SZ    {settings['PRODUCT_NAME']}",
                      f"DisplayVersion    REG_SZ    {settings['PRODUCT_VERSION']}",
                      "uninstall.exe\" /S"):
            self.assertIn(value, entry)

        result = wine.wine(folder.replace("/", "\\") + "\\uninstall.exe", "/S")
        self.assertEqual(result.returncode, 0, result.stderr)
        for path in (executable, shortcut, uninstaller, wine.path(folder)):
            self.assertFalse(os.path.exists(path), path)
        self.assertIsNone(wine.registry(key))

    def test_missing_runtime_that_cannot_be_fetched_stops_before_installing(self):
        settings, wine = self.settings, self.wine
        wine.wine("reg", "delete", RUNTIME_KEY, "/f")
        result = wine.wine_offline(self.installer, "/S")
        self.assertNotEqual(result.returncode, 0)
        home = wine.user_dir()
        name = settings["PRODUCT_NAME"]
        for path in (f"{home}/AppData/Local/Programs/{name}",
                     f"{home}/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/{name}.lnk"):
            self.assertFalse(os.path.exists(wine.path(path)), path)
        self.assertIsNone(wine.registry(f"HKCU\\{UNINSTALL}\\{settings['IDENTIFIER']}"))

    def test_runtime_download_runs_only_after_its_signature_check(self):
        """The configuration asks for the downloadable bootstrapper, run silently. The check of
        the download sits between fetching and starting it, and an unsigned file fails it."""
        self.assertIn("WEBVIEW_DOWNLOAD", self.settings)
        self.assertIn("WEBVIEW_SILENT", self.settings)
        with open(os.path.join(SOURCE, "packaging/windows/webview_runtime.nsh"),
                  encoding="utf-8") as f:
            script = f.read()
        ensure = script[script.index("Function EnsureWebViewRuntime"):]
        steps = [ensure.index(s) for s in ("URLDownloadToFileW", "Call VerifyVendorSignature",
                                           "Abort \"Web-view runtime installer refused",
                                           "ExecWait '\"$1\" /silent /install'")]
        self.assertEqual(steps, sorted(steps))
        self.assertIn("https://go.microsoft.com/fwlink/p/?LinkId=2124703", script)

        out = tempfile.mkdtemp(prefix="kestrava-nsis-")
        try:
            checker = os.path.join(out, "signature_check.exe")
            subprocess.run(["makensis", "-V2", f"-DOUTFILE={checker}",
                            os.path.join(HERE, "signature_check.nsi")], check=True,
                           capture_output=True)
            verdict_file = os.path.join(out, "verdict.txt")
            # The installer itself is unsigned, like a tampered or substituted download.
            self.wine.wine_offline(checker, "/file=Z:" + self.installer.replace("/", "\\"),
                           "/out=Z:" + verdict_file.replace("/", "\\"))
            with open(verdict_file, encoding="utf-8", errors="replace") as f:
                verdict = f.read()
            self.assertTrue(verdict.startswith("verdict:the signature is not valid"), verdict)
        finally:
            shutil.rmtree(out, ignore_errors=True)


if __name__ == "__main__":
    if SETTINGS is None:
        sys.exit(__doc__)
    unittest.main(verbosity=2)

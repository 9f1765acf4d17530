"""The shell as a project built on it sees it: built and installed on its own, then the examples
built against the installed prefix (with find_package, and from a pkg-config build line), run on
the display, and two of them installed into one prefix running side by side.

Usage: installed_shell_test.py <work folder>; run on a display (tools/with-display.sh)."""
import glob
import os
import shutil
import subprocess
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import desktop  # noqa: E402

WORK = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(ROOT, "build", "examples"))
SHELL_PREFIX = os.path.join(WORK, "shell-prefix")
APPS_PREFIX = os.path.join(WORK, "apps-prefix")
JOBS = str(min(4, os.cpu_count() or 1))
EXTENSION = "libwindhover_web_extension.so"
# What each example's page shows in its dialog's title once its command has answered.
HELLO_ANSWER = "Hello, world! Hello, world!"
BYTES_ANSWER = "reversed 8388608 bytes"


def sh(*args, env=None, cwd=None):
    done = subprocess.run(args, capture_output=True, text=True, env=env, cwd=cwd, check=False)
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(args)} failed ({done.returncode}):\n{done.stdout}\n{done.stderr}")
    return done.stdout


def cmake_project(source, build, *options):
    sh("cmake", "-S", source, "-B", build, "-G", "Ninja", *options)
    sh("cmake", "--build", build, "-j", JOBS)


def pkg_config(*args):
    env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(SHELL_PREFIX, "lib", "pkgconfig"))
    return sh("pkg-config", *args, env=env).split()


def read(path):
    """A /proc file's text, or "" once its process has gone."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def web_processes_of(pid):
    """The web processes the app started (its descendants), by pid."""
    found, queue = [], [str(pid)]
    while queue:
        parent = queue.pop()
        children = read(f"/proc/{parent}/task/{parent}/children").split()
        queue.extend(children)
        found.extend(child for child in children if "WebProcess" in read(f"/proc/{child}/cmdline"))
    return found


def extensions_mapped_by(pid):
    paths = set()
    for web in web_processes_of(pid):
        paths.update(line.split()[-1] for line in read(f"/proc/{web}/maps").splitlines()
                     if line.endswith(EXTENSION))
    return paths


def setUpModule():
    # The shell alone, as its own project, installed where nothing else is.
    shutil.rmtree(SHELL_PREFIX, ignore_errors=True)
    cmake_project(os.path.join(ROOT, "windhover"), os.path.join(WORK, "shell"),
                  "-DCMAKE_BUILD_TYPE=Release", "-DWINDHOVER_WERROR=ON",
                  f"-DCMAKE_INSTALL_PREFIX={SHELL_PREFIX}")
    sh("cmake", "--install", os.path.join(WORK, "shell"))


class Examples(unittest.TestCase):
    def run_until_answered(self, executable, answer):
        app = desktop.App(executable)
        self.addCleanup(app.stop)
        dialog = desktop.find_window(answer, timeout=60)
        self.assertIsNotNone(dialog, f"no dialog titled {answer!r}; stderr:\n{app.stderr()}")
        return app

    def test_hello_from_find_package(self):
        build = os.path.join(WORK, "hello")
        cmake_project(os.path.join(ROOT, "examples", "hello"), build,
                      f"-DCMAKE_PREFIX_PATH={SHELL_PREFIX}", "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Werror")
        self.run_until_answered(os.path.join(build, "hello"), HELLO_ANSWER)

    def test_hello_from_a_pkg_config_build_line(self):
        source = os.path.join(ROOT, "examples", "hello")
        build = os.path.join(WORK, "hello-pkg-config")
        shutil.rmtree(build, ignore_errors=True)
        os.makedirs(os.path.join(build, "web-extensions"))
        permissions = pkg_config("--variable=permissions", "windhover")[0]
        manifests = sorted(glob.glob(os.path.join(permissions, "shell", "*.json")) +
                           glob.glob(os.path.join(pkg_config("--variable=permissions", "windhover-dialog")[0], "*.json")))
        sh(pkg_config("--variable=codegen", "windhover")[0],
           "--config", os.path.join(source, "windhover.conf.json"),
           "--capabilities", os.path.join(source, "capabilities.json"),
           "--manifests", *manifests, os.path.join(source, "greeter.json"),
           "--target", "linux", "--namespace", "hello",
           "--output", os.path.join(build, "context.gen.cpp"),
           "--header", os.path.join(build, "build_context.hpp"))
        sh("g++", "-Wall", "-Wextra", "-Werror", "-I", build, os.path.join(source, "main.cpp"),
           os.path.join(build, "context.gen.cpp"), "-o", os.path.join(build, "hello"),
           *pkg_config("--cflags", "--libs", "windhover-dialog", "windhover"))
        shutil.copy(pkg_config("--variable=web_extension", "windhover")[0],
                    os.path.join(build, "web-extensions"))
        self.run_until_answered(os.path.join(build, "hello"), HELLO_ANSWER)

    def test_two_apps_installed_side_by_side_each_load_their_own_extension(self):
        shutil.rmtree(APPS_PREFIX, ignore_errors=True)
        for name in ("hello", "bytes"):
            build = os.path.join(WORK, f"{name}-installed")
            cmake_project(os.path.join(ROOT, "examples", name), build,
                          f"-DCMAKE_PREFIX_PATH={SHELL_PREFIX}", f"-DCMAKE_INSTALL_PREFIX={APPS_PREFIX}")
            sh("cmake", "--install", build)
        apps = {"windhover-hello": ("hello", HELLO_ANSWER, "org.example.hello"),
                "windhover-bytes": ("bytes", BYTES_ANSWER, "org.example.bytes")}
        running = {}
        for product, (program, answer, _) in apps.items():
            running[product] = self.run_until_answered(os.path.join(APPS_PREFIX, "bin", program), answer)
        for product, (_, _, identifier) in apps.items():
            app = running[product]
            with self.subTest(product):
                own = os.path.join(APPS_PREFIX, "lib", product, "web-extensions", EXTENSION)
                self.assertTrue(desktop.wait_for(lambda: extensions_mapped_by(app.process.pid)),
                                "no web process of the app has the extension loaded")
                self.assertEqual(extensions_mapped_by(app.process.pid), {own})
                # Its data below its own identifier, in its own home.
                self.assertTrue(os.path.isdir(os.path.join(app.dir, "data", identifier)),
                                os.listdir(os.path.join(app.dir, "data")))


if __name__ == "__main__":
    unittest.main(verbosity=2)

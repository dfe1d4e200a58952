#!/usr/bin/python3
"""The Debian package a player installs: made by `cpack -G DEB` from the build, unpacked with dpkg-deb.

ctest sets RAGBRAWL_BUILD_DIR (the configured build folder) and RAGBRAWL_ICON_SIZES (the sizes the
build draws the icon at, separated by commas).
"""

import gzip
import os
import re
import struct
import subprocess
import tempfile
import unittest
from pathlib import Path

BUILD = Path(os.environ.get("RAGBRAWL_BUILD_DIR", "build"))
ICON_SIZES = [int(s) for s in os.environ.get("RAGBRAWL_ICON_SIZES", "").split(",") if s]


def run(*args, **kwargs):
    return subprocess.run(list(args), capture_output=True, text=True, check=True, **kwargs).stdout


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="ragbrawl-deb-")
        out = Path(cls.tmp.name)
        run("cpack", "-G", "DEB", "--config", str(BUILD / "CPackConfig.cmake"), "-B", str(out / "pkg"))
        debs = list((out / "pkg").glob("ragbrawl_*.deb"))
        assert len(debs) == 1, debs
        cls.deb = debs[0]
        cls.root = out / "root"
        run("dpkg-deb", "-x", str(cls.deb), str(cls.root))
        cls.fields = {k: run("dpkg-deb", "-f", str(cls.deb), k).strip() for k in ("Package", "Version", "Depends")}
        cls.files = [p for p in cls.root.rglob("*") if not p.is_dir()]

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def owner(self, pattern):
        """The package that holds the file matching the dpkg -S pattern on this machine."""
        owners = {line.split(":")[0] for line in run("dpkg-query", "-S", pattern).splitlines() if ": " in line}
        self.assertEqual(len(owners), 1, f"{pattern}: {owners}")
        return owners.pop()

    def test_depends_names_the_package_of_every_library_the_game_needs(self):
        depends = {re.split(r"[ (]", d.strip())[0] for d in self.fields["Depends"].split(",")}
        triplet = run("gcc", "-print-multiarch").strip()
        linked = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]", run("readelf", "-d", str(self.game())))
        self.assertIn("libSDL2-2.0.so.0", linked)
        # SDL opens libGL only when it makes the window, and the texts are drawn with this font.
        opened = [f"*/{triplet}/libGL.so.1", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"]
        for pattern in [f"*/{triplet}/{lib}" for lib in linked] + opened:
            with self.subTest(pattern=pattern):
                self.assertIn(self.owner(pattern), depends)

    def test_the_desktop_finds_the_entry_the_metainfo_and_the_icons(self):
        root = self.root / "usr"
        for f in self.files:  # nothing that another package could own
            self.assertIn("ragbrawl", str(f.relative_to(self.root)).lower())
        entries = list((root / "share/applications").glob("*.desktop"))
        self.assertEqual(len(entries), 1, entries)
        entry = dict(line.split("=", 1) for line in entries[0].read_text().splitlines() if "=" in line)
        app_id = entries[0].name.removesuffix(".desktop")
        self.assertTrue(os.access(root / "bin" / entry["Exec"].split()[0], os.X_OK), entry["Exec"])

        self.assertTrue(ICON_SIZES)
        for size in ICON_SIZES:
            icon = root / f"share/icons/hicolor/{size}x{size}/apps/{entry['Icon']}.png"
            with self.subTest(size=size):
                self.assertTrue(icon.is_file(), icon)
                self.assertEqual(png_size(icon), (size, size))

        metainfo = root / f"share/metainfo/{app_id}.metainfo.xml"
        text = metainfo.read_text()
        self.assertIn(f"<id>{app_id}</id>", text)
        self.assertIn(f'<launchable type="desktop-id">{entries[0].name}</launchable>', text)
        validators = (["desktop-file-validate", str(entries[0])], ["appstreamcli", "validate", "--no-net", str(metainfo)])
        for check in validators:
            with self.subTest(check=check[0]):
                result = subprocess.run(check, capture_output=True, text=True)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertNotRegex(result.stdout + result.stderr, r"(?m)(error|warning): |^[EW]: ")

    def test_the_game_the_changelog_and_the_metainfo_name_the_package_version(self):
        version = self.fields["Version"]
        self.assertEqual(run(str(self.game()), "--version").strip(), f"{self.fields['Package']} {version}")
        changelog = gzip.decompress((self.root / "usr/share/doc/ragbrawl/changelog.gz").read_bytes()).decode()
        self.assertEqual(changelog.split("\n", 1)[0].split()[1], f"({version})")
        metainfo = next((self.root / "usr/share/metainfo").glob("*.metainfo.xml")).read_text()
        self.assertEqual(re.search(r'<release version="([^"]+)"', metainfo).group(1), version)

    def test_the_unpacked_game_runs_with_its_own_assets(self):
        env = {k: v for k, v in os.environ.items() if k != "RAGBRAWL_ASSETS"}
        data = Path(self.tmp.name) / "data"
        subprocess.run([str(self.game()), "--headless", "--frames", "30", "--data-dir", str(data)], env=env,
                       capture_output=True, check=True, timeout=120)
        # The game was unpacked far from where it was built: it reads the assets that came with it.
        assets = self.root / "usr/share/ragbrawl/assets"
        log = (data / "ragbrawl.log").read_text().splitlines()
        self.assertEqual([line.split("info: ", 1)[1] for line in log if "info: Assets in " in line],
                         [f"Assets in {assets}"])
        self.assertTrue((assets / "settings.json").is_file())

    def game(self):
        return self.root / "usr/bin/ragbrawl"


if __name__ == "__main__":
    unittest.main()

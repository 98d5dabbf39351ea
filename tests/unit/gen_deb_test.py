"""The Debian texts made from the configuration: a description of any shape must stay one
well-formed control field, and what Debian would refuse is refused at build time with the
setting named, not later by dpkg."""

import json
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools"))

import gen_deb  # noqa: E402
from gen_resources import ConfigError  # noqa: E402


def config(package="Quorlinth", version="1.1.10", description="Quorlinth，专业刷题工具，助您考证无忧！"):
    return {"identity": {"productName": "Quorlinth", "version": version},
            "product": {"packageName": package, "description": description, "authors": ""}}


class LongDescription(unittest.TestCase):
    def test_every_line_stays_inside_the_field(self):
        cases = [
            ("Quorlinth，专业刷题工具，助您考证无忧！", " Quorlinth，专业刷题工具，助您考证无忧！"),
            # A line of its own would start a new field; an empty one would end the stanza.
            ("first\nPackage: evil\n\nlast\n", " first\n Package: evil\n .\n last"),
            ("  padded  \n\n\n", " padded"),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(gen_deb.long_description(text), expected)

    def test_an_empty_description_is_refused(self):
        for text in ("", " \n\t\n"):
            with self.subTest(text=text), self.assertRaisesRegex(ConfigError, "description is empty"):
                gen_deb.long_description(text)


class Refusals(unittest.TestCase):
    def test_names_and_versions_that_debian_refuses(self):
        cases = [
            (config(package="Quor linth"), "packageName"),
            (config(package="q"), "packageName"),
            (config(package="_quorlinth"), "packageName"),
            # The package is native: a hyphen would make the rest a Debian revision.
            (config(version="1.1.10-1"), "identity.version"),
            (config(version="v1.1.10"), "identity.version"),
        ]
        for value, setting in cases:
            with self.subTest(setting=setting, product=value["product"]["packageName"],
                              version=value["identity"]["version"]):
                with self.assertRaisesRegex(ConfigError, setting):
                    gen_deb.package_name(value)
                    gen_deb.native_version(value)

    def test_a_maintainer_without_an_address_is_refused(self):
        for maintainer in ("Quorlinth developers", "<a@b.c>", "A <a@b.c>, B <b@c.d>"):
            with self.subTest(maintainer=maintainer), self.assertRaisesRegex(ConfigError, "maintainer"):
                gen_deb.control("Maintainer: @MAINTAINER@\n", "quorlinth", "Quorlinth", maintainer, " x")


class Written(unittest.TestCase):
    def test_the_texts_carry_the_configured_name_version_and_description(self):
        with tempfile.TemporaryDirectory() as folder:
            out = Path(folder)
            (out / "app.json").write_text(json.dumps(config(description="One.\nTwo.")), encoding="utf-8")
            subprocess.run([sys.executable, str(ROOT / "tools" / "gen_deb.py"), "--config", str(out / "app.json"),
                            "--maintainer", "Someone <someone@example.org>", "--out-dir", str(out / "debian")],
                           check=True, env={"SOURCE_DATE_EPOCH": "1700000000"})
            control = (out / "debian" / "control").read_text(encoding="utf-8")
            self.assertIn("Package: quorlinth\n", control)
            self.assertIn("Maintainer: Someone <someone@example.org>\n", control)
            self.assertTrue(control.endswith(" exam-practice site\n One.\n Two.\n"), control)
            self.assertNotRegex(control, "@[A-Z_]+@")
            changelog = (out / "debian" / "changelog").read_text(encoding="utf-8")
            self.assertRegex(changelog, r"^quorlinth \(1\.1\.10\) unstable; urgency=medium\n")
            self.assertIn(" -- Someone <someone@example.org>  Tue, 14 Nov 2023 22:13:20 +0000\n", changelog)


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""Tests of scripts/check-doc-links: the checkout passes, and in a small
fixture a broken file link, a broken heading link and a missing set-up command
fail while outside links and good ones pass."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
CHECK = os.path.join(ROOT, "scripts", "check-doc-links")

README = """# Game

    bash scripts/play

    bash scripts/test

See [the audio notes](docs/audio.md#mixing-and-output), [the site](https://example.org/x) and [docs](docs/).
"""
AUDIO = "# Audio\n\n## Mixing and output\n\nBack to the [README](../README.md).\n"


def run_check(root):
    result = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)
    return result.returncode, result.stdout


def make_tree(root, readme=README, audio=AUDIO):
    for path, text in [("README.md", readme), ("docs/audio.md", audio), ("scripts/play", ""), ("scripts/test", ""),
                       (".ci/run", "bash scripts/test\n")]:
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


class DocLinksTest(unittest.TestCase):
    def test_the_checkout_passes(self):
        code, out = run_check(ROOT)
        self.assertEqual(code, 0, out)

    def test_verdicts(self):
        cases = [
            ("good links", README, AUDIO, None),
            ("a file that is not there", README.replace("docs/audio.md", "docs/sound.md"), AUDIO, "names no file"),
            ("a heading that is not there", README, AUDIO.replace("Mixing and output", "Mixing"),
             "names no heading"),
            ("a set-up command missing", README.replace("    bash scripts/play\n", ""), AUDIO,
             "'bash scripts/play' is not given"),
            ("a broken link in docs", README, AUDIO.replace("../README.md", "README.md"), "docs/audio.md:5"),
        ]
        for name, readme, audio, expected in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as temp:
                make_tree(temp, readme, audio)
                code, out = run_check(temp)
                self.assertEqual(code, 1 if expected else 0, out)
                if expected:
                    self.assertIn(expected, out)


if __name__ == "__main__":
    unittest.main()

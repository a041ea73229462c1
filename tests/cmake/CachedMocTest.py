#!/usr/bin/env python3
"""cmake/cached-moc serves moc's output to another clone and runs moc again whenever a file moc read has changed.

Usage: CachedMocTest.py MOC QT_CORE_INCLUDE_FOLDER...
"""

import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

CACHED_MOC = pathlib.Path(__file__).resolve().parents[2] / "cmake" / "cached-moc"
MOC = None
QT_INCLUDES = []

HEADER = """#pragma once
#include <QObject>
#include "Slots.h"

class Counter : public QObject {
    Q_OBJECT
public slots:
    void increment();
    EXTRA_SLOTS
signals:
    void changed(int value);
};
"""


class CachedMocTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.folder.name)
        self.cache = self.root / "ccache"
        # moc as the cache sees it, counting its runs.
        self.runs = self.root / "runs"
        self.moc = self.root / "moc"
        self.moc.write_text(f'#!/bin/sh\necho run >> "{self.runs}"\nexec "{MOC}" "$@"\n')
        self.moc.chmod(0o755)

    def tearDown(self):
        self.folder.cleanup()

    def clone(self, name):
        base = self.root / name
        (base / "src").mkdir(parents=True)
        (base / "src" / "Counter.h").write_text(HEADER)
        (base / "src" / "Slots.h").write_text("#define EXTRA_SLOTS void reset();\n")
        return base

    def moc_runs(self):
        return len(self.runs.read_text().splitlines()) if self.runs.exists() else 0

    def run_moc(self, base, *options):
        """Runs moc as AUTOMOC does in BASE's build folder; returns the result, moc's output and its dependency file."""
        output = base / "build" / "autogen" / "moc_Counter.cpp"
        output.parent.mkdir(parents=True, exist_ok=True)
        includes = [f"-I{base / 'src'}"] + [f"-I{path}" for path in QT_INCLUDES]
        command = [sys.executable, CACHED_MOC, self.moc, base, self.root / "unused", *includes, *options, "-o", output,
                   "--output-dep-file", base / "src" / "Counter.h"]
        result = subprocess.run([str(part) for part in command], capture_output=True, text=True,
                                env=dict(os.environ, CCACHE_DIR=str(self.cache)))
        text = output.read_text() if output.exists() else None
        depfile = pathlib.Path(str(output) + ".d")
        return result, text, depfile.read_text() if depfile.exists() else None

    def test_another_clone_takes_the_output_and_its_dependencies_from_the_cache(self):
        first, second = self.clone("first"), self.clone("second")
        made, made_text, made_deps = self.run_moc(first)
        self.assertEqual(made.returncode, 0, made.stderr)
        served, served_text, served_deps = self.run_moc(second)
        self.assertEqual(served.returncode, 0, served.stderr)
        self.assertEqual(self.moc_runs(), 1)
        self.assertEqual(served_text, made_text)
        self.assertIn("reset", served_text)
        # The dependency file names the second clone's files, as moc itself would.
        self.assertEqual(served_deps, made_deps.replace(str(first), str(second)))
        self.assertIn(str(second / "src" / "Slots.h"), served_deps)

    def test_a_cache_that_cannot_be_used_leaves_moc_to_run_and_the_build_to_go_on(self):
        # A file where the cache's folder should be: nothing can be read from it or written to it.
        self.cache.mkdir()
        (self.cache / "moc").write_text("")
        for _ in range(2):
            result, text, deps = self.run_moc(self.clone(f"clone{self.moc_runs()}"))
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn("reset", text)
            self.assertIsNotNone(deps)
        self.assertEqual(self.moc_runs(), 2)

    def test_moc_runs_again_when_a_file_it_read_changes(self):
        base = self.clone("clone")
        self.run_moc(base)
        cases = [
            ("the header", "Counter.h", HEADER.replace("void increment();", "void increment();\n    void step();"),
             "step"),
            ("a header it includes", "Slots.h", "#define EXTRA_SLOTS void restart();\n", "restart"),
        ]
        for name, file, text, expected in cases:
            with self.subTest(name):
                runs = self.moc_runs()
                (base / "src" / file).write_text(text)
                result, output, _ = self.run_moc(base)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(self.moc_runs(), runs + 1)
                self.assertIn(expected, output)
        # Back to the first content: the first run's output is served again.
        runs = self.moc_runs()
        (base / "src" / "Counter.h").write_text(HEADER)
        (base / "src" / "Slots.h").write_text("#define EXTRA_SLOTS void reset();\n")
        _, output, _ = self.run_moc(base)
        self.assertEqual(self.moc_runs(), runs)
        self.assertIn("reset", output)
        self.assertNotIn("step", output)

    def test_other_options_make_another_entry(self):
        base = self.clone("clone")
        self.run_moc(base)
        self.run_moc(base, "-DNAMED_BY_THE_BUILD")
        self.assertEqual(self.moc_runs(), 2)

    def test_a_failing_or_complaining_moc_is_run_every_time(self):
        base = self.clone("clone")
        cases = [
            ("an error", "class Counter : public QObject {\n    Q_OBJECT\n    Q_PROPERTY(int value READ)\n};\n", False),
            ("a warning", "class Plain {\n};\n", True),
        ]
        for name, text, succeeds in cases:
            with self.subTest(name):
                (base / "src" / "Counter.h").write_text("#include <QObject>\n" + text)
                for _ in range(2):
                    runs = self.moc_runs()
                    result, _, _ = self.run_moc(base)
                    self.assertEqual(result.returncode == 0, succeeds)
                    self.assertNotEqual(result.stderr, "")
                    self.assertEqual(self.moc_runs(), runs + 1)

    def test_a_call_that_is_not_a_moc_job_goes_to_moc_alone(self):
        command = [sys.executable, CACHED_MOC, self.moc, self.root, self.cache, "-v"]
        result = subprocess.run([str(part) for part in command], capture_output=True, text=True,
                                env=dict(os.environ, CCACHE_DIR=str(self.cache)))
        self.assertEqual(result.returncode, 0)
        self.assertIn("moc", result.stdout)
        self.assertFalse(self.cache.exists())


if __name__ == "__main__":
    MOC, *QT_INCLUDES = sys.argv[1:]
    unittest.main(argv=sys.argv[:1])

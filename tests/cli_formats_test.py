#!/usr/bin/python3
"""cipherbench-cli as a process, its machine-readable forms read back with
Python's own json and csv parsers: the JSON of every algorithm and mode has
exactly the documented fields with the right values, the CSV one header and
one row per run, a sweep covers every combination exactly once and leaves
no temporary folder behind (also after an error or a signal), and the
progress line appears on a pseudo-terminal and never on a pipe.

Usage: cli_formats_test.py PATH_TO_CIPHERBENCH_CLI
"""
import csv
import fcntl
import io
import json
import os
import pty
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

CLI = None

ALGORITHMS = ["aes", "camellia"]
MODES = ["cbc-encrypt", "cbc-decrypt", "cbc-mac", "ecb-encrypt", "ecb-decrypt", "ctr"]
PARALLEL_MODES = {"cbc-decrypt", "ecb-encrypt", "ecb-decrypt", "ctr"}
KEY_SIZES = [128, 192, 256]
FIELDS = ["algorithm", "mode", "key_bits", "processing", "engine", "threads", "bytes",
          "library_seconds", "rate_mbps", "rate_mb_per_s", "wall_seconds", "mac", "input",
          "output", "error", "runs", "library_seconds_min", "library_seconds_max",
          "rate_mb_per_s_min", "rate_mb_per_s_max"]


def run(args, env=None, **kwargs):
    return subprocess.run([CLI] + args, stdin=subprocess.DEVNULL, capture_output=True,
                          env=env, timeout=600, **kwargs)


def every_combination():
    return {(a, m, k, t) for a in ALGORITHMS for m in MODES for k in KEY_SIZES
            for t in ([1, 2] if m in PARALLEL_MODES else [1])}


class Folder(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="cli-formats-")
        self.dir = self._dir.name
        self.input = os.path.join(self.dir, "input.bin")
        with open(self.input, "wb") as f:
            f.write(os.urandom(100_000))

    def tearDown(self):
        self._dir.cleanup()


class JsonOfOneRun(Folder):
    def check_object(self, obj, algorithm, mode, key_bits, threads, output):
        mac_mode = mode == "cbc-mac"
        expected_fields = [f for f in FIELDS if (f != "mac" or mac_mode) and f != "error"]
        self.assertEqual(sorted(obj), sorted(expected_fields))
        self.assertEqual(obj["algorithm"], algorithm)
        self.assertEqual(obj["mode"], mode)
        self.assertEqual(obj["key_bits"], key_bits)
        self.assertEqual(obj["processing"], "auto" if algorithm == "aes" else None)
        self.assertRegex(obj["engine"], r"^[a-z0-9-]+$")
        self.assertEqual(obj["engine"].startswith("camellia"), algorithm == "camellia")
        self.assertEqual(obj["threads"], threads if mode in PARALLEL_MODES else 1)
        self.assertEqual(obj["bytes"], 100_000)
        self.assertEqual(obj["input"], self.input)
        self.assertEqual(obj["output"], None if mac_mode else output)
        self.assertGreaterEqual(obj["library_seconds"], 0)
        self.assertGreaterEqual(obj["wall_seconds"], obj["library_seconds"])
        if obj["library_seconds"] > 0:
            self.assertAlmostEqual(obj["rate_mbps"], obj["rate_mb_per_s"] * 8,
                                   delta=obj["rate_mbps"] * 1e-3)
            self.assertAlmostEqual(obj["rate_mb_per_s"],
                                   100_000 / obj["library_seconds"] / 1e6,
                                   delta=obj["rate_mb_per_s"] * 1e-3)
        self.assertLessEqual(obj["library_seconds_min"], obj["library_seconds"])
        self.assertGreaterEqual(obj["library_seconds_max"], obj["library_seconds"])
        if obj["runs"] == 1:
            self.assertEqual(obj["library_seconds_min"], obj["library_seconds"])
            self.assertEqual(obj["library_seconds_max"], obj["library_seconds"])
        if mac_mode:
            self.assertRegex(obj["mac"], r"^[0-9A-F]{32}$")

    def test_every_algorithm_and_mode(self):
        output = os.path.join(self.dir, "output.bin")
        for algorithm in ALGORITHMS:
            for mode in MODES:
                with self.subTest(algorithm=algorithm, mode=mode):
                    args = ["-a", algorithm, "-m", mode, "-k", "256", "-t", "2",
                            "-i", self.input, "-o", output]
                    result = run(args + ["--format=json"])
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(result.stderr, b"")
                    obj = json.loads(result.stdout)
                    self.check_object(obj, algorithm, mode, 256, 2, output)
                    if mode == "cbc-mac":
                        # The same MAC as the result text shows.
                        text = run(args).stdout.decode()
                        self.assertIn("CBC-MAC:" + obj["mac"], text)
                    else:
                        self.assertEqual(os.path.getsize(output), 100_000)

    def test_odd_file_names_stay_valid_json(self):
        odd = os.path.join(self.dir.encode(), b'in "quoted",\\ \n\t\xff.bin')
        os.link(self.input, odd)
        result = run(["-m", "cbc-mac", "-i", odd, "-f", "json"])
        self.assertEqual(result.returncode, 0, result.stderr)
        obj = json.loads(result.stdout.decode("utf-8"))  # strict UTF-8
        self.assertEqual(obj["input"],
                         self.dir + '/in "quoted",\\ \n\t\ufffd.bin')

    def test_errors_stay_on_stderr_with_the_exit_codes_of_help(self):
        cases = [
            (["-f", "yaml", "-i", self.input], 2),
            (["-f", "json", "--key", "XYZ", "-i", self.input, "-m", "cbc-mac"], 2),
            (["-f", "json", "-i", os.path.join(self.dir, "missing"), "-m", "cbc-mac"], 1),
            (["-f", "csv", "--sweep", "-m", "ctr"], 2),
            (["-f", "csv", "--size", "1M", "-i", self.input, "-m", "cbc-mac"], 2),
            (["--sweep", "--size", "0"], 2),
            (["--sweep", "--size", "12Q"], 2),
            (["-m", "cbc-mac", "-i", self.input, "--repeat", "0"], 2),
            (["-m", "cbc-mac", "-i", self.input, "--repeat", "1001"], 2),
            (["-m", "cbc-mac", "-i", self.input, "--repeat", "-1"], 2),
            (["-m", "cbc-mac", "-i", self.input, "--repeat", "2x"], 2),
            (["-f", "json", "-i", self.input, "-o", self.input, "-y", "--repeat", "2"], 2),
        ]
        for args, status in cases:
            with self.subTest(args=args):
                result = run(args)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertEqual(result.stdout, b"")
                self.assertNotEqual(result.stderr, b"")


class Repeats(Folder):
    """--repeat: one report with the median and the spread of the runs, in
    every form; the output is that of one run."""

    def test_every_form_reports_the_median_and_the_spread(self):
        output = os.path.join(self.dir, "output.bin")
        args = ["-m", "ctr", "-i", self.input, "-o", output, "--repeat", "5"]
        obj = json.loads(run(args + ["-f", "json"]).stdout)
        self.assertEqual(obj["runs"], 5)
        self.assertLessEqual(obj["library_seconds_min"], obj["library_seconds"])
        self.assertLessEqual(obj["library_seconds"], obj["library_seconds_max"])
        if obj["library_seconds_min"] > 0:
            self.assertAlmostEqual(obj["rate_mb_per_s_max"],
                                   100_000 / obj["library_seconds_min"] / 1e6,
                                   delta=obj["rate_mb_per_s_max"] * 1e-3)
        # CTR twice over the output gives the input back: the output holds
        # one run's result, not five.
        with open(output, "rb") as f:
            once = f.read()
        back = os.path.join(self.dir, "back.bin")
        self.assertEqual(run(["-m", "ctr", "-i", output, "-o", back]).returncode, 0)
        with open(back, "rb") as f, open(self.input, "rb") as g:
            self.assertEqual(f.read(), g.read())
        self.assertEqual(len(once), 100_000)

        rows = list(csv.reader(io.StringIO(run(args + ["-f", "csv"]).stdout.decode(),
                                           newline="")))
        self.assertEqual(rows[0], FIELDS)
        row = dict(zip(FIELDS, rows[1]))
        self.assertEqual(row["runs"], "5")
        self.assertLessEqual(float(row["library_seconds_min"]),
                             float(row["library_seconds_max"]))

        text = run(args).stdout.decode()
        self.assertIn("\nRuns: 5; library time median ", text)
        self.assertTrue(text.startswith("[CTR"), text)


class CsvOfOneRun(Folder):
    def test_a_header_and_one_row_per_run(self):
        output = os.path.join(self.dir, "output.bin")
        for mode in MODES:
            with self.subTest(mode=mode):
                result = run(["-a", "camellia", "-m", mode, "-i", self.input, "-o", output,
                              "--format", "csv"])
                self.assertEqual(result.returncode, 0, result.stderr)
                rows = list(csv.reader(io.StringIO(result.stdout.decode(), newline="")))
                self.assertEqual(rows[0], FIELDS)
                self.assertEqual(len(rows), 2)
                row = dict(zip(FIELDS, rows[1]))
                self.assertEqual((row["algorithm"], row["mode"], row["bytes"]),
                                 ("camellia", mode, "100000"))
                self.assertEqual(row["mac"] != "", mode == "cbc-mac")


class Sweep(Folder):
    def sweep(self, args, env_extra=None):
        tmp = os.path.join(self.dir, "tmp")
        os.makedirs(tmp, exist_ok=True)
        env = dict(os.environ, TMPDIR=tmp, **(env_extra or {}))
        result = run(["--sweep"] + args, env=env)
        self.assertEqual(os.listdir(tmp), [], "the temporary folder was left behind")
        return result

    def test_json_covers_every_combination_once(self):
        result = self.sweep(["--size", "64K", "--format=json"])
        self.assertEqual(result.returncode, 0, result.stderr)
        runs = json.loads(result.stdout)
        seen = [(r["algorithm"], r["mode"], r["key_bits"], r["threads"]) for r in runs]
        self.assertEqual(len(seen), len(set(seen)))
        self.assertEqual(set(seen), every_combination())
        for r in runs:
            self.assertEqual(r["bytes"], 64 * 1024)
            self.assertEqual("mac" in r, r["mode"] == "cbc-mac")

    def test_csv_has_one_row_per_run(self):
        result = self.sweep(["-i", self.input, "-f", "csv"])
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = list(csv.reader(io.StringIO(result.stdout.decode(), newline="")))
        self.assertEqual(rows[0], FIELDS)
        body = rows[1:]
        self.assertEqual(len(body), len(every_combination()))
        self.assertEqual({r[1] for r in body}, set(MODES))
        self.assertTrue(all(r[FIELDS.index("input")] == self.input for r in body))

    def test_text_table_is_aligned_and_complete(self):
        result = self.sweep(["--size", "16K"])
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.decode().splitlines()
        self.assertTrue(lines[0].startswith("# Sweep over 16384 bytes"))
        header, rows = lines[1], lines[2:]
        self.assertEqual(len({len(line) for line in [header] + rows}), 1, "not aligned")
        seen = {(c[0], c[1], int(c[2]), int(c[5])) for c in (line.split() for line in rows)}
        self.assertEqual(len(rows), len(seen))
        self.assertEqual(seen, every_combination())

    def test_a_missing_input_fails_and_cleans_up(self):
        result = self.sweep(["-i", os.path.join(self.dir, "missing")])
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        # Said once, with the system's reason.
        self.assertEqual(result.stderr.count(b"\n"), 1, result.stderr)
        self.assertIn(b"No such file or directory", result.stderr)

    def test_a_full_disk_fails_the_sample_and_cleans_up(self):
        # A 1 MiB tmpfs in a mount namespace of its own; skipped where the
        # system allows no such namespace.
        tmp = os.path.join(self.dir, "small")
        os.makedirs(tmp)
        script = ('mount -t tmpfs -o size=1m tmpfs "$1" || exit 77; '
                  'TMPDIR="$1" "$2" --sweep --size 4M; status=$?; '
                  'echo "left: $(ls -A "$1")" >&2; exit $status')
        result = subprocess.run(["unshare", "--mount", "sh", "-c", script, "sh", tmp, CLI],
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        if result.returncode == 77 or b"unshare failed" in result.stderr:
            self.skipTest("no mount namespace here")
        # Refused at once, before a byte of the sample is written.
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(b"not enough room in " + tmp.encode() + b": the sweep needs 8388608 bytes",
                      result.stderr)
        self.assertIn(b"left: \n", result.stderr)
        self.assertEqual(result.stdout, b"")

    def test_failed_runs_are_listed_with_their_error(self):
        # An empty input: every ECB run fails (too small), every other
        # run succeeds, on one thread and on two.
        empty = os.path.join(self.dir, "empty.bin")
        open(empty, "wb").close()
        for fmt in ["json", "csv"]:
            with self.subTest(format=fmt):
                result = self.sweep(["-i", empty, "-f", fmt])
                self.assertEqual(result.returncode, 1, result.stderr)
                if fmt == "json":
                    runs = json.loads(result.stdout)
                else:
                    rows = list(csv.reader(io.StringIO(result.stdout.decode(), newline="")))
                    self.assertEqual(rows[0], FIELDS)
                    runs = [dict(zip(FIELDS, r)) for r in rows[1:]]
                seen = {(r["algorithm"], r["mode"], int(r["key_bits"]), int(r["threads"]))
                        for r in runs}
                self.assertEqual(seen, every_combination())
                for r in runs:
                    ecb = r["mode"].startswith("ecb")
                    self.assertEqual(bool(r.get("error")), ecb, r)
                    if ecb:
                        self.assertIn("ファイルサイズが小さ過ぎてECB", r["error"])

    def interrupt(self, args, wait_for, what):
        """Starts a sweep, sends SIGINT once wait_for(folder) holds, and
        checks that the program ended by the signal with no folder left."""
        tmp = os.path.join(self.dir, "tmp-signal")
        os.makedirs(tmp, exist_ok=True)
        env = dict(os.environ, TMPDIR=tmp)
        process = subprocess.Popen([CLI, "--sweep"] + args, env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and process.poll() is None:
            folders = os.listdir(tmp)
            if folders and wait_for(os.path.join(tmp, folders[0])):
                break
            time.sleep(0.01)
        self.assertIsNone(process.poll(), "the sweep ended before " + what)
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=120)
        self.assertEqual(process.returncode, -signal.SIGINT, err)
        self.assertEqual(os.listdir(tmp), [])
        self.assertEqual(out, b"")

    def test_a_signal_while_the_sample_is_written(self):
        self.interrupt(["--size", "4G"], lambda folder: os.listdir(folder), "the sample")

    def test_a_signal_between_or_during_the_runs(self):
        big = os.path.join(self.dir, "big.bin")
        with open(big, "wb") as f:
            f.truncate(96 << 20)  # sparse: quick to make, two chunks a run
        self.interrupt(["-i", big],
                       lambda folder: os.path.exists(os.path.join(folder, "output.bin")),
                       "its first output")
        self.assertEqual(os.path.getsize(big), 96 << 20)


class Progress(Folder):
    ARGS = ["--sweep", "--size", "256K", "-f", "csv"]

    def test_progress_line_on_a_terminal(self):
        controller, terminal = pty.openpty()
        env = dict(os.environ, CIPHERBENCH_PROGRESS_DELAY_MS="0")
        process = subprocess.Popen([CLI] + self.ARGS, env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=terminal)
        os.close(terminal)
        shown = b""
        while True:
            try:
                chunk = os.read(controller, 4096)
            except OSError:  # the terminal closed with the program
                break
            if not chunk:
                break
            shown += chunk
        out, _ = process.communicate(timeout=600)
        os.close(controller)
        self.assertEqual(process.returncode, 0)
        self.assertIn(b"MiB of ", shown)
        self.assertIn(b"MB/s", shown)
        self.assertIn(b" left", shown)
        self.assertTrue(shown.endswith(b"\r\x1b[K"), "the line is not erased at the end")
        self.assertNotIn(b"\x1b", out)  # the results stay clean

    def test_the_line_is_cleared_before_a_message_and_fits_the_terminal(self):
        # A 40-column terminal; an output file system with room for the
        # first 64 MiB chunk only, so the run fails once the line is drawn.
        big = os.path.join(self.dir, "big.bin")
        with open(big, "wb") as f:
            f.truncate(72 << 20)
        disk = os.path.join(self.dir, "disk")
        os.makedirs(disk)
        controller, terminal = pty.openpty()
        fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 40, 0, 0))
        env = dict(os.environ, CIPHERBENCH_PROGRESS_DELAY_MS="0")
        script = ('mount -t tmpfs -o size=65m tmpfs "$1" || exit 77; '
                  '"$2" -p x86 -m ctr -i "$3" -o "$1/out.bin"')
        process = subprocess.Popen(["unshare", "--mount", "sh", "-c", script, "sh", disk, CLI,
                                    big], env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=terminal)
        os.close(terminal)
        shown = b""
        while True:
            try:
                chunk = os.read(controller, 4096)
            except OSError:
                break
            if not chunk:
                break
            shown += chunk
        process.communicate(timeout=600)
        os.close(controller)
        if process.returncode == 77 or b"unshare failed" in shown:
            self.skipTest("no mount namespace here")
        self.assertEqual(process.returncode, 1, shown)
        self.assertIn(b"\r\x1b[KError: CTR", shown)
        self.assertIn(b"No space left on device", shown)
        # Every drawing of the line is shorter than the terminal is wide.
        drawn = [part.split(b"\x1b[K")[0] for part in shown.split(b"\r")[1:]]
        lines = [d for d in drawn if b"MiB of " in d]
        self.assertTrue(lines, shown)
        for line in lines:
            self.assertLess(len(line), 40, line)

    def test_no_progress_line_on_a_pipe(self):
        env = dict(os.environ, CIPHERBENCH_PROGRESS_DELAY_MS="0")
        result = run(self.ARGS, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, b"")
        self.assertNotIn(b"\x1b", result.stdout)


if __name__ == "__main__":
    CLI = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)

#!/usr/bin/env python3
"""Runs one libFuzzer target for a short while, as ctest does for every target.

The verdict rests on what the run found, never on how fast the machine was:

- An input that crashed, leaked or asked for too much memory (libFuzzer leaves
  a crash-, leak- or oom- file) fails the run; the file and the command that
  reproduces it are printed.
- An input that ran past the per-input time limit (a timeout- file) is run
  again alone with four times the limit. Where it ends, the limit was the
  machine's load and the run passes, saying so; where it hangs again, it is a
  finding and fails, and so does one that alone ends in a crash, a leak or a
  request for too much memory (under load the time limit can come first).
- A run that ended with an error but left no file was ended from outside
  (the kernel's memory killer, a signal, a sanitizer that could not map its
  memory): every input that libFuzzer saw failing leaves a file. It is run
  once more; a second such end fails.
- slow-unit- files are notes, not findings.

Usage: run_fuzz.py [--seconds S] [--timeout T] [--rss-limit-mb R]
                   --artifacts DIR TARGET
       run_fuzz.py --self-test PROBE   (PROBE: the run_fuzz_probe program)
"""

import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

FINDINGS = ("crash-", "leak-", "oom-")
TIMEOUT = "timeout-"
REPLAY_FACTOR = 4
# What libFuzzer may take beyond its own time to start and to stop.
GRACE_SECONDS = 60


def say(text):
    print(f"run_fuzz: {text}", flush=True)


def new_files(directory, before):
    return sorted(p for p in directory.iterdir() if p.is_file() and p.name not in before)


def fuzz_once(target, opts, directory):
    """Runs the target; returns (exit code or None when it had to be killed,
    the files it left)."""
    before = {p.name for p in directory.iterdir()}
    command = [
        str(target),
        f"-max_total_time={opts.seconds}",
        f"-timeout={opts.timeout}",
        f"-rss_limit_mb={opts.rss_limit_mb}",
        f"-artifact_prefix={directory}/",
    ]
    say(" ".join(command))
    limit = opts.seconds + opts.timeout + GRACE_SECONDS
    try:
        code = subprocess.run(command, timeout=limit, check=False).returncode
    except subprocess.TimeoutExpired:
        say(f"still running {limit} s after it was started: stopped")
        code = None
    return code, new_files(directory, before)


# What a single input's run prints when it ends in a finding. The one printed
# first wins: under load, libFuzzer's alarm can go off while a finding's
# report (its stack, symbolised) is still being written.
REPLAY_ENDS = (
    ("ERROR: libFuzzer: timeout", "hangs"),
    ("ERROR: libFuzzer: out-of-memory", "oom"),
    ("ERROR: LeakSanitizer", "leak"),
    ("ERROR: ", "crash"),
    ("deadly signal", "crash"),
    ("runtime error:", "crash"),
)


def replay(target, opts, artifact):
    """'ends' when the input ends alone within the longer limit, 'hangs' when
    it does not, else the finding it ends in alone ('oom', 'leak', 'crash'):
    under load, an input that asks for too much memory can reach the time
    limit before libFuzzer catches the request."""
    limit = opts.timeout * REPLAY_FACTOR
    replays = artifact.parent / "replay"
    replays.mkdir(exist_ok=True)
    command = [
        str(target),
        f"-timeout={limit}",
        f"-rss_limit_mb={opts.rss_limit_mb}",
        f"-artifact_prefix={replays}/",
        str(artifact),
    ]
    say("running it again alone: " + " ".join(command))
    started = time.monotonic()
    try:
        result = subprocess.run(command, timeout=limit + GRACE_SECONDS, check=False,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True, errors="replace")
    except subprocess.TimeoutExpired:
        return "hangs"
    sys.stdout.write(result.stdout)
    if result.returncode == 0:
        say(f"it ends alone in {time.monotonic() - started:.1f} s: the limit was the machine's load")
        return "ends"
    found = [(result.stdout.find(mark), order, kind)
             for order, (mark, kind) in enumerate(REPLAY_ENDS) if mark in result.stdout]
    return min(found)[2] if found else "hangs"


def judge(target, opts, directory, code, files):
    """'pass', 'fail' or 'again' (ended from outside)."""
    findings = [f for f in files if f.name.startswith(FINDINGS)]
    timeouts = [f for f in files if f.name.startswith(TIMEOUT)]
    for f in files:
        if f.name.startswith("slow-unit-"):
            say(f"note: a slow input (not a finding): {f}")
    for f in findings:
        say(f"FOUND {f.name.split('-')[0]}: {f}")
        say(f"reproduce: {target} {f}")
    if findings:
        return "fail"
    for f in timeouts:
        say(f"an input ran past {opts.timeout} s: {f}")
        alone = replay(target, opts, f)
        if alone == "hangs":
            say(f"FOUND timeout: it hangs alone too: {f}")
            say(f"reproduce: {target} -timeout={opts.timeout} {f}")
            return "fail"
        if alone != "ends":
            say(f"FOUND {alone}: alone it ends so: {f}")
            say(f"reproduce: {target} {f}")
            return "fail"
    if timeouts:
        return "pass"
    if code == 0:
        return "pass"
    how = "was stopped" if code is None else f"ended with {code}"
    say(f"the run {how} and left no input behind: ended from outside")
    return "again"


def run(opts):
    target = pathlib.Path(opts.target)
    directory = pathlib.Path(opts.artifacts)
    directory.mkdir(parents=True, exist_ok=True)
    verdict = judge(target, opts, directory, *fuzz_once(target, opts, directory))
    if verdict == "again":
        say("once more")
        verdict = judge(target, opts, directory, *fuzz_once(target, opts, directory))
        if verdict == "again":
            say("FAILED: ended from outside twice")
            verdict = "fail"
    return 0 if verdict == "pass" else 1


# --- self-test: the probe misbehaves as told, the verdict must follow ---

SELF_TEST_CASES = [
    # probe kind, expected exit code, what the runner must have said, why
    ("clean", 0, "", "nothing found"),
    ("crash", 1, "FOUND crash", "a crash is a finding"),
    ("leak", 1, "FOUND leak", "a leak is a finding"),
    ("oom", 1, "FOUND oom", "asking for more than the memory limit is a finding"),
    ("slow-once-oom", 1, "FOUND oom", "an input slow under load that asks for too much alone is"),
    ("hang", 1, "FOUND timeout", "an input that hangs alone too is a finding"),
    ("slow-once", 0, "the limit was the machine's load", "an input slow only under load is not"),
    ("killed-once", 0, "once more", "a run killed from outside once is run again"),
    ("killed", 1, "ended from outside twice", "killed twice fails"),
]


def self_test(probe):
    failures = 0
    for kind, want, said, why in SELF_TEST_CASES:
        with tempfile.TemporaryDirectory(prefix="brixy-fuzz-runner-") as tmp:
            # No symbolised stacks: on a loaded machine starting the
            # symboliser took longer than the probe's time limit.
            asan = os.environ.get("ASAN_OPTIONS", "")
            env = dict(os.environ, BRIXY_FUZZ_PROBE=kind,
                       BRIXY_FUZZ_PROBE_MARK=os.path.join(tmp, "mark"),
                       ASAN_OPTIONS=(asan + ":" if asan else "") + "symbolize=0")
            # A small memory limit: the probe's request over it is quick to
            # make even on a loaded machine (a request is caught once made).
            command = [sys.executable, __file__, "--seconds", "2", "--timeout", "2",
                       "--rss-limit-mb", "256",
                       "--artifacts", os.path.join(tmp, "artifacts"), probe]
            result = subprocess.run(command, env=env, capture_output=True, text=True,
                                    check=False)
            lines = [l for l in result.stdout.splitlines() if l.startswith("run_fuzz:")]
            told = "\n".join(lines)
            ok = (result.returncode == want and said in told
                  and (said != "" or "FOUND" not in told))
            print(f"{'ok  ' if ok else 'FAIL'} {kind}: exit {result.returncode}, want {want} ({why})")
            if not ok:
                failures += 1
                print(told)
                print(result.stderr[-4000:])
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=int, default=10, help="fuzzing time")
    parser.add_argument("--timeout", type=int, default=20, help="per-input limit, seconds")
    parser.add_argument("--rss-limit-mb", type=int, default=2048)
    parser.add_argument("--artifacts", help="folder of the inputs a run leaves")
    parser.add_argument("--self-test", action="store_true")
    parser.add_argument("target")
    opts = parser.parse_args()
    if opts.self_test:
        return self_test(opts.target)
    if not opts.artifacts:
        parser.error("--artifacts is needed")
    if shutil.which(opts.target) is None and not os.access(opts.target, os.X_OK):
        parser.error(f"no such program: {opts.target}")
    return run(opts)


if __name__ == "__main__":
    sys.exit(main())

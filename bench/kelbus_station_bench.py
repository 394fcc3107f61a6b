#!/usr/bin/env python3
"""The station program's field bus against 50 simulated modules (not a test).

The real program (release build, default settings) runs in a temporary
station directory whose host INI file maps COM1 to one side of a socat pty
pair; the hardware node's "KelBUS" master opens it at 96000 baud as it
always does. tests/peers/kelbus_modules.py plays 50 modules of eight inputs
on the other side. Once every module is read, the simulator times a window
(control "TIMING"): frames per second both ways, and for each request the
time from the write of the answer before it to the read that brought it
(the station's turnaround, the pty pair's relay included). Over the same
window the station's CPU time comes from /proc/PID/stat; the folder's
LoopAverage is read on the station's console (telnet, port 23, the default
Admin password). Then the simulator stops: the bus stays open with its 50
sites, which are lost after 20 s; the idle CPU is taken once they are.
Last, the program is started again with COM1 on a device that does not
exist (no bus open) for the idle CPU without the bus.

    bench/kelbus_station_bench.py [--program build/release/brixy-data-pc]
                                  [--modules 50] [--secs 30] [--no-baseline]

Needs socat and python3 (python3-serial is not needed); the station's
default ports (80, 21, 23, ...) must be free. Figures go to bench/README.md
("The station program's field bus against 50 modules").
"""

import argparse
import json
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIM = os.path.join(TOP, "tests", "peers", "kelbus_modules.py")
LOOP_AVERAGE = ":brix.RESS.KelBUS.LoopAverage"
CONSOLE_PORT = 23


def wait_for(done, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if done():
            return
        time.sleep(0.1)
    sys.exit("kelbus_station_bench: gave up waiting for " + what)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    # utime and stime, fields 14 and 15 of the line (11 and 12 after the name).
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def cpu_share(pid, secs):
    """The process's CPU over secs of wall time, in percent of one core."""
    c0, t0 = cpu_seconds(pid), time.monotonic()
    time.sleep(secs)
    c1, t1 = cpu_seconds(pid), time.monotonic()
    return 100.0 * (c1 - c0) / (t1 - t0)


def console_read(path):
    """A node's value read on the station's console: NOD path."""
    with socket.create_connection(("127.0.0.1", CONSOLE_PORT), timeout=10) as s:
        got = b""

        def until(text):
            nonlocal got
            while text not in got:
                chunk = s.recv(4096)
                if not chunk:
                    raise RuntimeError("console closed: " + got.decode("latin-1"))
                got += chunk
            before, _, got = got.partition(text)
            return before

        until(b"Login: ")
        s.sendall(b"Admin\r")
        until(b"Password: ")
        s.sendall(b".\r")
        until(b">>")
        s.sendall(b"NOD " + path.encode() + b"\r")
        answer = until(b">>").decode("latin-1")
    if "Read OK! =" not in answer:
        raise RuntimeError("console: " + answer)
    return answer.split("Read OK! =", 1)[1].strip()


class Station:
    def __init__(self, program, work, com1):
        self.dir = os.path.join(work, "station")
        os.makedirs(os.path.join(self.dir, "param"), exist_ok=True)
        with open(os.path.join(self.dir, "param", "brixy-Data-PC.INI"), "w") as ini:
            ini.write(f"[COM]\nCOM1={com1}\n")
        self.out = open(os.path.join(work, "station.out"), "w")
        self.proc = subprocess.Popen([program, "--dir", self.dir], stdin=subprocess.DEVNULL,
                                     stdout=self.out, stderr=subprocess.STDOUT)

    def console_ready(self):
        try:
            with socket.create_connection(("127.0.0.1", CONSOLE_PORT), timeout=1) as s:
                return b"Login" in s.recv(4096)
        except OSError:
            return False

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(60)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.out.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(p / 100.0 * len(ordered)))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", default=os.path.join(TOP, "build", "release", "brixy-data-pc"))
    parser.add_argument("--modules", type=int, default=50)
    parser.add_argument("--secs", type=float, default=30)
    parser.add_argument("--no-baseline", action="store_true")
    args = parser.parse_args()
    if not os.access(args.program, os.X_OK):
        sys.exit(f"kelbus_station_bench: no program at {args.program}")
    if shutil.which("socat") is None:
        sys.exit("kelbus_station_bench: socat is missing (scripts/setup)")
    try:
        socket.create_connection(("127.0.0.1", CONSOLE_PORT), timeout=1).close()
        sys.exit(f"kelbus_station_bench: port {CONSOLE_PORT} is taken; stop what listens there")
    except OSError:
        pass

    work = tempfile.mkdtemp(prefix="kelbus_station_bench_")
    procs = []
    station = None
    try:
        station_side = os.path.join(work, "station_side")
        module_side = os.path.join(work, "module_side")
        socat = subprocess.Popen(["socat", f"pty,raw,echo=0,link={station_side}",
                                  f"pty,raw,echo=0,link={module_side}"])
        procs.append(socat)
        wait_for(lambda: os.path.exists(station_side) and os.path.exists(module_side), 10, "socat")
        log = os.path.join(work, "sim.log")
        control = os.path.join(work, "control")
        vids = [0x100 + i for i in range(1, args.modules + 1)]
        sim_args = [sys.executable, SIM, os.path.realpath(module_side), log, "--control", control]
        for vid in vids:
            sim_args += ["--module", f"{vid}:8,0,0,0,0:0"]
        sim = subprocess.Popen(sim_args)
        procs.append(sim)

        def log_text():
            with open(log, encoding="latin-1") as f:
                return f.read()

        wait_for(lambda: os.path.exists(log) and "READY" in log_text(), 20, "the simulator")

        def tell(line):
            with open(control + ".tmp", "w") as f:
                f.write(line + "\n")
            os.rename(control + ".tmp", control)
            wait_for(lambda: "CONTROL " + line in log_text(), 10, line)

        started = time.monotonic()
        station = Station(args.program, work, os.path.realpath(station_side))
        def all_read():
            text = log_text()
            return all(f"REQ cmd=4 vid={v} " in text for v in vids)

        wait_for(all_read, 600, f"all {args.modules} modules read")
        found_secs = time.monotonic() - started
        # A whole ten-second window of the folder's turn figures.
        time.sleep(12)
        tell("TIMING START")
        busy_cpu = cpu_share(station.proc.pid, args.secs)
        figures_path = os.path.join(work, "figures.json")
        tell("TIMING DUMP " + figures_path)
        with open(figures_path) as f:
            figures = json.load(f)
        loop_average = console_read(LOOP_AVERAGE)

        # The modules fall silent; the bus stays open, its sites are lost.
        sim.send_signal(signal.SIGTERM)
        sim.wait()
        procs.remove(sim)
        time.sleep(25)
        idle_cpu = cpu_share(station.proc.pid, args.secs)
        station.stop()
        station = None

        baseline_cpu = None
        if not args.no_baseline:
            station = Station(args.program, work, os.path.join(work, "no_such_device"))
            wait_for(station.console_ready, 120, "the station's console")
            time.sleep(10)
            baseline_cpu = cpu_share(station.proc.pid, args.secs)
            station.stop()
            station = None

        gaps = [g / 1000.0 for g in figures["gaps_us"]]
        secs = figures["seconds"]
        print(f"modules: {args.modules}, window: {secs:.1f} s, all found after {found_secs:.0f} s")
        print(f"requests heard: {figures['heard'] / secs:.0f}/s, answers: "
              f"{figures['answered'] / secs:.0f}/s, frames both ways: "
              f"{(figures['heard'] + figures['answered']) / secs:.0f}/s")
        print(f"turn: {secs * 1000.0 * args.modules / max(1, figures['answered']):.1f} ms "
              f"(answers), LoopAverage {loop_average} ms")
        if gaps:
            print(f"answer to next request (ms): median {statistics.median(gaps):.3f}, "
                  f"p90 {percentile(gaps, 90):.3f}, p99 {percentile(gaps, 99):.3f}, "
                  f"max {max(gaps):.3f}, over {len(gaps)} exchanges")
        print(f"station CPU while polling: {busy_cpu:.1f}% of a core")
        print(f"station CPU, bus open, no module answering: {idle_cpu:.2f}% of a core")
        if baseline_cpu is not None:
            print(f"station CPU, no bus open: {baseline_cpu:.2f}% of a core")
    finally:
        if station is not None:
            station.stop()
        for p in reversed(procs):
            p.send_signal(signal.SIGTERM)
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

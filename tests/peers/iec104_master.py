#!/usr/bin/python3
"""An IEC 60870-5-104 master (controlling station) for the station's tests.

Requests are built with scapy's IEC 60870-5-104 layer; every APDU the
station sends is dissected by it too, and must dissect cleanly. The master
runs one scenario against HOST:PORT, prints what it checks ("ok ..." or
"FAIL ...") and exits 0 when every check held. With --pcap FILE it also
writes the exchange as a capture (both directions, TCP on loopback), which
tshark can decode.

Usage: iec104_master.py PORT SCENARIO [--pcap FILE]
Scenarios: session, refused, window, flood, malformed.
"""

import socket
import struct
import sys
import time

from scapy.contrib.scada.iec104 import (IEC104_I_Message_SingleIOA, IEC104_IO_C_CS_NA_1_IOA,
                                        IEC104_IO_C_IC_NA_1_IOA, IEC104_IO_C_SC_NA_1_IOA,
                                        IEC104_IO_C_SE_NC_1_IOA, IEC104_S_Message,
                                        IEC104_U_Message, iec104_decode)

failures = []
captured = []  # (from_station, bytes)


def check(condition, what):
    print(("ok " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


class Master:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=10)
        self.rx = b""
        self.v_s = 0  # frames sent
        self.v_r = 0  # frames received
        self.closed = False
        self.acked = 0

    def send(self, data):
        captured.append((False, bytes(data)))
        self.sock.sendall(bytes(data))

    def u(self, **flags):
        self.send(IEC104_U_Message(**flags))

    def s(self):
        self.acked = self.v_r
        self.send(IEC104_S_Message(rx_seq_num=self.v_r))

    def i(self, type_id, cot, io, ca=1, ack=None):
        rx = self.v_r if ack is None else ack
        self.send(IEC104_I_Message_SingleIOA(tx_seq_num=self.v_s, rx_seq_num=rx,
                                             type_id=type_id, cot=cot, common_asdu_address=ca,
                                             io=[io]))
        self.v_s = (self.v_s + 1) % 32768

    def frame(self, timeout=10.0):
        """The next APDU (bytes), or None when none came in time or the link closed."""
        end = time.time() + timeout
        while True:
            if len(self.rx) >= 2 and len(self.rx) >= self.rx[1] + 2:
                n = self.rx[1] + 2
                apdu, self.rx = self.rx[:n], self.rx[n:]
                captured.append((True, apdu))
                if apdu[2] & 1 == 0:
                    self.v_r = (self.v_r + 1) % 32768
                decoded = iec104_decode(apdu)
                if len(bytes(decoded)) != len(apdu):
                    check(False, "scapy dissects " + apdu.hex())
                return apdu
            left = end - time.time()
            if left <= 0 or self.closed:
                return None
            self.sock.settimeout(left)
            try:
                got = self.sock.recv(4096)
            except socket.timeout:
                return None
            except OSError:
                got = b""
            if not got:
                self.closed = True
                continue
            self.rx += got

    def i_frame(self, timeout=10.0, skip_u=True):
        """The next I-frame as (type, vsq, cot byte, ca, objects); S- and U-frames skipped."""
        while True:
            apdu = self.frame(timeout)
            if apdu is None:
                return None
            if apdu[2] & 1 == 0:
                asdu = apdu[6:]
                return asdu[0], asdu[1], asdu[2], struct.unpack("<H", asdu[4:6])[0], asdu[6:]
            if apdu[2] & 3 == 3 and apdu[2] == 0x43:
                self.send(bytes([0x68, 4, 0x83, 0, 0, 0]))  # answer a test frame
            if not skip_u:
                return None

    def close(self):
        self.sock.close()


def ioa(objects, at=0):
    return objects[at] | objects[at + 1] << 8 | objects[at + 2] << 16


def start(m):
    m.u(startdt_act=1)
    check(m.frame() == bytes([0x68, 4, 0x0B, 0, 0, 0]), "STARTDT act is confirmed")
    eoi = m.i_frame()
    check(eoi is not None and eoi[0] == 70 and eoi[2] == 4, "the end of initialisation follows")


def interrogate(m):
    """A general interrogation: every answer until the termination."""
    m.i(100, 6, IEC104_IO_C_IC_NA_1_IOA(information_object_address=0, qoi=20))
    answers = []
    while True:
        f = m.i_frame()
        if f is None:
            break
        answers.append(f)
        if f[0] == 100 and f[2] & 0x3F == 10:
            break
    return answers


def command_answers(m, count=2):
    got = []
    for _ in range(count):
        f = m.i_frame()
        if f is None:
            break
        got.append(f)
    return got


def scenario_session(m):
    # A test frame before STARTDT is answered all the same.
    m.u(testfr_act=1)
    check(m.frame() == bytes([0x68, 4, 0x83, 0, 0, 0]), "TESTFR act before STARTDT is answered")
    start(m)
    answers = interrogate(m)
    check(len(answers) >= 4, "the interrogation is answered (%d ASDUs)" % len(answers))
    check(answers and answers[0][0] == 100 and answers[0][2] == 7, "ACTCON first")
    singles = [a for a in answers if a[0] == 1]
    check(len(singles) == 1 and singles[0][1] == 0x88 and ioa(singles[0][4]) == 100 and
          singles[0][2] == 20 and singles[0][4][3:] == bytes(8),
          "M_SP_NA_1 VSQ 0x88 at IOA 100 with eight SIQ, cause 20")
    floats = [a for a in answers if a[0] == 13]
    check(len(floats) == 1 and floats[0][1] == 0x82 and ioa(floats[0][4]) == 150,
          "M_ME_NC_1 of two floats at IOA 150")
    check(answers[-1][0] == 100 and answers[-1][2] == 10, "ACTTERM last")
    m.s()
    # A single command: confirmed, terminated, and the output drives the
    # monitored bit, which comes back as a spontaneous change with its time.
    m.i(45, 6, IEC104_IO_C_SC_NA_1_IOA(information_object_address=200, scs=1))
    got = command_answers(m, 3)
    kinds = [(g[0], g[2]) for g in got]
    check((45, 7) in kinds and (45, 10) in kinds, "C_SC_NA_1 is confirmed and terminated")
    spont = [g for g in got if g[0] == 30]
    if not spont:
        f = m.i_frame()
        if f is not None:
            spont = [f]
    check(spont and spont[0][2] == 3 and ioa(spont[0][4]) == 100 and spont[0][4][3] == 1 and
          len(spont[0][4]) == 11, "M_SP_TB_1 at IOA 100, value 1, with a CP56 time, cause 3")
    m.s()
    # A float set point reaches its output and comes back as M_ME_TF_1.
    m.i(50, 6, IEC104_IO_C_SE_NC_1_IOA(information_object_address=300, scaled_value=12.5))
    got = command_answers(m, 3)
    check(any(g[0] == 50 and g[2] == 10 for g in got), "C_SE_NC_1 is terminated")
    spont = [g for g in got if g[0] == 36]
    if not spont:
        f = m.i_frame()
        if f is not None:
            spont = [f]
    check(spont and ioa(spont[0][4]) == 150 and struct.unpack("<f", spont[0][4][3:7])[0] == 12.5,
          "M_ME_TF_1 at IOA 150 carries 12.5")
    m.s()
    # A select (S/E = 1) is confirmed and terminated and changes nothing.
    m.i(45, 6, IEC104_IO_C_SC_NA_1_IOA(information_object_address=201, scs=1, s_or_e=1))
    got = command_answers(m, 2)
    check([(g[0], g[2]) for g in got] == [(45, 7), (45, 10)], "a select is confirmed and terminated")
    # Negative confirmations carry the P/N bit.
    m.i(50, 6, IEC104_IO_C_SE_NC_1_IOA(information_object_address=100, scaled_value=1.0))
    f = m.i_frame()
    check(f is not None and f[2] == 0x40 | 44, "a set point to a bit input: cause 44, P/N set")
    m.i(50, 6, IEC104_IO_C_SE_NC_1_IOA(information_object_address=999, scaled_value=1.0))
    f = m.i_frame()
    check(f is not None and f[2] == 0x40 | 47, "a set point to no range: cause 47, P/N set")
    # Clock synchronisation.
    t = time.gmtime()
    m.i(103, 6, IEC104_IO_C_CS_NA_1_IOA(information_object_address=0,
                                        sec_milli=t.tm_sec * 1000, minutes=t.tm_min,
                                        hours=t.tm_hour, day_of_month=t.tm_mday,
                                        month=t.tm_mon, year=t.tm_year - 2000))
    f = m.i_frame()
    check(f is not None and f[0] == 103 and f[2] == 7, "clock synchronisation is confirmed")
    # An unknown common address is not answered.
    m.i(100, 6, IEC104_IO_C_IC_NA_1_IOA(information_object_address=0, qoi=20), ca=77)
    check(m.i_frame(timeout=2) is None, "an unknown common address gets no answer")
    m.s()


def scenario_refused(m):
    start(m)
    m.i(45, 6, IEC104_IO_C_SC_NA_1_IOA(information_object_address=200, scs=1))
    f = m.i_frame()
    check(f is not None and f[0] == 45 and f[2] == 0x40 | 7,
          "a command from a master not allowed gets a negative confirmation")
    check(m.i_frame(timeout=2) is None, "and no termination")
    m.i(103, 6, IEC104_IO_C_CS_NA_1_IOA(information_object_address=0, sec_milli=0,
                                        minutes=0, hours=0, day_of_month=1, month=1,
                                        year=30))
    f = m.i_frame()
    check(f is not None and f[0] == 103 and f[2] == 0x40 | 7,
          "a clock synchronisation from it is refused")
    m.s()


def scenario_window(m):
    # k = 2, w = 2, t1 = 3 s, t3 = 2 s on this connection.
    m.u(startdt_act=1)
    check(m.frame() == bytes([0x68, 4, 0x0B, 0, 0, 0]), "STARTDT act is confirmed")
    check(m.i_frame() is not None, "the end of initialisation")
    m.s()
    # t3: no traffic for 2 s brings a test frame.
    before = time.time()
    f = m.frame(timeout=6)
    waited = time.time() - before
    check(f == bytes([0x68, 4, 0x43, 0, 0, 0]) and waited >= 0.9,
          "a TESTFR act after t3 without traffic (%r after %.1f s)" % (f, waited))
    m.send(bytes([0x68, 4, 0x83, 0, 0, 0]))
    # k: the confirmation and one response, then nothing until acknowledged.
    m.i(100, 6, IEC104_IO_C_IC_NA_1_IOA(information_object_address=0, qoi=20))
    first = [m.i_frame(), m.i_frame()]
    check(all(first) and first[0][2] == 7, "two I-frames come unacknowledged %r" % (first,))
    # Commands sent while the station's window is full are kept, not
    # dropped; w = 2: the second of them is acknowledged by an S-frame.
    m.i(45, 6, IEC104_IO_C_SC_NA_1_IOA(information_object_address=200, scs=1), ack=m.acked)
    m.i(45, 6, IEC104_IO_C_SC_NA_1_IOA(information_object_address=201, scs=1), ack=m.acked)
    f = m.frame(timeout=1.5)
    check(f is not None and f[2] == 0x01, "an S-frame after w = 2 received I-frames %r" % (f,))
    check(m.i_frame(timeout=1.0) is None, "no third I-frame while k = 2 are unacknowledged")
    m.s()
    rest = []
    while True:
        f = m.i_frame(timeout=5)
        if f is None:
            break
        rest.append(f)
        m.s()
        if len([r for r in rest if r[0] == 45]) == 2:
            break
    check(any(r[0] == 100 and r[2] == 10 for r in rest), "after S-frames the interrogation ends")
    check(len([r for r in rest if r[0] == 45 and r[2] == 0x40 | 7]) == 2,
          "the commands held back while k-wait are served afterwards")
    # t1: without acknowledgement the station closes the link t1 after k-wait.
    m.i(100, 6, IEC104_IO_C_IC_NA_1_IOA(information_object_address=0, qoi=20))
    end = time.time() + 15
    while not m.closed and time.time() < end:
        m.frame(timeout=1)
    check(m.closed, "the station closes the link t1 after k unacknowledged frames")


def scenario_malformed(m):
    start(m)
    m.send(b"\x68\x02\x00\x00")  # a length below 4
    end = time.time() + 10
    while not m.closed and time.time() < end:
        m.frame(timeout=1)
    check(m.closed, "a malformed APDU closes the link")


def scenario_flood(m):
    # The station serves one received frame at a time; what arrives faster
    # waits in its receive queue, which holds 25,500 bytes: beyond, the
    # station closes the link rather than lose frames.
    m.u(startdt_act=1)
    check(m.frame() == bytes([0x68, 4, 0x0B, 0, 0, 0]), "STARTDT act is confirmed")
    command = IEC104_IO_C_SC_NA_1_IOA(information_object_address=200, scs=1)
    try:
        for _ in range(2000):  # 16 bytes each
            m.i(45, 6, command, ack=0)
    except OSError:
        pass
    end = time.time() + 15
    while not m.closed and time.time() < end:
        m.frame(timeout=1)
    check(m.closed, "a receive queue beyond 25,500 bytes closes the link")


def write_pcap(path, port):
    from scapy.all import IP, TCP, Ether, wrpcap
    packets = []
    seq = {True: 1000, False: 5000}
    for from_station, data in captured:
        src, dst = (port, 40000) if from_station else (40000, port)
        p = (Ether() / IP(src="127.0.0.1", dst="127.0.0.1") /
             TCP(sport=src, dport=dst, flags="PA", seq=seq[from_station],
                 ack=seq[not from_station]) / data)
        seq[from_station] += len(data)
        packets.append(p)
    wrpcap(path, packets)


def main():
    port = int(sys.argv[1])
    scenario = sys.argv[2]
    pcap = sys.argv[sys.argv.index("--pcap") + 1] if "--pcap" in sys.argv else None
    m = Master(port)
    try:
        globals()["scenario_" + scenario](m)
    finally:
        m.close()
    if pcap:
        write_pcap(pcap, port)
    print("done %d failures" % len(failures), flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

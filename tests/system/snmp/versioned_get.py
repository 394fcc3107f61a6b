#!/usr/bin/python3
"""Sends one GetRequest in the community framing with any version number
(scapy) and says what came back: "answer VERSION" or "silent".

usage: versioned_get.py PORT VERSION COMMUNITY OID
"""
import socket
import sys

from scapy.all import ASN1_OID, SNMP, SNMPget, SNMPvarbind


def main():
    port, version, community, oid = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
    request = SNMP(version=version, community=community,
                   PDU=SNMPget(id=77, varbindlist=[SNMPvarbind(oid=ASN1_OID(oid))]))
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.settimeout(3)
        s.sendto(bytes(request), ("127.0.0.1", port))
        try:
            data = s.recv(65535)
        except socket.timeout:
            print("silent")
            return
    print("answer", SNMP(data).version.val)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""A real mail server for tests: aiosmtpd on 127.0.0.1 with AUTH LOGIN and
PLAIN allowed without TLS, delivering to standard output.

Usage: smtp_mailbox.py [--user NAME --password SECRET] [--refuse ADDRESS]
                       [--sessions N] [--quiet]
  --user/--password  the one account (AUTH is then required)
  --refuse           RCPT TO this address is answered 550
  --sessions         exit after N sessions (default 1)
  --quiet            print the size of each mail instead of its lines

Prints "ready PORT" once listening, "AUTH ok USER" or "AUTH bad" for each
log-in, "MAIL FROM <...>", "RCPT TO <...>" and then each line of a mail
("L: ...", as delivered: dot-stuffing removed) or "SIZE n", then
"delivered", and "end" when done.
"""
import argparse
import asyncio
import os
import sys

try:
    from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword
except ImportError:
    # The Debian package lives in the system's own Python.
    if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    print("missing aiosmtpd", flush=True)
    sys.exit(0)


def out(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


class Handler:
    def __init__(self, args):
        self.args = args

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address == self.args.refuse:
            return "550 5.1.1 No such user"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        out("MAIL FROM <%s>" % envelope.mail_from)
        for rcpt in envelope.rcpt_tos:
            out("RCPT TO <%s>" % rcpt)
        data = envelope.original_content or b""
        if self.args.quiet:
            out("SIZE %d" % len(data))
        else:
            for line in data.split(b"\r\n"):
                out("L: " + line.decode("latin-1"))
        out("delivered")
        return "250 Message accepted for delivery"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--refuse")
    parser.add_argument("--sessions", type=int, default=1)
    parser.add_argument("--quiet", action="store_true")
    args = parser.parse_args()

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and
              auth_data.login.decode() == args.user and
              auth_data.password.decode() == args.password)
        out("AUTH ok %s" % args.user if ok else "AUTH bad")
        return AuthResult(success=ok, handled=False)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    done = asyncio.Event()
    sessions = [0]

    class Counting(SMTP):
        def connection_lost(self, error):
            super().connection_lost(error)
            sessions[0] += 1
            if sessions[0] >= args.sessions:
                loop.call_soon(done.set)

    auth = args.user is not None
    factory = lambda: Counting(Handler(args), hostname="mail.test",
                               authenticator=authenticator if auth else None,
                               auth_required=auth, auth_require_tls=False,
                               data_size_limit=None)
    server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", 0))
    out("ready %d" % server.sockets[0].getsockname()[1])
    try:
        loop.run_until_complete(asyncio.wait_for(done.wait(), 120))
    except asyncio.TimeoutError:
        pass
    server.close()
    out("end")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
# An aiosmtpd server on 127.0.0.1 for the SMTP sender tests: one listener with STARTTLS
# (AUTH offered only once TLS is on) and one with TLS from the start, AUTH PLAIN, LOGIN and
# CRAM-MD5 for one test user. Every message received is written to <out>/<n>.eml (the data
# as received, dot-unstuffed) with <out>/<n>.json (envelope, login, TLS). Prints READY.
# Usage: smtpserver.py <material> <out> <starttls-port> <tls-port> <user> <password> [mech]
#        [--smtputf8]
# where mech, when given, is the only AUTH mechanism offered, and --smtputf8 offers SMTPUTF8
# (without it, a command with non-ASCII bytes is refused). Each line on standard input, a
# JSON object {"user", "password", "mechanism", "smtputf8"}, starts the server over for the
# next test case: the listeners come back on the same ports with that user and offer,
# numbering starts at 1 again, and READY is printed. It ends with its standard input.
import asyncio
import hashlib
import hmac
import json
import os
import signal
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword, MISSING

options = [a for a in sys.argv[1:] if a.startswith("--")]
positional = [a for a in sys.argv[1:] if not a.startswith("--")]
material, out, starttls_port, tls_port = positional[:4]
account = {"user": positional[4], "password": positional[5],
           "mechanism": positional[6] if len(positional) > 6 else "",
           "smtputf8": "--smtputf8" in options}
lock = threading.Lock()
counter = [0]


def context():
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(f"{material}/good.pem", f"{material}/good.key")
    return ctx


def authenticator(server, session, envelope, mechanism, auth_data):
    if isinstance(auth_data, LoginPassword):
        if (auth_data.login == account["user"].encode()
                and auth_data.password == account["password"].encode()):
            return AuthResult(success=True, auth_data=auth_data.login.decode())
    return AuthResult(success=False, handled=False)


class Handler:
    async def auth_CRAM__MD5(self, server, args):
        challenge = f"<{os.getpid()}.{counter[0]}@sorvelle.test>".encode()
        response = await server.challenge_auth(challenge)
        if response is MISSING:
            return AuthResult(success=False, handled=True)
        name, _, digest = response.partition(b" ")
        expected = hmac.new(account["password"].encode(), challenge,
                            hashlib.md5).hexdigest().encode()
        if name == account["user"].encode() and hmac.compare_digest(digest, expected):
            return AuthResult(success=True, auth_data=name.decode())
        return AuthResult(success=False, handled=False)

    async def handle_DATA(self, server, session, envelope):
        with lock:
            counter[0] += 1
            n = counter[0]
        with open(f"{out}/{n}.eml", "wb") as f:
            f.write(envelope.original_content)
        with open(f"{out}/{n}.json", "w") as f:
            json.dump({"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos,
                       "mail_options": envelope.mail_options,
                       "auth": session.auth_data if session.authenticated else None,
                       "tls": server.transport.get_extra_info("ssl_object") is not None}, f)
        return "250 OK"


def listeners():
    mechanisms = ["PLAIN", "LOGIN", "CRAM-MD5"]
    only = account["mechanism"]
    excluded = [m for m in mechanisms if only and m != only]
    common = dict(hostname="127.0.0.1", authenticator=authenticator,
                  auth_exclude_mechanism=excluded,
                  enable_SMTPUTF8=account["smtputf8"])
    plain = Controller(Handler(), port=int(starttls_port), tls_context=context(),
                       require_starttls=False, auth_require_tls=True, **common)
    # aiosmtpd counts only STARTTLS as TLS for auth_require_tls: this listener is TLS
    # throughout.
    implicit = Controller(Handler(), port=int(tls_port), ssl_context=context(),
                          auth_require_tls=False, **common)
    plain.start()
    implicit.start()
    return [plain, implicit]


def stop(running):
    for controller in running:
        controller.stop()


signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
running = listeners()
print("READY", flush=True)
try:
    for line in sys.stdin.buffer:
        stop(running)
        account.update(json.loads(line))
        with lock:
            counter[0] = 0
        running = listeners()
        print("READY", flush=True)
finally:
    stop(running)

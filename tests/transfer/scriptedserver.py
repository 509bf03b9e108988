#!/usr/bin/env python3
# A line server on 127.0.0.1 that plays one scenario to one client, for the replies real
# servers will not give (split reads, NUL bytes, plain bytes injected before STARTTLS).
# Prints "PORT <n>" once it listens; exits after the scenario or after 20 seconds.
import socket
import ssl
import sys
import time

scenario, material = sys.argv[1], sys.argv[2]


def tls_context(leaf):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(f"{material}/{leaf}.pem", f"{material}/{leaf}.key")
    return ctx


def read_line(conn):
    data = b""
    while not data.endswith(b"\n"):
        chunk = conn.recv(1)
        if not chunk:
            break
        data += chunk
    return data


def play(conn):
    if scenario == "split":
        conn.sendall(b"first li")
        read_line(conn)  # the client has seen the first part
        conn.sendall(b"ne\r\nsecond line\r\n")
    elif scenario == "nul":
        conn.sendall(b"a\x00b\r\n")
    elif scenario == "lineends":
        conn.sendall(b"crlf\r\nlf only\nlast\r\n")
    elif scenario == "three":
        conn.sendall(b"one\r\ntwo\r\nthree\r\n")
    elif scenario == "tworeads":
        conn.sendall(b"kept one\r\nkept two\r\n")
        read_line(conn)  # the client has handled the first read
        conn.sendall(b"XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX\r\nlast\r\n")
    elif scenario == "longline":
        conn.sendall(b"a" * 100000)
        read_line(conn)
        conn.sendall(b"b" * 100000)
        read_line(conn)
        conn.sendall(b"c\x00" + b"d" * 99998 + b"\r\nafter\r\nrest")
        read_line(conn)
        conn.sendall(b" of it\n")
    elif scenario == "unterminated":
        conn.sendall(b"whole\r\npartial")
    elif scenario == "long":
        conn.sendall(b"x" * 5000)
    elif scenario in ("inject", "twice"):
        if scenario == "inject":
            conn.sendall(b"220 go ahead\r\nINJECTED plain line\r\n")
        else:
            conn.sendall(b"220 go ahead\r\n")
        tls = tls_context("good").wrap_socket(conn, server_side=True)
        tls.sendall(b"secure line\r\n")
        time.sleep(0.2)
        tls.close()
        return
    elif scenario == "starttls-wrongname":
        conn.sendall(b"220 go ahead\r\n")
        try:
            tls_context("wrongname").wrap_socket(conn, server_side=True)
        except (ssl.SSLError, OSError):
            pass
        try:
            conn.sendall(b"PLAIN after failure\r\n")
        except OSError:
            pass
    time.sleep(0.1)


server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", 0))
server.listen(1)
server.settimeout(20)
print(f"PORT {server.getsockname()[1]}", flush=True)
try:
    conn, _ = server.accept()
    conn.settimeout(20)
    play(conn)
    conn.close()
except (socket.timeout, OSError) as error:
    print(f"server: {error}", file=sys.stderr, flush=True)
server.close()

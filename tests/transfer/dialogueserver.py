#!/usr/bin/env python3
# A line server on 127.0.0.1 that plays one scripted dialogue to one client, for the
# protocol replies real servers will not give. Usage: dialogueserver.py <script> <material>
# <received-file>. Prints "PORT <n>" once it listens; every line the client sends is
# appended to the received file. Script lines:
#   > text       send text and CR LF (\r, \n and \xNN escapes allowed inside text)
#   < prefix     read one line; a line not starting with prefix ends the dialogue
#   <. prefix    read lines up to and including the line "." (a DATA or message block)
#   tls          TLS handshake as the server (the "good" leaf)
#   sleep s      wait s seconds
#   wait         read until the client closes
#   close        close the connection (also the end of the script)
import socket
import ssl
import sys
import time

script_path, material, received_path = sys.argv[1], sys.argv[2], sys.argv[3]
with open(script_path, encoding="utf-8") as f:
    script = [line.rstrip("\n") for line in f if line.strip()]

received = open(received_path, "ab", buffering=0)
buffer = b""


def read_line(conn):
    global buffer
    while b"\n" not in buffer:
        chunk = conn.recv(65536)
        if not chunk:
            line, buffer = buffer, b""
            return line if line else None
        buffer += chunk
    line, _, buffer = buffer.partition(b"\n")
    received.write(line + b"\n")
    return line.rstrip(b"\r")


def unescape(text):
    return text.encode("latin-1").decode("unicode_escape").encode("latin-1")


def play(conn):
    for step in script:
        op, _, arg = step.partition(" ")
        if op == ">":
            conn.sendall(unescape(arg) + b"\r\n")
        elif op == "<":
            line = read_line(conn)
            if line is None or not line.startswith(arg.encode("latin-1")):
                received.write(b"UNEXPECTED\n")
                return
        elif op == "<.":
            while True:
                line = read_line(conn)
                if line is None or line == b".":
                    break
        elif op == "tls":
            ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            ctx.load_cert_chain(f"{material}/good.pem", f"{material}/good.key")
            conn = ctx.wrap_socket(conn, server_side=True)
        elif op == "sleep":
            time.sleep(float(arg))
        elif op == "wait":
            while read_line(conn) is not None:
                pass
            return
        elif op == "close":
            return


server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", 0))
server.listen(1)
server.settimeout(20)
print(f"PORT {server.getsockname()[1]}", flush=True)
try:
    conn, _ = server.accept()
    conn.settimeout(20)
    try:
        play(conn)
    except (OSError, ssl.SSLError):
        pass
    try:
        conn.close()
    except OSError:
        pass
except socket.timeout:
    pass

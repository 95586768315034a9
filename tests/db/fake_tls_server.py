#!/usr/bin/env python3
"""A server at the installation's address that is not the installation's: it answers the client
library's TLS request with another certificate and records what reaches it.
  fake_tls_server.py CERT KEY ADDRESS PORT LOG
LOG gets "listening" once it listens, then per connection "tls-request", and "handshake-failed"
or "received N" (bytes after the handshake: a login, a password)."""
import socket
import ssl
import sys

cert, key, address, port, log = sys.argv[1:6]
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)
listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind((address, int(port)))
listener.listen(8)


def note(line):
    with open(log, "a") as f:
        f.write(line + "\n")


def serve_one(conn):
    request = conn.recv(8)
    if len(request) == 8 and request[4:8] == bytes([0x04, 0xD2, 0x16, 0x2F]):
        note("tls-request")
        conn.sendall(b"S")
        try:
            tls = ctx.wrap_socket(conn, server_side=True)
        except (ssl.SSLError, OSError):
            note("handshake-failed")
            return
        data = b""
        try:
            while True:
                chunk = tls.recv(4096)
                if not chunk:
                    break
                data += chunk
        except (ssl.SSLError, OSError):
            pass
        note("received %d" % len(data))
    else:
        note("plain %d" % len(request))


note("listening")
while True:
    conn, _ = listener.accept()
    conn.settimeout(10)
    try:
        serve_one(conn)
    except OSError as e:
        # A peer that goes away mid-way ends its own connection, never the server.
        note("dropped %s" % e.__class__.__name__)
    finally:
        conn.close()

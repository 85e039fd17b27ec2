#!/usr/bin/env python3
"""A client of a game's framed TCP server.

flood_client.py PORT SECONDS
    connects to 127.0.0.1:PORT, answers the server's greeting with the connection handshake,
    then sends 100-byte framed packets as fast as the connection takes them for SECONDS
    seconds. Each payload starts with its sequence number (4 bytes, little-endian) and is
    filled with the byte (number mod 251). Then it sends one last packet whose payload is
    b"END" followed by the count, prints "sent N" and waits for the server to close.
flood_client.py PORT partial ANNOUNCED SENT
    after the handshake sends the header of a packet of ANNOUNCED bytes and SENT bytes of it,
    then waits; prints "closed" once the server closes the connection.
"""
import socket
import struct
import sys
import time

TAG = 0xDEADC0DE
GREETING = b"KilnaryNetGreet01\0"
ANSWER = struct.pack("<IIII", 0x4B4E4C31, 0x0CA11AB1, 16, 0)
CONFIRM = struct.pack("<III", 0x4B4E4C32, 0x600DBEEF, 12)


def read_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            raise SystemExit("the server closed during the handshake")
        data += chunk
    return data


def packet(payload):
    return struct.pack("<III", TAG, 12, len(payload)) + payload


def wait_for_close(conn):
    try:
        while conn.recv(4096):
            pass
    except OSError:
        pass


def main():
    port = int(sys.argv[1])
    conn = socket.create_connection(("127.0.0.1", port))
    if read_exact(conn, len(GREETING)) != GREETING:
        raise SystemExit("no greeting")
    conn.sendall(ANSWER)
    if read_exact(conn, len(CONFIRM)) != CONFIRM:
        raise SystemExit("no confirmation")
    if sys.argv[2] == "partial":
        announced, sent = int(sys.argv[3]), int(sys.argv[4])
        conn.sendall(struct.pack("<III", TAG, 12, announced) + b"p" * sent)
        wait_for_close(conn)
        print("closed", flush=True)
        return
    seconds = float(sys.argv[2])
    count = 0
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        batch = b"".join(
            packet(struct.pack("<I", n) + bytes([n % 251]) * 96) for n in range(count, count + 64))
        conn.sendall(batch)
        count += 64
    conn.sendall(packet(b"END" + str(count).encode()))
    print("sent %d" % count, flush=True)
    wait_for_close(conn)


if __name__ == "__main__":
    sys.exit(main())

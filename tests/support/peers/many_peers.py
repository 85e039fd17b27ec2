#!/usr/bin/env python3
"""Many clients of a game's framed TCP server at once, from one process.

many_peers.py PORT COUNT ANNOUNCED SENT
    opens COUNT connections to 127.0.0.1:PORT together (none waits for another), answers each
    server's greeting with the connection handshake, then sends on each the header of a packet
    of ANNOUNCED bytes and SENT bytes of it. Prints "ready N" once every connection has sent its
    part or been closed (N: how many are still open), then "closed N" each time more of them
    have been closed by the server (N: how many in all). It holds the rest open until it is
    killed, or for ten minutes.
"""
import resource
import selectors
import socket
import struct
import sys
import time

TAG = 0xDEADC0DE
GREETING = b"KilnaryNetGreet01\0"
ANSWER = struct.pack("<IIII", 0x4B4E4C31, 0x0CA11AB1, 16, 0)
CONFIRM = struct.pack("<III", 0x4B4E4C32, 0x600DBEEF, 12)


class Peer:
    def __init__(self, port, part):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setblocking(False)
        self.sock.connect_ex(("127.0.0.1", port))
        self.got = b""
        self.out = b""
        self.step = "greeting"  # then "confirm", "sending", "holding", "closed"
        self.part = part

    def readable(self):
        try:
            data = self.sock.recv(4096)
        except (BlockingIOError, InterruptedError):
            return
        except OSError:
            data = b""
        if not data:
            self.step = "closed"
            return
        if self.step in ("holding", "sending"):
            return  # nothing more is expected; the server may only close
        self.got += data
        if self.step == "greeting" and len(self.got) >= len(GREETING):
            if self.got[: len(GREETING)] != GREETING:
                self.step = "closed"
                return
            self.got = self.got[len(GREETING):]
            self.out += ANSWER
            self.step = "confirm"
        if self.step == "confirm" and len(self.got) >= len(CONFIRM):
            self.got = b""
            self.out += self.part
            self.step = "sending"

    def writable(self):
        if not self.out:
            return
        try:
            n = self.sock.send(self.out)
        except (BlockingIOError, InterruptedError):
            return
        except OSError:
            self.step = "closed"
            return
        self.out = self.out[n:]
        if not self.out and self.step == "sending":
            self.step = "holding"


def main():
    port, count, announced, sent = (int(a) for a in sys.argv[1:5])
    # One open file per connection, more than the usual soft limit allows.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft < count + 64 and (hard == resource.RLIM_INFINITY or hard > soft):
        wanted = count + 64 if hard == resource.RLIM_INFINITY else min(count + 64, hard)
        resource.setrlimit(resource.RLIMIT_NOFILE, (wanted, hard))
    part = struct.pack("<III", TAG, 12, announced) + b"p" * sent
    selector = selectors.DefaultSelector()
    peers = []
    for _ in range(count):
        p = Peer(port, part)
        peers.append(p)
        selector.register(p.sock, selectors.EVENT_READ | selectors.EVENT_WRITE, p)
    said_ready = False
    closed_said = -1
    end = time.monotonic() + 600
    while time.monotonic() < end:
        for key, events in selector.select(0.2):
            p = key.data
            if events & selectors.EVENT_READ:
                p.readable()
            if p.step != "closed" and events & selectors.EVENT_WRITE:
                p.writable()
            if p.step == "closed":
                selector.unregister(p.sock)
                p.sock.close()
                p.step = "gone"
            elif p.step == "holding" or (p.step != "sending" and not p.out):
                selector.modify(p.sock, selectors.EVENT_READ, p)
            else:
                selector.modify(p.sock, selectors.EVENT_READ | selectors.EVENT_WRITE, p)
        gone = sum(1 for p in peers if p.step == "gone")
        if not said_ready and all(p.step in ("holding", "gone") for p in peers):
            said_ready = True
            print("ready %d" % (count - gone), flush=True)
        if said_ready and gone != closed_said:
            closed_said = gone
            print("closed %d" % gone, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

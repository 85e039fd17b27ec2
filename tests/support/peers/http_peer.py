#!/usr/bin/env python3
"""An HTTP peer for the tests: serves on 127.0.0.1 (a free port, printed as "port N" on the
first line of stdout) until it is killed.

  /cut/<n>     announces a body of 100 bytes, sends 10 of them and closes the connection
  /silent/<n>  reads the request and never answers (the connection stays open)
  /good/<n>    answers 200 with the body "fresh body <n>"
  /big/<n>     answers 200 with a body of n MiB of "x", its length announced
  /endless/<n> answers 200 with a chunked body of zero bytes that never ends
  /chunked/<n> answers 200 with a chunked body of n MiB of "x" (no length announced)
"""
import socket
import sys
import threading

held = []  # connections kept open by /silent


def serve(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            conn.close()
            return
        data += chunk
    path = data.split(b" ", 2)[1].decode("latin-1")
    kind = path.strip("/").split("/")[0]
    if kind == "silent":
        held.append(conn)
        return
    if kind in ("big", "endless", "chunked"):
        mib = bytes(1 << 20) if kind == "endless" else b"x" * (1 << 20)
        try:
            if kind == "big":
                count = int(path.rsplit("/", 1)[-1])
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % (count << 20))
                for _ in range(count):
                    conn.sendall(mib)
            else:
                conn.sendall(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n")
                chunk = b"%x\r\n" % len(mib) + mib + b"\r\n"
                count = int(path.rsplit("/", 1)[-1]) if kind == "chunked" else -1
                while count != 0:
                    conn.sendall(chunk)
                    count -= 1
                conn.sendall(b"0\r\n\r\n")
        except OSError:
            pass
        conn.close()
        return
    if kind == "cut":
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n" + b"0123456789")
    else:
        body = ("fresh body " + path.rsplit("/", 1)[-1]).encode()
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % len(body) + body)
    conn.shutdown(socket.SHUT_RDWR)
    conn.close()


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    print("port %d" % listener.getsockname()[1], flush=True)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())

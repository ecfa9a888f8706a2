#!/usr/bin/python3
"""The POP3 floor for the receive benchmark: fetch every message not fetched
before, store nothing, as fast as the protocol allows.

  pop3_floor.py serial|pipelined HOST PORT USER PASSWORD STATE [--window=N]

serial: the standard library's poplib, one RETR at a time.
pipelined: a raw socket keeping up to N RETR lines in flight (RFC 2449), the
answers read in order.
Both first list UIDL and skip identifiers recorded in STATE (a text file, one
identifier a line, written once at the end), so a second run over an
unchanged mailbox only logs in and lists. Prints "fetched N BYTES".
"""

import os
import poplib
import socket
import sys


def read_state(path):
    try:
        with open(path, "rb") as f:
            return set(f.read().split())
    except FileNotFoundError:
        return set()


def write_state(path, seen):
    with open(path, "wb") as f:
        f.write(b"".join(uid + b"\n" for uid in sorted(seen)))


def new_numbers(uidl_lines, seen):
    """The message numbers whose identifier is not in `seen`, with the identifiers."""
    wanted = []
    for line in uidl_lines:
        number, uid = line.split()
        if uid not in seen:
            wanted.append((int(number), uid))
    return wanted


def serial(host, port, user, password, seen, _window):
    client = poplib.POP3(host, port, timeout=60)
    client.user(user)
    client.pass_(password)
    wanted = new_numbers(client.uidl()[1], seen)
    fetched = 0
    for number, uid in wanted:
        _, lines, _ = client.retr(number)
        fetched += sum(len(line) + 2 for line in lines)
        seen.add(uid)
    client.quit()
    return len(wanted), fetched


class Connection:
    """Just enough POP3 over a raw socket to pipeline RETR."""

    def __init__(self, host, port):
        self.sock = socket.create_connection((host, port), timeout=60)
        self.buf = bytearray()
        self.status()

    def send(self, text):
        self.sock.sendall(text.encode("ascii"))

    def fill(self):
        data = self.sock.recv(1 << 20)
        if not data:
            raise ConnectionError("server closed the connection")
        self.buf += data

    def status(self):
        while (end := self.buf.find(b"\r\n")) < 0:
            self.fill()
        line = bytes(self.buf[:end])
        del self.buf[: end + 2]
        if not line.startswith(b"+OK"):
            raise ConnectionError(line.decode("latin-1"))
        return line

    def multiline(self):
        """The body after a +OK status line, up to the lone dot (left stuffed:
        the floor does not look at the bytes)."""
        self.status()
        start = 0
        while True:
            if self.buf.startswith(b".\r\n"):
                end = 0
                break
            end = self.buf.find(b"\r\n.\r\n", start)
            if end >= 0:
                end += 2
                break
            start = max(0, len(self.buf) - 4)
            self.fill()
        body = bytes(self.buf[:end])
        del self.buf[: end + 3]
        return body


def pipelined(host, port, user, password, seen, window):
    conn = Connection(host, port)
    conn.send(f"USER {user}\r\n")
    conn.status()
    conn.send(f"PASS {password}\r\n")
    conn.status()
    conn.send("UIDL\r\n")
    wanted = new_numbers(conn.multiline().splitlines(), seen)
    fetched = 0
    sent = 0
    for received, (_, uid) in enumerate(wanted):
        # Top the window up once half of it is answered: several lines per
        # send, so the server reads them together.
        if sent < len(wanted) and sent - received <= window // 2:
            ahead = wanted[sent : min(len(wanted), received + window)]
            conn.send("".join(f"RETR {number}\r\n" for number, _ in ahead))
            sent += len(ahead)
        fetched += len(conn.multiline())
        seen.add(uid)
    conn.send("QUIT\r\n")
    conn.status()
    conn.sock.close()
    return len(wanted), fetched


def main(argv):
    if len(argv) < 7 or argv[1] not in ("serial", "pipelined"):
        sys.stderr.write(__doc__)
        return 2
    mode, host, port, user, password, state = argv[1:7]
    window = 32
    for option in argv[7:]:
        if option.startswith("--window="):
            window = max(1, int(option.split("=", 1)[1]))
        else:
            sys.stderr.write(__doc__)
            return 2
    seen = read_state(state)
    run = serial if mode == "serial" else pipelined
    count, fetched = run(host, int(port), user, password, seen, window)
    write_state(state, seen)
    print(f"fetched {count} {fetched}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

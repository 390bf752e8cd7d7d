#!/usr/bin/env python3
"""A contactless card for the virtual reader vpcd, for the time-clock tests.

It speaks vpcd's socket protocol (every message: a two-byte big-endian
length, then the bytes; a one-byte message from the reader is a control:
0 power off, 1 power on, 2 reset, 4 send the ATR) and answers the UID
command FF CA 00 00 00.

Commands on standard input, one per line; each is answered "ok" (or
"error ...") on standard output once done:
  lay PORT MODE ATRHEX UIDHEX   connect to vpcd on 127.0.0.1:PORT (the card is laid)
  lift                          disconnect (the card is taken away)
  quit
MODE: ok (UID + 90 00), garbage (random bytes), short (only 6A 82),
mute (an ATR too long for the reader: power-up fails), noatr (an empty
ATR), hangup (the connection drops when the UID is asked for).
Every UID command seen is reported as "apdu" on standard output.
"""
import os
import socket
import sys
import threading

lock = threading.Lock()


def say(text):
    with lock:
        sys.stdout.write(text + "\n")
        sys.stdout.flush()


class Card:
    def __init__(self, port, mode, atr, uid):
        self.mode = mode
        self.atr = atr
        self.uid = uid
        # The test lays a card only once the reader listens.
        self.sock = socket.create_connection(("127.0.0.1", port))
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def recv_exact(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise EOFError
            data += chunk
        return data

    def send(self, payload):
        self.sock.sendall(len(payload).to_bytes(2, "big") + payload)

    def serve(self):
        try:
            while True:
                size = int.from_bytes(self.recv_exact(2), "big")
                message = self.recv_exact(size)
                if size == 1:
                    if message[0] == 4:
                        if self.mode == "mute":
                            self.send(bytes(40))
                        elif self.mode == "noatr":
                            self.send(b"")
                        else:
                            self.send(self.atr)
                    continue
                if message[:2] == b"\xff\xca":
                    say("apdu " + message.hex().upper())
                    if self.mode == "hangup":
                        self.sock.shutdown(socket.SHUT_RDWR)
                        self.sock.close()
                        return
                    if self.mode == "garbage":
                        self.send(os.urandom(7))
                    elif self.mode == "short":
                        self.send(b"\x6a\x82")
                    else:
                        self.send(self.uid + b"\x90\x00")
                else:
                    self.send(b"\x6d\x00")
        except (EOFError, OSError):
            pass

    def close(self):
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()
        self.thread.join(2)


def main():
    card = None
    for line in sys.stdin:
        parts = line.split()
        if not parts:
            continue
        try:
            if parts[0] == "lay":
                if card:
                    card.close()
                card = Card(int(parts[1]), parts[2], bytes.fromhex(parts[3]), bytes.fromhex(parts[4]))
                say("ok")
            elif parts[0] == "lift":
                if card:
                    card.close()
                    card = None
                say("ok")
            elif parts[0] == "quit":
                break
            else:
                say("error unknown command")
        except Exception as e:  # the test reads what went wrong
            say("error " + str(e))
    if card:
        card.close()


if __name__ == "__main__":
    main()

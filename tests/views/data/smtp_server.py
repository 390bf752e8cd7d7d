#!/usr/bin/python3
"""A mail server for the mail screen's tests, on 127.0.0.1 only.

Listens on a free port and prints "PORT <n>" once it accepts connections.
Every connection, login and message goes to the log file as one JSON line.
Stops by itself when its standard input closes or its lifetime ends.
"""
import argparse
import asyncio
import email
import email.policy
import json
import os
import ssl
import sys
import threading
import time

from aiosmtpd.smtp import SMTP, AuthResult

parser = argparse.ArgumentParser()
parser.add_argument("--log", required=True)
parser.add_argument("--cert")
parser.add_argument("--key")
parser.add_argument("--user", default="")
parser.add_argument("--password", default="")
parser.add_argument("--plain-auth", action="store_true", help="allow AUTH without TLS")
parser.add_argument("--implicit-tls", action="store_true", help="TLS from the first byte (SMTPS) instead of STARTTLS")
parser.add_argument("--reject-rcpt", action="append", default=[])
parser.add_argument("--reject-data", action="append", default=[])
parser.add_argument("--drop-after", type=int, default=0, help="close a connection after this many messages")
parser.add_argument("--lifetime", type=float, default=60)
args = parser.parse_args()

log_lock = threading.Lock()


def log(event, **fields):
    fields["event"] = event
    fields["time"] = time.time()
    with log_lock, open(args.log, "a") as f:
        f.write(json.dumps(fields) + "\n")


def decoded(data):
    """The message as Python's standard mail reader shows it."""
    try:
        msg = email.message_from_bytes(data, policy=email.policy.default)

        def mailboxes(name):
            header = msg[name]
            return [{"name": a.display_name, "address": a.addr_spec} for a in header.addresses]

        defects = [type(d).__name__ for d in msg.defects]
        for name in ("From", "To", "Subject"):
            defects += [name + ": " + type(d).__name__ for d in msg[name].defects]
        return {
            "from_text": str(msg["From"]),
            "to_text": str(msg["To"]),
            "from": mailboxes("From"),
            "to": mailboxes("To"),
            "subject_text": str(msg["Subject"]),
            "body_text": msg.get_content().replace("\r\n", "\n"),
            "content_type": msg.get_content_type(),
            "charset": msg.get_param("charset"),
            "encoding": msg["Content-Transfer-Encoding"],
            "defects": defects,
            "longest_line": max(len(line) for line in data.split(b"\r\n")),
        }
    except Exception as error:  # the test sees what could not be read
        return {"decode_error": repr(error)}


class Handler:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in args.reject_rcpt:
            return "550 5.1.1 No such user"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        fields = decoded(envelope.original_content)
        log("message", conn=server.conn_id, tls=session.ssl is not None or args.implicit_tls, mail_from=envelope.mail_from,
            rcpt_tos=envelope.rcpt_tos, data=envelope.original_content.hex(),
            accepted=not any(r in args.reject_data for r in envelope.rcpt_tos), **fields)
        if any(r in args.reject_data for r in envelope.rcpt_tos):
            return "554 5.6.0 Message refused"
        server.messages += 1
        if args.drop_after and server.messages >= args.drop_after:
            asyncio.get_running_loop().call_soon(server.transport.close)
        return "250 Message accepted for delivery"


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = (auth_data.login.decode() == args.user and auth_data.password.decode() == args.password)
    log("auth", conn=server.conn_id, tls=session.ssl is not None or args.implicit_tls, mechanism=mechanism, ok=ok)
    return AuthResult(success=ok, handled=False)


context = None
if args.cert:
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)

connections = 0


def factory():
    global connections
    connections += 1
    # With SMTPS the connection is encrypted before the first reply: no
    # STARTTLS is offered, and a login needs no more.
    smtp = SMTP(Handler(), hostname="localhost", tls_context=None if args.implicit_tls else context,
                require_starttls=False, auth_required=bool(args.user),
                auth_require_tls=not (args.plain_auth or args.implicit_tls),
                authenticator=authenticator, timeout=30)
    smtp.conn_id = connections
    smtp.messages = 0
    log("connect", conn=connections)
    return smtp


async def main():
    loop = asyncio.get_running_loop()
    server = await loop.create_server(factory, host="127.0.0.1", port=0,
                                      ssl=context if args.implicit_tls else None)
    port = server.sockets[0].getsockname()[1]
    sys.stdout.write("PORT %d\n" % port)
    sys.stdout.flush()
    stop = asyncio.Event()

    def watch_stdin():
        sys.stdin.read()
        loop.call_soon_threadsafe(stop.set)

    threading.Thread(target=watch_stdin, daemon=True).start()
    loop.call_later(args.lifetime, stop.set)
    await stop.wait()
    server.close()


asyncio.run(main())
os._exit(0)

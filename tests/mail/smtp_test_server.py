#!/usr/bin/python3
"""An SMTP server on a free loopback port for the mail tests.

Prints its port on stdout once it accepts connections, then serves until killed.
Each flag makes it misbehave in one way, or records what arrives:

  --record DIR             keep each message as DIR/NNNN.eml (the bytes after the
                           dot-stuffing is undone) and DIR/NNNN.json (sender,
                           recipients, whether TLS and AUTH were used, and the
                           client's port, which tells the connections apart)
  --refuse-recipient ADDR  answer RCPT TO:<ADDR> with 550 (several: ADDR,ADDR)
  --defer-recipient ADDR:N answer RCPT TO:<ADDR> with 450 the first N times
  --refuse-data-command    answer the DATA command with 554
  --refuse-message         answer the message (after the final dot) with 554
  --close-during-data      read part of the message, then close the connection
  --drop-after-message ADDR  keep a message to ADDR whole (its final dot read), then
                           close the connection without answering it
  --silent                 accept connections and never say a word
  --hold-reply STEP        keep a connection waiting for a minute before answering
                           STEP: RCPT (the recipient) or END (the message's final dot)
  --auth USER:PASSWORD     require AUTH PLAIN or LOGIN with these (allowed without
                           TLS: the server only listens on loopback)
  --tls-cert F --tls-key K offer STARTTLS with this certificate
  --smtputf8               offer SMTPUTF8 in the EHLO reply (addresses and headers in
                           UTF-8); without it a line that is not ASCII gets 500
"""

import argparse
import asyncio
import json
import logging
import os
import ssl
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Recorder:
    def __init__(self, folder, refused_recipient, refuse_message, hold_reply=None, deferred=None,
                 drop_after=None):
        self.folder = folder
        self.drop_after = drop_after
        address, _, times = (deferred or "").rpartition(":")
        self.deferred_recipient = address or None
        self.deferrals_left = int(times) if address else 0
        self.hold_reply = hold_reply
        self.refused_recipient = refused_recipient
        self.refuse_message = refuse_message
        # Numbering goes on from messages already there, left by an earlier server.
        self.count = len([n for n in os.listdir(folder) if n.endswith(".eml")]) if folder else 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.hold_reply == "RCPT":
            await asyncio.sleep(60)
        if self.refused_recipient is not None and address in self.refused_recipient.split(","):
            return "550 5.1.1 <%s>: Recipient address rejected: no such user" % address
        if address == self.deferred_recipient and self.deferrals_left > 0:
            self.deferrals_left -= 1
            return "450 4.2.0 <%s>: Recipient address rejected: greylisted, try again later" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.hold_reply == "END":
            await asyncio.sleep(60)
        if self.refuse_message:
            return "554 5.6.0 Message content rejected"
        if self.folder:
            self.count += 1
            stem = os.path.join(self.folder, "%04d" % self.count)
            with open(stem + ".eml.part", "wb") as f:
                f.write(envelope.original_content)
            with open(stem + ".json", "w") as f:
                json.dump({"mail_from": envelope.mail_from, "rcpt_tos": ",".join(envelope.rcpt_tos),
                           "tls": "true" if session.ssl is not None else "false",
                           "authenticated": "true" if session.authenticated else "false",
                           "peer_port": str(session.peer[1]),
                           "mail_options": " ".join(envelope.mail_options)}, f)
            # Complete before the client hears 250, so a test can read it at once.
            os.rename(stem + ".eml.part", stem + ".eml")
        if self.drop_after is not None and self.drop_after in envelope.rcpt_tos:
            server.transport.abort()  # the message is here; its answer never leaves
        return "250 OK: queued"


def make_protocol_class(options):
    class TestSMTP(SMTP):
        async def smtp_DATA(self, arg):
            if options.refuse_data_command:
                await self.push("554 5.3.0 No messages accepted here")
                return
            if options.close_during_data:
                await self.push("354 End data with <CR><LF>.<CR><LF>")
                await self._reader.read(200)
                self.transport.close()
                return
            await super().smtp_DATA(arg)

    return TestSMTP


def authenticator_for(user_password):
    user, _, password = user_password.partition(":")

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login == user.encode()
              and auth_data.password == password.encode())
        return AuthResult(success=ok, handled=False)  # not handled: the server answers 535

    return authenticate


async def serve_silently():
    async def say_nothing(reader, writer):
        while await reader.read(4096):
            pass
        writer.close()

    return await asyncio.start_server(say_nothing, "127.0.0.1", 0)


async def serve_smtp(options):
    handler = Recorder(options.record, options.refuse_recipient, options.refuse_message, options.hold_reply,
                       options.defer_recipient, options.drop_after_message)
    settings = {"hostname": "localhost", "ident": "quillory test server",
                "enable_SMTPUTF8": options.smtputf8}
    if options.auth:
        settings.update(auth_required=True, auth_require_tls=False,
                        authenticator=authenticator_for(options.auth))
    if options.tls_cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(options.tls_cert, options.tls_key)
        settings["tls_context"] = context
    protocol = make_protocol_class(options)
    loop = asyncio.get_running_loop()
    return await loop.create_server(lambda: protocol(handler, loop=loop, **settings), "127.0.0.1", 0)


async def main():
    # Quiet about what the tests do on purpose: login without TLS, garbage after a close.
    warnings.simplefilter("ignore")
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    parser = argparse.ArgumentParser()
    parser.add_argument("--record")
    parser.add_argument("--refuse-recipient")
    parser.add_argument("--defer-recipient")
    parser.add_argument("--refuse-data-command", action="store_true")
    parser.add_argument("--refuse-message", action="store_true")
    parser.add_argument("--close-during-data", action="store_true")
    parser.add_argument("--drop-after-message")
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--hold-reply", choices=["RCPT", "END"])
    parser.add_argument("--auth")
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    parser.add_argument("--smtputf8", action="store_true")
    options = parser.parse_args()

    server = await (serve_silently() if options.silent else serve_smtp(options))
    print(server.sockets[0].getsockname()[1], flush=True)
    await asyncio.Event().wait()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(0)

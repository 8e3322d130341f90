#!/usr/bin/python3
"""A loopback SMTP server for the end-to-end tests that takes its time over each
message (and over its greeting), so the progress of a recipient list can be watched. Prints its port when
ready; records each message as FOLDER/NNNN.eml; refuses an empty recipient. While it takes its time
over a greeting, the file FOLDER/greeting exists: a client stopped then has sent nothing of its message.
Usage: slow_smtp_server.py FOLDER SECONDS [GREETING_SECONDS] (the greeting takes SECONDS unless given)."""
import asyncio
import os
import socket
import sys

from aiosmtpd.controller import Controller


class SlowRecorder:
    def __init__(self, folder, seconds, greeting_seconds):
        self.folder = folder
        self.seconds = seconds
        self.greeting_seconds = greeting_seconds
        self.count = 0

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        marker = os.path.join(self.folder, "greeting")
        open(marker, "w").close()
        await asyncio.sleep(self.greeting_seconds)
        os.remove(marker)
        session.host_name = hostname
        return responses

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.strip() in ("", "<>"):
            return "550 5.1.3 An empty address is no recipient"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        await asyncio.sleep(self.seconds)
        self.count += 1
        path = os.path.join(self.folder, "%04d.eml" % self.count)
        with open(path + ".part", "wb") as f:
            f.write(b"X-Envelope-To: " + ",".join(envelope.rcpt_tos).encode() + b"\r\n" + envelope.original_content)
        os.rename(path + ".part", path)
        return "250 OK: queued"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


if __name__ == "__main__":
    folder, seconds = sys.argv[1], float(sys.argv[2])
    greeting_seconds = float(sys.argv[3]) if len(sys.argv) > 3 else seconds
    port = free_port()
    controller = Controller(SlowRecorder(folder, seconds, greeting_seconds), hostname="127.0.0.1", port=port)
    controller.start()
    print(port, flush=True)
    try:
        asyncio.get_event_loop().run_forever()
    except KeyboardInterrupt:
        pass
    finally:
        controller.stop()

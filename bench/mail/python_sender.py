#!/usr/bin/python3
"""Sends one message file COUNT times to an SMTP server, one connection per message,
the way a short Python program would: smtplib for SMTP, email for the envelope.
Prints the seconds the sending took.

usage: python_sender.py HOST PORT COUNT MESSAGE_FILE
"""

import smtplib
import sys
import time
from email.parser import BytesHeaderParser


def main():
    host, port, count, path = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    message = open(path, "rb").read()
    headers = BytesHeaderParser().parsebytes(message)
    sender, recipient = headers["From"], headers["To"]

    start = time.perf_counter()
    for _ in range(count):
        with smtplib.SMTP(host, port, local_hostname="localhost") as smtp:
            smtp.sendmail(sender, [recipient], message)
    print("%.6f" % (time.perf_counter() - start))


if __name__ == "__main__":
    main()

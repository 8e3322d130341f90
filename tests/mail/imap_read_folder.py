#!/usr/bin/python3
"""Reads a folder of the test IMAP server back, as a mail program would.

    imap_read_folder.py --port P --folder NAME --out DIR [--ca CA]

Logs in as kate (over STARTTLS, checking the certificate against CA, when --ca is
given), and writes each message of the folder NAME (as IMAP writes its name) as
DIR/NNNN.eml, its bytes as the server keeps them, and its flags as DIR/NNNN.flags.
Prints the number of messages; a folder that does not exist has none.
"""

import argparse
import imaplib
import os
import re
import ssl


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--folder", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--ca")
    options = parser.parse_args()

    imap = imaplib.IMAP4("127.0.0.1", options.port)
    if options.ca:
        imap.starttls(ssl.create_default_context(cafile=options.ca))
    imap.login("kate", "secret")
    status, exists = imap.select('"' + options.folder.replace("\\", "\\\\").replace('"', '\\"') + '"', readonly=True)
    count = 0
    if status == "OK" and int(exists[0]) > 0:
        status, data = imap.fetch("1:*", "(FLAGS BODY.PEEK[])")
        if status == "OK":
            for item in data:
                if not isinstance(item, tuple):
                    continue
                count += 1
                flags = re.search(rb"FLAGS \(([^)]*)\)", item[0])
                stem = os.path.join(options.out, "%04d" % count)
                with open(stem + ".eml", "wb") as f:
                    f.write(item[1])
                with open(stem + ".flags", "wb") as f:
                    f.write(flags.group(1) if flags else b"")
    imap.logout()
    print(count)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Reads a message file with Python's own e-mail parser and prints a flat JSON object
of string values describing it, for the mail tests to compare against:

  headers          top-level header names in order, comma-separated
  header.NAME      the raw value of each top-level header, unfolded
  subject          the Subject decoded to text
  from, to         the first address of the header as "Name <address>" or "address",
                   the name decoded
  date_epoch       the Date header as seconds since 1970
  tree             the MIME tree, e.g. multipart/related[multipart/alternative[text/plain,text/html],image/jpg]
  all_crlf         "true" when every line ends in CR LF and no CR stands alone
  defects          how many defects the parser found
  html, plain      the text of the HTML and plain-text parts, decoded
  html_cids        the cid: links of the HTML part in order, comma-separated
  part.N.KEY       for the N-th leaf part (from 0): content_type, transfer_encoding,
                   disposition, content_id (raw header values), filename (decoded)
                   and sha256 of the decoded content; an attachment's text is not
                   the letter's html or plain
  sha256:PATH      for each further argument, the SHA-256 of that file
"""

import email
import email.header
import email.policy
import email.utils
import hashlib
import json
import re
import sys


def tree_of(part):
    kind = part.get_content_type() if part.is_multipart() else part.get("Content-Type", "").split(";")[0].strip()
    if part.is_multipart():
        return kind + "[" + ",".join(tree_of(child) for child in part.get_payload()) + "]"
    return kind


def unfolded(value):
    return re.sub(r"\r?\n[ \t]", " ", str(value)) if value is not None else ""


def text_of(part):
    data = part.get_payload(decode=True) or b""
    return data.decode(part.get_content_charset() or "ascii", errors="replace")


def main():
    raw = open(sys.argv[1], "rb").read()
    message = email.message_from_bytes(raw, policy=email.policy.compat32)
    summary = {
        "headers": ",".join(message.keys()),
        "tree": tree_of(message),
        "all_crlf": "true" if raw.count(b"\n") == raw.count(b"\r\n") == raw.count(b"\r") else "false",
        "defects": str(sum(len(p.defects) for p in message.walk())),
    }
    for name, value in message.items():
        summary["header." + name] = unfolded(value)
    if "Subject" in message:
        summary["subject"] = str(email.header.make_header(email.header.decode_header(unfolded(message["Subject"]))))
    modern = email.message_from_bytes(raw, policy=email.policy.default)
    for name in ("From", "To"):
        if name in modern and modern[name].addresses:
            address = modern[name].addresses[0]
            summary[name.lower()] = ("%s <%s>" % (address.display_name, address.addr_spec)
                                     if address.display_name else address.addr_spec)
    if "Date" in message:
        summary["date_epoch"] = str(int(email.utils.parsedate_to_datetime(message["Date"]).timestamp()))

    leaves = [p for p in message.walk() if not p.is_multipart()]
    for index, part in enumerate(leaves):
        prefix = "part.%d." % index
        summary[prefix + "content_type"] = unfolded(part.get("Content-Type"))
        summary[prefix + "transfer_encoding"] = unfolded(part.get("Content-Transfer-Encoding"))
        summary[prefix + "disposition"] = unfolded(part.get("Content-Disposition"))
        summary[prefix + "content_id"] = unfolded(part.get("Content-ID"))
        summary[prefix + "filename"] = part.get_filename() or ""
        summary[prefix + "sha256"] = hashlib.sha256(part.get_payload(decode=True) or b"").hexdigest()
        if (part.get("Content-Disposition") or "").lower().startswith("attachment"):
            continue  # an attached file, not the letter's text
        if part.get_content_type() == "text/html":
            summary["html"] = text_of(part)
            summary["html_cids"] = ",".join(re.findall(r'"(cid:[^"]*)"', summary["html"]))
        elif part.get_content_type() == "text/plain":
            summary["plain"] = text_of(part)

    for path in sys.argv[2:]:
        summary["sha256:" + path] = hashlib.sha256(open(path, "rb").read()).hexdigest()
    print(json.dumps(summary, ensure_ascii=False, sort_keys=True, indent=1))


if __name__ == "__main__":
    main()

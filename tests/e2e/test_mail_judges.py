"""Every delivered template (three letters in English, Spanish and French) sent by the
real program to a loopback SMTP server, and what arrived judged by mail software we did
not write: SpamAssassin (local rules only) finds nothing wrong with the headers or the
MIME structure and scores each letter well below its spam threshold, and Python's e-mail
parser and mblaze's mshow read the same tree, the same text and the same pictures. Then
a list letter with copies typed into the Cc: and Bcc: boxes and a file from the list's
Attachment column, judged the same way: the file arrives as it is on disk, the Cc is a
header, the blind copy reaches the server and no header."""
import email
import email.policy
import json
import os
import re
import subprocess
import sys
import tempfile

import pyatspi

from quillory_driver import Program, check, wait_for

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "mail", "smtp_test_server.py")
LETTERS = ["Birthday", "Business", "ThankYou"]
LANGUAGES = [("EN", "English"), ("SP", "Espanol"), ("FR", "Francais")]
# Rules about headers and MIME structure: none of them may fire.
STRUCTURE_RULE = re.compile(r"^(MISSING_|MPART_ALT_DIFF|MIME_|TO_NO_BRKTS_|INVALID_)")
SPAM_SCORE_LIMIT = 3.0


def send_every_template(folder, inbox, port):
    program = Program(folder, keep_settings=True)
    try:
        program.find("frame", "Quillory Template [ENBirthday.htm]")
        program.select_tab("Email")
        program.set_text(program.find("text", "Server address"), "127.0.0.1")
        program.set_text(program.find("text", "Port"), port)
        program.set_text(program.find("text", "From:"), "Kate Miller <kate@example.org>")
        program.set_text(program.find("text", "To:"), "Anna Miller <anna@example.org>")
        program.set_text(program.find("text", "Subject"), "A letter from Kate")
        sent = []
        for letter in LETTERS:
            if letter != "Birthday":
                program.select_tab("Templates")
                program.press_and_go_on(program.find("push button", "Browse for Template file"))
                program.choose_file(program.path("templates", "EN" + letter + ".htm"))
            for prefix, button in LANGUAGES:
                name = prefix + letter + ".htm"
                choose_language(program, button, name)
                program.select_tab("Email")
                program.press_and_go_on(program.find("push button", "Send"))
                progress = program.find("dialog", "Progress")
                wait_for(lambda: (len(received(inbox)) == len(sent) + 1 and
                                  not progress.getState().contains(pyatspi.STATE_SHOWING)) or alert_text(program),
                         f"{name} sent")
                check(alert_text(program) is None, f"{name}: no message box: {alert_text(program)!r}")
                sent.append(name)
        send_copies_and_a_file(program, inbox, len(sent))
        return sent, program.folder
    finally:
        program.close()


# A small PDF of one empty page, as a list's Attachment column names it.
TICKET = (b"%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
          b"3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n")


def send_copies_and_a_file(program, inbox, before):
    """The letter of the template loaded last to a one-row list whose row names a file,
    with copies typed into the Cc: and Bcc: boxes."""
    with open(program.path("db", "ticket.pdf"), "wb") as f:
        f.write(TICKET)
    listing = program.path("db", "tickets.csv")
    with open(listing, "w") as f:
        f.write("Email,Attachment\r\nAnna Miller <anna@example.org>,ticket.pdf\r\n")
    program.select_tab("Email")
    program.set_text(program.find("text", "Cc:"), "Bruno Keller <bruno@example.org>")
    program.set_text(program.find("text", "Bcc:"), "archive@example.org")
    program.press(program.find("radio button", "Use recipient list"))
    program.set_text(program.find("text", "Recipient List"), listing)
    program.press_and_go_on(program.find("push button", "Send"))
    wait_for(lambda: len(received(inbox)) == before + 1 or alert_text(program), "the list letter sent")
    check(alert_text(program) is None, f"list letter: no message box: {alert_text(program)!r}")


def judge_copies_and_file(path, verdict, program_folder):
    score, tests = verdict
    print(f"list letter: SpamAssassin score {score} ({','.join(tests)})")
    structural = [t for t in tests if STRUCTURE_RULE.match(t)]
    check(not structural and score < SPAM_SCORE_LIMIT, f"list letter: {score} {tests}")
    envelope = json.load(open(path[:-len(".eml")] + ".json"))
    check(envelope["rcpt_tos"] == "anna@example.org,bruno@example.org,archive@example.org",
          f"list letter: the envelope {envelope['rcpt_tos']!r}")
    raw = open(path, "rb").read()
    check(b"archive@example.org" not in raw, "list letter: the blind copy is in no header")
    tree, plain, html, pictures, ids, message = python_reading(path)
    check(tree[:3] == ["multipart/mixed", "multipart/related", "multipart/alternative"] and
          tree[-1] == "application/pdf", f"list letter: the letter, then the file: {tree}")
    check(message["Cc"] == "Bruno Keller <bruno@example.org>", f"list letter: Cc {message['Cc']!r}")
    attached = [p for p in message.walk() if p.get_content_disposition() == "attachment"]
    check(len(attached) == 1 and attached[0].get_filename() == "ticket.pdf" and attached[0].get_content() == TICKET,
          "list letter: ticket.pdf arrives as it is on disk")
    mblaze_tree, mblaze_plain, mblaze_pictures = mblaze_reading(path)
    check(mblaze_tree == tree, f"list letter: mshow reads the tree {mblaze_tree}, Python {tree}")
    check(mblaze_plain == plain, "list letter: mshow and Python decode the same text")
    listing = subprocess.run(["mshow", "-t", path], capture_output=True, check=True, timeout=60).stdout.decode()
    number = re.search(r"(?m)^\s*(\d+): application/pdf", listing).group(1)
    check(subprocess.run(["mshow", "-O", path, number], capture_output=True, check=True, timeout=60).stdout == TICKET,
          "list letter: mshow decodes the same file")


def choose_language(program, button, name):
    """A click on the language button, as with the mouse (its accessible action only
    toggles it without loading the variant)."""
    def frame():
        return pyatspi.findDescendant(program.app, lambda n: n is not None and n.getRoleName() == "frame" and
                                      n.name == f"Quillory Template [{name}]")
    if frame():
        return
    box = program.find("check box", button).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(box.x + box.width // 2, box.y + box.height // 2, "b1c")
    wait_for(frame, name)


def alert_text(program):
    alert = pyatspi.findDescendant(program.app, lambda n: n is not None and n.getRoleName() == "alert")
    if alert is None:
        return None
    label = pyatspi.findDescendant(alert, lambda n: n.getRoleName() == "label")
    return label.name if label is not None else ""


def received(inbox):
    return sorted(os.path.join(inbox, f) for f in os.listdir(inbox) if f.endswith(".eml"))


def spamassassin_reports(paths):
    """Score every message in one run: SpamAssassin takes seconds to start."""
    with tempfile.NamedTemporaryFile("wb", suffix=".mbox", delete=False) as mbox:
        for path in paths:
            data = open(path, "rb").read().replace(b"\r\n", b"\n")
            mbox.write(b"From kate@example.org Sat Dec 12 10:00:00 2026\n")
            mbox.write(re.sub(rb"(?m)^(>*From )", rb">\1", data).rstrip(b"\n") + b"\n\n")
    try:
        result = subprocess.run(["spamassassin", "-L", "-t", "--mbox", mbox.name], capture_output=True, timeout=600)
    finally:
        os.remove(mbox.name)
    check(result.returncode == 0, f"spamassassin ran: {result.stderr.decode(errors='replace')[-500:]}")
    statuses = []
    for block in re.findall(rb"(?ms)^X-Spam-Status: .*?(?=^\S)", result.stdout):
        unfolded = re.sub(rb"\s+", b" ", block).decode()
        score = float(re.search(r"score=(-?[\d.]+)", unfolded).group(1))
        tests = re.search(r"tests=([^ ]*)", unfolded).group(1)
        statuses.append((score, [t for t in tests.split(",") if t and t != "none"]))
    check(len(statuses) == len(paths), f"one SpamAssassin verdict per message: {len(statuses)} of {len(paths)}")
    return statuses


def python_reading(path):
    """Tree, decoded plain text and picture bytes as Python's e-mail package reads them."""
    message = email.message_from_binary_file(open(path, "rb"), policy=email.policy.default)
    check(not any(part.defects for part in message.walk()), f"{path}: Python finds no defects")
    tree = [part.get_content_type() for part in message.walk()]
    plain = next(p for p in message.walk() if p.get_content_type() == "text/plain").get_content()
    html = next(p for p in message.walk() if p.get_content_type() == "text/html").get_content()
    pictures = {p.get_filename(): p.get_content() for p in message.walk() if p.get_content_maintype() == "image"}
    ids = [p["Content-ID"].strip("<>") for p in message.walk() if p.get_content_maintype() == "image"]
    return tree, plain.replace("\r\n", "\n"), html, pictures, ids, message


def mblaze_reading(path):
    """The same, as mblaze's mshow reads it: the tree from `mshow -t`, each part's
    decoded bytes from `mshow -O`."""
    listing = subprocess.run(["mshow", "-t", path], capture_output=True, check=True, timeout=60).stdout.decode()
    parts = []
    for line in listing.splitlines()[1:]:
        found = re.match(r"\s*(\d+): (\S+)", line)
        if found:
            parts.append((found.group(1), found.group(2)))
    tree = [kind for _, kind in parts]

    def body(number):
        return subprocess.run(["mshow", "-O", path, number], capture_output=True, check=True, timeout=60).stdout

    plain_number = next(n for n, kind in parts if kind == "text/plain")
    plain = body(plain_number).decode("utf-8").replace("\r\n", "\n")
    pictures = [body(n) for n, kind in parts if kind.startswith("image/")]
    return tree, plain, pictures


def judge(folder, program_folder, sent, paths):
    check(len(paths) == len(sent) + 1, f"nine messages and the list letter arrived: {len(paths)}")
    verdicts = spamassassin_reports(paths)
    judge_copies_and_file(paths[-1], verdicts[-1], program_folder)
    failures = []
    for name, path, (score, tests) in zip(sent, paths, verdicts):
        structural = [t for t in tests if STRUCTURE_RULE.match(t)]
        print(f"{name}: SpamAssassin score {score} ({','.join(tests)})")
        if structural:
            failures.append(f"{name}: header or MIME rules fired: {structural}")
        if score >= SPAM_SCORE_LIMIT:
            failures.append(f"{name}: SpamAssassin scores {score}: {tests}")

        tree, plain, html, pictures, ids, message = python_reading(path)
        check(tree[:4] == ["multipart/related", "multipart/alternative", "text/plain", "text/html"],
              f"{name}: related letter with its alternatives: {tree}")
        check(message["To"] == "Anna Miller <anna@example.org>", f"{name}: To {message['To']!r}")
        check(message["Message-ID"].endswith("@example.org>"), f"{name}: Message-ID {message['Message-ID']!r}")
        check(len(plain.split()) > 20 and "Anna" in plain, f"{name}: the letter's own text: {plain!r}")
        raw = open(path, "rb").read()
        check(program_folder.encode() not in raw and 'src="/' not in html, f"{name}: no local path in the message")
        check(len(ids) == len(set(ids)) and set(re.findall(r'src="cid:([^"]+)"', html)) == set(ids),
              f"{name}: every picture part is linked from the letter, and every link has its part")
        for file_name, data in pictures.items():
            original = open(os.path.join(folder, "templates", file_name), "rb").read()
            check(data == original, f"{name}: {file_name} arrives as it is on disk")

        mblaze_tree, mblaze_plain, mblaze_pictures = mblaze_reading(path)
        check(mblaze_tree == tree, f"{name}: mshow reads the tree {mblaze_tree}, Python {tree}")
        check(mblaze_plain == plain, f"{name}: mshow and Python decode the same text")
        check(mblaze_pictures == list(pictures.values()), f"{name}: mshow and Python decode the same pictures")
    check(not failures, "\n".join(failures))


def main(program_folder):
    inbox = tempfile.mkdtemp(prefix="quillory-inbox-")
    server = subprocess.Popen(["/usr/bin/python3", SERVER, "--record", inbox], stdout=subprocess.PIPE, text=True)
    try:
        port = server.stdout.readline().strip()
        sent, copy = send_every_template(program_folder, inbox, port)
        judge(program_folder, copy, sent, received(inbox))
    finally:
        server.terminate()
        server.wait(10)


if __name__ == "__main__":
    main(sys.argv[1])
    print("PASS mail_judges")

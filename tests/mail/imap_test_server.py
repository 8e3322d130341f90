#!/usr/bin/python3
"""Dovecot on a free loopback port for the tests of copies in the Sent folder.

    imap_test_server.py --dir DIR [--tls-cert F --tls-key K] [--sent-folder NAME]
                        [--no-special-use] [--no-sent-folder] [--imaps-port N]

Writes its own configuration, users and mail into DIR (which must exist; every
user of the machine must be able to enter it, since Dovecot's helpers run as its
own users when started as root), starts Dovecot in the foreground, prints the port
once it takes connections and then the path of Dovecot's log, and serves until it
is killed: Dovecot is stopped with it. One user, "kate" with password "secret".

  --tls-cert F --tls-key K  offer STARTTLS with this certificate; without, no TLS
  --sent-folder NAME        the folder marked \\Sent (SPECIAL-USE); default "Sent"
  --no-special-use          that folder exists, but nothing marks it \\Sent
  --no-sent-folder          there is no such folder at all, only INBOX and Drafts
  --imaps-port N            also listen on 127.0.0.1 port N with TLS from the first byte
                            (needs --tls-cert; 993 needs root)
"""

import argparse
import ctypes
import getpass
import grp
import os
import pwd
import signal
import socket
import subprocess
import sys
import time

USER, PASSWORD = "kate", "secret"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def quoted(name):
    return '"' + name.replace("\\", "\\\\").replace('"', '\\"') + '"'


def configuration(options, port):
    folder = options.dir
    if os.geteuid() == 0:
        # Dovecot runs its helpers and the mail of a user as users of its own, never root.
        login_user, internal_user, mail_user = "dovenull", "dovecot", "dovecot"
        internal_group = "dovecot"
    else:
        # Without root every helper runs as the one who runs the tests.
        login_user = internal_user = mail_user = getpass.getuser()
        internal_group = grp.getgrgid(os.getgid()).gr_name
    mail_uid = pwd.getpwnam(mail_user).pw_uid
    mail_gid = pwd.getpwnam(mail_user).pw_gid
    for sub in ("run", "mail"):
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
    os.chown(os.path.join(folder, "mail"), mail_uid, mail_gid)
    with open(os.path.join(folder, "users"), "w") as f:
        f.write(f"{USER}:{{PLAIN}}{PASSWORD}\n")
    if options.tls_cert:
        ssl = f"ssl = yes\nssl_cert = <{options.tls_cert}\nssl_key = <{options.tls_key}\n"
    else:
        ssl = "ssl = no\n"
    sent = ""
    if not options.no_sent_folder:
        use = "" if options.no_special_use else "    special_use = \\Sent\n"
        sent = f"  mailbox {quoted(options.sent_folder)} {{\n{use}    auto = subscribe\n  }}\n"
    return f"""base_dir = {folder}/run
state_dir = {folder}/run
log_path = {folder}/dovecot.log
protocols = imap
listen = 127.0.0.1
first_valid_uid = 1
default_login_user = {login_user}
default_internal_user = {internal_user}
default_internal_group = {internal_group}
{ssl}disable_plaintext_auth = no
auth_mechanisms = plain login
auth_failure_delay = 0
passdb {{
  driver = passwd-file
  args = scheme=PLAIN username_format=%u {folder}/users
}}
userdb {{
  driver = static
  args = uid={mail_uid} gid={mail_gid} home={folder}/mail/%u
}}
mail_location = maildir:~/Maildir
namespace inbox {{
  inbox = yes
  separator = /
{sent}  mailbox Drafts {{
    special_use = \\Drafts
    auto = create
  }}
}}
service imap-login {{
  chroot =
  inet_listener imap {{
    address = 127.0.0.1
    port = {port}
  }}
  inet_listener imaps {{
    address = 127.0.0.1
    port = {options.imaps_port}
    ssl = yes
  }}
}}
"""


def die_with_parent():
    # Ends the calling process with its parent: this script with the test, even one that
    # crashed, and Dovecot with this script, even when the test kills it without a word.
    # Killed, not asked: asked, Dovecot takes seconds to stop, and its helpers end with it
    # either way.
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def accepts(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    parser.add_argument("--sent-folder", default="Sent")
    parser.add_argument("--no-special-use", action="store_true")
    parser.add_argument("--no-sent-folder", action="store_true")
    parser.add_argument("--imaps-port", type=int, default=0)
    options = parser.parse_args()
    os.chmod(options.dir, 0o755)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    die_with_parent()  # a test that crashes takes this script, and so Dovecot, with it

    for attempt in range(5):  # another program may take the free port first
        port = free_port()
        config = os.path.join(options.dir, "dovecot.conf")
        with open(config, "w") as f:
            f.write(configuration(options, port))
        dovecot = subprocess.Popen(["/usr/sbin/dovecot", "-F", "-c", config], preexec_fn=die_with_parent)
        deadline = time.monotonic() + 30
        while dovecot.poll() is None and time.monotonic() < deadline and not accepts(port):
            time.sleep(0.05)
        if dovecot.poll() is None and accepts(port):
            break
        dovecot.kill()
        dovecot.wait()
    else:
        log = os.path.join(options.dir, "dovecot.log")
        sys.stderr.write(open(log).read() if os.path.exists(log) else "dovecot did not start\n")
        sys.exit(1)

    print(port, flush=True)
    print(os.path.join(options.dir, "dovecot.log"), flush=True)
    try:
        dovecot.wait()
    finally:
        if dovecot.poll() is None:
            dovecot.kill()
            dovecot.wait()


if __name__ == "__main__":
    main()

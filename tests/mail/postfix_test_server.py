#!/usr/bin/python3
"""A private Postfix on a free loopback port for the tests that send through a real
mail server.

    postfix_test_server.py --dir DIR --tls-cert F --tls-key K --mailbox A [--mailbox B ...]

Writes its own main.cf and master.cf into DIR/etc, keeps its queue in DIR/queue and its
data in DIR/data, and delivers mail for each address A (at example.org) into the maildir
DIR/mail/<local part of A>/. Every other recipient is refused, and nothing leaves the
machine: no DNS, no relaying. It takes mail only over STARTTLS with the given certificate. Prints the
port once Postfix takes connections, then the path of its log, and serves until it is
killed: Postfix's master is killed with it, and every Postfix process with the master.
Needs root, as Postfix's master does.
"""

import argparse
import ctypes
import os
import pwd
import signal
import socket
import subprocess
import sys
import time

DAEMONS = "/usr/lib/postfix/sbin"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main_cf(folder, options):
    return f"""compatibility_level = 3.6
queue_directory = {folder}/queue
data_directory = {folder}/data
maillog_file = {folder}/postfix.log
maillog_file_prefixes = {folder}
mail_owner = postfix
setgid_group = postdrop
myhostname = mx.quillory-test.invalid
mydomain = quillory-test.invalid
myorigin = $myhostname
mydestination =
inet_interfaces = 127.0.0.1
inet_protocols = ipv4
mynetworks = 127.0.0.0/8
smtp_dns_support_level = disabled
smtpd_peername_lookup = no
# The message is delivered as it came, with a Received: line on top and no header added.
local_header_rewrite_clients =
smtpd_relay_restrictions = reject_unauth_destination
smtpd_recipient_restrictions =
default_transport = error:this test server delivers to example.org only
relay_transport = $default_transport
local_transport = $default_transport
alias_maps =
alias_database =
local_recipient_maps =
virtual_mailbox_domains = example.org
virtual_mailbox_base = {folder}/mail
virtual_mailbox_maps = texthash:{folder}/etc/mailboxes
virtual_uid_maps = static:{options.uid}
virtual_gid_maps = static:{options.gid}
virtual_minimum_uid = 1
smtpd_tls_security_level = encrypt
smtpd_tls_cert_file = {options.tls_cert}
smtpd_tls_key_file = {options.tls_key}
smtpd_tls_received_header = yes
smtpd_tls_loglevel = 1
message_size_limit = 50000000
"""


def master_cf(port):
    # Only the services a message to example.org passes through; nothing chrooted.
    services = [
        f"127.0.0.1:{port} inet n - n - - smtpd",
        "cleanup unix n - n - 0 cleanup",
        "qmgr unix n - n 300 1 qmgr",
        "tlsmgr unix - - n 1000? 1 tlsmgr",
        "rewrite unix - - n - - trivial-rewrite",
        "bounce unix - - n - 0 bounce",
        "defer unix - - n - 0 bounce",
        "trace unix - - n - 0 bounce",
        "verify unix - - n - 1 verify",
        "flush unix n - n 1000? 0 flush",
        "proxymap unix - - n - - proxymap",
        "anvil unix - - n - 1 anvil",
        "scache unix - - n - 1 scache",
        "error unix - - n - - error",
        "retry unix - - n - - error",
        "discard unix - - n - - discard",
        "virtual unix - n n - - virtual",
        "postlog unix-dgram n - n - 1 postlogd",
    ]
    return "\n".join(services) + "\n"


def die_with_parent():
    # Ends this script with the test that started it, even one that crashed.
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


# Kills the last master whose id it was told once this script is gone, however it went
# (it holds the only other end of the guard's input). The master cannot be tied to the
# script as the script is to the test: it changes its user ids for a moment at start,
# which undoes that tie. Its own processes end as soon as it is gone.
GUARD = """
import os, signal, sys
master = None
for line in sys.stdin:
    master = int(line)
if master:
    try:
        os.kill(master, signal.SIGKILL)
    except ProcessLookupError:
        pass
"""


def accepts(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1) as s:
            s.settimeout(5)
            return s.recv(4).startswith(b"220")
    except OSError:
        return False


def log_text(folder):
    path = os.path.join(folder, "postfix.log")
    return open(path, errors="replace").read() if os.path.exists(path) else ""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--tls-cert", required=True)
    parser.add_argument("--tls-key", required=True)
    parser.add_argument("--mailbox", action="append", default=[])
    options = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("Postfix's master runs only as root")
    folder = os.path.abspath(options.dir)
    options.tls_cert = os.path.abspath(options.tls_cert)
    options.tls_key = os.path.abspath(options.tls_key)
    owner = pwd.getpwnam("postfix")
    options.uid, options.gid = owner.pw_uid, owner.pw_gid
    os.chmod(folder, 0o755)  # Postfix's processes run as the user postfix
    for sub in ("etc", "queue", "data", "mail"):
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
    os.chown(os.path.join(folder, "data"), options.uid, options.gid)
    os.chown(os.path.join(folder, "mail"), options.uid, options.gid)
    # smtpd may read the key once it runs as the user postfix.
    os.chown(options.tls_key, options.uid, options.gid)
    with open(os.path.join(folder, "etc", "mailboxes"), "w") as f:
        for address in options.mailbox:
            local = address.split("@")[0]
            f.write(f"{address} {local}/\n")  # a trailing slash: a maildir
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    die_with_parent()

    config = os.path.join(folder, "etc")
    env = dict(os.environ, MAIL_CONFIG=config)
    guard = subprocess.Popen([sys.executable, "-c", GUARD], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, text=True, start_new_session=True)
    for attempt in range(5):  # another program may take the free port first
        port = free_port()
        with open(os.path.join(config, "main.cf"), "w") as f:
            f.write(main_cf(folder, options))
        with open(os.path.join(config, "master.cf"), "w") as f:
            f.write(master_cf(port))
        # Makes the queue's folders with their owners and rights.
        checked = subprocess.run(["/usr/sbin/postfix", "-c", config, "check"], env=env,
                                 capture_output=True, text=True)
        if checked.returncode != 0:
            sys.exit("postfix check failed: " + checked.stdout + checked.stderr)
        # -d: stays a child of this script rather than going into the background.
        master = subprocess.Popen([f"{DAEMONS}/master", "-c", config, "-d"], env=env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        guard.stdin.write(f"{master.pid}\n")
        guard.stdin.flush()
        deadline = time.monotonic() + 30
        while master.poll() is None and time.monotonic() < deadline and not accepts(port):
            time.sleep(0.05)
        if master.poll() is None and accepts(port):
            break
        master.kill()
        master.wait()
    else:
        sys.stderr.write(log_text(folder) or "postfix did not start\n")
        sys.exit(1)

    print(port, flush=True)
    print(os.path.join(folder, "postfix.log"), flush=True)
    try:
        master.wait()
    finally:
        if master.poll() is None:
            master.kill()
            master.wait()


if __name__ == "__main__":
    main()

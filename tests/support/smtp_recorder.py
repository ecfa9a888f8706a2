"""An SMTP server for the integration tests: aiosmtpd on 127.0.0.1 that
takes one user's login and records every mail it accepts into a folder.

Usage: smtp_recorder.py FOLDER PORT USER PASSWORD MECHANISMS [MAILDIR]
                        [--tls implicit|starttls --certificate PEM --key PEM]
MECHANISMS lists what EHLO offers, as "LOGIN,PLAIN". A recipient whose
local part begins with "refused" is answered 550. Mail n is written as
n.envelope (lines "greeting EHLO|HELO", "tls yes|no", "auth MECHANISM USER"
when logged in, "from ADDRESS", one "to ADDRESS" per recipient) and n.eml
(the message as received, dot-stuffing undone), each written under another
name and renamed, so a reader sees whole files only. With MAILDIR each
message is also delivered there as a new mail (written under tmp, renamed
into new). With --tls implicit the server speaks TLS from the first byte;
with --tls starttls it offers STARTTLS and takes neither a login nor a mail
before it. Runs until SIGTERM.
"""
import argparse
import os
import signal
import ssl
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

parser = argparse.ArgumentParser()
for name in ("folder", "port", "user", "password", "mechanisms"):
    parser.add_argument(name)
parser.add_argument("maildir", nargs="?", default="")
parser.add_argument("--tls", choices=("implicit", "starttls"))
parser.add_argument("--certificate")
parser.add_argument("--key")
arguments = parser.parse_args()
folder, port, user, password, maildir = (arguments.folder, arguments.port, arguments.user, arguments.password,
                                         arguments.maildir)
offered = set(m for m in arguments.mechanisms.split(",") if m)


def authenticate(server, session, envelope, mechanism, data):
    if not isinstance(data, LoginPassword):
        return AuthResult(success=False, handled=False)
    if data.login.decode() == user and data.password.decode() == password:
        return AuthResult(success=True, auth_data=(mechanism, data.login.decode()))
    return AuthResult(success=False, handled=False)


def write_whole(path, data):
    with open(path + ".part", "wb") as out:
        out.write(data)
    os.rename(path + ".part", path)


def deliver(number, data):
    name = "%d.M%dP%d.recorder" % (1700000000 + number, number, os.getpid())
    with open(os.path.join(maildir, "tmp", name), "wb") as out:
        out.write(data)
    os.rename(os.path.join(maildir, "tmp", name), os.path.join(maildir, "new", name))


class Recorder:
    def __init__(self):
        self.count = 0
        self.lock = threading.Lock()

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.split("@")[0].startswith("refused"):
            return "550 5.1.1 <%s>: recipient refused" % address
        envelope.rcpt_tos.append(address)
        return "250 2.1.5 ok"

    async def handle_DATA(self, server, session, envelope):
        lines = ["greeting " + ("EHLO" if session.extended_smtp else "HELO"),
                 "tls " + ("yes" if server.transport.get_extra_info("ssl_object") else "no")]
        if session.authenticated and session.auth_data:
            lines.append("auth %s %s" % session.auth_data)
        lines.append("from " + envelope.mail_from)
        lines += ["to " + rcpt for rcpt in envelope.rcpt_tos]
        with self.lock:
            self.count += 1
            number = self.count
            base = os.path.join(folder, str(number))
        write_whole(base + ".eml", envelope.original_content)
        if maildir:
            deliver(number, envelope.original_content)
        write_whole(base + ".envelope", ("\n".join(lines) + "\n").encode())
        return "250 2.0.0 accepted"


excluded = [m for m in ("LOGIN", "PLAIN") if m not in offered]
tls = {}
if arguments.tls:
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(arguments.certificate, arguments.key)
    if arguments.tls == "implicit":
        tls = {"ssl_context": context}
    else:
        tls = {"tls_context": context, "require_starttls": True, "auth_require_tls": True}
controller = Controller(Recorder(), hostname="127.0.0.1", port=int(port), authenticator=authenticate,
                        **{"auth_require_tls": False, **tls}, auth_exclude_mechanism=excluded,
                        server_hostname="mail.test", data_size_limit=None)
stopped = threading.Event()
signal.signal(signal.SIGTERM, lambda *_: stopped.set())
controller.start()
write_whole(os.path.join(folder, "ready"), b"")
stopped.wait()
controller.stop()

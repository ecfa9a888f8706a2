"""The demo's two private servers, on 127.0.0.1 only, in one folder: Dovecot
serving one maildir over POP3, and aiosmtpd delivering every mail it accepts
into that maildir, so a mail sent comes back on the next receive."""
import ctypes
import grp
import logging
import os
import pwd
import signal
import socket
import string
import subprocess
import time
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

# Both servers listen on loopback only, where a login without TLS is what
# the demo means; the server's warnings about it would only alarm a newcomer.
warnings.filterwarnings("ignore", message=".*(AUTH|login_data).*")
logging.getLogger("mail.log").setLevel(logging.ERROR)

DOVECOT = "/usr/sbin/dovecot"
HERE = os.path.dirname(os.path.abspath(__file__))
PR_SET_PDEATHSIG = 1


def die_with_parent():
    """Asks the kernel to end this process when its parent ends, so a killed
    parent leaves no server behind."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def _service_user(wanted):
    # Dovecot runs its helpers as root's stand-ins only when started by root;
    # otherwise everything runs as the one user who started it.
    if os.getuid() != 0:
        return pwd.getpwuid(os.getuid()).pw_name
    try:
        return pwd.getpwnam(wanted).pw_name
    except KeyError:
        return "nobody"


def _service_group():
    if os.getuid() != 0:
        return grp.getgrgid(os.getgid()).gr_name
    return grp.getgrgid(pwd.getpwnam(_service_user("dovecot")).pw_gid).gr_name


def _chroots():
    # Only root may chroot; the user's own server keeps Dovecot's defaults off.
    root = os.getuid() == 0
    return {"anvil_chroot": "empty" if root else "", "login_chroot": "login" if root else ""}


class Maildir:
    """The one mailbox; Dovecot refuses mail owned by root, so under root the
    mail belongs to its internal account."""

    def __init__(self, path):
        self.path = path
        if os.getuid() == 0:
            owner = pwd.getpwnam(_service_user("dovecot"))
            self.uid, self.gid = owner.pw_uid, owner.pw_gid
        else:
            self.uid, self.gid = os.getuid(), os.getgid()
        self.count = 0
        for sub in ("", "new", "cur", "tmp"):
            os.makedirs(os.path.join(path, sub), exist_ok=True)
            self._own(os.path.join(path, sub))

    def _own(self, path):
        if os.getuid() == 0:
            os.chown(path, self.uid, self.gid)

    def deliver(self, data):
        """Writes under tmp and renames into new, so Dovecot sees whole mails
        only; the leading number keeps them in delivery order."""
        self.count += 1
        name = "%d.M%dP%d.demo" % (1700000000 + self.count, self.count, os.getpid())
        temporary = os.path.join(self.path, "tmp", name)
        with open(temporary, "wb") as out:
            out.write(data)
        self._own(temporary)
        os.rename(temporary, os.path.join(self.path, "new", name))


def free_loopback_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def greets(port):
    """True when a POP3 server answers on the port: Dovecot's master holds the
    port open before its login process can greet."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1) as connection:
            return connection.recv(64).startswith(b"+OK")
    except OSError:
        return False


class Pop3Server:
    """Dovecot in the foreground with its configuration, state and log in
    `root`, authenticating the one user from a passwd file."""

    START_LIMIT = 15

    def __init__(self, root, maildir, user, password):
        self.root, self.maildir, self.user, self.password = root, maildir, user, password
        self.process = None
        self.port = 0

    def _configure(self):
        for sub in ("run", "state"):
            os.makedirs(os.path.join(self.root, sub), exist_ok=True)
        users = os.path.join(self.root, "users")
        with open(users, "w") as out:
            out.write("%s:{PLAIN}%s:%d:%d::%s::\n" % (self.user, self.password, self.maildir.uid,
                                                      self.maildir.gid, self.root))
        # The password file is for the server's own processes only.
        if os.getuid() == 0:
            os.chown(users, 0, self.maildir.gid)
            os.chmod(users, 0o640)
        else:
            os.chmod(users, 0o600)
        with open(os.path.join(HERE, "dovecot.conf.in")) as template:
            text = string.Template(template.read()).substitute(
                root=self.root, port=self.port, uid=self.maildir.uid, gid=self.maildir.gid,
                internal_user=_service_user("dovecot"), internal_group=_service_group(),
                login_user=_service_user("dovenull"), **_chroots())
        conf = os.path.join(self.root, "dovecot.conf")
        with open(conf, "w") as out:
            out.write(text)
        return conf

    def start(self):
        """True once Dovecot answers; the port it was given may be taken by
        someone else before it binds, so a few ports are tried."""
        for _ in range(3):
            self.port = free_loopback_port()
            conf = self._configure()
            with open(os.path.join(self.root, "dovecot.out"), "ab") as log:
                self.process = subprocess.Popen([DOVECOT, "-F", "-c", conf], stdin=subprocess.DEVNULL,
                                                stdout=log, stderr=log, preexec_fn=die_with_parent)
            deadline = time.monotonic() + self.START_LIMIT
            while time.monotonic() < deadline and self.process.poll() is None:
                if greets(self.port):
                    return True
                time.sleep(0.05)
            self.stop()
        return False

    def log_tail(self, lines=10):
        """The last lines Dovecot wrote, for a failure to start."""
        text = ""
        for name in ("dovecot.out", "dovecot.log"):
            try:
                with open(os.path.join(self.root, name), errors="replace") as log:
                    text += log.read()
            except OSError:
                pass
        return "\n".join(text.splitlines()[-lines:])

    def stop(self):
        if self.process is None:
            return
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process = None


class _Delivery:
    def __init__(self, maildir):
        self.maildir = maildir

    async def handle_DATA(self, server, session, envelope):
        self.maildir.deliver(envelope.original_content)
        return "250 2.0.0 delivered to the demo mailbox"


def smtp_factory(maildir, user, password):
    """A protocol factory for aiosmtpd that asks for the demo user's login,
    as a real sending server does, and delivers every mail it accepts."""

    def authenticate(server, session, envelope, mechanism, data):
        good = (isinstance(data, LoginPassword) and data.login.decode() == user
                and data.password.decode() == password)
        return AuthResult(success=good, handled=False)

    handler = _Delivery(maildir)
    return lambda: SMTP(handler, hostname="demo.test", authenticator=authenticate, auth_required=True,
                        auth_require_tls=False)


def loopback_listener():
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    return listener

#!/usr/bin/python3
"""Try-it mode: private POP3 and SMTP servers on loopback with a mailbox of
sample mails, a program folder whose account points at them, and Vostrel
started there. The servers and their folder go when the program exits.

usage: demo.py --tool VOSTREL_STORE --folder DIR [--program VOSTREL]

DIR is made afresh on every start (the mailbox is new each time, and a kept
folder would fetch its mails again under their new names); a folder that
exists and was not made by the demo is left alone. Without --program only
the servers run, until SIGTERM or SIGINT, after printing the account and a
line "ready".
"""
import argparse
import asyncio
import os
import secrets
import shutil
import signal
import subprocess
import sys
import tempfile

USER = "demo"
ADDRESS = "demo@demo.test"
MARKER = ".vostrel-demo"


class DemoError(Exception):
    pass


def _store_tool(tool, *arguments):
    result = subprocess.run([tool, *arguments], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        raise DemoError("%s %s failed: %s" % (os.path.basename(tool), arguments[0], result.stdout.strip()))


def prepare_folder(tool, folder, pop3_port, smtp_port, password):
    """The five stores and the account for the demo servers, in a fresh DIR."""
    if os.path.isdir(folder) and os.listdir(folder) and not os.path.exists(os.path.join(folder, MARKER)):
        raise DemoError("%s holds files the demo did not make; not replacing it" % folder)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder, mode=0o700)
    open(os.path.join(folder, MARKER), "w").close()
    _store_tool(tool, "create", folder)
    _store_tool(tool, "account", folder, "--pop3", "127.0.0.1:%d" % pop3_port, "--smtp",
                "127.0.0.1:%d" % smtp_port, "--user", USER, "--password", password, "--address", ADDRESS)


async def _run_program(program, folder, stop):
    child = await asyncio.create_subprocess_exec(program, env=dict(os.environ, VOSTREL_FOLDER=folder))
    finished = asyncio.ensure_future(child.wait())
    stopped = asyncio.ensure_future(stop.wait())
    await asyncio.wait({finished, stopped}, return_when=asyncio.FIRST_COMPLETED)
    stopped.cancel()
    if child.returncode is None:
        child.terminate()
    status = await child.wait()
    return status if status >= 0 else 128 - status


async def serve(listener, smtp_protocol, program, folder, info):
    loop = asyncio.get_running_loop()
    server = await loop.create_server(smtp_protocol, sock=listener)
    stop = asyncio.Event()
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        loop.add_signal_handler(number, stop.set)
    print(info, flush=True)
    status = 0
    if program:
        status = await _run_program(program, folder, stop)
    else:
        await stop.wait()
    server.close()
    await server.wait_closed()
    return status


def _leave(number, frame):
    raise SystemExit(128 + number)


def run(arguments):
    try:
        from servers import DOVECOT, Maildir, Pop3Server, die_with_parent, loopback_listener, smtp_factory
    except ImportError:
        raise DemoError("aiosmtpd is not installed (Debian package python3-aiosmtpd)")
    from samples import sample_messages
    if not os.access(DOVECOT, os.X_OK):
        raise DemoError("Dovecot is not installed (Debian package dovecot-pop3d)")
    die_with_parent()
    folder = os.path.abspath(arguments.folder)
    password = secrets.token_hex(8)
    root = tempfile.mkdtemp(prefix="vostrel-demo-")
    pop3 = None
    try:
        if os.getuid() == 0:
            # Dovecot's unprivileged processes must reach their folders.
            os.chmod(root, 0o755)
        maildir = Maildir(os.path.join(root, "Maildir"))
        for message in sample_messages(ADDRESS):
            maildir.deliver(message)
        listener = loopback_listener()
        pop3 = Pop3Server(root, maildir, USER, password)
        if not pop3.start():
            raise DemoError("Dovecot did not start:\n" + pop3.log_tail())
        smtp_port = listener.getsockname()[1]
        prepare_folder(arguments.tool, folder, pop3.port, smtp_port, password)
        info = "\n".join(["folder: " + folder, "pop3: 127.0.0.1:%d" % pop3.port, "smtp: 127.0.0.1:%d" % smtp_port,
                          "user: " + USER, "password: " + password, "address: " + ADDRESS, "servers: " + root,
                          "ready"])
        return asyncio.run(serve(listener, smtp_factory(maildir, USER, password), arguments.program, folder, info))
    finally:
        if pop3 is not None:
            pop3.stop()
        shutil.rmtree(root, ignore_errors=True)


def main():
    signal.signal(signal.SIGTERM, _leave)
    signal.signal(signal.SIGHUP, _leave)
    parser = argparse.ArgumentParser(description="Vostrel with private demo mail servers")
    parser.add_argument("--tool", required=True, help="the vostrel-store executable")
    parser.add_argument("--folder", required=True, help="the demo program folder, made afresh")
    parser.add_argument("--program", help="the vostrel executable; without it only the servers run")
    try:
        return run(parser.parse_args())
    except DemoError as error:
        print("demo: %s" % error, file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        return 130


if __name__ == "__main__":
    sys.exit(main())

"""The try-it mode without its window: the demo's servers and program folder
as scripts/start --demo makes them, received from with the store tool.
Every sample arrives decoded, a mail sent through the demo's SMTP server
comes back on the next receive, and stopping leaves no server behind.

usage: demo_test.py DEMO_SCRIPT STORE_TOOL
"""
import base64
import importlib.util
import json
import os
import signal
import smtplib
import socket
import subprocess
import sys
import tempfile
import time
import unittest
from email.message import EmailMessage

DEMO, TOOL = sys.argv[1:3]
SKIPPED = 77

SUBJECTS = {"欢迎使用 Vostrel", "Welcome to the demo mailbox", "周末爬山的照片", "第三季度销售报告",
            "会议纪要和下周日程", "关于下周培训的通知", "臺北辦公室搬遷通知", "Weekly tips: reading mail faster",
            "Re: 项目进度", "Invoice 117 for October", "生日快乐！", "How a mail travels"}


def servers_installed():
    return os.access("/usr/sbin/dovecot", os.X_OK) and importlib.util.find_spec("aiosmtpd") is not None


def under_ci():
    return os.environ.get("CI", "") not in ("", "0", "false")


def store_tool(*arguments):
    return subprocess.run([TOOL, *arguments], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          timeout=60)


def records(path):
    result = store_tool("dump", path, "--json")
    assert result.returncode == 0, result.stderr
    return [json.loads(line) for line in result.stdout.splitlines()]


def children_of(pid):
    """Every process below pid, from /proc."""
    parents = {}
    for entry in os.listdir("/proc"):
        try:
            with open("/proc/%s/stat" % entry) as stat:
                parents[int(entry)] = int(stat.read().rsplit(")", 1)[1].split()[1])
        except (ValueError, OSError):
            continue
    found, frontier = set(), {pid}
    while frontier:
        frontier = {child for child, parent in parents.items() if parent in frontier} - found
        found |= frontier
    return found


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def accepts(address):
    host, port = address.split(":")
    try:
        with socket.create_connection((host, int(port)), timeout=1):
            return True
    except OSError:
        return False


class Demo:
    """demo.py serving only, with the account it prints."""

    def __init__(self, folder):
        self.output = tempfile.TemporaryFile("w+")
        self.process = subprocess.Popen([sys.executable, DEMO, "--tool", TOOL, "--folder", folder],
                                        stdout=self.output, stderr=subprocess.STDOUT, text=True)

    def wait_ready(self, limit=60):
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline and self.process.poll() is None:
            self.output.seek(0)
            lines = self.output.read().splitlines()
            if "ready" in lines:
                return dict(line.split(": ", 1) for line in lines if ": " in line)
            time.sleep(0.1)
        return None

    def text(self):
        self.output.seek(0)
        return self.output.read()

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        return self.process.wait(timeout=20)


class DemoTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.folder = os.path.join(self.work.name, "demo")

    def tearDown(self):
        self.work.cleanup()

    def test_samples_arrive_a_reply_comes_back_and_stopping_leaves_nothing(self):
        demo = Demo(self.folder)
        try:
            account = demo.wait_ready()
            self.assertIsNotNone(account, demo.text())
            received = store_tool("receive", self.folder)
            self.assertEqual(received.stdout.strip(), "fetched 12", received.stderr)
            self.check_samples()
            self.send_reply(account)
            received = store_tool("receive", self.folder)
            self.assertEqual(received.stdout.strip(), "fetched 1", received.stderr)
            self.assertIn("回复：周末爬山的照片", {mail["主题"] for mail in records(self.folder + "/data.edb")})
            below = children_of(demo.process.pid)
            self.assertTrue(below, "the servers run below the demo")
        finally:
            status = demo.stop()
        self.assertEqual(status, 0, demo.text())
        self.assertEqual([pid for pid in below if alive(pid)], [], "server processes left running")
        for server in ("pop3", "smtp"):
            self.assertFalse(accepts(account[server]), server + " still answers")
        self.assertFalse(os.path.exists(account["servers"]), "the servers' folder is left")

    def check_samples(self):
        mails = {mail["主题"]: mail for mail in records(self.folder + "/data.edb")}
        self.assertEqual(set(mails), SUBJECTS)
        # The GBK and Big5 mails, sender, subject and text decoded.
        self.assertEqual(mails["关于下周培训的通知"]["发件人名称"], "行政部")
        self.assertIn("三楼会议室举行安全培训", mails["关于下周培训的通知"]["文本内容"])
        self.assertEqual(mails["臺北辦公室搬遷通知"]["发件人名称"], "總務處")
        self.assertIn("遷至新大樓", mails["臺北辦公室搬遷通知"]["文本内容"])
        # The HTML names the inline picture it shows.
        self.assertIn('<img src="山景.png"', mails["周末爬山的照片"]["超文本内容"])

        files = {part["附件文件名"]: part for part in records(self.folder + "/fujian.edb")}
        self.assertEqual(set(files), {"山景.png", "第三季度报告.csv", "会议纪要.txt", "下周日程.txt",
                                      "invoice-117.txt", "发票说明.txt"})
        picture = files["山景.png"]
        self.assertTrue(picture["是否内嵌"])
        self.assertEqual(picture["附件类型"], "image/png")
        self.assertTrue(base64.b64decode(picture["附件数据"]["base64"]).startswith(b"\x89PNG\r\n\x1a\n"))
        # Both encodings of a Chinese file name, with the file's own bytes.
        for name, words in (("第三季度报告.csv", "九月,133"), ("会议纪要.txt", "新版本下月发布")):
            self.assertFalse(files[name]["是否内嵌"])
            self.assertIn(words, base64.b64decode(files[name]["附件数据"]["base64"]).decode("utf-8"))

    def send_reply(self, account):
        reply = EmailMessage()
        reply["From"] = reply["To"] = account["address"]
        reply["Subject"] = "回复：周末爬山的照片"
        reply.set_content("照片真好看！")
        host, port = account["smtp"].split(":")
        with smtplib.SMTP(host, int(port), timeout=20) as smtp:
            smtp.login(account["user"], account["password"])
            smtp.send_message(reply)

    def test_a_folder_it_did_not_make_is_left_alone(self):
        os.makedirs(self.folder)
        kept = os.path.join(self.folder, "notes.txt")
        with open(kept, "w") as out:
            out.write("mine")
        demo = Demo(self.folder)
        self.assertEqual(demo.process.wait(timeout=60), 1, demo.text())
        self.assertIn("not replacing it", demo.text())
        self.assertEqual(os.listdir(self.folder), ["notes.txt"])


if __name__ == "__main__":
    if not servers_installed():
        print("Dovecot or aiosmtpd is not installed (scripts/install-deps test)")
        sys.exit(1 if under_ci() else SKIPPED)
    unittest.main(argv=sys.argv[:1])

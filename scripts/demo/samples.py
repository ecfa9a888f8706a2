"""The dozen sample mails of the demo mailbox, built with the email package:
Chinese and English subjects, plain and HTML bodies, an inline picture,
attachments with Chinese names in both common encodings of a file name, and
one mail each in GBK and Big5."""
import base64
import time
from email.mime.application import MIMEApplication
from email.mime.image import MIMEImage
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
from email.utils import formatdate, make_msgid

from picture import landscape_png

DOMAIN = "demo.test"


def _word(text, charset="utf-8"):
    """The text as one encoded word, labelled with the charset's usual name."""
    if text.isascii():
        return text
    return "=?%s?B?%s?=" % (charset, base64.b64encode(text.encode(charset)).decode("ascii"))


def _address(name, address, charset="utf-8"):
    return "%s <%s>" % (_word(name, charset), address)


def _headers(message, sender, subject, to, age_hours, charset="utf-8"):
    message["From"] = _address(*sender, charset)
    message["To"] = to
    message["Subject"] = _word(subject, charset)
    message["Date"] = formatdate(time.time() - age_hours * 3600, localtime=True)
    message["Message-ID"] = make_msgid(domain=DOMAIN)
    return message


def _attachment(data, subtype, name, rfc2231=True):
    part = MIMEApplication(data, subtype)
    if rfc2231:
        # The standard form of a non-ASCII file name.
        part.add_header("Content-Disposition", "attachment", filename=("utf-8", "", name))
    else:
        # The encoded-word form many mail programs still write.
        encoded = _word(name)
        part.set_param("name", encoded)
        part.add_header("Content-Disposition", "attachment", filename=encoded)
    return part


def _plain(sender, subject, body, to, age, charset="utf-8"):
    return _headers(MIMEText(body, "plain", charset), sender, subject, to, age, charset)


def _welcome(to):
    body = ("你好！\n\n这是 Vostrel 的演示邮箱。邮件都在你自己的电脑上：一个本机的收信服务器和一个发信服务器，"
            "只为这次演示而开，关掉 Vostrel 时一起停下。\n\n"
            "试一试：点“收信”，逐封阅读；选一封点“回复”，写几句话发出去，再收一次信，你的回复就回到收件箱里。\n\n"
            "Vostrel 演示\n")
    return _plain(("Vostrel 演示", "welcome@" + DOMAIN), "欢迎使用 Vostrel", body, to, 1)


def _english_welcome(to):
    body = ("Hello,\n\nThis mailbox lives on your own machine for the length of the demo. Everything you send "
            "from it comes straight back here, so a reply you write appears on the next receive.\n\n"
            "Have a look around: the folder tree on the left, the list in the middle, the reading pane "
            "and its attachments on the right.\n\nThe demo mailbox\n")
    return _plain(("Demo Mailbox", "hello@" + DOMAIN), "Welcome to the demo mailbox", body, to, 2)


def _hike_photo(to):
    # HTML alone, as many programs send it: the reading pane shows the page with its picture.
    message = MIMEMultipart("related")
    html = ("<html><body><p>上周六我们去爬了山，<b>天气很好</b>，山顶的风景像这样：</p>"
            '<p><img src="cid:landscape@demo.test" alt="山景"></p>'
            "<p>下次一起去吧！<br>小周</p></body></html>")
    message.attach(MIMEText(html, "html", "utf-8"))
    image = MIMEImage(landscape_png(), "png")
    image["Content-ID"] = "<landscape@demo.test>"
    image.add_header("Content-Disposition", "inline", filename="山景.png")
    message.attach(image)
    return _headers(message, ("周小雨", "xiaoyu@" + DOMAIN), "周末爬山的照片", to, 3)


def _quarter_report(to):
    message = MIMEMultipart()
    message.attach(MIMEText("各位好，\n\n第三季度的销售数字整理好了，见附件。\n\n财务部 陈静\n", "plain", "utf-8"))
    table = "月份,销售额（万元）,同比\n七月,128,+6%\n八月,141,+9%\n九月,133,+4%\n"
    message.attach(_attachment(table.encode("utf-8"), "octet-stream", "第三季度报告.csv"))
    return _headers(message, ("陈静", "chenjing@" + DOMAIN), "第三季度销售报告", to, 5)


def _meeting_notes(to):
    message = MIMEMultipart()
    message.attach(MIMEText("会议纪要和下周的日程都在附件里，请查收。\n\n刘洋\n", "plain", "utf-8"))
    notes = "会议纪要\n\n1. 新版本下月发布。\n2. 文档由小王负责。\n3. 下次会议周四上午十点。\n"
    agenda = "周一：需求评审\n周三：测试\n周五：发布演练\n"
    message.attach(_attachment(notes.encode("utf-8"), "octet-stream", "会议纪要.txt", rfc2231=False))
    message.attach(_attachment(agenda.encode("utf-8"), "octet-stream", "下周日程.txt", rfc2231=False))
    return _headers(message, ("刘洋", "liuyang@" + DOMAIN), "会议纪要和下周日程", to, 8)


def _gbk_notice(to):
    body = "各位同事：\n\n下周三下午两点在三楼会议室举行安全培训，请准时参加。\n\n行政部\n"
    return _plain(("行政部", "admin@" + DOMAIN), "关于下周培训的通知", body, to, 12, charset="gbk")


def _big5_notice(to):
    body = "各位同仁：\n\n臺北辦公室將於下個月遷至新大樓，新地址稍後公布。\n\n總務處\n"
    return _plain(("總務處", "office@" + DOMAIN), "臺北辦公室搬遷通知", body, to, 20, charset="big5")


def _newsletter(to):
    message = MIMEMultipart("alternative")
    message.attach(MIMEText("Tip of the week: press the receive button once; new mail lands in the inbox.\n",
                            "plain", "utf-8"))
    html = ("<html><body><h2>Tip of the week</h2><p>Press the <i>receive</i> button once; new mail lands in "
            "the <b>inbox</b>.</p><ul><li>Delete moves a mail to the deleted folder first.</li>"
            "<li>The source view shows a mail exactly as it arrived.</li></ul></body></html>")
    message.attach(MIMEText(html, "html", "utf-8"))
    return _headers(message, ("Mail Tips", "tips@" + DOMAIN), "Weekly tips: reading mail faster", to, 26)


def _project_reply(to):
    body = ("> 项目现在进展到哪一步了？\n\n界面部分已经完成，测试还剩一周。抄送给小王，他负责文档。\n\n孙伟\n")
    message = _plain(("孙伟", "sunwei@" + DOMAIN), "Re: 项目进度", body, to, 30)
    message["Cc"] = _address("王小明", "wangxm@" + DOMAIN)
    message["In-Reply-To"] = "<progress-question@demo.test>"
    return message


def _invoice(to):
    message = MIMEMultipart()
    message.attach(MIMEText("Hello,\n\nPlease find invoice 117 attached, with a short note in Chinese.\n\n"
                            "Accounts\n", "plain", "utf-8"))
    invoice = "Invoice 117\nDesign work, October: 3 days\nTotal: 2400.00\n"
    note = "发票说明：十月份设计费用，共三天。\n"
    message.attach(_attachment(invoice.encode("ascii"), "octet-stream", "invoice-117.txt"))
    message.attach(_attachment(note.encode("utf-8"), "octet-stream", "发票说明.txt"))
    return _headers(message, ("Accounts", "accounts@" + DOMAIN), "Invoice 117 for October", to, 40)


def _birthday(to):
    body = "生日快乐！祝你新的一年万事如意。🎂\n\n全组同事\n"
    return _plain(("全组同事", "team@" + DOMAIN), "生日快乐！", body, to, 50)


def _long_read(to):
    paragraphs = [
        "A mail leaves your program over SMTP: the program greets the sending server, logs in, names the "
        "sender and each recipient, and hands over the message line by line.",
        "The sending server passes it on until it reaches the server that keeps the recipient's mailbox. "
        "There it waits in the mailbox until the recipient's program asks for it over POP3.",
        "POP3 is simple: the program logs in, asks for the list of messages with their unique names, "
        "fetches the ones it has not seen, and leaves the rest alone.",
        "In this demo both servers run on your own machine, so the whole trip takes a moment.",
    ]
    return _plain(("Demo Mailbox", "hello@" + DOMAIN), "How a mail travels", "\n\n".join(paragraphs) + "\n",
                  to, 70)


def sample_messages(to):
    """The sample mails addressed to `to`, newest first, as bytes."""
    makers = [_welcome, _english_welcome, _hike_photo, _quarter_report, _meeting_notes, _gbk_notice,
              _big5_notice, _newsletter, _project_reply, _invoice, _birthday, _long_read]
    return [maker(to).as_bytes() for maker in makers]

# The tests' SMTP handler for aiosmtpd: it stores each envelope it accepts
# and answers what a test scripts.
#
#   python3 -m aiosmtpd -n -l 127.0.0.1:<port> -c plcsuite_smtp_handler.Handler <folder>
#
# Every accepted message becomes <folder>/messages/<number>.msg, written
# whole under another name first: the line "HELO <name the client gave>",
# the line "MAIL FROM <address>", a line "RCPT TO <address>" per
# recipient, an empty line, then the raw bytes of the message as received
# (dot-stuffing undone).
#
# <folder>/script.txt, read at each step, one rule a line:
#   rcpt <address> <reply>   answer RCPT TO <address> with <reply>
#   data-command <reply>     answer the DATA command itself with <reply>
#   data-command drop        accept DATA, then drop the connection
#   data <reply>             answer the end of the data with <reply>
#                            (the message is not stored)
#   data drop                drop the connection at the end of the data
#                            (the message is not stored)
#   delay <seconds>          wait that long before answering the end of
#                            the data
import asyncio
import os
import threading
import time

from aiosmtpd.smtp import SMTP


def _rules(folder):
    try:
        with open(os.path.join(folder, 'script.txt'), encoding='utf-8') as f:
            return [line.rstrip('\r\n').split(' ', 1) for line in f if line.strip()]
    except FileNotFoundError:
        return []


def _rule(folder, kind, argument=None):
    for rule in _rules(folder):
        if rule[0] != kind or len(rule) < 2:
            continue
        if argument is None:
            return rule[1]
        address, _, reply = rule[1].partition(' ')
        if address.lower() == argument.lower():
            return reply
    return None


_plain_data = SMTP.smtp_DATA


async def _scripted_data(self, arg):
    folder = getattr(self.event_handler, 'folder', None)
    reply = _rule(folder, 'data-command') if folder else None
    if reply == 'drop':
        await self.push('354 End data with <CR><LF>.<CR><LF>')
        self.transport.abort()
        return
    if reply:
        await self.push(reply)
        return
    return await _plain_data(self, arg)


SMTP.smtp_DATA = _scripted_data


class Handler:
    @classmethod
    def from_cli(cls, parser, *args):
        if len(args) != 1:
            parser.error('the handler takes one argument: its folder')
        return cls(args[0])

    def __init__(self, folder):
        # The server lives as long as the test that started it.
        test = os.getppid()

        def watch():
            while os.getppid() == test:
                time.sleep(0.5)
            os._exit(0)

        threading.Thread(target=watch, daemon=True).start()
        self.folder = folder
        self.messages = os.path.join(folder, 'messages')
        os.makedirs(self.messages, exist_ok=True)
        self.count = len(os.listdir(self.messages))

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        reply = _rule(self.folder, 'rcpt', address)
        if reply:
            return reply
        envelope.rcpt_tos.append(address)
        return '250 OK'

    async def handle_DATA(self, server, session, envelope):
        delay = _rule(self.folder, 'delay')
        if delay:
            await asyncio.sleep(float(delay))
        reply = _rule(self.folder, 'data')
        if reply == 'drop':
            server.transport.abort()
            return '421 dropped'
        if reply:
            return reply
        self.count += 1
        name = os.path.join(self.messages, '%08d.msg' % self.count)
        head = 'HELO %s\n' % session.host_name
        head += 'MAIL FROM %s\n' % envelope.mail_from
        head += ''.join('RCPT TO %s\n' % r for r in envelope.rcpt_tos) + '\n'
        with open(name + '.tmp', 'wb') as f:
            f.write(head.encode('utf-8', 'surrogateescape'))
            f.write(envelope.original_content or envelope.content)
        os.rename(name + '.tmp', name)
        return '250 Message accepted for delivery'

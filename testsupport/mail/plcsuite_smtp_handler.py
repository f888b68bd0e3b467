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
#   hold <count>             once <count> messages are stored, hold the
#                            next end of the data until the test lets it go
#
# Each scripted refusal (a 4xx or 5xx reply) is appended to
# <folder>/refusals.txt as it is answered, one line "<step> <reply>" (the
# step "rcpt <address>", "data-command" or "data"), so that a test can
# count the attempts a server refused.
#
# A hold happens once in the server's life. While it lasts the file
# <folder>/holding exists; the test lets the held message go on by writing
# to the FIFO <folder>/release (SmtpServer::release_hold), and the message
# is then answered as the other rules say. A client that goes away during
# the hold had sent the whole message: it is still stored, as a real server
# would keep it.
import asyncio
import os
import select
import threading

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


def _note_refusal(folder, step, reply):
    if not reply[:1] in ('4', '5'):
        return
    # One write of a whole line to a file opened for appending: lines of
    # two sessions never mix.
    fd = os.open(os.path.join(folder, 'refusals.txt'), os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o600)
    try:
        os.write(fd, ('%s %s\n' % (step, reply)).encode('utf-8', 'surrogateescape'))
    finally:
        os.close(fd)


_plain_data = SMTP.smtp_DATA


async def _scripted_data(self, arg):
    folder = getattr(self.event_handler, 'folder', None)
    reply = _rule(folder, 'data-command') if folder else None
    if reply == 'drop':
        await self.push('354 End data with <CR><LF>.<CR><LF>')
        self.transport.abort()
        return
    if reply:
        _note_refusal(folder, 'data-command', reply)
        await self.push(reply)
        return
    return await _plain_data(self, arg)


SMTP.smtp_DATA = _scripted_data


def _live_as_long_as_the_test():
    # The test started this server; when it ends, so does the server.
    test = os.getppid()
    try:
        watched = os.pidfd_open(test)
    except ProcessLookupError:
        os._exit(0)
    if os.getppid() != test:
        os._exit(0)

    def watch():
        select.select([watched], [], [])
        os._exit(0)

    threading.Thread(target=watch, daemon=True).start()


class Handler:
    @classmethod
    def from_cli(cls, parser, *args):
        if len(args) != 1:
            parser.error('the handler takes one argument: its folder')
        return cls(args[0])

    def __init__(self, folder):
        _live_as_long_as_the_test()
        self.folder = folder
        self.messages = os.path.join(folder, 'messages')
        os.makedirs(self.messages, exist_ok=True)
        self.count = len(os.listdir(self.messages))
        self.held = False

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        reply = _rule(self.folder, 'rcpt', address)
        if reply:
            _note_refusal(self.folder, 'rcpt ' + address, reply)
            return reply
        envelope.rcpt_tos.append(address)
        return '250 OK'

    async def handle_DATA(self, server, session, envelope):
        hold = _rule(self.folder, 'hold')
        if hold is not None and not self.held and self.count >= int(hold):
            self.held = True
            client_gone = await self._hold()
            if client_gone:
                self._store(session, envelope)
                raise asyncio.CancelledError()
        reply = _rule(self.folder, 'data')
        if reply == 'drop':
            server.transport.abort()
            return '421 dropped'
        if reply:
            _note_refusal(self.folder, 'data', reply)
            return reply
        self._store(session, envelope)
        return '250 Message accepted for delivery'

    def _store(self, session, envelope):
        self.count += 1
        name = os.path.join(self.messages, '%08d.msg' % self.count)
        head = 'HELO %s\n' % session.host_name
        head += 'MAIL FROM %s\n' % envelope.mail_from
        head += ''.join('RCPT TO %s\n' % r for r in envelope.rcpt_tos) + '\n'
        with open(name + '.tmp', 'wb') as f:
            f.write(head.encode('utf-8', 'surrogateescape'))
            f.write(envelope.original_content or envelope.content)
        os.rename(name + '.tmp', name)

    async def _hold(self):
        # The FIFO is open for reading before the marker shows, so a test
        # that saw the marker can always open it for writing; it turns
        # readable once the test wrote to it or opened and closed it.
        release = os.path.join(self.folder, 'release')
        if not os.path.exists(release):
            os.mkfifo(release)
        fifo = os.open(release, os.O_RDONLY | os.O_NONBLOCK)
        loop = asyncio.get_running_loop()
        released = loop.create_future()
        loop.add_reader(fifo, lambda: released.done() or released.set_result(None))
        marker = os.path.join(self.folder, 'holding')
        with open(marker + '.tmp', 'w'):
            pass
        os.rename(marker + '.tmp', marker)
        # The server cancels the answer when the client goes away; the hold
        # lasts all the same, so that the test decides when it ends.
        client_gone = False
        try:
            while not released.done():
                try:
                    await asyncio.shield(released)
                except asyncio.CancelledError:
                    client_gone = True
            return client_gone
        finally:
            loop.remove_reader(fifo)
            os.close(fifo)
            os.remove(marker)

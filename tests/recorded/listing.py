"""The listing form of the recorded programs (tests/tasks/Listing.h): a
program is built row by row with Russian comments, as a student writes it,
from a random generator of its own, so it is the same on every run."""

# seven-segment codes of the lab's character table
SEG = {'0': 0x3F, '1': 0x06, '2': 0x5B, '3': 0x4F, '4': 0x66, '5': 0x6D, '6': 0x7D, '7': 0x07,
       '8': 0x7F, '9': 0x6F, 'A': 0x77, 'b': 0x7C, 'C': 0x39, 'd': 0x5E, 'E': 0x79, 'F': 0x71,
       'H': 0x76, 'L': 0x38, 'P': 0x73, 'U': 0x3E, '-': 0x40, '_': 0x08, '.': 0x80, ' ': 0x00}
# КОИ-8 codes of the lab's table for the characters above
KOI8 = {'0': 0o60, '1': 0o61, '2': 0o62, '3': 0o63, '4': 0o64, '5': 0o65, '6': 0o66, '7': 0o67,
        '8': 0o70, '9': 0o71, 'A': 0o101, 'b': 0o142, 'C': 0o103, 'd': 0o140, 'E': 0o105, 'F': 0o106,
        'H': 0o110, 'L': 0o114, 'P': 0o120, 'U': 0o125, '-': 0o55, '_': 0o137, '.': 0o54, ' ': 0o40}
HEX_DIGITS = '0123456789AbCdEF'

# keyboard modes as CW0 bits 2..1
LOCKOUT, ROLLOVER, SENSOR, STROBED = range(4)
# CW6 bits 3..2 and their words
CLEAR_CODES = {0x00: 'кодом 00', 0x04: 'кодом 00 (01)', 0x08: 'кодом 20', 0x0C: 'кодом FF'}


def h(v):
    """A number as a student writes it in hexadecimal: 2ah, 0d0h."""
    s = '%xh' % v
    return '0' + s if s[0] in 'abcdef' else s


def cw0(mode, display16=False, right=False, decoded=False):
    return (0x10 if right else 0) | (0x08 if display16 else 0) | (mode << 1) | (1 if decoded else 0)


def table_line(name, entries):
    """A generator table line of the listing: index:value pairs."""
    return name + ' ' + ' '.join('%02X:%02X' % e for e in entries)


class Program:
    """Rows of a listing; in a statement "{D}" and "{C}" stand for the data
    and command ports, "{@name}" for the row of a label."""

    def __init__(self, rng, title):
        self.rng = rng
        self.title = title
        self.port = 40 * rng.randint(1, 5) + 2 * rng.randint(1, 20)
        self.rows = []
        self.labels = {}
        self.interrupt = None  # label of the interrupt routine, or a row number
        self.tables = []
        self.breakpoints = []
        self.events = []
        self.options = []
        self.steps = 200
        self.report = None  # report options; None takes the next of the list
        self.listing = False  # record the program listing too

    def __call__(self, statement, comment=''):
        self.rows.append((statement, comment))

    def label(self, name):
        self.labels[name] = len(self.rows)

    def org(self, row):
        while len(self.rows) < row:
            self.rows.append(('', ''))

    def event(self, step, action, comment=''):
        self.events.append((step, action, comment))

    def key(self, step, row, col, down=True, comment=''):
        self.event(step, 'key %d %d %s' % (row, col, 'down' if down else 'up'), comment)

    def random_key(self, rows=8):
        return self.rng.randrange(rows), self.rng.randrange(8)

    def digits(self, n, table=SEG):
        return [table[self.rng.choice(sorted(table))] for _ in range(n)]

    def target(self, name):
        row = self.labels[name]
        return str(row) if self.rng.random() < 0.5 else h(row)

    def text(self, statement):
        out = statement.replace('{D}', h(self.port)).replace('{C}', h(self.port + 1))
        while '{@' in out:
            start = out.index('{@')
            end = out.index('}', start)
            out = out[:start] + self.target(out[start + 2:end]) + out[end + 1:]
        return out

    # ---- idioms of the lab's programs ------------------------------------
    def cw(self, value, comment=''):
        self('mov al,' + h(value), comment)
        self('out {C},al')

    def wait_clear(self):
        name = 'clear%d' % len(self.rows)
        self.label(name)
        self('in al,{C}', 'ждём конца очистки')
        self('test al,80h')
        self('jnz {@%s}' % name)

    def show(self, codes, comment=''):
        for i, code in enumerate(codes):
            self('mov al,' + h(code), comment if i == 0 else '')
            self('out {D},al')

    def halt(self, comment='ожидание на месте'):
        name = 'halt%d' % len(self.rows)
        self.label(name)
        self('jmp {@%s}' % name, comment)

    def poll_key(self, into_display=True):
        """Waits for a character in FIFO and reads it."""
        self.label('poll')
        self('in al,{C}', 'слово состояния')
        self('test al,0fh', 'есть символы в FIFO?')
        self('jz {@poll}')
        self('in al,{D}', 'код символа')
        if into_display:
            self('out {D},al', 'в очередной разряд')
        self('jmp {@poll}')


def render_listing(p):
    lines = ['# ' + line for line in p.title.splitlines()]
    if p.breakpoints:
        lines.append('# breakpoint marks, set in program.prg: ' + ' '.join('%03X' % r for r in p.breakpoints))
    if p.interrupt is not None:
        row = p.labels[p.interrupt] if isinstance(p.interrupt, str) else p.interrupt
        lines.append('int %03X' % row)
    lines.append('port %d' % p.port)
    lines += p.tables
    for row, (statement, comment) in enumerate(p.rows):
        if statement or comment:
            text = p.text(statement)
            lines.append('%03X %s' % (row, '%-11s ; %s' % (text, comment) if comment else text))
    return '\n'.join(lines) + '\n'

"""Recorded programs: the display RAM and the command words that work it, the
status byte, the RESET statement, ports and the character and code generators."""
from listing import CLEAR_CODES, HEX_DIGITS, KOI8, LOCKOUT, ROLLOVER, SEG, SENSOR, cw0, h, table_line


def display_left(p):
    """Left entry after a CW6 clear, with auto-increment past the last position."""
    display16 = p.rng.random() < 0.5
    width = 16 if display16 else 8
    p('cli')
    p.cw(cw0(LOCKOUT, display16=display16), 'CW0: ввод слева, %d символов' % width)
    code = p.rng.choice(sorted(CLEAR_CODES))
    p.cw(0xD0 | code, 'CW6: очистка ' + CLEAR_CODES[code])
    p.wait_clear()
    p.cw(0x90, 'CW4: запись с адреса 0, автоинкремент')
    p.show(p.digits(width), 'символы слева направо')
    p.show(p.digits(2), 'по кругу: снова позиции 0 и 1')
    p.halt()
    p.steps = len(p.rows) + 40


def display_right(p):
    """Right entry with 8 and then 16 characters, with and without auto-increment."""
    p('cli')
    p.cw(cw0(LOCKOUT, right=True), 'CW0: ввод справа, 8 символов')
    p.cw(0x90, 'CW4: адрес 0, автоинкремент')
    p.show(p.digits(5), 'символы сдвигаются влево')
    p.cw(cw0(LOCKOUT, display16=True, right=True), 'CW0: ввод справа, 16 символов')
    p.cw(0x80 | p.rng.randrange(16), 'CW4: без автоинкремента')
    p.show(p.digits(3))
    p.halt()
    p.steps = len(p.rows) + 40
    p.report = 'utf8'
    p.listing = True


def display_decoded(p):
    """Decoded scan: four display positions and four scanned keyboard rows."""
    p('cli')
    p.cw(cw0(LOCKOUT, decoded=True), 'CW0: дешифрированное сканирование')
    p.cw(0x90, 'CW4: автоинкремент: 4 позиции по кругу')
    p.show(p.digits(6))
    p.poll_key(into_display=False)
    r, c = p.random_key(4)
    p.key(30, r, c, comment='строка 0..3 сканируется')
    p.key(30, 4 + r, c, comment='строка 4..7 нет')
    p.steps = 110


def cw4_addresses(p):
    """CW4 at several addresses without auto-increment, then with it across position 15."""
    p('cli')
    p.cw(cw0(LOCKOUT, display16=True), 'CW0: 16 символов')
    for _ in range(3):
        address = p.rng.randrange(16)
        p.cw(0x80 | address, 'CW4: адрес %d без автоинкремента' % address)
        p.show(p.digits(1))
        p.show(p.digits(1), 'поверх: адрес тот же')
    address = p.rng.randrange(12, 16)
    p.cw(0x90 | address, 'CW4: с адреса %d, автоинкремент' % address)
    p.show(p.digits(6), 'шесть байт: после 15 снова 0')
    p.halt()
    p.steps = len(p.rows) + 34


def cw3_read_display(p):
    """CW3 reads of the display RAM with and without auto-increment, then CW2 and an empty FIFO."""
    p('cli')
    p.cw(cw0(LOCKOUT), 'CW0: 8 символов')
    p.cw(0x90, 'CW4: запись с адреса 0')
    p.show(p.digits(8))
    p.cw(0x70, 'CW3: чтение с адреса 0, автоинкремент')
    p('mov di,' + str(p.rng.randint(20, 60)))
    p('mov cx,10')
    p.label('read')
    p('in al,{D}')
    p('mov [di],ax')
    p('inc di')
    p('loop {@read}')
    address = p.rng.randrange(8)
    p.cw(0x60 | address, 'CW3: адрес %d без автоинкремента' % address)
    p('in al,{D}')
    p('mov bl,al')
    p('in al,{D}', 'тот же адрес')
    p('mov bh,al')
    p('mov cx,3')
    p('call copy_mozu', 'три чтения подряд')
    p.cw(0x40, 'CW2: снова FIFO')
    p('in al,{D}', 'FIFO пуст: ошибка 21')
    p('in al,{C}', 'чтение слова состояния')
    p.halt()
    p.steps = len(p.rows) + 40


def cw5_blank_inhibit(p):
    """CW5 write inhibits of either nibble and of both, then blanking of A, B and both."""
    p('cli')
    p.cw(cw0(LOCKOUT), 'CW0: 8 символов')
    p.cw(0x90, 'CW4: запись с адреса 0')
    p.show([0xFF] * 4)
    for position, (value, what) in enumerate([(0xA8, 'запрет старшей тетрады'), (0xA4, 'запрет младшей тетрады'),
                                              (0xAC, 'запрет обеих тетрад')]):
        p.cw(value, 'CW5: ' + what)
        p.cw(0x80 | position, 'CW4: поверх FFh')
        p.show([p.rng.randrange(256)])
        p('in al,{C}')
        p('push ax', 'слово состояния в стек')
    p.cw(0xA0, 'CW5: запреты сняты')
    code = p.rng.choice([0x08, 0x0C])
    p.cw(0xC0 | code, 'CW6: только код очистки ' + CLEAR_CODES[code])
    for value in p.rng.sample([0xA1, 0xA2, 0xA3], 3):
        p.cw(value, 'CW5: гашение')
        p('nop')
        p('nop')
    p.cw(0x60, 'CW3: позиция 0 при гашении')
    p('in al,{D}')
    p('mov bl,al')
    p.cw(0xA0, 'CW5: гашение снято')
    p.cw(0x70, 'CW3: гашение ОЗУ не меняет')
    p('mov di,0')
    p('mov cx,4')
    p('call copy_mozu')
    p.halt()
    p.steps = len(p.rows) + 30


def cw6_clear_codes(p):
    """CW6 display clears with each clear code; a write during the clear is lost."""
    p('cli')
    p.cw(cw0(LOCKOUT), 'CW0: 8 символов')
    p('mov di,' + str(p.rng.randint(10, 50)))
    for code in p.rng.sample(sorted(CLEAR_CODES), 4):
        p.cw(0xD0 | code, 'CW6: очистка ' + CLEAR_CODES[code])
        p.cw(0x90, 'CW4: запись во время очистки пропадает')
        p.show([p.rng.randrange(256)])
        p.wait_clear()
        p.cw(0x60 | p.rng.randrange(8), 'CW3: чтение одной позиции')
        p('in al,{D}')
        p('mov [di],ax')
        p('inc di')
    p.halt()
    p.steps = len(p.rows) + 70


def cw6_clear_fifo_all(p):
    """CW6 clears of FIFO and of all, and a CW6 with no clear bit that only shows its code."""
    p('cli')
    p.cw(cw0(LOCKOUT, display16=True), 'CW0: 16 символов')
    p('mov cx,' + str(p.rng.randint(55, 70)))
    p.label('delay')
    p('loop {@delay}', 'клавиши тем временем попадают в FIFO')
    p('in al,{C}')
    p('mov bl,al')
    p.cw(0xC2, 'CW6: очистить FIFO')
    p('in al,{C}')
    p('mov bh,al')
    code = p.rng.choice([0x04, 0x08, 0x0C])
    p.cw(0xC1 | code, 'CW6: очистить все ' + CLEAR_CODES[code])
    p('in al,{C}')
    p('mov dl,al', 'идет очистка')
    p.wait_clear()
    p.cw(0xC0 | (0x0C - code), 'CW6 без битов очистки: код на один шаг')
    p('nop')
    p.halt()
    for i in range(2):
        r, c = p.random_key()
        p.key(4 + 28 * i, r, c)
    p.steps = 180


def status_empty_fifo(p):
    """Status reads after reset and reads of the empty FIFO, by number and through DX."""
    p('in al,{C}', 'после сброса: 10h')
    p('mov bl,al')
    p('in al,{D}', 'FIFO пуст: ошибка 21')
    p('in al,{D}', 'еще раз')
    p('in al,{C}', 'чтение слова состояния')
    p('mov bh,al')
    p('mov dx,' + h(p.port), 'порт через DX')
    p('in al,dx', 'снова ошибка 21')
    p('inc dx')
    p('in al,dx')
    p.halt()
    p.steps = 30


def reset_statement(p):
    """RESET after modes, blanking and a key in FIFO: only the controller starts again."""
    p('cli')
    p.cw(cw0(ROLLOVER, display16=True, right=True), 'CW0: N-клавишное, ввод справа')
    p.cw(0x30 | p.rng.randrange(16), 'CW1')
    p.cw(0xA5, 'CW5: гашение и запрет')
    p.cw(0x90)
    p.show(p.digits(3))
    p('mov ax,' + str(p.rng.randint(300, 9000)))
    p('push ax')
    p('mov cx,30')
    p.label('delay')
    p('loop {@delay}', 'клавиша попадает в FIFO')
    p('reset', 'сброс контроллера: регистры и стек остаются')
    p('in al,{C}')
    p('mov bl,al')
    p.cw(0x70, 'CW3: случайное ОЗУ индикации после сброса')
    p('in al,{D}')
    p('mov dl,al')
    p.halt()
    r, c = p.random_key()
    p.key(20, r, c)
    p.options.append('--no-auto-release')
    p.steps = len(p.rows) + 100


def foreign_ports(p):
    """Other ports than the controller's, ports through DX, CW1 and CW7 in keyboard mode."""
    p('mov al,' + h(p.rng.randrange(256)))
    p('out ' + h(p.port + 2) + ',al', 'чужой порт: контроллер не замечает')
    p('in al,' + h(p.port - 1), 'чужой порт: AL не меняется')
    p('mov dx,' + h(p.port + 1))
    p('mov al,' + h(cw0(LOCKOUT, display16=True, right=True)), 'CW0 через DX')
    p('out dx,al')
    p('dec dx')
    p('mov al,' + h(SEG['7']))
    p('out dx,al')
    p('mov dx,' + str(p.port + 7))
    p('in al,dx')
    p.cw(0x20 | p.rng.randrange(32), 'CW1: делитель только запоминается')
    p.cw(0xE0, 'CW7 в режиме клавиатуры ничего не меняет')
    p.halt()
    p.steps = len(p.rows) + 20


# ---- generators ----------------------------------------------------------


def zg1_koi8(p):
    """Character generator 1 turns КОИ-8 codes into segments; a code not in the table."""
    chars = p.rng.sample(sorted(KOI8), 12)
    p.tables.append(table_line('zg1', [(KOI8[ch], SEG[ch]) for ch in chars[:6]]))
    p.tables.append(table_line('zg1', [(KOI8[ch], SEG[ch]) for ch in chars[6:]]))
    p('cli')
    p.cw(cw0(LOCKOUT), 'CW0: 8 символов')
    p.cw(0xD1, 'CW6: очистить все кодом 00')
    p.wait_clear()
    p.cw(0x90, 'CW4: коды КОИ-8 с адреса 0')
    p.show([KOI8[ch] for ch in chars[:7]], 'коды КОИ-8')
    p.show([0o41], 'кода 41 нет в таблице')
    p.halt()
    p.options += ['--zg', '1']
    p.steps = len(p.rows) + 40


def zg2_keys(p):
    """Character generator 2 shows key codes written with right entry."""
    p.tables.append(table_line('zg2', [(code, SEG[HEX_DIGITS[code % 16]]) for code in range(0, 64, 3)]))
    p('cli')
    p.cw(cw0(LOCKOUT, right=True), 'CW0: ввод справа: коды клавиш')
    p.cw(0x90)
    p.poll_key()
    for i in range(3):
        r, c = p.random_key()
        p.key(6 + 40 * i, r, c)
    p.options += ['--zg', '2']
    p.steps = 140


def zg34_pairs(p):
    """Character generators 3 and 4: two indicator rows from the nibbles, OUTA blanked."""
    p.tables.append(table_line('zg3', [(i, SEG[HEX_DIGITS[i]]) for i in range(16)]))
    p.tables.append(table_line('zg4', [(i, SEG[HEX_DIGITS[15 - i]]) for i in range(16)]))
    p('cli')
    p.cw(cw0(LOCKOUT, display16=True), 'CW0: 16 символов: две линейки')
    p.cw(0x90)
    p.show([p.rng.randrange(256) for _ in range(8)])
    p.cw(0xA2, 'CW5: гашение OUTA')
    p.halt()
    p.options += ['--zg', '3']
    p.steps = len(p.rows) + 40


def kg_keys(p):
    """The code generator turns key codes read from FIFO into segments, with Shift too."""
    p.tables.append(table_line('kg', [(code, SEG[HEX_DIGITS[code % 16]]) for code in range(16)]))
    p.tables.append(table_line('kg', [(code | 0x40, SEG['-']) for code in range(0, 64, 7)]))
    p('cli')
    p.cw(cw0(LOCKOUT), 'CW0: клавиатура через кодогенератор')
    p.cw(0x90)
    p.poll_key()
    p.key(5, 1, p.rng.randrange(8))
    p.event(50, 'shift on')
    r, c = p.random_key()
    p.key(50, r, c)
    p.options.append('--kg')
    p.steps = 110


def kg_sensor(p):
    """The sensor matrix turns the code generator off; back to the keyboard afterwards."""
    p.tables.append(table_line('kg', [(i, 0xF0 | i) for i in range(16)]))
    p.tables.append(table_line('zg1', [(i, SEG[HEX_DIGITS[i]]) for i in range(16)]))
    p('cli')
    p.cw(cw0(SENSOR), 'CW0: матрица датчиков выключает кодогенератор')
    p.cw(0x50)
    p.label('poll')
    p('in al,{C}')
    p('test al,40h')
    p('jz {@poll}')
    p('mov di,' + str(p.rng.randint(60, 90)))
    p('call copy_allmozu')
    p.cw(0xE0, 'CW7')
    p.cw(cw0(LOCKOUT), 'CW0: снова клавиатура')
    p('in al,{D}', 'FIFO пуст: ошибка 21')
    p.cw(0x90)
    p.show([3, 12])
    p.halt()
    p.key(4, p.rng.randrange(8), p.rng.randrange(8))
    p.options += ['--kg', '--zg', '1']
    p.steps = 60


PROGRAMS = [
    display_left, display_right, display_decoded, cw4_addresses, cw3_read_display, cw5_blank_inhibit,
    cw6_clear_codes, cw6_clear_fifo_all, status_empty_fifo, reset_statement, foreign_ports,
    zg1_koi8, zg2_keys, zg34_pairs, kg_keys, kg_sensor,
]

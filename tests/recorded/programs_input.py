"""Recorded programs: the keyboard modes, the sensor matrix, strobed input,
interrupts and a breakpoint."""
from listing import CLEAR_CODES, LOCKOUT, ROLLOVER, SENSOR, STROBED, cw0


def lockout_poll(p):
    """Two-key lockout, 8 characters: polled key codes go to the display; Shift and Ctrl."""
    p('cli', 'прерывания не нужны')
    p.cw(cw0(LOCKOUT), 'CW0: блокировка двух клавиш, 8 символов')
    p.cw(0x20 | p.rng.randrange(32), 'CW1: делитель')
    code = p.rng.choice(sorted(CLEAR_CODES))
    p.cw(0xD0 | code, 'CW6: очистить ОЗУ индикации ' + CLEAR_CODES[code])
    p.wait_clear()
    p.cw(0x90, 'CW4: запись с адреса 0, автоинкремент')
    p.poll_key()
    step = 30
    for i in range(4):
        r, c = p.random_key()
        if i == 1:
            p.event(step, 'shift on', 'код с Shift')
        if i == 2:
            p.event(step, 'ctrl on', 'код с Ctrl')
        p.key(step, r, c)
        step += p.rng.randint(45, 60)
    p.steps = step + 20
    p.report = 'dos'
    p.listing = True


def lockout_two_keys(p):
    """Two-key lockout with two keys held at once, without auto-release: the one left repeats."""
    p('cli')
    p.cw(cw0(LOCKOUT, display16=True), 'CW0: блокировка, 16 символов')
    p('mov di,' + str(p.rng.randint(10, 90)), 'коды клавиш в ОЗУ с этого адреса')
    p.label('poll')
    p('in al,{C}')
    p('test al,0fh')
    p('jz {@poll}')
    p('in al,{D}')
    p('mov ah,0')
    p('mov [di],ax', 'код в ОЗУ')
    p('inc di')
    p('jmp {@poll}')
    (r1, c1), (r2, c2) = p.random_key(), p.random_key()
    while (r2, c2) == (r1, c1):
        r2, c2 = p.random_key()
    p.key(8, r1, c1, comment='две клавиши сразу: ни одна не вводится')
    p.key(8, r2, c2)
    p.key(70, r2, c2, False, 'вторая отпущена: первая вводится и повторяется')
    p.key(170, r1, c1, False)
    p.options.append('--no-auto-release')
    p.steps = 220


def rollover_interrupt(p):
    """N-key rollover, 16 characters: three keys at once read by an interrupt routine."""
    p.cw(cw0(ROLLOVER, display16=True), 'CW0: N-клавишное нажатие, 16 символов')
    p.cw(0x40, 'CW2: чтение FIFO')
    p('mov si,' + str(p.rng.randint(200, 400)))
    p('sti', 'прерывания разрешены')
    p.halt('ждём прерывания')
    p.org(p.rng.randint(0x20, 0x40))
    p.label('int')
    p.interrupt = 'int'
    p('in al,{D}', 'ППОП: код клавиши')
    p('mov ah,0')
    p('mov [si],ax')
    p('inc si')
    p('in al,{C}')
    p('test al,0fh', 'еще символы?')
    p('jnz {@int}')
    p('iret')
    keys = set()
    while len(keys) < 3:
        keys.add(p.random_key())
    for r, c in sorted(keys):
        p.key(12, r, c, comment='три клавиши сразу' if not p.events else '')
    r, c = p.random_key()
    p.key(110, r, c, comment='еще одна позже')
    p.steps = 190


def rollover_special_error(p):
    """N-key rollover in the special error mode (CW7): two keys are an error, CW6 clears FIFO."""
    p('cli')
    p.cw(cw0(ROLLOVER), 'CW0: N-клавишное нажатие')
    p.cw(0xF0, 'CW7: режим специальной ошибки')
    p.label('poll')
    p('in al,{C}')
    p('mov bl,al', 'слово состояния в BL')
    p('test al,40h', 'ошибка: нажато несколько клавиш?')
    p('jz {@read}')
    p.cw(0xC2, 'CW6: очистить FIFO')
    p('inc dx', 'число ошибок')
    p('jmp {@poll}')
    p.label('read')
    p('test bl,0fh')
    p('jz {@poll}')
    p('in al,{D}')
    p('mov cl,al', 'последний код')
    p('jmp {@poll}')
    r1, c1 = p.random_key()
    r2, c2 = (r1 + 3) % 8, (c1 + 5) % 8
    p.key(6, r1, c1, comment='две клавиши: ошибка')
    p.key(6, r2, c2)
    p.key(50, r1, c1, False, 'обе отпущены')
    p.key(50, r2, c2, False)
    r, c = p.random_key()
    p.key(90, r, c, comment='одна клавиша')
    p.steps = 160


def held_key_fifo_full(p):
    """A key held with Shift and without auto-release fills FIFO; the ninth code is lost."""
    p('cli')
    p.cw(cw0(LOCKOUT), 'CW0: блокировка двух клавиш')
    p.label('loop')
    p('in al,{C}', 'FIFO не читаем: он заполняется')
    p('mov bl,al')
    p('jmp {@loop}')
    r, c = p.random_key()
    p.event(4, 'shift on')
    p.key(4, r, c, comment='клавиша удерживается')
    p.options.append('--no-auto-release')
    p.steps = 260


def sensor_autoincrement(p):
    """Sensor matrix: an interrupt routine copies the sensor RAM (CW2 with auto-increment) and ends with CW7."""
    display16 = p.rng.random() < 0.5
    p.cw(cw0(SENSOR, display16=display16), 'CW0: матрица датчиков')
    p.cw(0x50, 'CW2: ОЗУ датчиков с адреса 0, автоинкремент')
    p('mov bx,0', 'число прерываний')
    p.halt('ждём прерывания')
    p.org(p.rng.randint(0x10, 0x30))
    p.label('int')
    p.interrupt = 'int'
    p('mov di,' + str(p.rng.randint(8, 40)), 'ППОП: строки датчиков в ОЗУ')
    p('call copy_allmozu')
    p('inc bx')
    p.cw(0xE0, 'CW7: конец прерывания')
    p('iret')
    for i in range(3):
        r, c = p.random_key()
        p.key(5 + 40 * i, r, c, comment='замкнуть датчик')
    p.key(5 + 40 * 3, r, c, False, 'разомкнуть последний')
    p.steps = 190


def sensor_read_rows(p):
    """Sensor matrix polled through the status byte; rows read without auto-increment."""
    p('cli')
    p.cw(cw0(SENSOR, decoded=p.rng.random() < 0.5), 'CW0: матрица датчиков')
    p.label('poll')
    p('in al,{C}')
    p('test al,40h', 'есть изменения?')
    p('jz {@poll}')
    row = p.rng.randrange(4)
    p.cw(0x40 | row, 'CW2: строка %d без автоинкремента' % row)
    p('in al,{D}', 'чтение завершает прерывание')
    p('mov [%d],ax' % (50 + row))
    p('in al,{D}')
    p('mov dl,al')
    p('jmp {@poll}')
    for i in range(3):
        p.key(4 + 35 * i, row if i != 1 else (row + 1) % 4, p.rng.randrange(8))
    p.steps = 150


def strobed_octal(p):
    """Strobed input of octal numbers read by an interrupt routine; digits 8 and 9 are dropped."""
    p.cw(cw0(STROBED), 'CW0: ввод по стробу')
    p.cw(0x40, 'CW2: чтение FIFO')
    p('mov di,' + str(p.rng.randint(100, 300)))
    p.halt('ждём строба')
    p.org(p.rng.randint(0x08, 0x18))
    p.label('int')
    p.interrupt = 'int'
    p('in al,{D}', 'ППОП: байт из FIFO')
    p('mov [di],ax')
    p('inc di')
    p('iret')
    step = 10
    for _ in range(4):
        p.event(step, 'octal %o' % p.rng.randrange(256))
        p.event(step, 'strobe')
        step += p.rng.randint(12, 25)
    p.event(step, 'octal 1289', 'цифры 8 и 9 не принимаются')
    p.event(step, 'strobe')
    p.event(step + 15, 'octal', 'пустое поле')
    p.event(step + 15, 'strobe')
    p.steps = step + 35


def strobed_too_big(p):
    """Strobed input: an octal number above 377 stops the run with an error."""
    p('cli')
    p.cw(cw0(STROBED), 'CW0: ввод по стробу')
    p.poll_key(into_display=False)
    p.event(5, 'octal %o' % p.rng.randrange(256))
    p.event(5, 'strobe')
    p.event(30, 'octal %o' % p.rng.randint(0o400, 0o777), 'больше 377: ошибка')
    p.event(30, 'strobe')
    p.steps = 80


def strobed_matrix(p):
    """Strobed input from the matrix row (octal entry off), strobed through the ^STB box."""
    p('cli')
    p.cw(cw0(STROBED, display16=True), 'CW0: ввод по стробу, 16 символов')
    p.cw(0x90, 'CW4: запись с адреса 0')
    p.poll_key()
    step = 6
    pressed = set()
    for _ in range(3):
        for col in p.rng.sample(range(8), 2):
            p.key(step, 0, col, col not in pressed, 'столбцы строки 0 дают биты байта')
            pressed ^= {col}
        p.event(step + 1, 'ctrl on', '^STB отмечен')
        p.event(step + 3, 'ctrl off', 'снят: строб')
        step += 20
    p.options.append('--no-octal-strobe')
    p.steps = step + 10


def strobed_fifo_full(p):
    """Ten strobes without reading: FIFO full and a strobe waiting, then eleven reads, the last of an empty FIFO."""
    p('cli')
    p.cw(cw0(STROBED), 'CW0: ввод по стробу')
    p('mov cx,' + str(p.rng.randint(60, 80)))
    p.label('delay')
    p('loop {@delay}', 'пока FIFO наполняется')
    p('in al,{C}', 'FIFO полон: 28h')
    p('mov bl,al')
    p('mov cx,11')
    p.label('read')
    p('in al,{D}', 'одиннадцатое чтение: ошибка 21')
    p('push ax')
    p('loop {@read}')
    p('in al,{C}')
    p.halt()
    for i in range(10):
        p.event(3 + 5 * i, 'octal %o' % p.rng.randrange(256))
        p.event(3 + 5 * i, 'strobe')
    p.steps = 120


# ---- interrupts and breakpoints ------------------------------------------


def interrupt_intcall(p):
    """INTCALL as a statement while interrupts are off, then STI lets the pending INT in."""
    p.cw(cw0(LOCKOUT), 'CW0: блокировка')
    p('cli', 'клавиша ждет в FIFO, прерывания нет')
    p('mov cx,' + str(p.rng.randint(40, 50)))
    p.label('delay')
    p('loop {@delay}')
    p('intcall', 'вход в ППОП как команда')
    p('sti', 'теперь INT принимается')
    p.halt()
    p.org(p.rng.randint(0x20, 0x30))
    p.label('int')
    p.interrupt = 'int'
    p('inc dx', 'ППОП: число входов')
    p('cmp dx,1')
    p('jne {@key}')
    p('pop ax', 'первый вход — от INTCALL: слово флагов')
    p('pop cx', 'адрес возврата')
    p('inc cx', 'вернуться после INTCALL')
    p('push cx')
    p('push ax')
    p.label('key')
    p('in al,{C}')
    p('test al,0fh')
    p('jz {@ret}')
    p('in al,{D}')
    p('mov [dx],ax')
    p.label('ret')
    p('iret')
    r, c = p.random_key()
    p.key(6, r, c)
    r, c = p.random_key()
    p.key(130, r, c, comment='вторая клавиша — по прерыванию')
    p.steps = 180


def interrupt_empty_routine(p):
    """An interrupt with no routine written at the default address: an empty row."""
    p.cw(cw0(LOCKOUT), 'CW0: блокировка')
    p('sti')
    p.halt('ППОП не написана: адрес по умолчанию 064')
    r, c = p.random_key()
    p.key(3, r, c)
    p.steps = 60


def interrupt_beyond_rows(p):
    """An interrupt routine address beyond the last row of the program."""
    p.interrupt = 0x1F5
    p.cw(cw0(STROBED), 'CW0: ввод по стробу')
    p.halt('адрес ППОП за последней строкой')
    p.event(4, 'octal %o' % p.rng.randrange(256))
    p.event(4, 'strobe')
    p.steps = 40


def breakpoint_stop(p):
    """A loop followed by a row with a breakpoint mark: the run stops there."""
    p('mov cx,' + str(p.rng.randint(5, 12)))
    p.label('loop')
    p('add ax,cx')
    p('loop {@loop}')
    p('mov [10],ax')
    p.label('stop')
    p('nop', 'точка останова')
    p('mov bx,ax')
    p.breakpoints.append(p.labels['stop'])
    p.steps = 500
    p.report = ''
    p.listing = True


PROGRAMS = [
    lockout_poll, lockout_two_keys, rollover_interrupt, rollover_special_error, held_key_fifo_full,
    sensor_autoincrement, sensor_read_rows, strobed_octal, strobed_too_big, strobed_matrix,
    strobed_fifo_full, interrupt_intcall, interrupt_empty_routine, interrupt_beyond_rows, breakpoint_stop,
]

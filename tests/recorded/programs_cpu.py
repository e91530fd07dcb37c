"""Recorded programs: the processor's statements, the stack and the errors
that stop a run."""
from listing import h


def arithmetic(p):
    """ADD, SUB, INC, DEC on words, bytes and cells; numbers in every base, a negative one."""
    p('mov ax,' + str(p.rng.randrange(1, 65536)))
    p('MOV BX , ' + h(p.rng.randrange(1, 256)), 'пробелы и большие буквы')
    p('add ax,bx')
    p('sub bl,' + str(p.rng.randrange(256)))
    p('mov cx,-' + str(p.rng.randint(1, 30000)), 'отрицательное число')
    p('add cx,ax')
    p('mov al,0ffh')
    p('inc al', 'AL = 0, но ZF = 0')
    p('dec al')
    p('mov dh,' + '{0:b}b'.format(p.rng.randrange(256)))
    p('mov dl,' + '{0:o}o'.format(p.rng.randrange(256)))
    p('mov si,' + str(p.rng.randint(10, 100)))
    p('mov [si],' + str(p.rng.randrange(256, 65536)), 'число в ячейку')
    p('add [si],ax', 'результат в две ячейки')
    p('add [si+1],' + str(p.rng.randrange(1, 255)))
    p('inc [si]')
    p('sub [si],dl')
    p('mov di,12345h', 'остаются 4 цифры')
    p('cmp ax,bx')
    p('sub ax,ax')
    p.halt()
    p.steps = len(p.rows) + 5


def logic_shifts(p):
    """AND, OR, XOR, NOT, TEST and the four shifts on words and bytes."""
    p('mov ax,' + h(p.rng.randrange(65536)))
    p('mov bx,ax')
    p('and ax,' + h(p.rng.randrange(65536)))
    p('or bl,' + h(p.rng.randrange(256)))
    p('xor bh,' + h(p.rng.randrange(256)))
    p('not cx')
    p('mov dx,' + h(p.rng.randrange(65536)))
    for op in p.rng.sample(['shl', 'shr', 'rol', 'ror'], 4):
        p('%s dx,%d' % (op, p.rng.randint(1, 17)))
        p('%s dl,%d' % (op, p.rng.randint(1, 9)))
    p('mov cl,3')
    p('shl al,cl', 'число сдвигов — только число')
    p('test ax,' + h(p.rng.randrange(65536)))
    p('xor si,si', 'в SI не записывается')
    p('and [5],ax', 'ячейка — ничего не делает')
    p('xor ax,ax')
    p.halt()
    p.steps = len(p.rows) + 5


def compare_jumps(p):
    """The largest and smallest of an array through CMP and every conditional jump."""
    values = [p.rng.randrange(1000) for _ in range(6)]
    p('mov bx,' + str(p.rng.randint(100, 200)), 'массив в ОЗУ')
    for i, v in enumerate(values):
        p('mov [bx+%d],%d' % (i, v))
    p('mov si,0')
    p('mov ax,0', 'максимум')
    p('mov dx,-1', 'минимум')
    p.label('next')
    p('mov cx,[bx+si]')
    p('cmp cx,ax')
    p('jna {@notmax}')
    p('mov ax,cx')
    p.label('notmax')
    p('cmp cx,dx')
    p('jnb {@notmin}')
    p('mov dx,cx')
    p.label('notmin')
    p('cmp cx,' + str(values[2]))
    p('jne {@noteq}')
    p('inc di', 'найдено равное')
    p.label('noteq')
    p('jc {@next}', 'неизвестный переход: ничего не делает')
    p('inc si')
    p('cmp si,%d' % len(values))
    p('jb {@next}')
    p('cmp ax,dx')
    p('ja {@done}')
    p('nop')
    p.label('done')
    p('je {@done}', 'не равны: дальше')
    p.halt()
    p.steps = 100


def loops_calls(p):
    """Nested LOOPs, CALL by row and by register, PUSH ALL and POP ALL, PUSHF and POPF."""
    p('mov cx,' + str(p.rng.randint(3, 6)))
    p.label('outer')
    p('push cx')
    p('mov cx,' + str(p.rng.randint(2, 4)))
    p.label('inner')
    p('call {@sub}')
    p('loop {@inner}')
    p('pop cx')
    p('loop {@outer}')
    p('mov bx,{@reg}', 'адрес подпрограммы')
    p('call bx', 'подпрограмма по адресу в регистре')
    p('pushf')
    p('pop dx', 'слово флагов')
    p.halt()
    p.org(len(p.rows) + p.rng.randint(1, 5))
    p.label('sub')
    p('push all', 'сохранить регистры')
    p('add si,cx')
    p('mov ax,si')
    p('mov [si],ax')
    p('pop all')
    p('inc si')
    p('ret')
    p.label('reg')
    p('mov ax,' + str(p.rng.randrange(65536)))
    p('push ax')
    p('popf', 'флаги не восстанавливаются')
    p('ret')
    p.steps = 160


def memory_addressing(p):
    """Cells through [bx+si], [bx+N], [si-N], [[bx]], [al] and XLAT."""
    base = p.rng.randint(100, 400)
    p('mov bx,' + str(base))
    p('mov si,' + str(p.rng.randint(1, 9)))
    p('mov di,' + str(p.rng.randint(10, 40)))
    p('mov ax,' + h(p.rng.randrange(65536)))
    p('mov [bx],' + str(base + 7), 'адрес в ячейке')
    p('mov [bx+si],ax')
    p('mov [bx+7],' + h(p.rng.randrange(256)))
    p('mov cl,[bx+si]', 'младший байт ячейки')
    p('mov dx,[[bx]]', 'ячейка по адресу из ячейки')
    p('mov [di+si],dx')
    p('mov [si-1],cx')
    p('mov [bx+5ah],ax')
    p('mov al,7')
    p('xlat', 'AL := [BX + AL]')
    p('mov [al],bx')
    p('mov ax,[' + str(p.rng.randint(2047, 3069)) + ']', 'читать можно и выше 2046')
    p.halt()
    p.steps = len(p.rows) + 5


def builtins(p):
    """The built-in procedures called by name."""
    p('mov ax,' + str(p.rng.randint(100, 65535)))
    p('mov di,' + str(p.rng.randint(20, 60)))
    p('call inttostr', 'цифры AX в ячейки')
    p('mov si,di')
    p('mov di,' + str(p.rng.randint(100, 140)))
    p('call copy_ozu')
    p('mov [300],' + h(p.rng.randrange(65536)))
    p('mov [301],' + h(p.rng.randrange(65536)))
    p('mov di,300')
    p('mov si,301')
    p('call comps', 'различающиеся биты')
    p('mov di,' + str(p.rng.randint(20, 60)))
    p('mov si,' + str(p.rng.randint(100, 140)))
    p('mov cx,4')
    p('mov bx,1')
    p('call compare')
    p('mov ax,' + h(p.rng.randrange(65536)))
    p('call get_kol_dat')
    p('call beep')
    p('mov di,' + str(p.rng.randint(100, 140)))
    p('mov cx,2')
    p('call clearmem')
    p('call Compare', 'регистр букв не важен')
    p.halt()
    p.steps = len(p.rows) + 5


def stack_overflow(p):
    """PUSH ALL in a loop until the stack overflows."""
    p('mov ax,' + str(p.rng.randrange(65536)))
    p.label('again')
    p('push all', 'семь слов за раз')
    p('inc ax')
    p('jmp {@again}', 'до переполнения: ошибка 15')
    p.steps = 200


def stack_empty(p):
    """One POP more than the PUSHes."""
    p('mov ax,' + str(p.rng.randrange(65536)))
    p('push ax')
    p('push ' + h(p.rng.randrange(65536)))
    p('pop bx')
    p('pop cx')
    p('pop dx', 'стек пуст: ошибка 16')
    p('nop')
    p.steps = 20


def empty_row(p):
    """A jump to a row without a statement."""
    p('mov cx,' + str(p.rng.randint(2, 5)))
    p.label('loop')
    p('dec cx')
    p('jnz {@loop}')
    p('jmp ' + str(p.rng.randint(10, 40)), 'пустая строка: ошибка 9')
    p.steps = 30


# the statements that stop a run with an error, one program each
ERRORS = [
    (1, 'mov al,{big}', 'число больше 255 в байт'),
    (2, 'mov ax,098o', 'восьмеричное с цифрой 9'),
    (3, 'mov ax,[ax+1]', 'неверная пара регистров'),
    (4, 'mov [bx],[si]', 'память в память'),
    (5, 'mov ax,[3070]', 'за границей ОЗУ'),
    (6, 'mov [2047],ax', 'ячейка только для чтения'),
    (7, 'in ax,{D}', 'ввод не в AL'),
    (8, 'mov al,di', 'байт и слово'),
    (10, 'movax,5', 'нет пробела после мнемоники'),
    (11, 'add 5,al', 'число приемником'),
    (17, 'call clearmem', 'DI + CX за границей ОЗУ'),
    (19, 'mov 21h,al', 'число приемником пересылки'),
    (20, 'test al', 'один операнд'),
]


def error_program(code, statement, comment):
    def build(p):
        p('mov ax,' + str(p.rng.randrange(65536)))
        p('mov bx,' + str(p.rng.randint(1, 2000)))
        p('mov cx,' + str(p.rng.randint(3, 9)))
        p.label('loop')
        p('inc si')
        p('loop {@loop}')
        p('mov di,3060')
        p('mov cx,' + str(p.rng.randint(10, 40)))
        p(statement.replace('{big}', str(p.rng.randint(256, 65535))), comment)
        p('nop', 'не выполняется')
        p.steps = 100
    build.__name__ = 'error_%02d' % code
    build.__doc__ = 'A loop, then a statement that stops the run with error %d.' % code
    return build


PROGRAMS = [
    arithmetic, logic_shifts, compare_jumps, loops_calls, memory_addressing, builtins,
    stack_overflow, stack_empty, empty_row,
] + [error_program(*e) for e in ERRORS]

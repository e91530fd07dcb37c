#!/usr/bin/env python3
"""Writes the recorded ravx-run cases: for every program of programs_*.py a
folder tests/recorded/NAME with its listing (program.lst), its events script
and its ravx-run options (args). With --build BUILD_DIR it also turns each
listing into program.prg (and firmware.dmp when it fills a generator) with
that build's tasktool, marks the breakpoint rows, and records the build's
ravx-run outputs as the expected files (run_recorded.cmake -DRECORD=ON).

    python3 tests/recorded/make_programs.py --build BUILD_DIR

The programs come from a fixed seed: the same listings on every run.
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # no __pycache__ among the cases

from listing import Program, render_listing  # noqa: E402
from programs_cpu import PROGRAMS as CPU  # noqa: E402
from programs_display import PROGRAMS as DISPLAY  # noqa: E402
from programs_input import PROGRAMS as INPUT  # noqa: E402

SEED = 8279
PROGRAMS = INPUT + DISPLAY + CPU
# changes to the report options' defaults, taken in turn by the cases
REPORT_OPTIONS = ['', 'no-zg,no-kg', 'dos', 'no-ozu', 'utf8', 'no-ozui,no-mozu', 'no-cw',
                  'utf8,no-zg,no-kg,no-ozu', 'dos,no-mozu,no-cw']
BREAKPOINT_MARK = b'\x01'


def build_case(index, build):
    rng = random.Random('%d:%s' % (SEED, build.__name__))
    p = Program(rng, build.__doc__.strip())
    build(p)
    args = ['--seed', str(rng.randint(1, 99999)), '--steps', str(p.steps)] + p.options
    report = p.report if p.report is not None else REPORT_OPTIONS[index % len(REPORT_OPTIONS)]
    if report:
        args += ['--report-options', report]
    return p, args


def write_case(folder, p, args):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, 'program.lst'), 'w', encoding='utf-8') as f:
        f.write(render_listing(p))
    with open(os.path.join(folder, 'args'), 'w') as f:
        f.write(' '.join(args) + '\n')
    events = os.path.join(folder, 'events')
    if p.events:
        with open(events, 'w', encoding='utf-8') as f:
            for step, action, comment in sorted(p.events, key=lambda e: e[0]):
                f.write('%d %s%s\n' % (step, action, '  # ' + comment if comment else ''))
    elif os.path.exists(events):
        os.remove(events)


def mark_breakpoints(prg, rows):
    with open(prg, 'rb') as f:
        lines = f.read().split(b'\r\n')
    for row in rows:
        lines[2 + 2 * row] += BREAKPOINT_MARK  # the row's statement line
    with open(prg, 'wb') as f:
        f.write(b'\r\n'.join(lines))


def record_case(folder, p, build_dir):
    prg = os.path.join(folder, 'program.prg')
    dmp = os.path.join(folder, 'firmware.dmp')
    command = [os.path.join(build_dir, 'tests', 'tasktool'), 'prg', os.path.join(folder, 'program.lst'), prg]
    if p.tables:
        command.append(dmp)
    elif os.path.exists(dmp):
        os.remove(dmp)
    subprocess.run(command, check=True)
    mark_breakpoints(prg, p.breakpoints)
    for name in os.listdir(folder):
        if name.startswith('expected.'):
            os.remove(os.path.join(folder, name))
    with tempfile.TemporaryDirectory() as out:
        subprocess.run(['cmake', '-DRUNNER=' + os.path.join(build_dir, 'ravx-run'), '-DCASE_DIR=' + folder,
                        '-DOUT_DIR=' + out, '-DRECORD=ON', '-DLISTING=' + ('ON' if p.listing else 'OFF'),
                        '-P', os.path.join(HERE, 'run_recorded.cmake')], check=True)


def registered_cases():
    """The case names that recorded.cmake registers as tests."""
    with open(os.path.join(HERE, 'recorded.cmake')) as f:
        block = re.search(r'set\(recorded_cases(.*?)\)', f.read(), re.S).group(1)
    return block.split()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--build', help='a build with -DRAVX_TESTS=ON whose outputs are recorded')
    options = parser.parse_args()
    names = [b.__name__ for b in PROGRAMS]
    assert len(set(names)) == len(names), 'two programs of one name'
    if registered_cases() != names:
        sys.exit('recorded.cmake must list the cases in this order:\n  ' + ' '.join(names))
    for name in os.listdir(HERE):  # cases of programs that are gone
        if os.path.isfile(os.path.join(HERE, name, 'program.lst')) and name not in names:
            shutil.rmtree(os.path.join(HERE, name))
    for index, build in enumerate(PROGRAMS):
        folder = os.path.join(HERE, build.__name__)
        p, args = build_case(index, build)
        write_case(folder, p, args)
        if options.build:
            record_case(folder, p, os.path.abspath(options.build))
    print('%d cases' % len(PROGRAMS))


if __name__ == '__main__':
    main()

#!/usr/bin/env python3
"""A long run of the demo under the sanitizers: a replay file drives it
through every screen again and again (the title, the options with the list
of levels, its scroll bar and the name field, a level played and left, the
editor), and the process's memory is sampled as it goes. The run passes when
the engine ends normally with no sanitizer or leak report, writes nothing to
error.log, and the peak memory of the last 1,000 frames lies within the
allowed growth of the peak of frames 1,000 to 2,000.

    python3 tools/soak.py [--engine build/test/vorlo] [--frames 10000]

The replay runs twice, both times under AddressSanitizer with leak checking
and UndefinedBehaviorSanitizer. The first run keeps the sanitizer's defaults
(a large quarantine of freed blocks, so a late use of freed memory is
caught). The second turns the quarantine off and samples the resident set of
the engine process from /proc each time the replay prints a mark (every 50
frames): with a quarantine the resident set climbs as the quarantine fills,
over thousands of frames here, and follows the sanitizer rather than what the
engine holds.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading

MARK_EVERY = 50


def cycle(t):
    """One pass through the screens from tick t; returns the events and the
    tick after them."""
    n = t // 300
    level_y = 310 + 9 * (n % 4)      # one of the first rows of the level list
    events = [
        # The title's options button, the list scrolled by its lower button,
        # a level chosen, a letter typed into the name and taken back, BACK.
        (0, 'move 576 32'), (1, 'press MOUSE1'),
        (4, 'move 437 342'), (5, 'down MOUSE1'), (9, 'up MOUSE1'),
        (10, 'move 437 312'), (11, 'down MOUSE1'), (15, 'up MOUSE1'),
        (16, 'move 300 %d' % level_y), (17, 'press MOUSE1'),
        (20, 'move 440 276'), (21, 'press MOUSE1'),
        (23, 'type x'), (26, 'press BACKSPACE'),
        (28, 'move 320 416'), (29, 'press MOUSE1'),
        # A level: run right into the blob, jump, run back, leave.
        (32, 'press SPACE'),
        (36, 'down RIGHTARROW'), (120, 'up RIGHTARROW'),
        (122, 'press UPARROW'), (126, 'down LEFTARROW'), (170, 'up LEFTARROW'),
        (172, 'press DOWNARROW'), (180, 'press ESCAPE'),
        # The editor on the title screen: open, pick twice, lock, close.
        (184, 'move 320 336'), (185, 'down LEFTCONTROL'), (186, 'press E'), (188, 'up LEFTCONTROL'),
        (190, 'press MOUSE1'), (193, 'press MOUSE1'), (196, 'press SPACE'), (199, 'press SPACE'),
        (202, 'press ESCAPE'),
        (206, 'move 600 460'),
    ]
    return [(t + dt, what) for dt, what in events], t + 300


def replay(frames):
    lines = []
    t = 2
    while t + 300 < frames:
        events, t = cycle(t)
        lines += ['%d %s' % e for e in events]
    lines.append('1 command log debug on')
    for mark in range(MARK_EVERY, frames + 1, MARK_EVERY):
        lines.append('%d command cvarlist framerate' % mark)
    lines.sort(key=lambda line: int(line.split()[0]))
    return '\n'.join(lines) + '\n'


def resident_kb(pid):
    try:
        with open('/proc/%d/status' % pid) as f:
            for line in f:
                if line.startswith('VmRSS:'):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    parser = argparse.ArgumentParser(description='Soak the demo under the sanitizers.')
    parser.add_argument('--engine', default=os.path.join(root, 'build/test/vorlo'))
    parser.add_argument('--frames', type=int, default=10000)
    parser.add_argument('--growth', type=float, default=0.01, help='allowed growth of the peak (0.01 = 1%%)')
    args = parser.parse_args()
    if args.frames < 3000:
        sys.exit('soak: at least 3000 frames are needed')

    work = tempfile.mkdtemp(prefix='vorlo_soak_')
    replay_file = os.path.join(work, 'soak.txt')
    with open(replay_file, 'w') as f:
        f.write(replay(args.frames))

    def run(name, asan_options):
        """One run of the replay on a fresh copy of the demo: exit status,
        memory samples, sanitizer reports, error.log, screen visits."""
        game = os.path.join(work, name)
        shutil.copytree(os.path.join(root, 'games/demo'), game)
        for log in ('error.log', 'boot.log'):
            if os.path.exists(os.path.join(game, log)):
                os.remove(os.path.join(game, log))
        env = dict(os.environ)
        env['ASAN_OPTIONS'] = 'abort_on_error=0:detect_leaks=1:' + asan_options
        env['LSAN_OPTIONS'] = 'suppressions=' + os.path.join(root, 'tests/lsan.supp')
        env['UBSAN_OPTIONS'] = 'print_stacktrace=1:halt_on_error=1'
        engine = subprocess.Popen([args.engine, '--headless', '--console', '--frames', str(args.frames),
                                   '--input', replay_file, game],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        errors = []
        threading.Thread(target=lambda: errors.extend(engine.stderr.read().decode(errors='replace').splitlines()),
                         daemon=True).start()
        samples = []    # (frame, kB)
        for raw in engine.stdout:
            line = raw.decode(errors='replace')
            if line.split()[1:2] == ['framerate']:
                kb = resident_kb(engine.pid)
                if kb is not None:
                    samples.append(((len(samples) + 1) * MARK_EVERY, kb))
        status = engine.wait()
        reports = [e for e in errors if 'Sanitizer' in e or 'runtime error' in e]
        error_log = ''
        if os.path.exists(os.path.join(game, 'error.log')):
            with open(os.path.join(game, 'error.log'), errors='replace') as f:
                error_log = f.read()

        def count(log, text):
            path = os.path.join(game, log)
            if not os.path.exists(path):
                return 0
            with open(path, errors='replace') as f:
                return sum(text in line for line in f)

        visits = (count('boot.log', 'Demo: options for'), count('boot.log', 'Demo: the level begins'),
                  count('boot.log', 'Demo: back to the title'), count('debug.log', 'Activating Editor.'))
        print('soak: %s run: %d frames, exit status %d, sanitizer reports: %d, error.log: %d bytes'
              % (name, args.frames, status, len(reports), len(error_log)))
        print('soak: %s run: options shown %d times, levels opened %d and left %d times, editor opened %d times'
              % ((name,) + visits))
        for line in reports[:20]:
            print('  ' + line)
        clean = status == 0 and not reports and not error_log and min(visits) > 0
        return clean, samples

    checks_clean, _ = run('checks', 'malloc_context_size=10')
    memory_clean, samples = run('memory', 'quarantine_size_mb=0:malloc_context_size=10')

    def peak(first, last):
        values = [kb for frame, kb in samples if first < frame <= last]
        return max(values) if values else 0

    early = peak(1000, 2000)
    late = peak(args.frames - 1000, args.frames)
    growth = (late - early) / early if early else float('inf')
    print('soak: memory run: %d samples; resident set (frame:kB) %s' % (
        len(samples), ' '.join('%d:%d' % s for s in samples[9::10])))
    print('soak: peak resident set, frames 1000-2000: %d kB; last 1000 frames: %d kB; growth %+.2f%%'
          % (early, late, growth * 100))
    ok = checks_clean and memory_clean and growth <= args.growth
    if ok:
        shutil.rmtree(work)
        print('soak: passed')
    else:
        print('soak: FAILED (the games and their logs are kept in %s)' % work)
    sys.exit(0 if ok else 1)


if __name__ == '__main__':
    main()

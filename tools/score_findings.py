#!/usr/bin/env python3
"""Scores spectrum-render's findings against the labelled corpus.

    tools/score_findings.py [--spectrum-render PATH] [--keep DIR] [-j N]
                            [--min-precision P] [--min-recall R]

Writes the corpus (tests/corpus/make_corpus.py) into a temporary folder,
or DIR with --keep (the pictures stay in DIR/out), renders it in one run
of spectrum-render with --json, and scores the findings of each file
against its labels:

- a label is found by a finding of its kind on its leg (the finding's
  "leg"; "" for the whole item) starting within 1 s of its "at", of its
  severity or above: its "severity" or its kind's (SEVERITIES); such a
  finding of a lower severity leaves it missed, and is no false alarm;
- every finding but kinds "quality" and "DTMF" is scored: one matched by
  no label is a false alarm, and so is a second finding of one labelled
  episode; the further episodes a finding says it leaves out ("more")
  count as that many false alarms, as no label is matched to them;
- an ordinary conversation must have no finding above "info"; a finding
  without a "severity" counts as above unless it is of kind "quality" or
  "DTMF".

Prints a table per kind, precision and recall, the findings above info
on ordinary conversations, and every miss (with the severity of a
finding too mild for it) and false alarm. Exit status 0 when the run
passes (passed()): precision and recall reach --min-precision and
--min-recall (both 1.0 by default), no ordinary conversation has a
finding above info and every file rendered; 1 otherwise; 2 when the
corpus could not be made or spectrum-render not run.
"""
import argparse
import collections
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
MAKE_CORPUS = os.path.join(ROOT, 'tests', 'corpus', 'make_corpus.py')
TOLERANCE = 1.0
UNSCORED = ('quality', 'DTMF')
RANKS = {'info': 0, 'warning': 1, 'fault': 2}
# The least severity a finding must have to find a label of its kind.
SEVERITIES = {
    'one-way audio': 'fault',
    'dead air': 'warning', 'loss': 'warning', 'late packets': 'warning', 'high jitter': 'warning',
    'clipping': 'warning',
    'hold': 'info', 'NAT': 'info', 'tone': 'info', 'DTMF rejected': 'info',
}


def arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--spectrum-render', default=os.path.join(ROOT, 'build', 'bin', 'spectrum-render'))
    parser.add_argument('--keep', metavar='DIR', help='write the corpus and the pictures here and keep them')
    parser.add_argument('-j', '--jobs', type=int, default=len(os.sched_getaffinity(0)))
    parser.add_argument('--min-precision', type=float, default=1.0)
    parser.add_argument('--min-recall', type=float, default=1.0)
    return parser.parse_args(argv)


def make_corpus(folder):
    subprocess.run([sys.executable, MAKE_CORPUS, folder], check=True)
    with open(os.path.join(folder, 'labels.json'), encoding='utf-8') as f:
        return json.load(f)['files']


def render(program, folder, files, jobs):
    """Runs spectrum-render once over the files; returns their records by
    file name and the run's exit status."""
    out = os.path.join(folder, 'out')
    os.makedirs(out, exist_ok=True)
    records_path = os.path.join(out, 'records.jsonl')
    command = [program, '-q', '-j', str(jobs), '-o', out, '--json', records_path]
    status = subprocess.run(command + [os.path.join(folder, name) for name in files]).returncode
    records = collections.defaultdict(list)
    if os.path.exists(records_path):
        with open(records_path, encoding='utf-8') as f:
            for line in f:
                record = json.loads(line)
                records[os.path.basename(record['input'])].append(record)
    return records, status


class Score:
    def __init__(self):
        self.labels = collections.Counter()
        self.found = collections.Counter()
        self.false_alarms = collections.Counter()
        self.misses = []        # (file, label, the severity of a finding too mild for it or None)
        self.alarms = []        # (file, finding, why)
        self.above_info = []    # (file, finding)
        self.failed = []        # (file, reason)
        self.unnamed = []       # (file, label): a leg no record of its file has

    def add_file(self, name, label, records):
        if not records:
            self.failed.append((name, 'no record'))
        for record in records:
            if record['result'] != 'rendered':
                self.failed.append((name, '%s: %s' % (record['result'], record.get('reason', ''))))
        legs = {leg['name'] for record in records for leg in record.get('legs', [])}
        self.unnamed += [(name, fault) for fault in label['faults'] if fault['leg'] and fault['leg'] not in legs]
        findings = [f for record in records for f in record.get('findings', [])]
        scored = sorted((f for f in findings if f['kind'] not in UNSCORED), key=lambda f: f['at'])
        faults = label['faults']
        matched = self._match(faults, scored, True)
        # A finding of an episode left unmatched, too mild to find it: the
        # label stays missed, the finding is no false alarm.
        mild = self._match(faults, scored, False, matched)
        for i, fault in enumerate(faults):
            self.labels[fault['kind']] += 1
            if i in matched.values():
                self.found[fault['kind']] += 1
            else:
                seen = [scored[j].get('severity', 'info') for j, k in mild.items() if k == i]
                self.misses.append((name, fault, seen[0] if seen else None))
        for j, finding in enumerate(scored):
            more = finding.get('more', 0)
            if more:
                self.false_alarms[finding['kind']] += more
                self.alarms.append((name, finding, '%d more of its kind not listed' % more))
            if j not in matched and j not in mild:
                self.false_alarms[finding['kind']] += 1
                episode = any(self._near(fault, finding) for fault in faults)
                self.alarms.append((name, finding, 'a second finding of one episode' if episode else ''))
        if label['ordinary']:
            self.above_info += [(name, f) for f in findings if _above_info(f)]

    @staticmethod
    def _near(fault, finding):
        return (fault['kind'] == finding['kind'] and fault['leg'] == finding['leg']
                and abs(fault['at'] - finding['at']) <= TOLERANCE)

    def _match(self, faults, findings, severe, taken=None):
        """Finding index -> label index, the closest pairs first, of the
        pairs whose finding has the severity its label asks for (severe) or
        has less (not severe), of the findings and labels not in `taken`."""
        taken = taken or {}
        pairs = sorted((abs(fault['at'] - finding['at']), i, j) for i, fault in enumerate(faults)
                       for j, finding in enumerate(findings)
                       if j not in taken and i not in taken.values() and self._near(fault, finding)
                       and _severe_enough(fault, finding) == severe)
        matched = {}
        for _, i, j in pairs:
            if j not in matched and i not in matched.values():
                matched[j] = i
        return matched

    @property
    def precision(self):
        found = sum(self.found.values())
        scored = found + sum(self.false_alarms.values())
        return found / scored if scored else 1.0

    @property
    def recall(self):
        labels = sum(self.labels.values())
        return sum(self.found.values()) / labels if labels else 1.0


def expected_severity(fault):
    """The least severity a finding must have to find the label."""
    return fault.get('severity') or SEVERITIES.get(fault['kind'], 'info')


def _severe_enough(fault, finding):
    return RANKS.get(finding.get('severity', 'info'), 0) >= RANKS[expected_severity(fault)]


def _above_info(finding):
    severity = finding.get('severity')
    if severity is None:
        return finding['kind'] not in UNSCORED
    return severity != 'info'


def _line(name, finding, extra=''):
    text = finding.get('text', '')
    return '  %-28s %-14s %-24s %8.2f  %s%s' % (name, finding['kind'], finding['leg'] or '(call)', finding['at'],
                                                text, '  [' + extra + ']' if extra else '')


def report(score, labels, seconds):
    ordinary = sum(1 for label in labels.values() if label['ordinary'])
    print('findings corpus: %d files (%d ordinary conversations), %d labels; made in %.1f s, rendered in %.1f s'
          % (len(labels), ordinary, sum(score.labels.values()), seconds[0], seconds[1]))
    print()
    print('  %-16s %7s %7s %13s' % ('kind', 'labels', 'found', 'false alarms'))
    kinds = sorted(set(score.labels) | set(score.false_alarms))
    for kind in kinds:
        print('  %-16s %7d %7d %13d' % (kind, score.labels[kind], score.found[kind], score.false_alarms[kind]))
    print('  %-16s %7d %7d %13d' % ('all', sum(score.labels.values()), sum(score.found.values()),
                                    sum(score.false_alarms.values())))
    print('  (a finding\'s "more", the episodes of its kind it leaves out, counts as that many false alarms)')
    print()
    print('precision %.3f, recall %.3f' % (score.precision, score.recall))
    by_file = collections.Counter(name for name, _ in score.above_info)
    print('findings above info on ordinary conversations: %d (in %d of %d)'
          % (len(score.above_info), len(by_file), ordinary))
    for name in sorted(by_file):
        kinds = collections.Counter(f['kind'] for n, f in score.above_info if n == name)
        print('  %-28s %s' % (name, ', '.join('%s %d' % k for k in sorted(kinds.items()))))
    if score.failed:
        print()
        print('not rendered:')
        for name, reason in score.failed:
            print('  %-28s %s' % (name, reason))
    if score.unnamed:
        print()
        print("labels naming a leg their file's records do not have:")
        for name, fault in score.unnamed:
            print(_line(name, fault))
    if score.misses:
        print()
        print('misses (%d):' % len(score.misses))
        for name, fault, seen in score.misses:
            mild = 'found as %s, below %s; ' % (seen, expected_severity(fault)) if seen else ''
            print(_line(name, fault, mild + labels[name]['what']))
    if score.alarms:
        print()
        print('false alarms (%d):' % len(score.alarms))
        for name, finding, why in score.alarms:
            print(_line(name, finding, why))


def passed(score, min_precision, min_recall):
    """Whether the run passes: precision and recall reach their least, no
    ordinary conversation has a finding above info and every file
    rendered."""
    return (score.precision >= min_precision and score.recall >= min_recall
            and not score.above_info and not score.failed)


def main(argv):
    options = arguments(argv)
    if not os.access(options.spectrum_render, os.X_OK):
        sys.stderr.write('score_findings: %s: no such program (build it, or give --spectrum-render)\n'
                         % options.spectrum_render)
        return 2
    folder = options.keep or tempfile.mkdtemp(prefix='findings-corpus-')
    try:
        started = time.monotonic()
        try:
            labels = make_corpus(folder)
        except (subprocess.CalledProcessError, OSError, ValueError, KeyError) as error:
            sys.stderr.write('score_findings: the corpus could not be made: %s\n' % error)
            return 2
        made = time.monotonic()
        records, status = render(options.spectrum_render, folder, sorted(labels), options.jobs)
        rendered = time.monotonic()
        if status not in (0, 1):
            sys.stderr.write('score_findings: spectrum-render ended with status %d\n' % status)
            return 2
        score = Score()
        for name in sorted(labels):
            score.add_file(name, labels[name], records.get(name, []))
        report(score, labels, (made - started, rendered - made))
        return 0 if passed(score, options.min_precision, options.min_recall) else 1
    finally:
        if not options.keep:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))

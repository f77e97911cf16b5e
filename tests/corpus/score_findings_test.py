#!/usr/bin/env python3
"""tools/score_findings.py's rules on records made up for them: what
matches a label, what is a false alarm, what counts above info."""
import importlib.util
import os
import sys
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'score_findings.py')
_SPEC = importlib.util.spec_from_file_location('score_findings', _PATH)
score_findings = importlib.util.module_from_spec(_SPEC)
_SPEC.loader.exec_module(score_findings)

LEGS = ('Alice → Bob', 'Bob → Alice')


def finding(kind, leg, at, severity=None):
    f = {'kind': kind, 'leg': leg, 'at': at, 'seconds': 0.0, 'text': kind}
    if severity:
        f['severity'] = severity
    return f


def record(findings, result='rendered', legs=LEGS):
    return {'input': 'x.pcap', 'result': result, 'reason': 'unreadable' if result != 'rendered' else '',
            'legs': [{'name': name} for name in legs], 'findings': findings}


def label(faults, ordinary=False):
    return {'ordinary': ordinary, 'what': '', 'faults': [{'kind': k, 'leg': l, 'at': a} for k, l, a in faults]}


def scored(faults, findings, ordinary=False, records=None):
    score = score_findings.Score()
    score.add_file('x.pcap', label(faults, ordinary), [record(findings)] if records is None else records)
    return score


class Matching(unittest.TestCase):
    def test_a_finding_matches_its_label_by_kind_leg_and_time(self):
        loss = [('loss', 'Bob → Alice', 10.0)]
        table = [
            ('at its time', [finding('loss', 'Bob → Alice', 10.0)], 1, 0),
            ('0.95 s early', [finding('loss', 'Bob → Alice', 9.05)], 1, 0),
            ('1.1 s late', [finding('loss', 'Bob → Alice', 11.1)], 0, 1),
            ('on the other leg', [finding('loss', 'Alice → Bob', 10.0)], 0, 1),
            ('of the whole call', [finding('loss', '', 10.0)], 0, 1),
            ('of another kind', [finding('late packets', 'Bob → Alice', 10.0)], 0, 1),
            ('one episode, two findings', [finding('loss', 'Bob → Alice', 10.0), finding('loss', 'Bob → Alice', 10.4)],
             1, 1),
            ('quality and DTMF are not scored', [finding('quality', 'Bob → Alice', 0.0),
                                                 finding('DTMF', 'Alice → Bob', 10.0)], 0, 0),
        ]
        for what, findings, found, false_alarms in table:
            with self.subTest(what):
                score = scored(loss, findings)
                self.assertEqual(sum(score.found.values()), found)
                self.assertEqual(sum(score.false_alarms.values()), false_alarms)
                self.assertEqual(len(score.misses), 1 - found)

    def test_the_second_finding_of_an_episode_is_told_as_such(self):
        score = scored([('loss', 'Bob → Alice', 10.0)],
                       [finding('loss', 'Bob → Alice', 10.0), finding('loss', 'Bob → Alice', 10.4)])
        self.assertEqual([why for _, _, why in score.alarms], ['a second finding of one episode'])

    def test_closest_pairs_are_matched_first(self):
        # 10.9 is within reach of both labels; taken by the one at 10 it
        # leaves 11.05 to the one at 11.
        score = scored([('tone', 'Bob → Alice', 10.0), ('tone', 'Bob → Alice', 11.0)],
                       [finding('tone', 'Bob → Alice', 10.9), finding('tone', 'Bob → Alice', 11.05)])
        self.assertEqual(score.found['tone'], 2)
        self.assertEqual(score.precision, 1.0)
        self.assertEqual(score.recall, 1.0)

    def test_precision_and_recall(self):
        score = scored([('loss', 'Bob → Alice', 10.0), ('clipping', 'Alice → Bob', 20.0)],
                       [finding('loss', 'Bob → Alice', 10.0), finding('dead air', '', 5.0),
                        finding('dead air', 'Alice → Bob', 30.0), finding('low level', 'Alice → Bob', 0.0)])
        self.assertAlmostEqual(score.precision, 0.25)
        self.assertAlmostEqual(score.recall, 0.5)
        self.assertEqual(score.false_alarms, {'dead air': 2, 'low level': 1})
        self.assertEqual(score_findings.Score().precision, 1.0)
        self.assertEqual(score_findings.Score().recall, 1.0)


class Ordinary(unittest.TestCase):
    def test_what_counts_above_info(self):
        table = [
            ('no severity', finding('dead air', 'Bob → Alice', 5.0), True),
            ('no severity, quality', finding('quality', 'Bob → Alice', 0.0), False),
            ('no severity, DTMF', finding('DTMF', 'Alice → Bob', 3.0), False),
            ('info', finding('hold', 'Bob → Alice', 5.0, 'info'), False),
            ('warning', finding('dead air', 'Bob → Alice', 5.0, 'warning'), True),
            ('fault', finding('one-way audio', 'Bob → Alice', 5.0, 'fault'), True),
            ('a quality warning', finding('quality', 'Bob → Alice', 0.0, 'warning'), True),
        ]
        for what, f, above in table:
            with self.subTest(what):
                self.assertEqual(len(scored([], [f], ordinary=True).above_info), int(above))
                self.assertEqual(scored([], [f], ordinary=False).above_info, [])

    def test_a_labelled_finding_above_info_still_counts(self):
        score = scored([('hold', 'Bob → Alice', 5.0)], [finding('hold', 'Bob → Alice', 5.0, 'warning')], ordinary=True)
        self.assertEqual(score.found['hold'], 1)
        self.assertEqual(len(score.above_info), 1)


class Records(unittest.TestCase):
    def test_a_file_not_rendered_fails_and_misses_its_labels(self):
        for what, records in (('no record', []), ('failed', [record([], result='failed')])):
            with self.subTest(what):
                score = scored([('loss', 'Bob → Alice', 10.0)], [], records=records)
                self.assertEqual(len(score.failed), 1)
                self.assertEqual(len(score.misses), 1)

    def test_findings_of_all_records_of_a_file_are_pooled(self):
        call = record([finding('NAT', 'Bob → Alice', 2.0)])
        stream = record([finding('dead air', '', 12.0)], legs=())
        score = scored([('NAT', 'Bob → Alice', 2.0)], [], records=[call, stream])
        self.assertEqual(score.found['NAT'], 1)
        self.assertEqual(score.false_alarms['dead air'], 1)

    def test_a_label_naming_no_leg_of_its_file_is_reported(self):
        score = scored([('loss', 'Bob → Carol', 10.0), ('dead air', '', 5.0), ('loss', 'Bob → Alice', 1.0)], [])
        self.assertEqual([fault['leg'] for _, fault in score.unnamed], ['Bob → Carol'])


if __name__ == '__main__':
    unittest.main()

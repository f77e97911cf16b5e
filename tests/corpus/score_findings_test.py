#!/usr/bin/env python3
"""tools/score_findings.py's rules on records made up for them: what
matches a label, what is a false alarm, what counts above info, when a
run passes."""
import importlib.util
import os
import sys
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'score_findings.py')
_MODULE = importlib.util.spec_from_file_location('score_findings', _PATH)
score_findings = importlib.util.module_from_spec(_MODULE)
_MODULE.loader.exec_module(score_findings)

LEGS = ('Alice → Bob', 'Bob → Alice')


def finding(kind, leg, at, severity='fault', more=0):
    """A finding; of no severity with severity None."""
    f = {'kind': kind, 'leg': leg, 'at': at, 'seconds': 0.0, 'text': kind, 'more': more}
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


class Severity(unittest.TestCase):
    def test_a_finding_milder_than_its_label_asks_is_a_miss_and_no_false_alarm(self):
        table = [
            # label kind, its own severity, the finding's severity, found
            ('one-way audio', None, 'fault', True),
            ('one-way audio', None, 'warning', False),
            ('loss', None, 'warning', True),
            ('loss', None, 'info', False),
            ('clipping', None, None, False),
            ('hold', None, 'info', True),
            ('DTMF rejected', None, 'info', True),
            ('tone', 'warning', 'info', False),
            ('dead air', 'info', 'info', True),
        ]
        for kind, asked, severity, found in table:
            with self.subTest(kind=kind, asked=asked, severity=severity):
                wanted = label([(kind, 'Bob → Alice', 10.0)])
                if asked:
                    wanted['faults'][0]['severity'] = asked
                score = score_findings.Score()
                score.add_file('x.pcap', wanted, [record([finding(kind, 'Bob → Alice', 10.2, severity)])])
                self.assertEqual(score.found[kind], int(found))
                self.assertEqual(sum(score.false_alarms.values()), 0)
                self.assertEqual([seen for _, _, seen in score.misses], [] if found else [severity or 'info'])

    def test_the_severe_finding_of_an_episode_finds_it_and_the_mild_one_is_a_second(self):
        score = scored([('loss', 'Bob → Alice', 10.0)],
                       [finding('loss', 'Bob → Alice', 10.0, 'info'), finding('loss', 'Bob → Alice', 10.6, 'warning')])
        self.assertEqual(score.found['loss'], 1)
        self.assertEqual(score.misses, [])
        self.assertEqual([(f['severity'], why) for _, f, why in score.alarms],
                         [('info', 'a second finding of one episode')])


class More(unittest.TestCase):
    def test_episodes_a_finding_leaves_out_are_false_alarms(self):
        table = [
            ('none', 0, 'loss', 1.0),
            ('two more of a labelled finding', 2, 'loss', 1 / 3),
            ('one more of a false alarm', 1, 'dead air', 0.0),
        ]
        for what, more, kind, precision in table:
            with self.subTest(what):
                score = scored([('loss', 'Bob → Alice', 10.0)], [finding(kind, 'Bob → Alice', 10.0, more=more)])
                self.assertAlmostEqual(score.precision, precision)
                self.assertEqual(score.false_alarms[kind], more + (kind != 'loss'))
                self.assertEqual(score.recall, 1.0 if kind == 'loss' else 0.0)
                self.assertEqual(len([why for _, _, why in score.alarms if 'more' in why]), int(more > 0))


class Passing(unittest.TestCase):
    def test_a_run_passes_with_its_scores_reached_and_nothing_above_info_on_an_ordinary_file(self):
        loss = [('loss', 'Bob → Alice', 10.0)]
        table = [
            ('all found, nothing else', loss, [finding('loss', 'Bob → Alice', 10.0)], False, (1.0, 1.0), True),
            ('precision short', loss, [finding('loss', 'Bob → Alice', 10.0), finding('dead air', '', 30.0)], False,
             (1.0, 1.0), False),
            ('precision short of a lower least', loss,
             [finding('loss', 'Bob → Alice', 10.0), finding('dead air', '', 30.0)], False, (0.5, 1.0), True),
            ('recall short', loss + [('clipping', 'Alice → Bob', 20.0)], [finding('loss', 'Bob → Alice', 10.0)],
             False, (1.0, 1.0), False),
            ('recall short of a lower least', loss + [('clipping', 'Alice → Bob', 20.0)],
             [finding('loss', 'Bob → Alice', 10.0)], False, (1.0, 0.5), True),
            ('a warning on an ordinary file', [('hold', 'Bob → Alice', 5.0)],
             [finding('hold', 'Bob → Alice', 5.0, 'warning')], True, (1.0, 1.0), False),
            ('information on an ordinary file', [('hold', 'Bob → Alice', 5.0)],
             [finding('hold', 'Bob → Alice', 5.0, 'info')], True, (1.0, 1.0), True),
        ]
        for what, faults, findings, ordinary, least, passes in table:
            with self.subTest(what):
                score = scored(faults, findings, ordinary=ordinary)
                self.assertEqual(score_findings.passed(score, *least), passes)

    def test_a_file_not_rendered_fails_the_run(self):
        score = scored([], [], records=[record([], result='failed')])
        self.assertEqual(score_findings.passed(score, 0.0, 0.0), False)


class Ordinary(unittest.TestCase):
    def test_what_counts_above_info(self):
        table = [
            ('no severity', finding('dead air', 'Bob → Alice', 5.0, None), True),
            ('no severity, quality', finding('quality', 'Bob → Alice', 0.0, None), False),
            ('no severity, DTMF', finding('DTMF', 'Alice → Bob', 3.0, None), False),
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

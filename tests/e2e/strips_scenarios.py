#!/usr/bin/python3
"""Scenarios through the whole program: a click on a channel strip, the car
speaker panel or the source selector reaches the virtual unit as the right
packet. Usage: strips_scenarios.py PROGRAM [SCENARIO...]"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from dsplink_e2e import E2EError, run_scenarios  # noqa: E402


def near(a, b, tolerance=0.001):
    return abs(a - b) <= tolerance


def mute_and_invert_ch2(app):
    app.click("CH2 mute")
    app.click("CH2 phase")
    app.wait_for(lambda: app.is_checked("CH2 mute") and app.is_checked("CH2 phase"),
                 "CH2 mute and phase buttons checked")
    app.close()
    last = app.trace().last_output(1)
    if last.output_on != 0.0 or not near(last.phase, 180.0):
        raise E2EError("CH2's last output record should be muted at 180 degrees: %r" % last)


def linked_volume_follows(app):
    # CH2 starts 3 dB below CH1; linked, both move by CH1's step.
    app.enter("CH2 volume", "-3")
    app.wait_for(lambda: near(app.value("CH2 volume"), -3.0), "CH2 volume at -3 dB")
    first_ch1 = app.value("CH1 volume")
    app.click("CH1 link")
    app.click("CH2 link")
    app.wait_for(lambda: app.is_checked("CH1 link") and app.is_checked("CH2 link"), "CH1 and CH2 linked")
    app.enter("CH1 volume", "-10")
    step = -10.0 - first_ch1
    app.wait_for(lambda: near(app.value("CH2 volume"), -3.0 + step, 0.05), "CH2 following CH1's volume")
    app.close()
    trace = app.trace()
    ch1 = trace.last_output(0)
    ch2 = trace.last_output(1)
    if not near(ch1.volume, -10.0) or not near(ch2.volume, -3.0 + step):
        raise E2EError("linked volumes should be -10 and %.1f dB: %r / %r" % (-3.0 + step, ch1, ch2))


def auto_delay_from_distances(app):
    app.click("Auto delay")
    for channel, distance in ((1, "120"), (2, "150"), (3, "90")):
        app.enter("Auto delay distance CH%d" % channel, distance)
    # A distance beyond 340 cm is taken as 340 cm, never as another number.
    app.enter("Auto delay distance CH4", "400")
    app.wait_for(lambda: near(app.value("Auto delay distance CH4"), 340.0), "CH4 distance 400 cm limited to 340")
    app.enter("Auto delay distance CH4", "0")
    app.click("Auto delay start")
    app.wait_for(lambda: near(app.value("CH3 delay"), 1.76, 0.006), "CH3's strip showing 1.76 ms")
    # Close the calculator and the window at once: queued writes still go out.
    app.click("Auto delay close")
    app.close()
    trace = app.trace()
    expected = {0: 30.0 / 34.0, 1: 0.0, 2: 60.0 / 34.0}
    for channel, ms in expected.items():
        records = trace.outputs(channel)
        # The farthest speaker keeps its 0 ms, which the unit already has: nothing to send.
        delay = records[-1].delay if records else 0.0
        if not near(delay, ms, 0.0005):
            raise E2EError("CH%d delay should be %.4f ms: %r" % (channel + 1, ms, records[-1:]))


def coax_source(app):
    app.click("Source COAX")
    app.wait_for(lambda: app.is_checked("Source COAX"), "COAX checked")
    app.close()
    sources = app.trace().sources()
    if sources[-1:] != [4]:
        raise E2EError("the source written should be code 4 (COAX), the trace holds %r" % sources)


SCENARIOS = [
    ("mute_and_invert_ch2", mute_and_invert_ch2, {}),
    ("linked_volume_follows", linked_volume_follows, {}),
    ("auto_delay_from_distances", auto_delay_from_distances, {}),
    ("coax_source", coax_source, {}),
]

if __name__ == "__main__":
    run_scenarios(SCENARIOS)

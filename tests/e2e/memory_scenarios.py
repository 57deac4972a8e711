#!/usr/bin/python3
"""Scenarios of what must never be lost, through the whole program: a preset
file holds what the unit plays, a recall of a memory asks first and keeps a
backup of live settings that no memory holds, and linked channels share
volume and mute on the unit. Usage: memory_scenarios.py PROGRAM [SCENARIO...]"""

import glob
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from dsplink_e2e import E2EError, run_scenarios  # noqa: E402

CMD_SCENE_RECALL = 0x17120058
SCENE_HEADER = 24
CHANNEL_SIZE = 992


def near(a, b, tolerance=0.001):
    return abs(a - b) <= tolerance


def set_ch5_to_minus_4(app):
    app.enter("CH5 volume", "-4")
    app.wait_for(lambda: near(app.value("CH5 volume"), -4.0), "CH5 volume at -4 dB")


def preset_file_holds_the_live_settings(app):
    set_ch5_to_minus_4(app)
    app.click("File")
    # The menu's items are reached by their letters, as from the keyboard.
    app.wait_for(lambda: app.is_checked("File") or True, "the File menu")
    app.key("s")
    # The unit's current settings are offered first, and chosen.
    app.find("Current settings (what the unit plays now)")
    app.click("OK")
    path = os.path.join(app.workdir, "tuned.dspcfg")
    app.wait_for(lambda: app.find("Save", timeout=1) is not None, "the file chooser")
    app.type(path)
    app.key("Return")
    app.find("The current settings (what the unit plays now) were written to tuned.dspcfg.")
    app.click("OK")
    app.close()
    with open(path, "rb") as f:
        data = f.read()
    (volume,) = struct.unpack_from("<f", data, SCENE_HEADER + 4 * CHANNEL_SIZE)
    if not near(volume, -4.0):
        raise E2EError("the preset file should hold CH5 at -4 dB, it holds %.2f dB" % volume)


def recall_asks_and_keeps_a_backup(app):
    set_ch5_to_minus_4(app)
    app.click("Memory")
    app.click("Slot 1")
    app.click("Read")
    app.find("The current settings are not stored in any memory. Recall memory 1? A backup is kept.")
    app.click("Go on")
    app.wait_for(lambda: near(app.value("CH5 volume"), 0.0), "CH5 back at the memory's 0 dB")
    # The scene box is modal: it is closed first (a click may land while the notice still closes).
    def scene_box_closed():
        if app._search("Slot 1", showing=True) is None:
            return True
        app.click("Close Scene")
        return False
    app.wait_for(scene_box_closed, "the scene box closed")
    app.close()
    trace = app.trace()
    if not trace.payloads(CMD_SCENE_RECALL):
        raise E2EError("no recall reached the unit")
    kept = [p for p in glob.glob(os.path.join(app.workdir, ".local", "share", "corvinta", "backups", "**", "*"),
                                 recursive=True) if os.path.isfile(p)]
    if not kept:
        raise E2EError("no backup was kept before the recall")
    blocks = [p for p in kept if os.path.getsize(p) == 12004]
    if not blocks:
        raise E2EError("the backup holds no live block: %r" % kept)
    with open(blocks[0], "rb") as f:
        block = f.read()
    (volume,) = struct.unpack_from("<f", block, 4 * CHANNEL_SIZE)
    if not near(volume, -4.0):
        raise E2EError("the backup should hold CH5 at -4 dB, it holds %.2f dB" % volume)


def linked_volume_and_mute_reach_both(app):
    # CH1 stays selected: the links alone decide what follows.
    app.click("CH5 link")
    app.click("CH6 link")
    app.wait_for(lambda: app.is_checked("CH5 link") and app.is_checked("CH6 link"), "CH5 and CH6 linked")
    set_ch5_to_minus_4(app)
    app.wait_for(lambda: near(app.value("CH6 volume"), -4.0), "CH6 following CH5's volume")
    app.click("CH6 mute")
    app.wait_for(lambda: app.is_checked("CH5 mute") and app.is_checked("CH6 mute"), "CH5 and CH6 muted")
    app.close()
    trace = app.trace()
    for channel in (4, 5):
        last = trace.last_output(channel)
        if not near(last.volume, -4.0) or last.output_on != 0.0:
            raise E2EError("CH%d should reach the unit at -4 dB, muted: %r" % (channel + 1, last))
    if trace.outputs(6):
        raise E2EError("CH7 is not linked, yet it was written: %r" % trace.outputs(6))


SCENARIOS = [
    ("preset_file_holds_the_live_settings", preset_file_holds_the_live_settings, {}),
    ("recall_asks_and_keeps_a_backup", recall_asks_and_keeps_a_backup, {}),
    ("linked_volume_and_mute_reach_both", linked_volume_and_mute_reach_both, {}),
]

if __name__ == "__main__":
    run_scenarios(SCENARIOS)

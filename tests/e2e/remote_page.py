"""End-to-end test of the remote control's phone page in a real browser.

Starts `dsplink serve --simulate` on the loopback address with a packet
trace, opens the page in headless Debian chromium (driven by selenium) at a
phone's size, pairs with the printed code, recalls memory 1, moves CH1's
volume, mutes CH3 and checks the packets the virtual unit received.

Usage: remote_page.py DSPLINK
Exit codes: 0 passed, 1 failed, 77 chromium, its driver or selenium missing.
"""

import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77
CMD_SCENE_RECALL = 0x17120058
CMD_SET_OUTPUT = 0x20000009
WAIT = 30.0


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def sent_packets(trace):
    packets = []
    with open(trace) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3 and parts[1] == ">":
                data = bytes.fromhex(parts[2])
                packets.append((struct.unpack_from("<I", data, 12)[0], data[16:]))
    return packets


def outputs(trace, channel):
    found = []
    for code, payload in sent_packets(trace):
        if code == CMD_SET_OUTPUT and struct.unpack_from("<i", payload, 0)[0] == channel:
            volume, delay, phase, on, bypass = struct.unpack_from("<5f", payload, 4)
            found.append((volume, on))
    return found


def wait_for(what, condition, timeout=WAIT):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError("waited in vain for " + what)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    dsplink = sys.argv[1]
    chromium = shutil.which("chromium")
    driver = shutil.which("chromedriver")
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        from selenium.webdriver.common.by import By
        from selenium.webdriver.common.keys import Keys
    except ImportError:
        print("skipped: python3-selenium is not installed")
        return SKIP
    if not chromium or not driver:
        print("skipped: chromium or chromium-driver is not installed")
        return SKIP

    work = tempfile.mkdtemp(prefix="dsp-remote-e2e-")
    trace = os.path.join(work, "trace.txt")
    state = os.path.join(work, "unit.json")
    port = free_port()
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "data"), XDG_CONFIG_HOME=os.path.join(work, "config"))
    server = subprocess.Popen([dsplink, "serve", "--simulate", "--port", str(port), "--trace", trace],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env,
                              start_new_session=True)
    browser = None
    try:
        code = None
        lines = []
        end = time.monotonic() + WAIT
        while code is None and time.monotonic() < end:
            line = server.stdout.readline()
            if not line:
                break
            lines.append(line)
            m = re.match(r"pairing code: (\d{6})", line)
            if m:
                code = m.group(1)
        if code is None:
            raise AssertionError("dsplink serve printed no pairing code:\n" + "".join(lines))

        options = webdriver.ChromeOptions()
        for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--user-data-dir=" + os.path.join(work, "chromium"), "--window-size=360,640"):
            options.add_argument(flag)
        options.binary_location = chromium
        browser = webdriver.Chrome(service=Service(driver), options=options)
        browser.get("http://127.0.0.1:%d/" % port)

        # Pairing.
        wait_for("the pairing form", lambda: browser.find_element(By.ID, "code").is_displayed())
        browser.find_element(By.ID, "code").send_keys(code)
        paired_at = time.monotonic()
        browser.find_element(By.ID, "pair").click()
        wait_for("the channels", lambda: browser.find_elements(By.ID, "ch-3-mute"))
        usable_ms = (time.monotonic() - paired_at) * 1000.0
        loaded = browser.execute_script(
            "return performance.getEntriesByType('resource').concat(performance.getEntriesByType('navigation'))"
            ".filter(e => !e.name.includes('/api/')).reduce((n, e) => n + (e.transferSize || 0), 0);")

        # The virtual unit's first memory.
        memory = wait_for("memory 1 to be enabled",
                          lambda: [b for b in browser.find_elements(By.ID, "mem-1") if b.is_enabled()])[0]
        memory.click()
        browser.find_element(By.ID, "confirmYes").click()
        wait_for("the recall to reach the unit",
                 lambda: any(c == CMD_SCENE_RECALL and struct.unpack_from("<i", p, 0)[0] == 0
                             for c, p in sent_packets(trace)))

        # CH1's volume three steps down with the keyboard, as a thumb would drag it.
        wait_for("the page to settle after the recall", lambda: browser.find_element(By.ID, "ch-1-volume"))
        time.sleep(0.5)
        slider = browser.find_element(By.ID, "ch-1-volume")
        start_value = float(slider.get_attribute("value"))
        slider.click()
        for _ in range(3):
            slider.send_keys(Keys.ARROW_LEFT)
        target = float(browser.find_element(By.ID, "ch-1-volume").get_attribute("value"))
        if target >= start_value:
            raise AssertionError("the slider did not move: %s -> %s" % (start_value, target))
        wait_for("CH1's new volume at the unit",
                 lambda: any(abs(v - target) < 0.01 for v, on in outputs(trace, 0)))

        # CH3 mute.
        browser.find_element(By.ID, "ch-3-mute").click()
        wait_for("CH3 muted at the unit", lambda: any(on == 0.0 for v, on in outputs(trace, 2)))
        wait_for("the page to show CH3 muted",
                 lambda: browser.find_element(By.ID, "ch-3-mute").get_attribute("aria-pressed") == "true")
        # In Chinese the controls keep their state and say their names in it.
        browser.find_element(By.ID, "lang").click()
        wait_for("the page in Chinese", lambda: browser.find_element(By.ID, "ch-3-mute").text == "静音")
        if browser.find_element(By.ID, "ch-3-mute").get_attribute("aria-pressed") != "true":
            raise AssertionError("CH3's mute was lost when the language changed")
        errors = [e for e in browser.get_log("browser") if e.get("level") == "SEVERE"]
        if errors:
            raise AssertionError("the page logged errors: %s" % errors)
        print("remote page: paired, recalled memory 1, CH1 volume %.1f dB, CH3 muted" % target)
        print("remote page: first load %d bytes; controls usable %.0f ms after pairing" % (loaded, usable_ms))
        return 0
    except AssertionError as e:
        print("FAILED:", e)
        if browser is not None:
            print("the page says:", browser.find_element(By.ID, "message").text)
        return 1
    finally:
        if browser is not None:
            browser.quit()
        if server.poll() is None:
            os.killpg(server.pid, signal.SIGINT)
            try:
                server.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(server.pid, signal.SIGKILL)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

"""Drives the real `tovi` on the test display with the bundled resources and a folder of generated clips.
The resources are a copy whose app.php ends with page_hook.php.in: remote access on a loopback port,
through which this driver sends page messages and runs the page's own JS through the app's bridge.
Screenshots of the library, the player and the grid go to the output folder. Prints one line per check
and exits non-zero at the first one that fails.

usage: real_app_driver.py TOVI RESOURCES MAKE_DEMO_CLIPS OUTPUT
"""
import asyncio
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

import websockets

EXPECTED_LIBRARY = [
    ["<img src=x onerror=alert(1)>.mkv", "0:05", "320×240"],
    ["Colour Bars", "0:06", "1280×720"],
    ["Game of life.mkv", "0:05", "320×240"],
    ["Mandelbrot Zoom", "0:10", "480×270"],
    ["Test Pattern", "0:08", "640×360"],
]


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)
    print(f"ok {what}", flush=True)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def window_id(pid):
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                               capture_output=True, text=True).stdout.split()
        if found:
            return found[-1]
        time.sleep(0.2)
    raise Failure("the window appears")


def geometry(window):
    values = {}
    for line in run("xdotool", "getwindowgeometry", "--shell", window).splitlines():
        key, _, value = line.partition("=")
        values[key] = int(value)
    return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]


def screenshot(path):
    run("import", "-window", "root", path)


def screenshot_showing(path, region, what, timeout=15):
    """A screenshot once `region` (x, y, width, height) is more than one flat colour: the web view paints
    a moment after its document changes."""
    deadline = time.monotonic() + timeout
    while True:
        screenshot(path)
        _, deviation = region_stats(path, *region)
        if deviation > 0.05 or time.monotonic() > deadline:
            check(deviation > 0.05, f"{what} (spread {deviation:.2f})")
            return
        time.sleep(0.3)


def region_stats(path, x, y, width, height):
    """Mean and standard deviation (0..1) of a region's grey levels."""
    text = run("convert", path, "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-colorspace", "Gray",
               "-format", "%[fx:mean] %[fx:standard_deviation]", "info:")
    mean, deviation = text.split()
    return float(mean), float(deviation)


class App:
    def __init__(self, ws):
        self.ws = ws
        self.next_probe = 0

    async def ask(self, message):
        await self.ws.send(json.dumps(message))
        while True:
            reply = json.loads(await asyncio.wait_for(self.ws.recv(), 30))
            if reply.get("request") == message["type"]:
                return reply

    async def page(self, code, timeout=10):
        """Runs `code` (a function body) in the page and answers its result, through the bridge."""
        self.next_probe += 1
        probe = f"p{self.next_probe}"
        body = ("var value = (function () {" + code + "})();"
                "window.webkit.messageHandlers.mainMessageHandler.postMessage("
                "{type: 'page_result', probe: probe, value: JSON.stringify(value === undefined ? null : value)});")
        await self.ask({"type": "page_eval", "probe": probe, "code": body})
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            reply = await self.ask({"type": "page_result_of", "probe": probe})
            if reply.get("ready") == 1:
                try:
                    return json.loads(reply["value"][1:])
                except ValueError:
                    raise Failure(f"a page result reads as JSON: {reply!r}")
            await asyncio.sleep(0.05)
        raise Failure(f"the page answers {code}")

    async def until_page(self, code, expected, what, timeout=30):
        deadline = time.monotonic() + timeout
        value = None
        while time.monotonic() < deadline:
            try:
                # A call made before the page has loaded is lost: ask again.
                value = await self.page(code, 3)
            except Failure:
                continue
            if value == expected:
                check(True, what)
                return value
            await asyncio.sleep(0.2)
        raise Failure(f"{what}: last {value!r}, expected {expected!r}")

    async def until(self, message, test, what, timeout=30):
        deadline = time.monotonic() + timeout
        reply = None
        while time.monotonic() < deadline:
            reply = await self.ask(message)
            if test(reply):
                check(True, what)
                return reply
            await asyncio.sleep(0.1)
        raise Failure(f"{what}: last {reply!r}")


LIBRARY_ROWS = ("return Array.prototype.map.call(document.querySelectorAll('#library-grid .library-item'),"
                " function (e) { return [e.querySelector('.title').textContent,"
                " e.querySelector('.duration').textContent, e.querySelector('.picture_size').textContent]; });")


async def drive(port, process, clips, output):
    deadline = time.monotonic() + 60
    while True:
        try:
            ws = await websockets.connect(f"ws://127.0.0.1:{port}", max_size=None)
            break
        except OSError:
            if time.monotonic() > deadline or process.poll() is not None:
                raise Failure("the app listens for the driver")
            await asyncio.sleep(0.2)
    app = App(ws)
    window = window_id(process.pid)
    # Above any window another test may have left on the display, so screenshots show ours.
    run("wmctrl", "-i", "-r", window, "-b", "add,above")
    run("wmctrl", "-i", "-a", window)
    x, y, width, height = geometry(window)

    # The library: every clip with its duration and picture size, an HTML name as text.
    await app.until_page(LIBRARY_ROWS, EXPECTED_LIBRARY, "the library lists every clip with its facts")
    check(await app.page("return document.querySelectorAll('#library-grid img').length;") == 0,
          "a name that is HTML shows as text")
    screenshot_showing(os.path.join(output, "library.png"), (x, y, width, height // 3), "the library is drawn")

    # The search box filters, and clearing it shows everything again.
    await app.page("$('#search').val('mandel').trigger('input');")
    await app.until_page("return Array.prototype.map.call(document.querySelectorAll('.library-item .title'),"
                         " function (e) { return e.textContent; });", ["Mandelbrot Zoom"], "the search filters")
    await app.page("$('#search').val('').trigger('input');")
    await app.until_page("return document.querySelectorAll('.library-item').length;", 5, "cleared, all again")

    # Clicking an item plays it: frames appear in the video area behind the page.
    await app.page("var items = document.querySelectorAll('.library-item');"
                   " for (var i = 0; i < items.length; i++) if (items[i].querySelector('.title').textContent"
                   " === 'Colour Bars') items[i].click();")
    await app.until({"type": "time"}, lambda r: r["time"] > 1, "the clicked item plays")
    # Idle, the tick hides the controls; the pointer moving shows them again.
    await app.until_page("return document.body.classList.contains('controls-hidden');", True,
                         "the controls hide when idle")
    run("xdotool", "mousemove", str(x + width // 2), str(y + height // 2))
    run("xdotool", "mousemove", str(x + width // 2 + 20), str(y + height // 2 + 10))
    await app.until_page("return document.body.classList.contains('controls-hidden');", False,
                         "moving the pointer shows them")
    player = os.path.join(output, "player.png")
    time.sleep(0.3)  # the web view paints the shown controls
    run("xdotool", "mousemove", str(x + width // 2), str(y + height // 2))
    screenshot(player)
    mean, deviation = region_stats(player, x + width // 4, y + height // 4, width // 2, height // 4)
    check(deviation > 0.1 and mean > 0.1, f"frames of colour bars show (mean {mean:.2f}, spread {deviation:.2f})")

    # Pause stops the time; seek moves it; volume reaches the player.
    await app.page("document.querySelector('#player .play-pause').click();")
    await app.until({"type": "player_state"}, lambda r: r["paused"] == 1, "pause from the page pauses")
    held = (await app.ask({"type": "time"}))["time"]
    await asyncio.sleep(0.8)
    check(abs((await app.ask({"type": "time"}))["time"] - held) < 0.2, "a paused item's time stays")
    await app.page("var seek = document.querySelector('#player .seek'); seek.value = '4';"
                   " seek.dispatchEvent(new Event('change'));")
    await app.until({"type": "time"}, lambda r: 3.5 < r["time"] < 5, "the seek bar moves the time")
    await app.page("var volume = document.querySelector('#player .volume'); volume.value = '35';"
                   " volume.dispatchEvent(new Event('input'));")
    await app.until({"type": "player_state"}, lambda r: r["volume"] == 35, "the volume reaches the player")
    await app.page("document.querySelector('#player .play-pause').click();")
    await app.until({"type": "time"}, lambda r: r["time"] > 4.3, "play again from the page")
    await app.until_page("return Number(document.querySelector('#player .seek').value) > 4;", True,
                         "the seek bar follows playback")

    # Full screen and back, from the page's button.
    await app.page("document.querySelector('#player .fullscreen').click();")
    await app.until_page("return document.body.classList.contains('fullscreen');", True, "full screen")
    _, _, full_width, _ = geometry(window)
    check(full_width >= 1280, f"the window fills the screen ({full_width})")
    await app.page("document.querySelector('#player .fullscreen').click();")
    await app.until_page("return document.body.classList.contains('fullscreen');", False, "full screen left")
    await app.page("document.querySelector('#player .close').click();")
    await app.until({"type": "player_state"}, lambda r: r["screens"] == 0, "close ends playback")

    # Grid mode: four videos at once, one in each quarter of the video area.
    await app.page("document.querySelector('#screen-modes button[data-mode=grid]').click();")
    await app.page("document.querySelectorAll('.library-item')[1].click();")
    items = (await app.ask({"type": "library", "sort": "title"}))["items"]
    for item in items[2:5]:
        await app.ask({"type": "play_item", "id": item["id"], "mode": "grid"})
    await app.until({"type": "player_state"}, lambda r: r["screens"] == 4, "four items play in grid mode")
    await app.until({"type": "time"}, lambda r: r["time"] > 1, "the newest plays")
    await asyncio.sleep(1)
    grid = os.path.join(output, "grid.png")
    screenshot(grid)
    top = y + 40  # below the header strip
    quarter_width, quarter_height = width // 2, (height - 40) // 2
    for row in range(2):
        for column in range(2):
            _, spread = region_stats(grid, x + column * quarter_width + quarter_width // 4,
                                     top + row * quarter_height + quarter_height // 4,
                                     quarter_width // 2, quarter_height // 2)
            check(spread > 0.02, f"a video shows in quarter {row},{column} (spread {spread:.3f})")
    await app.page("document.querySelector('#player .close').click();")
    await app.until({"type": "player_state"}, lambda r: r["screens"] == 0, "the grid closes")
    await app.page("document.querySelector('#screen-modes button[data-mode=single]').click();")

    # A film in a window of its own: the overlay's button moves it there, it shows, the controls still
    # reach it, and closing that window leaves the app running and the player answering.
    await app.page("document.querySelectorAll('.library-item')[0].click();")
    await app.until({"type": "time"}, lambda r: r["time"] > 1, "a film plays before it moves")
    await app.page("document.querySelector('#player .own-window').click();")
    deadline = time.monotonic() + 30
    extra = None
    while extra is None and time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(process.pid)],
                               capture_output=True, text=True).stdout.split()
        others = [w for w in found if w != window and geometry(w)[2] >= 300]
        extra = others[-1] if others else None
        time.sleep(0.2)
    check(extra is not None, "the film opens a window of its own")
    run("wmctrl", "-i", "-r", extra, "-b", "add,above")
    own = os.path.join(output, "own_window.png")
    ex, ey, ewidth, eheight = geometry(extra)
    screenshot_showing(own, (ex + ewidth // 4, ey + eheight // 4, ewidth // 2, eheight // 2),
                       "the film shows in its own window")
    await app.page("document.querySelector('#player .play-pause').click();")
    await app.until({"type": "player_state"}, lambda r: r["paused"] == 1, "the overlay pauses the film there")
    run("wmctrl", "-i", "-c", extra)
    await asyncio.sleep(1)
    check(process.poll() is None, "closing the film's window leaves the app running")
    await app.until({"type": "player_state"}, lambda r: r["screens"] == 1, "the player still answers for it")
    await app.page("document.querySelector('#player .close').click();")
    await app.until({"type": "player_state"}, lambda r: r["screens"] == 0, "the player closes it")

    # Quitting while indexing is refused with the warning: many new files keep the indexing busy.
    many = os.path.join(clips, "many")
    os.makedirs(many)
    for index in range(200):
        os.link(os.path.join(clips, "Game of life.mkv"), os.path.join(many, f"copy {index}.mkv"))
    started = time.monotonic()
    await app.ask({"type": "reindex"})
    await app.until({"type": "app_state"}, lambda r: r["indexing_in_progress"] == 1, "indexing runs")
    run("wmctrl", "-i", "-c", window)
    await app.until_page("return !document.getElementById('notice').hidden &&"
                         " document.querySelector('#notice .text').textContent;",
                         "The library is being indexed. Quit again when it is done, or wait a moment.",
                         "quitting while indexing is refused with the warning")
    check(process.poll() is None, "the app is still running")
    await app.until({"type": "app_state"}, lambda r: r["indexing_in_progress"] == 0, "indexing ends", 120)
    print(f"indexing the new files took {time.monotonic() - started:.1f} s", flush=True)

    # A removed file disappears after the next indexing.
    shutil.rmtree(many)
    os.unlink(os.path.join(clips, "Mandelbrot.mp4"))
    await app.ask({"type": "reindex"})
    await app.until_page("return document.querySelectorAll('.library-item').length;", 4,
                         "a removed file disappears after the next indexing", 60)

    # The app quits at once: no reply comes.
    await ws.send(json.dumps({"type": "stop"}))
    try:
        await asyncio.wait_for(ws.wait_closed(), 30)
    except asyncio.TimeoutError:
        raise Failure("the app closes the driver's connection when it quits")


def main():
    tovi, resources, make_demo_clips, output = sys.argv[1:5]
    os.makedirs(output, exist_ok=True)
    work = tempfile.mkdtemp(prefix="tovi-real-app-")
    try:
        clips_source = os.path.join(work, "generated")
        subprocess.run([make_demo_clips, clips_source], check=True)
        data = os.path.join(work, "data")
        # The clips are the demo folder that a first start offers.
        clips = os.path.join(data, "tovi", "demo")
        os.makedirs(clips)
        for name in os.listdir(clips_source):
            if not name.startswith("."):
                shutil.copy(os.path.join(clips_source, name), clips)
        shutil.copy(os.path.join(clips, "Game of life.mkv"), os.path.join(clips, "<img src=x onerror=alert(1)>.mkv"))
        copied = os.path.join(work, "resources")
        shutil.copytree(resources, copied)
        port = free_port()
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "page_hook.php.in")) as hook:
            text = hook.read().replace("{{PORT}}", str(port))
        with open(os.path.join(copied, "app.php"), "a") as app_file:
            app_file.write("\n" + text)
        environment = dict(os.environ, XDG_DATA_HOME=data, XDG_CONFIG_HOME=os.path.join(work, "config"),
                           XDG_VIDEOS_DIR="")
        log = open(os.path.join(output, "tovi.log"), "w")
        process = subprocess.Popen([tovi, "--resources", copied, "--audio-output", "dummy"], stdout=log,
                                   stderr=subprocess.STDOUT, env=environment)
        try:
            asyncio.run(drive(port, process, clips, output))
            code = process.wait(timeout=30)
            check(code == 0, f"the app ends cleanly when told to (exit {code})")
        except Failure as failure:
            print(f"FAILED {failure}", flush=True)
            screenshot(os.path.join(output, "failure.png"))
            return 1
        finally:
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
            log.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""Shows the bundled page in a bare WebKitGTK view and lets the bundled program answer it: the page's
messages go to the program's remote access (a WebSocket on loopback, answered like page messages) and
the replies come back into app.receive_messages. Each step acts on the page and ends with a probe that
the page posts; the harness prints one line per probe, then the program's exit code and diagnostics.
Screenshots go to OUTPUT.

usage: page_probe.py TOVI_SCRIPT RESOURCES DATA_HOME CLIPS OUTPUT FILE... FIXTURE_TEMPLATE
"""
import asyncio
import json
import os
import queue
import socket
import subprocess
import sys
import tempfile
import threading
import warnings

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
gi.require_version("GdkX11", "3.0")
from gi.repository import GdkX11, GLib, Gtk, WebKit2  # noqa: E402,F401

import websockets  # noqa: E402

# run_javascript is deprecated in WebKitGTK 4.1 but is the call that exists in every version we meet.
warnings.filterwarnings("ignore", category=DeprecationWarning)

RUN_TIMEOUT = 90

PROBE = "window.webkit.messageHandlers.mainMessageHandler.postMessage"
ITEMS = "Array.from(document.querySelectorAll('.library-item'))"
# Waits (re-asking for the library) until the grid has `n` items, then runs `then`.
WAIT_FOR_ITEMS = ("(function poll(tries) {{ if ({items}.length === {n} || tries > 120) {{ {then} }}"
                  " else {{ $('#sort').trigger('change'); setTimeout(function () {{ poll(tries + 1); }}, 500); }} }})(0);")

STEPS = [
    ("library", "document.getElementById('add-folder').click();" + WAIT_FOR_ITEMS.format(
        items=ITEMS, n=5, then=PROBE + "({type: 'probe', name: 'library', count: document.getElementById('library-count').textContent,"
        " images: document.querySelectorAll('#library img').length, items: " + ITEMS +
        ".map(function (li) { return ['title', 'duration', 'picture_size'].map(function (c) { return li.querySelector('.' + c).textContent; }).join(' '); })});")),
    ("search", "var s = document.getElementById('search'); s.value = 'mandel'; s.dispatchEvent(new Event('input'));" +
     WAIT_FOR_ITEMS.format(items=ITEMS, n=1, then=PROBE + "({type: 'probe', name: 'search', items: " + ITEMS +
                           ".map(function (li) { return li.querySelector('.title').textContent; })});")),
    ("cleared", "var s = document.getElementById('search'); s.value = ''; s.dispatchEvent(new Event('input'));" +
     WAIT_FOR_ITEMS.format(items=ITEMS, n=5, then=PROBE + "({type: 'probe', name: 'cleared', items: " + ITEMS + ".length});")),
    ("player", ITEMS + ".filter(function (li) { return li.querySelector('.title').textContent === 'Colour Bars'; })[0].click();"
     "setTimeout(function () { " + PROBE + "({type: 'probe', name: 'player', title: document.querySelector('#player .title').textContent,"
     " shown: !document.getElementById('player').hidden && document.body.classList.contains('playing')}); }, 800);"),
    ("keys", "[' ', 'ArrowRight', 'ArrowUp', 'f'].forEach(function (key) { document.dispatchEvent(new KeyboardEvent('keydown', {key: key, bubbles: true})); });"
     "setTimeout(function () { " + PROBE + "({type: 'probe', name: 'keys'}); }, 300);"),
    ("controls", "app.controls.hide_controls(); var hidden = document.body.classList.contains('controls-hidden');"
     " app.controls.display_controls(); " + PROBE + "({type: 'probe', name: 'controls', hidden: hidden,"
     " shown: !document.body.classList.contains('controls-hidden')});"),
    ("closed", "document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}));"
     "setTimeout(function () { " + PROBE + "({type: 'probe', name: 'closed', hidden: document.getElementById('player').hidden}); }, 300);"),
    ("quit", "app.main_settings.quit_warning(1); " + PROBE + "({type: 'probe', name: 'quit',"
     " shown: !document.getElementById('notice').hidden, text: document.querySelector('#notice .text').textContent});"
     "document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}));"),
    ("grid", "document.querySelector('#screen-modes [data-mode=grid]').click();"
     "setTimeout(function () { " + PROBE + "({type: 'probe', name: 'grid', active: document.querySelector('#screen-modes .active').getAttribute('data-mode')}); }, 500);"),
    ("resize", None),
    ("small", "setTimeout(function () { var fits = document.documentElement.scrollWidth <= window.innerWidth;"
     " document.querySelectorAll('#toolbar button, #toolbar input, #toolbar select').forEach(function (e) {"
     " if (e.getBoundingClientRect().right > window.innerWidth + 0.5) fits = false; });"
     + PROBE + "({type: 'probe', name: 'small', width: window.innerWidth, fits: fits}); }, 500);"),
]


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Remote:
    """The program's remote access, from a thread of its own; replies are handed to `deliver` on the
    GTK main loop."""

    def __init__(self, port, deliver):
        self.loop = asyncio.new_event_loop()
        self.ready = threading.Event()
        self.port, self.deliver = port, deliver
        threading.Thread(target=self.loop.run_until_complete, args=(self.run(),), daemon=True).start()
        self.ready.wait(RUN_TIMEOUT)

    async def run(self):
        async with websockets.connect(f"ws://127.0.0.1:{self.port}", max_size=None) as ws:
            self.ws = ws
            self.ready.set()
            try:
                async for text in ws:
                    GLib.idle_add(self.deliver, text)
            except websockets.ConnectionClosed:
                pass

    def send(self, message):
        asyncio.run_coroutine_threadsafe(self.ws.send(json.dumps(message)), self.loop)


def main():
    tovi_script, resources, data_home, clips, output = sys.argv[1:6]
    files, template = sys.argv[6:-1], sys.argv[-1]
    port = free_port()
    with open(template) as source:
        text = source.read().replace("{{PORT}}", str(port))
    fixture = tempfile.NamedTemporaryFile("w", suffix=".php", delete=False)
    fixture.write(text)
    fixture.close()
    environment = dict(os.environ, XDG_DATA_HOME=data_home, XDG_CONFIG_HOME=data_home, XDG_VIDEOS_DIR="")
    process = subprocess.Popen([tovi_script, "run", "--timeout", str(RUN_TIMEOUT), "--resources", resources,
                                "--pick", clips] + files + [fixture.name],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=environment)
    errors = []
    reader = threading.Thread(target=lambda: errors.extend(process.stderr.read().splitlines()))
    reader.start()
    listening = False
    for line in process.stdout:
        if line.rstrip("\n") == "listening":
            listening = True
            break
    lines = []
    if listening:
        lines = drive(resources, port, output)
    else:
        lines.append("never listened")
    process.stdout.read()
    code = process.wait(timeout=RUN_TIMEOUT + 10)
    reader.join()
    os.unlink(fixture.name)
    for line in lines:
        print(line)
    print(f"exit {code}")
    for line in errors:
        print(f"diagnostic {line}")


def drive(resources, port, output):
    lines = []
    sent = []  # message types the page posted since the last probe
    steps = list(STEPS)

    manager = WebKit2.UserContentManager()
    manager.register_script_message_handler("mainMessageHandler")
    view = WebKit2.WebView.new_with_user_content_manager(manager)
    window = Gtk.Window()
    window.set_default_size(1280, 800)
    window.add(view)

    def deliver(text):
        view.run_javascript("app.receive_messages(%s);" % text, None, None, None)
        return False

    remote = Remote(port, deliver)

    def screenshot(name):
        xid = window.get_window().get_xid()
        subprocess.run(["import", "-window", str(xid), os.path.join(output, name + ".png")], check=False)

    def finish():
        remote.send({"type": "stop"})
        Gtk.main_quit()
        return False

    def next_step():
        if not steps:
            return finish()
        name, script = steps.pop(0)
        if script is None:  # the window shrinks to its smallest size
            window.resize(300, 300)
            GLib.timeout_add(800, next_step)
            return False
        view.run_javascript(script, None, None, None)
        return False

    def received(_manager, result):
        message = json.loads(result.get_js_value().to_json(0))
        if message.get("type") != "probe":
            if message.get("type") not in ("time", "total_time", "library", "display_settings", "set_display"):
                sent.append(message.get("type") + (" " + os.path.basename(message["path"]) if "path" in message else "")
                            + (" " + message["mode"] if message.get("type") == "choose_screens" else ""))
            remote.send(message)
            return
        name = message.pop("name")
        del message["type"]
        message["posted"] = list(sent)
        sent.clear()
        lines.append(name + " " + json.dumps(message, sort_keys=True, ensure_ascii=False))
        if name in ("library", "player", "grid", "small"):
            screenshot(name)
        GLib.timeout_add(200, next_step)

    manager.connect("script-message-received::mainMessageHandler", received)
    view.connect("load-changed", lambda v, event: event == WebKit2.LoadEvent.FINISHED and GLib.timeout_add(500, next_step))
    GLib.timeout_add_seconds(RUN_TIMEOUT, lambda: (lines.append("timed out"), finish())[1])
    window.show_all()
    view.load_uri("file://" + os.path.join(resources, "index_output.html"))
    Gtk.main()
    return lines


if __name__ == "__main__":
    main()

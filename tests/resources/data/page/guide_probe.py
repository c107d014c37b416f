"""Shows the bundled page in a bare WebKitGTK view, opens the TV guide and hands it replies as the
scripts send them: the channels (a name that is HTML), a month of the calendar, a day's schedule and a
refused request. Prints what the guide shows as one JSON line and saves a screenshot.

usage: guide_probe.py PAGE OUTPUT_PNG
"""
import json
import sys
import warnings

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402

warnings.filterwarnings("ignore", category=DeprecationWarning)

CHANNELS = [
    {"id": 1, "name": "<img src=x onerror=alert(1)>", "now": {"title": "Colour Bars", "start": "20:00", "end": "20:30",
                                                           "position": 900, "duration": 1800},
     "next": {"title": "Mandelbrot Zoom", "start": "20:30"}},
    {"id": 2, "name": "Shorts", "now": "NULL", "next": "NULL"},
]
# December 2026 starts on a Tuesday: the grid's first week begins with the last day of November.
WEEKS = [[{"date": 30}] + [{"date": d, "currentMonth": 1} for d in range(1, 7)]]
WEEKS += [[{"date": d, "currentMonth": 1} for d in range(start, start + 7)] for start in (7, 14, 21)]
WEEKS += [[{"date": d, "currentMonth": 1} for d in range(28, 32)] + [{"date": d} for d in range(1, 4)]]
CALENDAR = {"type": "tv_calendar", "today": "2026-12-16", "grid": {"setYear": 2026, "setMonth": 12, "monthDays": WEEKS}}
SCHEDULE = {"type": "channel_schedule", "id": 1, "name": "Evening", "date": "2026-12-16", "entries": [
    {"title": "Colour Bars", "start": "23:45", "end": "00:15", "day": "2026-12-15"},
    {"title": "<b>Test</b>", "start": "00:15", "end": "01:15", "day": "2026-12-16"}]}
REFUSED = {"type": "error", "request": "rename_channel", "error": "no such channel"}

FEED = "".join(f"app.receive_messages({json.dumps(reply)});" for reply in
               ({"type": "channels", "channels": CHANNELS}, CALENDAR, SCHEDULE, REFUSED))
PROBE = FEED + """
(function () {
  var guide = document.getElementById('guide');
  return JSON.stringify({
    shown: !guide.hidden,
    channels: Array.from(document.querySelectorAll('#guide-channels .name')).map(function (e) { return e.textContent; }),
    now: Array.from(document.querySelectorAll('#guide-channels .now')).map(function (e) { return e.textContent; }),
    images: guide.querySelectorAll('img').length,
    bold: Array.from(guide.querySelectorAll('#guide-schedule b')).length,
    days: document.querySelectorAll('#guide-calendar button').length,
    weekdays: document.querySelectorAll('#guide-weekdays th').length,
    today: (document.querySelector('#guide-calendar button.today') || {}).textContent,
    schedule: Array.from(document.querySelectorAll('#guide-schedule li')).map(function (e) { return e.textContent; }),
    error: document.getElementById('guide-error').textContent
  });
}())"""


def main():
    page, output = sys.argv[1:3]
    window = Gtk.OffscreenWindow()
    view = WebKit2.WebView()
    view.set_size_request(1100, 700)
    window.add(view)
    window.show_all()
    result = {}

    def screenshot():
        window.get_pixbuf().savev(output, "png", [], [])
        Gtk.main_quit()
        return False

    def probed(source, outcome):
        value = source.run_javascript_finish(outcome)
        result["probe"] = value.get_js_value().to_string()
        GLib.timeout_add(1500, screenshot)  # the offscreen window shows the change after a repaint

    def loaded(source, event):
        if event == WebKit2.LoadEvent.FINISHED:
            source.run_javascript("document.getElementById('open-guide').click();", None, None)
            source.run_javascript(PROBE, None, probed)

    view.connect("load-changed", loaded)
    view.load_uri("file://" + page)
    GLib.timeout_add(30000, Gtk.main_quit)
    Gtk.main()
    print(result.get("probe", "no probe"))


main()

"""Playback driven by a remote client that is not ours (the `websockets` module), in the bundled program
with a headless window. A first run indexes the test's clips (a short and a long one) and switches
remote access on; in the second, the client makes a channel of both that began so long ago that the
long one is on, tunes in (it must play the long clip from the broadcast's place), pauses, seeks, sets
the volume, plays again and closes the player, and hears the player's state pushed after each; a seek
to a time that is not a number is refused and changes nothing. Prints one line per
observation, the run's exit code and its diagnostics.

usage: remote_playback.py TOVI_SCRIPT RESOURCES DATA_HOME FIXTURES_DIR CLIPS FILE...
"""
import asyncio
import os
import sys
import time

from remote_support import connect, environment_for, finish, free_port, reply_to, setup_run, start, stop

# How far a time may be from the one expected: the clock of the scripts counts whole seconds, and a
# seek lands on the nearest picture the player can show.
TOLERANCE = 1.5


def near(value, expected, tolerance=TOLERANCE):
    return abs(float(value) - expected) <= tolerance


async def pushed_state(ws, pushed, timeout=10):
    """The next pushed state, from those received already or still to come."""
    deadline = time.monotonic() + timeout
    while not any(p["type"] == "state" for p in pushed):
        await reply_to(ws, {"type": "ping"}, pushed)
        if time.monotonic() > deadline:
            return None
        await asyncio.sleep(0.1)
    for index, message in enumerate(pushed):
        if message["type"] == "state":
            return pushed.pop(index)["state"]
    return None


async def state_when(ws, pushed, condition, timeout=10):
    """Asks for the player's state until the condition holds (or the time is up); the last state."""
    deadline = time.monotonic() + timeout
    while True:
        state = await reply_to(ws, {"type": "player_state"}, pushed)
        if condition(state) or time.monotonic() > deadline:
            return state
        await asyncio.sleep(0.1)


async def session(port):
    lines = []
    ws = await connect(port)
    pushed = []
    reply = await reply_to(ws, {"type": "library", "sort": "duration"}, pushed)
    items = {item["title"]: item for item in reply["items"]}
    lines.append(f"library {' '.join(items)}")
    short, long = items["short.mp4"], items["long.mp4"]
    # The short clip lasts 4 s: 10 s after the start the long one has played 6 s.
    began = int(time.time()) - 10
    reply = await reply_to(ws, {"type": "create_channel", "name": "Clips", "items": [short["id"], long["id"]],
                                "starts_at": began}, pushed)
    channel = reply["channel"]["id"]
    pushed.clear()
    reply = await reply_to(ws, {"type": "play_channel", "id": channel}, pushed)
    expected = time.time() - began - 4
    lines.append(f"tuned {reply['title']} near the broadcast {near(reply['position'], expected)}")
    state = await pushed_state(ws, pushed)
    lines.append(f"pushed playing {os.path.basename(state['path'])}")
    state = await state_when(ws, pushed, lambda s: float(s["time"]) > 0)
    expected = time.time() - began - 4
    lines.append(f"plays at the broadcast's place {near(state['time'], expected)} paused {state['paused']}")

    await reply_to(ws, {"type": "pause"}, pushed)
    state = await pushed_state(ws, pushed)
    lines.append(f"pushed paused {state['paused']}")
    state = await state_when(ws, pushed, lambda s: int(s["paused"]) == 1)
    lines.append(f"paused {state['paused']}")
    await reply_to(ws, {"type": "set_time", "time": 2}, pushed)
    state = await pushed_state(ws, pushed)
    lines.append(f"pushed after seek time {state['time']}")
    state = await state_when(ws, pushed, lambda s: near(s["time"], 2, 0.5))
    lines.append(f"seeked near 2 {near(state['time'], 2, 0.5)}")
    await reply_to(ws, {"type": "set_volume", "volume": 40}, pushed)
    state = await pushed_state(ws, pushed)
    lines.append(f"pushed volume {state['volume']}")
    await reply_to(ws, {"type": "play"}, pushed)
    state = await pushed_state(ws, pushed)
    lines.append(f"pushed playing again paused {state['paused']}")
    state = await state_when(ws, pushed, lambda s: float(s["time"]) > 2.5)
    lines.append(f"moves on {float(state['time']) > 2.5}")
    reply = await reply_to(ws, {"type": "set_time", "time": "soon"}, pushed)
    lines.append(f"bad seek {reply['type']} {reply.get('error', '')}")
    state = await reply_to(ws, {"type": "player_state"}, pushed)
    lines.append(f"still moving on {float(state['time']) > 2.5}")
    await reply_to(ws, {"type": "close_player"}, pushed)
    state = await pushed_state(ws, pushed)
    lines.append(f"pushed closed screens {state['screens']}")
    await stop(ws, lines)
    return lines


def main():
    tovi_script, resources, data_home, fixtures, clips = sys.argv[1:6]
    files = sys.argv[6:]
    port = free_port()
    environment = environment_for(data_home)
    options = ["--window", "800x600", "--audio-output", "dummy"]
    setup_run(tovi_script, resources, environment, files, os.path.join(fixtures, "setup_playback.php.in"), port,
              ["--pick", clips])
    process = start(tovi_script, resources, environment, files + [os.path.join(fixtures, "stop.php")], options)
    try:
        lines = asyncio.run(session(port))
    except Exception as problem:  # the run's output below says why
        lines = [f"session failed: {problem!r}"]
    finish(process, lines)


main()

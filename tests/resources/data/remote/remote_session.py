"""Remote control as a client that is not ours (the `websockets` module) sees it. A first run of the
bundled program stores two catalogue items and switches remote access on at a free loopback port; the
second start listens there by itself. Two clients then list the library, make and change channels
(both hear the channels change), send bad requests (an error reply each, nothing changed), and stop
the run. Prints one line per observation, the program's exit codes and its diagnostics.

usage: remote_session.py TOVI_SCRIPT RESOURCES DATA_HOME FIXTURES_DIR FILE...
"""
import asyncio
import json
import os
import socket
import subprocess
import sys
import tempfile
import time

import websockets

RUN_TIMEOUT = 60


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


async def connect(port):
    deadline = time.monotonic() + RUN_TIMEOUT
    while True:
        try:
            return await websockets.connect(f"ws://127.0.0.1:{port}")
        except OSError:
            if time.monotonic() > deadline:
                raise
            await asyncio.sleep(0.1)


async def reply_to(ws, message, pushed):
    """Sends a request and waits for its reply; pushed messages that come first are kept."""
    await ws.send(message if isinstance(message, str) else json.dumps(message))
    while True:
        received = json.loads(await asyncio.wait_for(ws.recv(), RUN_TIMEOUT))
        if isinstance(received, dict) and received.get("type") in ("state", "channels_changed"):
            pushed.append(received)
            continue
        return received


def names(channels):
    return "|".join(channel["name"] for channel in channels)


async def session(port):
    lines = []
    first = await connect(port)
    second = await connect(port)
    pushed, pushed_second = [], []
    reply = await reply_to(first, {"type": "ping", "request_id": "7"}, pushed)
    lines.append(f"ping {reply['type']} {reply['request_id']} {reply['pong']}")
    reply = await reply_to(first, {"type": "library", "sort": "title"}, pushed)
    ids = [item["id"] for item in reply["items"]]
    lines.append(f"library {reply['count']} {' '.join(item['title'] for item in reply['items'])}")
    reply = await reply_to(first, {"type": "create_channel", "name": "Films", "items": ids, "starts_at": 1000,
                                   "at": 1100}, pushed)
    channel = reply["channel"]["id"]
    lines.append(f"created {reply['type']} {reply['channel']['name']} now {reply['channels'][0]['now']['title']} "
                 f"at {reply['channels'][0]['now']['position']}")
    reply = await reply_to(first, {"type": "rename_channel", "id": channel, "name": "Evening"}, pushed)
    lines.append(f"renamed {names(reply['channels'])}")
    # The other client hears both changes without asking.
    reply = await reply_to(second, {"type": "ping"}, pushed_second)
    lines.append("second heard " + " ".join(f"{p['type']}:{names(p['channels'])}" for p in pushed_second))
    lines.append(f"first heard {len(pushed)}")
    for bad in ['{"name": "no type"}', '[1, 2]', {"type": "nonsense"}, {"type": "rename_channel", "id": 999, "name": "x"},
                {"type": "create_channel", "items": ids}, {"type": "create_channel", "name": "X", "items": [999]},
                {"type": "move_channel", "id": channel, "place": "up"}, {"type": "delete_channel", "id": "1 OR 1=1"},
                {"type": "play_channel", "id": 999}, {"type": "set_loudness_target", "target": "loud"}]:
        reply = await reply_to(first, bad, pushed)
        lines.append(f"bad {reply.get('type')} {reply.get('request')}: {reply.get('error', reply)}")
    reply = await reply_to(first, {"type": "channels"}, pushed)
    lines.append(f"unchanged {names(reply['channels'])} {reply['channels'][0]['item_count']} pushed {len(pushed)}")
    reply = await reply_to(first, {"type": "remote_state"}, pushed)
    lines.append(f"remote listening {reply['listening']} clients {reply['clients']}")
    await second.close()
    await asyncio.sleep(0.2)
    reply = await reply_to(first, {"type": "remote_state"}, pushed)
    lines.append(f"after close clients {reply['clients']}")
    await first.send(json.dumps({"type": "stop"}))
    try:
        await asyncio.wait_for(first.wait_closed(), RUN_TIMEOUT)
    except asyncio.TimeoutError:
        lines.append("not closed")
    return lines


def run(tovi_script, resources, environment, files):
    return subprocess.Popen([tovi_script, "run", "--timeout", str(RUN_TIMEOUT), "--resources", resources] + files,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=environment)


def main():
    tovi_script, resources, data_home, fixtures = sys.argv[1:5]
    files = sys.argv[5:]
    port = free_port()
    with open(os.path.join(fixtures, "setup.php.in")) as source:
        text = source.read().replace("{{PORT}}", str(port))
    setup = tempfile.NamedTemporaryFile("w", suffix=".php", delete=False)
    setup.write(text)
    setup.close()
    environment = dict(os.environ, XDG_DATA_HOME=data_home, XDG_CONFIG_HOME=data_home, XDG_VIDEOS_DIR="")
    first_run = run(tovi_script, resources, environment, files + [setup.name])
    output, errors = first_run.communicate(timeout=RUN_TIMEOUT + 10)
    os.unlink(setup.name)
    print(f"setup {output.strip()} exit {first_run.returncode}")
    for line in errors.splitlines():
        print(f"diagnostic {line}")
    process = run(tovi_script, resources, environment, files + [os.path.join(fixtures, "stop.php")])
    try:
        lines = asyncio.run(session(port))
    except Exception as problem:  # the run's output below says why
        lines = [f"session failed: {problem!r}"]
    output, errors = process.communicate(timeout=RUN_TIMEOUT + 10)
    for line in lines:
        print(line)
    print(f"exit {process.returncode}")
    for line in output.splitlines():
        print(f"output {line}")
    for line in errors.splitlines():
        print(f"diagnostic {line}")


main()

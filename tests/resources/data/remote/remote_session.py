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
import sys

from remote_support import connect, environment_for, finish, free_port, reply_to, setup_run, start, stop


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
                {"type": "play_channel", "id": 999}, {"type": "set_loudness_target", "target": "loud"},
                {"type": "set_time", "time": "soon"}, {"type": "set_time", "time": -3},
                {"type": "set_volume", "volume": 150}, {"type": "set_volume"}]:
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
    await stop(first, lines)
    return lines


def main():
    tovi_script, resources, data_home, fixtures = sys.argv[1:5]
    files = sys.argv[5:]
    port = free_port()
    environment = environment_for(data_home)
    setup_run(tovi_script, resources, environment, files, os.path.join(fixtures, "setup.php.in"), port)
    process = start(tovi_script, resources, environment, files + [os.path.join(fixtures, "stop.php")])
    try:
        lines = asyncio.run(session(port))
    except Exception as problem:  # the run's output below says why
        lines = [f"session failed: {problem!r}"]
    finish(process, lines)


main()

"""Runs the bundled program with remote access on a free loopback port and talks to it as a remote client
that is not ours (the `websockets` module): each message is answered like a page message. Prints one
line per reply, then the program's exit code and its diagnostics.

usage: remote_client.py TOVI_SCRIPT RESOURCES DATA_HOME FILE... FIXTURE_TEMPLATE
"""
import asyncio
import json
import os
import socket
import subprocess
import sys
import tempfile
import threading

import websockets

RUN_TIMEOUT = 60


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


async def talk(port):
    lines = []
    async with websockets.connect(f"ws://127.0.0.1:{port}") as ws:
        await ws.send(json.dumps({"type": "ping", "request_id": "1"}))
        reply = json.loads(await ws.recv())
        lines.append(f"{reply['type']} {reply['request_id']} {reply['pong']}")
        await ws.send(json.dumps({"type": "library", "search": "nothing like this"}))
        reply = json.loads(await ws.recv())
        lines.append(f"{reply['type']} {reply['count']} {reply['html']}")
        await ws.send(json.dumps({"type": "no such type"}))
        reply = json.loads(await ws.recv())
        lines.append(f"{reply['type']} {reply['error']} {reply['request']}")
        await ws.send(json.dumps({"type": "stop"}))
        try:
            await asyncio.wait_for(ws.wait_closed(), RUN_TIMEOUT)
        except asyncio.TimeoutError:
            lines.append("not closed")
    return lines


def main():
    tovi_script, resources, data_home = sys.argv[1:4]
    files, template = sys.argv[4:-1], sys.argv[-1]
    port = free_port()
    with open(template) as source:
        text = source.read().replace("{{PORT}}", str(port))
    fixture = tempfile.NamedTemporaryFile("w", suffix=".php", delete=False)
    fixture.write(text)
    fixture.close()
    # No videos folder of the machine's user is offered to the program under test.
    environment = dict(os.environ, XDG_DATA_HOME=data_home, XDG_CONFIG_HOME=data_home, XDG_VIDEOS_DIR="")
    process = subprocess.Popen([tovi_script, "run", "--timeout", str(RUN_TIMEOUT), "--resources", resources] +
                               files + [fixture.name], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True, env=environment)
    errors = []
    reader = threading.Thread(target=lambda: errors.extend(process.stderr.read().splitlines()))
    reader.start()
    output = []
    for line in process.stdout:
        output.append(line.rstrip("\n"))
        if output[-1] == "listening":
            break
    lines = asyncio.run(talk(port)) if output and output[-1] == "listening" else ["never listened"]
    output.extend(process.stdout.read().splitlines())
    code = process.wait(timeout=RUN_TIMEOUT + 10)
    reader.join()
    os.unlink(fixture.name)
    for line in lines:
        print(line)
    print(f"exit {code}")
    for line in errors:
        print(f"diagnostic {line}")


main()

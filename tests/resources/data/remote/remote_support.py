"""What the remote sessions share: a free loopback port, runs of the bundled program, clients that
connect once the server listens, and requests whose replies are told from pushed messages."""
import asyncio
import json
import os
import socket
import subprocess
import tempfile
import time

import websockets

RUN_TIMEOUT = 60
PUSHED_TYPES = ("state", "channels_changed")


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def start(tovi_script, resources, environment, files, options=()):
    return subprocess.Popen([tovi_script, "run", "--timeout", str(RUN_TIMEOUT), "--resources", resources, *options] +
                            files, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=environment)


def environment_for(data_home):
    # No videos folder of the machine's user is offered to the program under test.
    return dict(os.environ, XDG_DATA_HOME=data_home, XDG_CONFIG_HOME=data_home, XDG_VIDEOS_DIR="")


def setup_run(tovi_script, resources, environment, files, template, port, options=()):
    """Runs the program with a fixture made from a template ({{PORT}} filled in) to its end; prints how
    it went."""
    with open(template) as source:
        text = source.read().replace("{{PORT}}", str(port))
    fixture = tempfile.NamedTemporaryFile("w", suffix=".php", delete=False)
    fixture.write(text)
    fixture.close()
    process = start(tovi_script, resources, environment, files + [fixture.name], options)
    output, errors = process.communicate(timeout=RUN_TIMEOUT + 10)
    os.unlink(fixture.name)
    print(f"setup {' '.join(output.split())} exit {process.returncode}")
    for line in errors.splitlines():
        print(f"diagnostic {line}")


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
        if isinstance(received, dict) and received.get("type") in PUSHED_TYPES:
            pushed.append(received)
            continue
        return received


async def stop(ws, lines):
    await ws.send(json.dumps({"type": "stop"}))
    try:
        await asyncio.wait_for(ws.wait_closed(), RUN_TIMEOUT)
    except asyncio.TimeoutError:
        lines.append("not closed")


def finish(process, lines):
    """Prints the session's lines, the run's exit code, its output and its diagnostics."""
    output, errors = process.communicate(timeout=RUN_TIMEOUT + 10)
    for line in lines:
        print(line)
    print(f"exit {process.returncode}")
    for line in output.splitlines():
        print(f"output {line}")
    for line in errors.splitlines():
        print(f"diagnostic {line}")

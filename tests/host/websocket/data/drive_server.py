"""Runs a fixture program under `tovi-script run` and drives its WebSocket server with a client that is
not ours (the `websockets` module), then prints what happened as one JSON object:
{"client": [lines the client saw, in order], "script": [the program's output lines],
 "stderr": [its diagnostics], "exit": its exit code}.

usage: drive_server.py SCENARIO TOVI_SCRIPT FIXTURE

In the fixture, {{PORT}} is replaced by a free port and {{BUSY_PORT}} by a port another socket of this
driver listens on. Every scenario ends by asking the program to quit, except where the program ends
by itself.
"""
import asyncio
import json
import os
import queue
import re
import socket
import struct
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


class Program:
    """The program under test, with its output read as it comes."""

    def __init__(self, tovi_script, fixture_text):
        self.file = tempfile.NamedTemporaryFile("w", suffix=".php", delete=False)
        self.file.write(fixture_text)
        self.file.close()
        self.process = subprocess.Popen(
            [tovi_script, "run", "--timeout", str(RUN_TIMEOUT), self.file.name],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.stdout, self.stderr = [], []
        self.lines = queue.Queue()
        self.readers = [threading.Thread(target=self.read, args=(self.process.stdout, self.stdout, "out")),
                        threading.Thread(target=self.read, args=(self.process.stderr, self.stderr, "err"))]
        for reader in self.readers:
            reader.start()

    def read(self, stream, into, kind):
        for line in stream:
            line = line.rstrip("\n")
            into.append(line)
            self.lines.put((kind, line))
        self.lines.put((kind, None))

    def wait_for(self, pattern, kind):
        """The first match of pattern in a new line of that stream; None when the stream ends first."""
        ended = set()
        while True:
            source, line = self.lines.get(timeout=RUN_TIMEOUT)
            if line is None:
                ended.add(source)
                if kind in ended:
                    return None
                continue
            if source == kind:
                found = re.search(pattern, line)
                if found:
                    return found

    def finish(self):
        code = self.process.wait(timeout=RUN_TIMEOUT + 10)
        for reader in self.readers:
            reader.join()
        os.unlink(self.file.name)
        return code


async def greeting(port, program, log):
    async with websockets.connect(f"ws://127.0.0.1:{port}") as ws:
        log(await ws.recv())
        await ws.send('{"kind":"quit"}')
        await ws.wait_closed()


async def order(port, program, log):
    async with websockets.connect(f"ws://127.0.0.1:{port}") as ws:
        await ws.send('{"a":1}')  # before reading anything: right after the handshake
        log(await ws.recv())
        await asyncio.to_thread(program.wait_for, r"^second 1$", "out")
        await ws.send('{"kind":"quit"}')
        await ws.wait_closed()


async def echo(port, program, log):
    async with websockets.connect(f"ws://127.0.0.1:{port}") as ws:
        log(await ws.recv())
        await ws.send('{"kind":"echo","value":[1,2]}')
        log(await ws.recv())
        await ws.send('{"kind":"quit"}')
        await ws.wait_closed()


async def dropped(port, program, log):
    async with websockets.connect(f"ws://127.0.0.1:{port}", max_size=None) as ws:
        log(await ws.recv())
        for message in ["not json", "5", b"\x01\x02", "[" * 100000 + "]" * 100000]:
            await ws.send(message)
        await ws.send('{"kind":"echo","value":"still open"}')
        log(await ws.recv())
        await ws.send('{"kind":"quit"}')
        await ws.wait_closed()


async def too_big(port, program, log):
    async with websockets.connect(f"ws://127.0.0.1:{port}") as ws:
        log(await ws.recv())
        try:
            await ws.send("[" + "1," * (17 * 1024 * 1024 // 2) + "1]")
            await ws.recv()
        except websockets.exceptions.ConnectionClosed as closed:
            log(f"closed {closed.rcvd.code if closed.rcvd else None}")
    await quit_with_new_client(port)


async def reset(port, program, log):
    ws = await websockets.connect(f"ws://127.0.0.1:{port}")
    log(await ws.recv())
    sock = ws.transport.get_extra_info("socket")
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    ws.transport.abort()  # a reset, without a close frame
    await asyncio.to_thread(program.wait_for, r"^removed two$", "out")
    await quit_with_new_client(port)


async def origins(port, program, log):
    for origin in ["http://evil.example", "http://127.0.0.1.evil.example", "http://localhost:8000", "null",
                   "file://", f"http://127.0.0.1:{port}", "http://[::1]:8080"]:
        label = origin.replace(str(port), "PORT")
        try:
            async with websockets.connect(f"ws://127.0.0.1:{port}", origin=origin) as ws:
                log(f"{label} accepted: {await ws.recv()}")
        except websockets.exceptions.InvalidStatusCode as refused:
            log(f"{label} refused {refused.status_code}")
    await quit_with_new_client(port)


async def many(port, program, log):
    async def one():
        async with websockets.connect(f"ws://127.0.0.1:{port}", open_timeout=RUN_TIMEOUT) as ws:
            return await ws.recv()
    greetings = await asyncio.gather(*[one() for _ in range(200)])
    expected = '{"hello":"client"}'
    log(f"{sum(1 for text in greetings if text == expected)} greetings")
    await quit_with_new_client(port)


async def ends_by_itself(port, program, log):
    pass


async def quit_with_new_client(port):
    async with websockets.connect(f"ws://127.0.0.1:{port}") as ws:
        await ws.recv()
        await ws.send('{"kind":"quit"}')
        await ws.wait_closed()


SCENARIOS = {f.__name__: f for f in [greeting, order, echo, dropped, too_big, reset, origins, many,
                                      ends_by_itself]}


def main():
    scenario, tovi_script, fixture = sys.argv[1:4]
    busy = socket.socket()
    busy.bind(("127.0.0.1", 0))
    busy.listen()
    with open(fixture, encoding="utf-8") as source:
        text = source.read().replace("{{PORT}}", str(free_port()))
        text = text.replace("{{BUSY_PORT}}", str(busy.getsockname()[1]))
    program = Program(tovi_script, text)
    client = []
    if scenario != "ends_by_itself":
        listening = program.wait_for(r"listening on [0-9.]+:(\d+)$", "err")
        if listening is None:
            client.append("the program never listened")
        else:
            asyncio.run(asyncio.wait_for(SCENARIOS[scenario](int(listening.group(1)), program, client.append),
                                         RUN_TIMEOUT))
    code = program.finish()
    busy.close()
    print(json.dumps({"client": client, "script": program.stdout, "stderr": program.stderr, "exit": code}))


if __name__ == "__main__":
    main()

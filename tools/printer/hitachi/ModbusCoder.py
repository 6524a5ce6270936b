#!/usr/bin/python3
"""The Modbus/TCP side of a Hitachi coder for the tests, served by Debian's pymodbus.

It serves the thirteen status input registers from 80 (0x50) with STATUS_VALUES, and the holding
registers 0 to 99, which the job's write commands may change; a write elsewhere gets Modbus
exception 2 (illegal data address).

  ModbusCoder.py start DIR   starts the server on a free loopback port in the background, waits
                             until it accepts connections, and writes DIR/port and DIR/pid
  ModbusCoder.py stop DIR    stops it
  ModbusCoder.py serve PORT  serves in the foreground
"""

import os
import signal
import socket
import subprocess
import sys
import time

STATUS_VALUES = [7, 8, 9, 10, 11, 0x0102, 12, 13, 14, 15, 16, 17, 18]
FIRST_STATUS_REGISTER = 0x50
HOLDING_REGISTERS = 100
START_TIMEOUT_S = 20


def serve(port):
    from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
    from pymodbus.server import StartTcpServer

    # zero_mode: register n of a request is register n of the block (else pymodbus adds one).
    unit = ModbusSlaveContext(
        ir=ModbusSequentialDataBlock(FIRST_STATUS_REGISTER, STATUS_VALUES),
        hr=ModbusSequentialDataBlock(0, [0] * HOLDING_REGISTERS),
        zero_mode=True,
    )
    StartTcpServer(context=ModbusServerContext(slaves=unit, single=True), address=("127.0.0.1", port))


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def accepts(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


def start(folder):
    os.makedirs(folder, exist_ok=True)
    port = free_port()
    with open(os.path.join(folder, "server.log"), "w") as log:
        server = subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve", str(port)],
                                  stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    deadline = time.monotonic() + START_TIMEOUT_S
    while not accepts(port):
        if server.poll() is not None or time.monotonic() > deadline:
            server.kill()
            sys.exit("the Modbus server did not start; see " + os.path.join(folder, "server.log"))
        time.sleep(0.1)
    with open(os.path.join(folder, "pid"), "w") as f:
        f.write(str(server.pid))
    with open(os.path.join(folder, "port"), "w") as f:
        f.write(str(port))


def stop(folder):
    try:
        with open(os.path.join(folder, "pid")) as f:
            pid = int(f.read())
    except (OSError, ValueError):
        return
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    for name in ("pid", "port"):
        try:
            os.remove(os.path.join(folder, name))
        except OSError:
            pass


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop", "serve"):
        sys.exit(__doc__)
    if sys.argv[1] == "serve":
        serve(int(sys.argv[2]))
    elif sys.argv[1] == "start":
        start(sys.argv[2])
    else:
        stop(sys.argv[2])

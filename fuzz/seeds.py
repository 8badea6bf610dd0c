#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target from a capture of a real session.

Capture: a broker, `mosquitto_sub -v -t '#' -F '%t\t%x' > capture.txt`, then kestrel with kestrel-sim
driven through valid, invalid, retry, card, removed, maintenance, status and ignition commands.
Usage: fuzz/seeds.py capture.txt gui.conf events.ini
A proxy's input is one byte choosing the topic (its index among the proxy's routes) and the payload.
"""
import hashlib
import json
import os
import sys

# Each proxy's routes in the order it adds them (the first byte of an input indexes this list).
ROUTES = {
    "board": ["tessel/board/" + t for t in ["info", "status", "config", "display", "power", "audio", "event"]],
    "validator": ["tessel/zuv/" + t for t in ["info", "status", "config", "rfid/retry", "rfid/removed",
                                             "rfid/scanned", "barcode/scanned", "barcode/maintenance/scanned"]]
    + ["tessel/rfid/card/removed", "tessel/rfid/card/found"],
    "barcode": ["tessel/barcode/" + t for t in ["info", "status", "barcode"]],
    "clock": ["tessel/device/clock/ntp/" + t for t in ["status", "config"]],
    "ethernet": ["tessel/network/ethernet/" + t for t in ["state", "config"]],
    "gps": ["tessel/gps/" + t for t in ["info", "status", "data"]],
    "inspector": ["tessel/inspector/" + t for t in ["info", "status", "audio", "stats/cpu", "stats/memory",
                                                   "stats/disk"]],
    "network": ["tessel/network/" + t for t in ["info", "status", "ethernet/state", "ethernet/config"]],
    "update": ["tessel/device/" + t for t in ["status", "update/software/status", "update/software/progress",
                                             "update/software/progess"]],
}

# Shapes no captured session shows: the GPS service, inspector statistics and update progress.
EXTRA = [
    ("tessel/gps/info", {"device": {"firmware": "1.2", "manufacturer": "u-blox", "model": "M8", "imei": "35",
                                    "assisted": True}, "service": {"type": "gps", "version": "1.0.3"}}),
    ("tessel/gps/status", {"service": True, "device": {"fix": 3, "state": 1, "error": "", "simulation": False}}),
    ("tessel/gps/data", {"latitude": 37.98, "longitude": 23.72, "altitude": 70.5, "direction": 181.0,
                         "groundSpeed": 12.5, "verticalSpeed": 0.1, "verticalAccuracy": 3.0,
                         "horizontalAccuracy": 2.5, "magneticVariation": 4.1}),
    ("tessel/inspector/stats/cpu", {"usage": 12.5, "cores": [10.0, 15.0]}),
    ("tessel/inspector/stats/memory", {"total": 1024000, "free": 512000, "used": 512000}),
    ("tessel/inspector/stats/disk", {"total": 8000000, "free": 4000000, "used": 4000000}),
    ("tessel/device/update/software/status", {"current": "1.0.21", "pending": "1.0.22"}),
    ("tessel/device/update/software/progress", {"message": "Downloading", "progress": 42, "version": "1.0.22"}),
]


def write(target, data):
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, hashlib.sha1(data).hexdigest()), "wb") as f:
        f.write(data)


def main():
    capture, conf, events = sys.argv[1:4]
    messages = []
    with open(capture) as f:
        for line in f:
            topic, _, payload = line.rstrip("\n").partition("\t")
            messages.append((topic, bytes.fromhex(payload)))
    messages += [(t, json.dumps(p, indent=4).encode()) for t, p in EXTRA]
    for target, routes in ROUTES.items():
        for topic, payload in messages:
            if topic in routes:
                write(target, bytes([routes.index(topic)]) + payload)
    for topic, payload in messages:
        if topic.endswith("/scanned") and not topic.endswith("maintenance/scanned"):
            write("transaction", json.dumps(json.loads(payload)["transaction"], indent=4).encode())
        if topic == "tessel/ui/config":
            document = json.loads(payload)
            write("config_json", payload)
            write("config_json", json.dumps({"gui": {"shutdownDelaySec": 120, "displayOffMin": 10}}).encode())
            write("config_json", json.dumps({"mqtt": {"port": 1884}, "log": {"level": 3}}).encode())
            document["gui"]["settingsPin"] = "1234"
            write("config_json", json.dumps(document).encode())
    with open(conf, "rb") as f:
        write("config_file", f.read())
    with open(events, "rb") as f:
        write("eventlog", f.read())
    for text in [b"KST-0001-2210\n", b"\n\n  VAL-00042  \nsecond\n", b"KST-\xce\xb1\xce\xb2\n"]:
        write("deviceid", text)


if __name__ == "__main__":
    main()

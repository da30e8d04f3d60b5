#!/usr/bin/env python3
"""Writes the emulated unit's demonstration waveform file (GraphVibration.bin).

Channels, in file order:
  1025 vibration, float32, 2560 Hz, 4 s: harmonics of 100 Hz;
  1011..1013 phases A, B, C, int16, 10 kHz, 0.8 s: the measured quantity of a tap-changer
       switch (a fall, a rise, a fall and the final rise), each phase a few ms apart;
  1023 drive current, int16 in mA (unit code 1), 10 kHz, 0.8 s.
Every channel is a 55-byte little-endian header followed by its samples.
"""
import math
import struct
import sys

HEADER = struct.Struct("<IBBBfQi32s")
assert HEADER.size == 55


def channel(channel_id, sample_format, unit_code, scale, rate, samples):
    code = "h" if sample_format == 0 else "f"
    header = HEADER.pack(len(samples), sample_format, 0, unit_code, scale, rate, channel_id, bytes(32))
    return header + struct.pack("<%d%s" % (len(samples), code), *samples)


def vibration():
    rate, seconds = 2560, 4
    harmonics = ((100, 0.50, 0.0), (200, 0.20, 0.6), (300, 0.08, 1.1), (400, 0.04, 2.0))
    samples = [
        sum(a * math.sin(2 * math.pi * f * j / rate + p) for f, a, p in harmonics) for j in range(rate * seconds)
    ]
    return channel(1025, 1, 0, 1.0, rate, samples)


RATE = 10000
LENGTH = 8000  # 0.8 s


def level_at(t, start):
    """Relative level of one phase at time t (s) for a switch beginning at `start`: the steepest
    fall, a smaller rise, a smaller fall, then the steepest rise back to the start level."""
    edges = ((0.000, -0.40), (0.025, +0.15), (0.040, -0.10), (0.065, +0.35))  # (offset, step)
    ramp = 0.0008  # each edge takes 0.8 ms
    value = 1.0
    for offset, step in edges:
        x = (t - start - offset) / ramp
        value += step * min(max(x, 0.0), 1.0)
    return value


def phase(channel_id, start):
    scale = 1.0e-4  # int16 counts to the relative level
    samples = [int(round(level_at(j / RATE, start) / scale)) for j in range(LENGTH)]
    return channel(channel_id, 0, 0, scale, RATE, samples)


def drive_current():
    samples = []
    for j in range(LENGTH):
        t = j / RATE
        run = 1.0 if 0.050 <= t <= 0.600 else 0.0
        inrush = 2.5 * math.exp(-(t - 0.050) / 0.02) if t >= 0.050 else 0.0
        amps = run * (1.2 + inrush + 0.15 * math.sin(2 * math.pi * 50 * t))
        samples.append(int(round(amps * 1000)))  # mA
    return channel(1023, 0, 1, 1.0, RATE, samples)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_graphvibration.py <output file>")
    data = vibration() + phase(1011, 0.200) + phase(1012, 0.204) + phase(1013, 0.198) + drive_current()
    with open(sys.argv[1], "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()

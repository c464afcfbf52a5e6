"""The baseline of the store benchmark: Python's sqlite3 inserting the same files into a
database made by the same lumora-setup, one record per transaction, with the durability
the store uses (rollback journal, synchronous=EXTRA), the head scrambled as the store does.

    python3 store_baseline.py DATABASE DIR
"""
import os
import sqlite3
import sys
import time

QUARTERS = ((2, True), (0, False), (3, True), (1, False))


def scrambled(data):
    head = bytes(~b & 0xFF for b in data[:100])
    out = bytearray()
    for quarter, reversed_ in QUARTERS:
        part = head[quarter * 25:(quarter + 1) * 25]
        out += part[::-1] if reversed_ else part
    return bytes(out) + data[100:]


def main():
    database, folder = sys.argv[1], sys.argv[2]
    files = sorted(os.path.join(folder, name) for name in os.listdir(folder))
    start = time.monotonic()
    connection = sqlite3.connect(database, isolation_level=None)
    connection.execute("PRAGMA journal_mode=DELETE")
    connection.execute("PRAGMA synchronous=EXTRA")
    last = connection.execute("SELECT max([ID]) FROM [Images List]").fetchone()[0] or 0
    total = 0
    for path in files:
        with open(path, "rb") as file:
            data = file.read()
        if len(data) > 250:
            data = scrambled(data)
        last += 1
        connection.execute(
            "INSERT INTO [Images List] ([ID], [Type], [Height], [Width], [BPP], [Format],"
            " [TotalPage], [Size], [Data], [v], [c1], [c2])"
            " VALUES (?, 'PNG', 480, 640, 24, 2, 1, ?, ?, 1, 'c1', 'c2')",
            (last, len(data), data))
        total += len(data)
    connection.close()
    seconds = time.monotonic() - start
    print(f"baseline files: {len(files)}")
    print(f"baseline seconds: {seconds:.3f}")
    print(f"baseline files per second: {len(files) / seconds:.1f}")


if __name__ == "__main__":
    main()

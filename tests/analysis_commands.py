#!/usr/bin/env python3
"""kantrel --path and kantrel --analyse, run as a user runs them: without a display.

    analysis_commands.py KANTREL DATA
"""
import csv
import os
import subprocess
import sys
import tempfile

kantrel, data = sys.argv[1], sys.argv[2]
roads = os.path.join(data, "roads.txt")
env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}


def run(*arguments):
    done = subprocess.run([kantrel, *arguments], capture_output=True, env=env)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


# By name and by number, as "Gehe zu Knoten…" takes them.
status, out, err = run("--path", roads, "Berlin", "6")
assert (status, err) == (0, ""), (status, err)
assert out == ("Länge 640 über 3 Kanten\n1 (Berlin)\n  → 4 (Leipzig) (Gewicht 190)\n"
               "  → 5 (Nürnberg) (Gewicht 280)\n  → 6 (München) (Gewicht 170)\n"), out

status, out, err = run("--path", roads, "München", "Insel")
assert (status, out, err) == (1, "Kein Weg von 6 (München) nach 8 (Insel)\n", ""), (status, out, err)

status, out, err = run("--path", roads, "Rom", "1")
assert (status, out) == (2, ""), (status, out)
assert err == "kantrel: Kein Knoten „Rom“ im Graphen.\n", err

status, out, err = run("--path", roads, "1")
assert (status, err) == (2, "kantrel: Aufruf: kantrel --path EINGABE VON NACH.\n"), (status, err)

status, out, err = run("--path", os.path.join(data, "missing.txt"), "1", "2")
assert status == 1 and err.startswith("kantrel: "), (status, err)

with tempfile.TemporaryDirectory() as scratch:
    table = os.path.join(scratch, "Knoten.csv")
    status, out, err = run("--analyse", roads, table)
    assert (status, out, err) == (0, "", ""), (status, out, err)
    with open(table, encoding="utf-8", newline="") as f:
        rows = list(csv.reader(f, delimiter=";"))
    assert rows[0] == ["Nr", "Name", "Eingangsgrad", "Ausgangsgrad", "Eingangsstärke",
                       "Ausgangsstärke", "Komponente", "starke Komponente", "Nähe",
                       "Zwischenzentralität", "PageRank", "Gemeinschaft"], rows[0]
    assert len(rows) == 9, rows
    by_name = {row[1]: row for row in rows[1:]}
    assert by_name["München"][2:8] == ["2", "2", "563", "563", "1", "1"], by_name["München"]
    assert by_name["Insel"][6:8] == ["2", "2"], by_name["Insel"]
    ranks = [float(row[10].replace(",", ".")) for row in rows[1:]]
    assert abs(sum(ranks) - 1) < 1e-12, ranks
print("ok")

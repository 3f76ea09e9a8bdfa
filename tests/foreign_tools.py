#!/usr/bin/env python3
"""Checks the files for other tools against those tools: networkx, pandas and
Graphviz's dot read what `kantrel --convert` writes, and kantrel reads what
networkx writes.

    foreign_tools.py KANTREL CHECK     (CHECK: see CHECKS below)
"""
import os
import random
import subprocess
import sys
import tempfile

INT_MIN, INT_MAX = -2**31, 2**31 - 1


def exchange_bytes(weights, names):
    """An exchange file with the matrix body: 8-bit text, CR LF."""
    n = len(names)
    lines = [b"ID:MATX;", b"LEN:%d;" % n]
    for r in range(n):
        lines.append(b"".join(b"%d;" % weights[r][c] for c in range(n)))
    lines.extend(names)
    return b"".join(line + b"\r\n" for line in lines)


def read_exchange(data):
    lines = data.split(b"\r\n")
    assert lines[0] == b"ID:MATX;", lines[0]
    n = int(lines[1][4:].rstrip(b";"))
    weights = [[int(v) for v in lines[2 + r].split(b";")[:-1]] for r in range(n)]
    return weights, lines[2 + n:2 + 2 * n]


def random_document(rng, n, names_of):
    weights = [[0] * n for _ in range(n)]
    for r in range(n):
        for c in range(n):
            pick = rng.randrange(8)
            weights[r][c] = [INT_MIN, INT_MAX, -rng.randrange(100000),
                             rng.randrange(INT_MIN, INT_MAX), rng.randrange(10), 0, 0, 0][pick]
    return weights, [names_of(rng, k) for k in range(n)]


def cp1252(name):
    return name.encode("cp1252").decode("cp1252")


class Run:
    def __init__(self, kantrel):
        self.kantrel = kantrel
        self.dir = tempfile.mkdtemp()

    def path(self, name):
        return os.path.join(self.dir, name)

    def write_exchange(self, name, weights, names):
        with open(self.path(name), "wb") as f:
            f.write(exchange_bytes(weights, [n.encode("cp1252") if isinstance(n, str) else n
                                             for n in names]))
        return self.path(name)

    def convert(self, source, target, *options, told=""):
        """Converts; told is what stderr says of the reading, nothing by default."""
        done = subprocess.run([self.kantrel, "--convert", source, target, *options],
                              capture_output=True, env=dict(os.environ, QT_QPA_PLATFORM="none"))
        assert done.returncode == 0, done.stderr.decode()
        assert done.stderr.decode() == told, done.stderr.decode()
        return target


# Names as these tools keep them: umlauts, the euro sign, quotes, separators, markup.
NAMES = ["Köln", "Straße €", 'say "hi"', "a;b,c", "<&>", "back\\slash", "x y", "Zoë"]


def example():
    rng = random.Random(5)
    weights, _ = random_document(rng, len(NAMES), lambda *_: "")
    weights[0][1] = INT_MIN
    weights[1][0] = INT_MAX
    return weights, NAMES


def check_networkx_graphml(run):
    import networkx as nx
    weights, names = example()
    graph = nx.read_graphml(run.convert(run.write_exchange("g.txt", weights, names),
                                        run.path("g.graphml")))
    assert graph.is_directed()
    nodes = list(graph.nodes)
    assert nodes == ["n%d" % k for k in range(len(names))], nodes
    assert [graph.nodes[v]["label"] for v in nodes] == names
    found = {(nodes.index(u), nodes.index(v)): d["weight"] for u, v, d in graph.edges(data=True)}
    expected = {(r, c): w for r, row in enumerate(weights) for c, w in enumerate(row) if w}
    assert found == expected, (found, expected)
    assert all(type(w) is int for w in found.values())


def check_networkx_edges(run):
    import networkx as nx
    import pandas as pd
    weights, names = example()
    path = run.convert(run.write_exchange("g.txt", weights, names), run.path("e.csv"), "--edges")
    table = pd.read_csv(path, sep=";", dtype={"Source": str, "Target": str}, keep_default_na=False)
    graph = nx.from_pandas_edgelist(table, "Source", "Target", edge_attr="Weight",
                                    create_using=nx.DiGraph)
    found = {(u, v): d["Weight"] for u, v, d in graph.edges(data=True)}
    expected = {(names[r], names[c]): w for r, row in enumerate(weights)
                for c, w in enumerate(row) if w}
    assert found == expected, (found, expected)
    assert set(graph.nodes) == {n for r, row in enumerate(weights) for c, w in enumerate(row)
                                if w for n in (names[r], names[c])}


def check_pandas_matrix(run):
    import pandas as pd
    weights, names = example()
    path = run.convert(run.write_exchange("g.txt", weights, names), run.path("m.csv"))
    table = pd.read_csv(path, sep=";", index_col=0, keep_default_na=False)
    assert list(table.index) == names, list(table.index)
    assert list(table.columns) == names, list(table.columns)
    assert table.values.tolist() == weights
    assert str(table.values.dtype) == "int64", table.values.dtype


def check_pandas_import(run):
    """What pandas writes with to_csv's defaults: the index first, floats, UTF-8."""
    import networkx as nx
    import pandas as pd
    table = pd.DataFrame({"Source": ["Köln", "Łódź", "Köln"], "Target": ["Łódź", "Plzeň", "Köln"],
                          "Weight": [5.0, -3.0, 2.0]})
    table.to_csv(run.path("p.csv"))
    with open(run.convert(run.path("p.csv"), run.path("p.txt"),
                          told="kantrel: 2 Namen enthielten Zeichen außerhalb von Windows-1252, "
                               "sie wurden zu „?“; der erste: „Łódź“ wurde zu „?ód?“.\n"),
              "rb") as f:
        weights, names = read_exchange(f.read())
    assert names == [b"K\xf6ln", b"?\xf3d?", b"Plze?"], names
    assert weights == [[2, 5, 0], [0, 0, -3], [0, 0, 0]], weights
    # A German spreadsheet's Windows-1252, said on stderr.
    table.iloc[:, :2] = [["München", "Straße"], ["Straße", "Köln"], ["Köln", "Köln"]]
    table.to_csv(run.path("w.csv"), sep=";", index=False, encoding="cp1252")
    with open(run.convert(run.path("w.csv"), run.path("w.txt"),
                          told="kantrel: Die Datei ist kein gültiges UTF-8 und wurde als "
                               "Windows-1252 gelesen.\n"), "rb") as f:
        weights, names = read_exchange(f.read())
    assert names == [b"M\xfcnchen", b"Stra\xdfe", b"K\xf6ln"], names
    # networkx's integer nodes from 0, through its pandas edge list.
    graph = nx.DiGraph()
    graph.add_weighted_edges_from([(0, 2, 4.0), (2, 3, -1.0)])
    nx.to_pandas_edgelist(graph).to_csv(run.path("z.csv"))
    with open(run.convert(run.path("z.csv"), run.path("z.txt")), "rb") as f:
        weights, names = read_exchange(f.read())
    assert names == [b"0", b"1", b"2", b"3"], names
    assert weights == [[0, 0, 4, 0], [0] * 4, [0, 0, 0, -1], [0] * 4], weights


def check_undirected_edges(run):
    """A symmetric matrix: one line per pair, which networkx reads as the same graph."""
    import networkx as nx
    import pandas as pd
    names = ["Köln", "Bonn", "Aachen"]
    weights = [[0, 5, 0], [5, 0, -2], [0, -2, 7]]
    path = run.convert(run.write_exchange("s.txt", weights, names), run.path("s.csv"), "--edges")
    table = pd.read_csv(path, sep=";")
    assert len(table) == 3 and set(table["Type"]) == {"Undirected"}, table
    graph = nx.from_pandas_edgelist(table, "Source", "Target", edge_attr="Weight")
    assert nx.to_numpy_array(graph, nodelist=names, weight="Weight").tolist() == weights
    with open(run.convert(path, run.path("back.txt")), "rb") as f:
        assert read_exchange(f.read()) == (weights, [n.encode("cp1252") for n in names])


def check_networkx_import(run):
    import networkx as nx
    for directed in (True, False):
        for weighted in (True, False):
            graph = nx.DiGraph() if directed else nx.Graph()
            graph.add_node("p", label="Pä")
            graph.add_node("q")
            graph.add_node("r", label='r "3"')
            edges = [("p", "q", -7), ("q", "r", INT_MAX), ("r", "r", INT_MIN), ("q", "p", 4)]
            for u, v, w in edges:
                if weighted:
                    graph.add_edge(u, v, weight=w)
                else:
                    graph.add_edge(u, v)
            path = run.path("nx.graphml")
            nx.write_graphml(graph, path)
            target = run.convert(path, run.path("nx.txt"))
            with open(target, "rb") as f:
                weights, names = read_exchange(f.read())
            assert names == [b"P\xe4", b"q", b'r "3"'], names
            index = {"p": 0, "q": 1, "r": 2}
            expected = [[0] * 3 for _ in range(3)]
            for u, v, w in edges:
                w = w if weighted else 1
                if not directed and (u, v) == ("q", "p"):
                    # networkx keeps one edge of an undirected pair: the later one.
                    expected[1][0] = expected[0][1] = w
                    continue
                expected[index[u]][index[v]] = w
                if not directed:
                    expected[index[v]][index[u]] = w
            assert weights == expected, (directed, weighted, weights, expected)


def check_dot(run):
    names = NAMES + ["two\nlines", "end\\", "\x01\x1f\r", ""]
    weights = [[(r * 7 + c) % 3 - 1 for c in range(len(names))] for r in range(len(names))]
    path = run.convert(run.write_exchange("g.txt", weights, names), run.path("g.dot"))
    done = subprocess.run(["dot", "-Tsvg", "-o", run.path("g.svg"), path], capture_output=True)
    assert done.returncode == 0 and done.stderr == b"", done.stderr.decode()
    with open(run.path("g.svg"), encoding="utf-8") as f:
        svg = f.read()
    for name in ["Köln", "say &quot;hi&quot;", "back\\slash", "end\\", "&lt;&amp;&gt;"]:
        assert name in svg, name
    # Graphviz writes the minus of a weight as a character reference.
    assert ">&#45;1<" in svg or ">-1<" in svg


def check_round_trips(run):
    """txt -> format -> txt gives back the file, for random documents up to 300 nodes."""
    rng = random.Random(11)
    all_bytes = bytes(b for b in range(256) if b not in (13, 26))
    for n in (1, 2, 50, 300):
        weights, names = random_document(
            rng, n, lambda rng, k: bytes(rng.choice(all_bytes) for _ in range(rng.randrange(12))))
        source = run.write_exchange("r.txt", weights, names)
        with open(source, "rb") as f:
            original = f.read()
        for target, options in (("r.csv", ()), ("r.graphml", ())):
            back = run.convert(run.convert(source, run.path(target), *options),
                               run.path("back.txt"))
            with open(back, "rb") as f:
                assert f.read() == original, (n, target)
        # The edge list by number: the weights come back, with every node on an edge.
        for k in range(n):
            weights[k][k] = k + 1
        source = run.write_exchange("r.txt", weights, [b""] * n)
        back = run.convert(run.convert(source, run.path("r.csv"), "--edges"),
                           run.path("back.txt"))
        with open(back, "rb") as f:
            assert read_exchange(f.read())[0] == weights, n


def check_errors(run):
    """Errors in German on stderr, a status that is not 0, no file written."""
    with open(run.path("bad.csv"), "wb") as f:
        f.write(b";A;B\nA;0;1\nB;x;0\n")
    cases = [
        (["missing.csv", "out.txt"], 1, "kantrel: Datei nicht gefunden.\n"),
        (["bad.csv", "out.txt"], 1, "kantrel: 'x' in Zeile 3 ist kein gültiger Integerwert.\n"),
        (["bad.csv"], 2, "kantrel: Aufruf: kantrel --convert EINGABE AUSGABE [--list] [--edges].\n"),
    ]
    for arguments, status, message in cases:
        done = subprocess.run([run.kantrel, "--convert", *[run.path(a) if "." in a else a
                                                           for a in arguments]],
                              capture_output=True, env=dict(os.environ, QT_QPA_PLATFORM="none"))
        assert done.returncode == status, (arguments, done.returncode)
        assert done.stderr.decode() == message, done.stderr.decode()
        assert not os.path.exists(run.path("out.txt"))


CHECKS = {
    "errors": check_errors,
    "networkx-graphml": check_networkx_graphml,
    "networkx-edges": check_networkx_edges,
    "pandas-matrix": check_pandas_matrix,
    "pandas-import": check_pandas_import,
    "undirected-edges": check_undirected_edges,
    "networkx-import": check_networkx_import,
    "dot": check_dot,
    "round-trips": check_round_trips,
}

if __name__ == "__main__":
    CHECKS[sys.argv[2]](Run(sys.argv[1]))
    print("ok", sys.argv[2])

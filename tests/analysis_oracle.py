#!/usr/bin/env python3
"""networkx's answers for the graph analysis's tests.

Reads one JSON object from stdin: {"n": N, "edges": [[from, to, weight], ...],
"paths": [[from, to], ...], "communities": [community of each node]}, nodes from 0,
and writes networkx's results as JSON to stdout.
"""
import json
import sys

import networkx as nx
from networkx.algorithms.link_analysis.pagerank_alg import _pagerank_python


def directed(n, edges, absolute):
    g = nx.DiGraph()
    g.add_nodes_from(range(n))
    for u, v, w in edges:
        g.add_edge(u, v, weight=abs(w) if absolute else w)
    return g


def undirected(n, edges):
    """Edge u-v weighs |w(u,v)| + |w(v,u)|, a loop |w(u,u)|."""
    g = nx.Graph()
    g.add_nodes_from(range(n))
    for u, v, w in edges:
        if g.has_edge(u, v):
            g[u][v]["weight"] += abs(w)
        else:
            g.add_edge(u, v, weight=abs(w))
    return g


def weighted_path(g, s, t):
    if t not in nx.descendants(g, s) and s != t:
        return {"kind": "none"}
    between = (nx.descendants(g, s) | {s}) & (nx.ancestors(g, t) | {t})
    sub = g.subgraph(between)
    try:
        return {"kind": "found", "length": nx.bellman_ford_path_length(sub, s, t)}
    except nx.NetworkXUnbounded:
        return {"kind": "cycle", "between": sorted(between)}


def step_path(g, s, t):
    try:
        return {"kind": "found", "length": nx.shortest_path_length(g, s, t)}
    except nx.NetworkXNoPath:
        return {"kind": "none"}


def main():
    query = json.load(sys.stdin)
    n, edges = query["n"], query["edges"]
    plain = directed(n, edges, absolute=False)
    lengths = directed(n, edges, absolute=True)
    both = undirected(n, edges)
    result = {
        "in_degree": [plain.in_degree(v) for v in range(n)],
        "out_degree": [plain.out_degree(v) for v in range(n)],
        "in_strength": [plain.in_degree(v, weight="weight") for v in range(n)],
        "out_strength": [plain.out_degree(v, weight="weight") for v in range(n)],
        "weak": sorted(sorted(c) for c in nx.weakly_connected_components(plain)),
        "strong": sorted(sorted(c) for c in nx.strongly_connected_components(plain)),
        "weighted_paths": [weighted_path(plain, s, t) for s, t in query["paths"]],
        "step_paths": [step_path(plain, s, t) for s, t in query["paths"]],
    }
    closeness = nx.closeness_centrality(lengths, distance="weight")
    betweenness = nx.betweenness_centrality(lengths, weight="weight", normalized=True)
    result["closeness"] = [closeness[v] for v in range(n)]
    result["betweenness"] = [betweenness[v] for v in range(n)]
    # The fixed point itself, not networkx's default tolerance of 1e-6 per node.
    ranks = _pagerank_python(lengths, alpha=0.85, weight="weight", tol=1e-16, max_iter=100000)
    result["pagerank"] = [ranks[v] for v in range(n)]
    mine = {}
    for v, c in enumerate(query["communities"]):
        mine.setdefault(c, set()).add(v)
    # Without edges, modularity is not defined: 0 for both.
    result["modularity"] = result["louvain_modularity"] = 0
    if both.number_of_edges() > 0:
        result["modularity"] = nx.algorithms.community.modularity(both, list(mine.values()))
        theirs = nx.algorithms.community.louvain_communities(both, weight="weight", seed=1)
        result["louvain_modularity"] = nx.algorithms.community.modularity(both, theirs)
    if all(plain.has_edge(v, u) and plain[v][u]["weight"] == d["weight"]
           for u, v, d in plain.edges(data=True)):
        tree = nx.minimum_spanning_tree(plain.to_undirected(), weight="weight")
        result["spanning"] = {"edges": tree.number_of_edges() - nx.number_of_selfloops(tree),
                              "total": sum(d["weight"] for u, v, d in tree.edges(data=True)
                                           if u != v)}
    json.dump(result, sys.stdout)


main()

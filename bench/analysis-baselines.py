#!/usr/bin/env python3
"""The baselines of bench_analysis: networkx and igraph's Python module on the
same graph, timed in the same run. Reads the edge list (lines "from to weight",
nodes from 0), prints {"seconds": {"name": seconds, ...}, "modularity": {"name":
modularity, ...}} as JSON, the second for the partitions of the community methods.

    analysis-baselines.py EDGES NODES SOURCES
"""
import json
import sys
import time

import igraph
import networkx as nx
from networkx.algorithms.link_analysis.pagerank_alg import _pagerank_python


def timed(results, name, action):
    start = time.perf_counter()
    action()
    results[name] = time.perf_counter() - start


def main():
    path, n, sources = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    edges, weights = [], []
    with open(path) as f:
        for line in f:
            u, v, w = line.split()
            edges.append((int(u), int(v)))
            weights.append(int(w))
    results = {}
    g = igraph.Graph(n=n, edges=edges, directed=True)
    g.es["weight"] = weights
    d = nx.DiGraph()
    d.add_nodes_from(range(n))
    d.add_weighted_edges_from((u, v, w) for (u, v), w in zip(edges, weights))

    def igraph_cheap():
        g.indegree(), g.outdegree(), g.strength(mode="in", weights="weight")
        g.strength(mode="out", weights="weight")
        g.connected_components(mode="weak"), g.connected_components(mode="strong")

    def nx_cheap():
        dict(d.in_degree()), dict(d.out_degree())
        dict(d.in_degree(weight="weight")), dict(d.out_degree(weight="weight"))
        list(nx.weakly_connected_components(d)), list(nx.strongly_connected_components(d))

    timed(results, "igraph_cheap", igraph_cheap)
    timed(results, "networkx_cheap", nx_cheap)
    timed(results, "igraph_path",
          lambda: g.get_shortest_paths(0, to=n - 1, weights="weight", output="vpath"))
    timed(results, "networkx_path", lambda: nx.dijkstra_path(d, 0, n - 1))
    timed(results, "igraph_pagerank", lambda: g.pagerank(damping=0.85, weights="weight"))
    timed(results, "networkx_pagerank", lambda: _pagerank_python(d, alpha=0.85, weight="weight"))
    u = g.as_undirected(mode="collapse", combine_edges="sum")
    found = {}
    timed(results, "igraph_communities",
          lambda: found.update(igraph_communities=u.community_multilevel(weights="weight")))
    timed(results, "igraph_leiden", lambda: found.update(igraph_leiden=u.community_leiden(
        objective_function="modularity", weights="weight", n_iterations=2)))
    # The quality beside the time, untimed.
    modularities = {name: u.modularity(partition.membership, weights="weight")
                    for name, partition in found.items()}
    undirected = d.to_undirected()
    timed(results, "networkx_rcm",
          lambda: list(nx.utils.reverse_cuthill_mckee_ordering(undirected)))
    # Closeness from a part of the sources: one search each. This module's
    # betweenness takes no subset of sources, and over all of them it takes many
    # minutes; closeness alone is less than closeness and betweenness together.
    part = list(range(sources))
    timed(results, "igraph_closeness_only", lambda: (
        g.closeness(vertices=part, mode="in", weights="weight")))
    few = 2
    timed(results, "networkx_centralities_per_source", lambda: (
        [nx.single_source_dijkstra_path_length(d.reverse(copy=False), s) for s in range(few)],
        nx.betweenness_centrality(d, k=few, weight="weight", seed=1)))
    results["networkx_centralities_per_source"] /= few
    json.dump({"seconds": results, "modularity": modularities}, sys.stdout)


main()

#pragma once

#include <igraph.h>

#include <mutex>
#include <vector>

#include "analysis/AnalysisGraph.h"

// igraph's objects, owned: each is initialised by its constructor and destroyed by
// its destructor, so that an exception on the way frees them.
//
// igraph as Debian builds it is not thread-safe (IGRAPH_THREAD_SAFE is 0): its
// error handler, its stack of objects to free after an error and its random
// number generator are one for the whole process. So every use of igraph holds
// IgraphSession, one at a time; the work that runs on several threads at once
// (closeness and betweenness) is the program's own.
namespace Igraph {

// While it lives, igraph is this thread's alone: its errors and warnings never
// abort the program or print anything, and its long functions stop with
// AnalysisCancelled once control (if any) is cancelled.
class Session {
public:
    explicit Session(const AnalysisControl* control = nullptr);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    std::unique_lock<std::mutex> lock_;
};

// Throws AnalysisError with igraph's reason for code, or AnalysisCancelled when
// igraph was interrupted. Only within a Session.
void Check(igraph_error_t code);

class Vector {
public:
    explicit Vector(igraph_integer_t size = 0) { Check(igraph_vector_init(&v_, size)); }
    ~Vector() { igraph_vector_destroy(&v_); }
    Vector(const Vector&) = delete;
    Vector& operator=(const Vector&) = delete;
    igraph_vector_t* get() { return &v_; }
    const igraph_vector_t* get() const { return &v_; }
    igraph_integer_t size() const { return igraph_vector_size(&v_); }
    double operator[](igraph_integer_t i) const { return VECTOR(v_)[i]; }
    double& operator[](igraph_integer_t i) { return VECTOR(v_)[i]; }

private:
    igraph_vector_t v_;
};

class IntVector {
public:
    explicit IntVector(igraph_integer_t size = 0) { Check(igraph_vector_int_init(&v_, size)); }
    ~IntVector() { igraph_vector_int_destroy(&v_); }
    IntVector(const IntVector&) = delete;
    IntVector& operator=(const IntVector&) = delete;
    igraph_vector_int_t* get() { return &v_; }
    const igraph_vector_int_t* get() const { return &v_; }
    igraph_integer_t size() const { return igraph_vector_int_size(&v_); }
    igraph_integer_t operator[](igraph_integer_t i) const { return VECTOR(v_)[i]; }
    igraph_integer_t& operator[](igraph_integer_t i) { return VECTOR(v_)[i]; }

private:
    igraph_vector_int_t v_;
};

class Graph {
public:
    // The edges of graph in its order (row after row), with or without direction.
    Graph(const AnalysisGraph& graph, bool directed);
    // The edges given as pairs of nodes one after the other.
    Graph(const IntVector& edges, int nodes, bool directed);
    ~Graph() { igraph_destroy(&g_); }
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;
    igraph_t* get() { return &g_; }
    const igraph_t* get() const { return &g_; }

private:
    igraph_t g_;
};

// The graph with its edges' weights.
struct WeightedGraph {
    WeightedGraph(const AnalysisGraph& graph, bool directed);
    Graph graph;
    Vector weights;
};

}  // namespace Igraph

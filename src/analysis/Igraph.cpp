/*
 * Wraps igraph for exclusive use: a session takes a lock for the whole process and installs
 * handlers that record errors and pass on cancellation, and igraph's return codes then become
 * exceptions in Check. The graph constructors keep the edge order of the source, on which weights
 * and returned edge numbers rely.
 */
#include "analysis/Igraph.h"

#include <string>

namespace Igraph {

namespace {

std::mutex& sessionMutex() {
    static std::mutex mutex;
    return mutex;
}

// Under the session's lock.
const AnalysisControl* currentControl = nullptr;
std::string lastReason;

void keepError(const char* reason, const char* file, int line, igraph_error_t code) {
    (void)file, (void)line, (void)code;
    lastReason = reason ? reason : "";
    // What igraph's own handlers do before returning: free what the failed
    // function had put on the stack of objects to free.
    IGRAPH_FINALLY_FREE();
}

void ignoreWarning(const char* reason, const char* file, int line) {
    (void)reason, (void)file, (void)line;
}

// igraph asks this from within its long functions. It answers with a code, as an exception must
// not pass through C code; Check throws once igraph has returned.
igraph_error_t interruption(void* data) {
    (void)data;
    return currentControl && currentControl->cancelled.load(std::memory_order_relaxed)
               ? IGRAPH_INTERRUPTED
               : IGRAPH_SUCCESS;
}

}  // namespace

// The lock is taken before the handlers and currentControl are touched. The mutex is not
// recursive, so a thread must not open a second session while it holds one.
Session::Session(const AnalysisControl* control) : lock_(sessionMutex()) {
    igraph_set_error_handler(keepError);
    igraph_set_warning_handler(ignoreWarning);
    igraph_set_interruption_handler(interruption);
    currentControl = control;
    // The same communities for the same graph, every time.
    igraph_rng_seed(igraph_rng_default(), 20240101);
}

Session::~Session() {
    // Runs before lock_ is released, so the next session cannot have its control cleared here.
    currentControl = nullptr;
}

void Check(igraph_error_t code) {
    if (code == IGRAPH_SUCCESS) return;
    if (code == IGRAPH_INTERRUPTED) throw AnalysisCancelled();
    if (code == IGRAPH_ENOMEM) throw AnalysisError("Nicht genügend Arbeitsspeicher");
    throw AnalysisError("Die Berechnung ist fehlgeschlagen: " + lastReason);
}

Graph::Graph(const AnalysisGraph& graph, bool directed) {
    // Edge e takes the places 2e and 2e + 1: row 0 with targets 1 and 2 gives 0, 1, 0, 2.
    IntVector edges(igraph_integer_t(2 * graph.edgeCount()));
    igraph_integer_t at = 0;
    for (int r = 0; r < graph.nodes; ++r)
        for (int64_t e = graph.offsets[std::size_t(r)]; e < graph.offsets[std::size_t(r) + 1];
             ++e) {
            edges[at++] = r;
            edges[at++] = graph.targets[std::size_t(e)];
        }
    Check(igraph_create(&g_, edges.get(), graph.nodes, directed));
}

Graph::Graph(const IntVector& edges, int nodes, bool directed) {
    Check(igraph_create(&g_, edges.get(), nodes, directed));
}

WeightedGraph::WeightedGraph(const AnalysisGraph& of, bool directed)
    : graph(of, directed), weights(igraph_integer_t(of.edgeCount())) {
    // Weight e belongs to igraph's edge e, since Graph added the edges in this same order.
    for (std::size_t e = 0; e < of.edgeCount(); ++e) weights[igraph_integer_t(e)] = of.weights[e];
}

}  // namespace Igraph

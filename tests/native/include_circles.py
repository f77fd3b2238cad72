"""Circles in an include graph, shared by the checks of the module's floors and
of mirelprobe's layers."""


def include_circles(edges):
    """One line per circle met in a depth-first search of edges ({node: set of
    nodes}); a node still on the path (grey) met again closes a circle."""
    faults, state, path = [], {}, []

    def visit(node):
        state[node] = "grey"
        path.append(node)
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == "grey":
                faults.append("include circle: " + " -> ".join(path[path.index(nxt):] + [nxt]))
            elif nxt not in state:
                visit(nxt)
        path.pop()
        state[node] = "black"

    for node in sorted(edges):
        if node not in state:
            visit(node)
    return faults

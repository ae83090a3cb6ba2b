#!/usr/bin/python3
"""Fails when an include cycle appears between the repository's folders, or
an include points up: from a shared library into a program, or from one
program into another.

Each source file belongs to a folder at three levels: its program or library
(kvdut, kvdhost, tabrun, ui, cp932, ...), its top-level folder (kvdhost/db,
kvdut/dialogs, ui) and its second-level one (kvdut/dialogs/attall; a file
directly in a folder counts as that folder). Folder A
depends on folder B when a file of A includes a header of B. A cycle is a set
of folders that depend on each other, directly or through others (a strongly
connected component of that graph); each is printed with the includes that
close it.

The known cycles below are allowed for now; any other fails the check, and so
does a known one that is gone, so that its entry is removed. Tests, fuzz
targets, benchmarks and tools are left out: they only include downwards, and
their include paths differ.

Usage: check_include_cycles.py [REPOSITORY_ROOT]
"""
import os
import re
import sys

# Each entry: the folders of one cycle, as the check finds it, and why it is there.
KNOWN_CYCLES = {
    'program': [],
    'top': [],
    'second': [],
}

# The programs, each a folder of folders; everything else at the root is a
# library they share, and no library includes a program.
PROGRAMS = {'kvdut', 'kvdhost', 'tabrun'}

LEFT_OUT = {'tests', 'fuzz', 'bench', 'tools', 'docs', 'examples', 'lisp'}
SOURCE = re.compile(r'\.(c|cc|cpp|h|hpp)$')
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def source_files(root):
    for top in sorted(os.listdir(root)):
        folder = os.path.join(root, top)
        if top.startswith('.') or top.startswith('build') or top in LEFT_OUT or not os.path.isdir(folder):
            continue
        if os.path.exists(os.path.join(folder, 'CMakeCache.txt')):
            continue  # a build folder under another name
        for dirpath, dirnames, filenames in os.walk(folder):
            dirnames[:] = sorted(d for d in dirnames if not d.startswith('.'))
            for name in sorted(filenames):
                if SOURCE.search(name):
                    yield os.path.relpath(os.path.join(dirpath, name), root)


def folder_of(path, level):
    """The folder a file counts in: at the program level its root folder; below
    that, a program's folders count one level deeper than a library's."""
    parts = path.split('/')[:-1]
    depth = {'program': 1, 'top': 1, 'second': 2}[level]
    if level != 'program' and parts and parts[0] in PROGRAMS:
        depth += 1
    return '/'.join(parts[:depth])


def resolve(root, including, header):
    """The repository path a quoted include names: beside the including file, else from the root."""
    for base in (os.path.dirname(including), ''):
        candidate = os.path.normpath(os.path.join(base, header))
        if not candidate.startswith('..') and os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def include_edges(root):
    """(including file, included file) pairs inside the checked folders."""
    files = list(source_files(root))
    checked = set(files)
    edges = []
    for path in files:
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            text = f.read()
        for header in INCLUDE.findall(text):
            target = resolve(root, path, header)
            if target in checked:
                edges.append((path, target))
    return edges


def strongly_connected(nodes, graph):
    """Tarjan's algorithm, iterative; the components of more than one folder."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(nodes):
        if start in index:
            continue
        work = [(start, iter(sorted(graph.get(start, ()))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph.get(child, ())))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = set()
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.add(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(component)
    return found


def check_level(level, edges):
    """Prints the level's cycles; the number of failures."""
    graph, example = {}, {}
    nodes = set()
    for source, target in edges:
        a, b = folder_of(source, level), folder_of(target, level)
        nodes.update((a, b))
        if a == b:
            continue
        graph.setdefault(a, set()).add(b)
        example.setdefault((a, b), (source, target))
    known = KNOWN_CYCLES[level]
    failures = 0
    seen = set()
    for component in sorted(strongly_connected(nodes, graph), key=sorted):
        entry = next((i for i, (folders, _) in enumerate(known) if folders == component), None)
        if entry is None:
            failures += 1
            print(f'NEW include cycle between {level}-level folders: {" <-> ".join(sorted(component))}')
        else:
            seen.add(entry)
            print(f'known include cycle between {level}-level folders, allowed for now: '
                  f'{" <-> ".join(sorted(component))} ({known[entry][1]})')
        for a in sorted(component):
            for b in sorted(graph.get(a, ())):
                if b in component:
                    source, target = example[(a, b)]
                    print(f'    {a} -> {b}: {source} includes {target}')
    for i, (folders, why) in enumerate(known):
        if i not in seen:
            failures += 1
            print(f'the known cycle {" <-> ".join(sorted(folders))} ({why}) is no longer found as listed: '
                  f'update its entry in {os.path.basename(__file__)}')
    return failures


def check_direction(edges):
    """Prints every include that points up; the number of them."""
    failures = 0
    for source, target in edges:
        a, b = source.split('/')[0], target.split('/')[0]
        if a == b or b not in PROGRAMS:
            continue
        failures += 1
        kind = 'a shared library' if a not in PROGRAMS else 'another program'
        print(f'include from {kind} into a program: {source} includes {target}')
    return failures


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
    edges = include_edges(root)
    if not edges:
        print(f'no includes found under {root}')
        return 1
    failures = check_direction(edges) + sum(check_level(level, edges) for level in ('program', 'top', 'second'))
    print('include cycles: ' + (f'{failures} not allowed' if failures else 'only the known ones'))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())

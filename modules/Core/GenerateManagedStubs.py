#!/usr/bin/env python3
"""Writes the engine assembly's declarations of the core bindings that are not
implemented yet (SORVI_BINDING_STUB entries of CoreBindings.def): one internal
static extern method per name, in a partial declaration of its type. A type the
hand-written sources declare must be partial there; its kind (class or struct,
static or not) is taken from them.

usage: GenerateManagedStubs.py CoreBindings.def output.cs hand-written.cs...
"""
import re
import sys

STUB = re.compile(r'^SORVI_BINDING_STUB\("([^"]+)"\)')
HAND = re.compile(r'^SORVI_BINDING(?:_AREA)?\("([^"]+)"')
NAMESPACE = re.compile(r'^\s*namespace\s+([\w.]+)')
TYPE = re.compile(r'^    (?:\[[^\]]*\]\s*)?((?:(?:public|internal|sealed|abstract|static|partial|unsafe)\s+)*)(class|struct)\s+(\w+)')


def hand_types(paths):
    types = {}
    for path in paths:
        namespace = ''
        with open(path, encoding='utf-8') as source:
            for line in source:
                found = NAMESPACE.match(line)
                if found:
                    namespace = found.group(1)
                    continue
                found = TYPE.match(line)
                if found:
                    modifiers = found.group(1).split()
                    key = namespace + '.' + found.group(3)
                    entry = types.setdefault(key, {'kind': found.group(2), 'static': False, 'partial': True})
                    entry['static'] |= 'static' in modifiers
                    entry['partial'] &= 'partial' in modifiers
                    entry.setdefault('files', []).append(path)
    return types


def declared_by_hand(method, owner, texts):
    """Whether a hand-written source declares the internal call: an extern
    method, property accessor or constructor of that name."""
    if method == '.ctor':
        pattern = r'extern\s+%s\s*\(' % re.escape(owner)
    elif method.startswith(('get_', 'set_')):
        # A property accessor, or a method of the accessor's name (a getter
        # that writes its value through an out parameter).
        pattern = r'extern\s[^;{]*\b%s\s*\{|extern\s[^;{(]*\b%s\s*\(' % (re.escape(method[4:]), re.escape(method))
    else:
        pattern = r'extern\s[^;{(]*\b%s\s*\(' % re.escape(method)
    return any(re.search(pattern, text) for text in texts)


def main():
    definition, output, sources = sys.argv[1], sys.argv[2], sys.argv[3:]
    known = hand_types(sources)
    by_type = {}
    with open(definition, encoding='utf-8') as listing:
        for line in listing:
            found = STUB.match(line)
            if not found:
                continue
            type_name, method = found.group(1).split('::')
            by_type.setdefault(type_name, []).append(method)
    errors = []
    texts = [open(path, encoding='utf-8').read() for path in sources]
    with open(definition, encoding='utf-8') as listing:
        for line in listing:
            found = HAND.match(line)
            if not found:
                continue
            type_name, method = found.group(1).split('::')
            owner = type_name.rpartition('/')[2].rpartition('.')[2]
            if not declared_by_hand(method, owner, texts):
                errors.append('%s: no hand-written extern declaration' % found.group(1))
    lines = ['// Generated from CoreBindings.def: the bindings not implemented yet.',
             'using System.Runtime.CompilerServices;', '']
    for type_name, methods in by_type.items():
        outer_path, _, nested = type_name.partition('/')
        namespace, _, outer = outer_path.rpartition('.')
        info = known.get(outer_path)
        if info is not None and not info['partial']:
            errors.append('%s: declare %s partial' % (info['files'][0], outer_path))
            continue
        kind = info['kind'] if info else 'class'
        static = 'static ' if info and info['static'] else ''
        lines.append('namespace %s' % namespace)
        lines.append('{')
        lines.append('    public %spartial %s %s' % (static, kind, outer))
        lines.append('    {')
        indent = '        '
        if nested:
            # A nested type declared by hand keeps its kind (it must be partial there).
            found = [re.search(r'^        (?:public\s+)?partial\s+(class|struct)\s+%s\b' % nested, text, re.M) for text in texts]
            nested_kind = next((f.group(1) for f in found if f), 'class')
            lines.append(indent + 'public partial %s %s' % (nested_kind, nested))
            lines.append(indent + '{')
            indent += '    '
        for method in methods:
            lines.append(indent + '[MethodImpl(MethodImplOptions.InternalCall)]')
            if method == '.ctor':
                # The runtime binds a constructor under this name.
                lines.append(indent + 'public extern %s();' % (nested or outer))
            else:
                lines.append(indent + 'internal static extern void %s();' % method)
        if nested:
            lines.append('        }')
        lines.append('    }')
        lines.append('}')
        lines.append('')
    if errors:
        sys.stderr.write('\n'.join(errors) + '\n')
        return 1
    with open(output, 'w', encoding='utf-8') as out:
        out.write('\n'.join(lines))
    return 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""Lists the functions of the C++ sources whose bodies run over a number of lines.

    scripts/long-functions.py [directory] [limit]     (defaults: src, 120)

A body is a brace block that follows a closing parenthesis (with const, override, noexcept,
a trailing return type or a constructor's initialisers between) and sits in no other body,
so lambdas and blocks inside a function count towards it. Comments and string literals are
blanked first, keeping the line breaks. Exits 1 when any body is over the limit.
"""
import os
import re
import sys

BODY_OPENER = re.compile(r'\)\s*(?:const|override|noexcept|final|mutable|->\s*[\w:<>*&, ]+|\s)*$')


def blanked(text):
    def keep_lines(match):
        return '\n' * match.group().count('\n')
    text = re.sub(r'/\*.*?\*/', keep_lines, text, flags=re.S)
    text = re.sub(r'//[^\n]*', '', text)
    text = re.sub(r'R"(\w*)\((?:.|\n)*?\)\1"', keep_lines, text)
    text = re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)
    return re.sub(r"'(?:\\.|[^'\\\n])*'", "''", text)


def long_bodies(path, limit):
    with open(path, encoding='utf-8', errors='replace') as source:
        lines = blanked(source.read()).split('\n')
    open_blocks = []  # (first line, is a function body)
    for number, line in enumerate(lines):
        for column, char in enumerate(line):
            if char == '{':
                before = (' '.join(lines[max(0, number - 3):number]) + ' ' + line[:column]).rstrip()
                in_body = any(is_body for _, is_body in open_blocks)
                open_blocks.append((number, not in_body and bool(BODY_OPENER.search(before))))
            elif char == '}' and open_blocks:
                first, is_body = open_blocks.pop()
                if is_body and number - first + 1 > limit:
                    yield first + 1, number - first + 1


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else 'src'
    limit = int(sys.argv[2]) if len(sys.argv) > 2 else 120
    found = False
    for directory, _, names in sorted(os.walk(root)):
        for name in sorted(names):
            if not name.endswith(('.cpp', '.h')):
                continue
            path = os.path.join(directory, name)
            for line, length in long_bodies(path, limit):
                print(f'{path}:{line}: {length} lines')
                found = True
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())

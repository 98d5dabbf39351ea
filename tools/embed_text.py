#!/usr/bin/env python3
"""Writes a text file into a C++ source as a std::string_view constant, byte for byte."""
import argparse
import pathlib


def cpp_string_literals(data: bytes, width: int = 100) -> str:
    """Splits the bytes into quoted literals; octal escapes keep every byte exact."""
    lines, line = [], []
    for byte in data:
        ch = chr(byte)
        if ch == "\\":
            piece = "\\\\"
        elif ch == '"':
            piece = '\\"'
        elif ch == "?":
            piece = "\\?"  # no trigraphs, ever
        elif 0x20 <= byte < 0x7F:
            piece = ch
        else:
            piece = "\\%03o" % byte
        line.append(piece)
        if byte == 0x0A or sum(len(p) for p in line) >= width:
            lines.append('"' + "".join(line) + '"')
            line = []
    if line or not lines:
        lines.append('"' + "".join(line) + '"')
    return "\n    ".join(lines)


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--namespace", required=True)
    parser.add_argument("--symbol", required=True)
    parser.add_argument("--input", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    data = pathlib.Path(args.input).read_bytes()
    source = (
        "// Generated from %s; do not edit.\n"
        "#include <string_view>\n\n"
        "namespace %s {\n"
        "extern const std::string_view %s;\n"
        "const std::string_view %s{\n    %s,\n    %d};\n"
        "}\n" % (pathlib.Path(args.input).name, args.namespace, args.symbol, args.symbol,
                 cpp_string_literals(data), len(data))
    )
    out = pathlib.Path(args.output)
    if not out.exists() or out.read_text() != source:
        out.write_text(source)


if __name__ == "__main__":
    main()

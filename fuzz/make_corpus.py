#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_orientations from the shipped orientation file.

Each seed starts the fuzzer at one kind of file: the shipped table, the same values laid out
differently, files that start-up must reject, and tables that load but break the rules the search
relies on. Run it from anywhere; it rewrites fuzz/corpus/ in place.
"""
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT / "fuzz" / "corpus"


def shipped_values():
    text = (ROOT / "data" / "ita_data2.txt").read_text(encoding="ascii")
    return [v.strip() for line in text.splitlines() for v in line.split(",") if v.strip()]


def records(values):
    return [values[i:i + 11] for i in range(0, len(values), 11)]


def lines_of(recs, newline="\n"):
    return newline.join(",".join(r) for r in recs) + newline


def main():
    values = shipped_values()
    assert len(values) == 693, len(values)
    recs = records(values)

    bad_token = [list(r) for r in recs]
    bad_token[4][3] = "abc"

    piece13 = [list(r) for r in recs]
    piece13[0][0] = "13"

    # The first cell after the anchor is twelve columns away: the fit test at (1, 1) reads
    # column 13 of the grid.
    leaves_grid = [list(r) for r in recs]
    leaves_grid[0] = ["1", "0", "0", "12", "0", "1", "0", "2", "0", "3", "0"]

    # Every cell of every orientation on its anchor: each piece covers one cell, so twelve
    # placements fill "the board" and the pattern pause comes at once.
    degenerate = [[str(p)] + ["0"] * 10 for p in range(1, 13)] + [["0"] * 11] * 51

    seeds = {
        "shipped.txt": lines_of(recs),
        "one-per-line.txt": "\n".join(values) + "\n",
        "crlf-spaces.txt": "\r\n".join(" , ".join(r) for r in recs) + "\r\n",
        "truncated.txt": lines_of(recs)[: lines_of(recs).rindex(",")],
        "bad-token.txt": lines_of(bad_token),
        "piece-13.txt": lines_of(piece13),
        "walk-leaves-grid.txt": lines_of(leaves_grid),
        "degenerate.txt": lines_of(degenerate),
    }
    CORPUS.mkdir(exist_ok=True)
    for old in CORPUS.iterdir():
        old.unlink()
    for name, text in seeds.items():
        (CORPUS / name).write_bytes(text.encode("ascii"))


if __name__ == "__main__":
    main()

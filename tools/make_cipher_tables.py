#!/usr/bin/env python3
"""Writes cipher/getARRAY_tables.cpp: the cipher's constant tables.

This was run once, and its output is checked in. Never run it again to
replace that file: every record file written with the current tables would
stop deciphering. It stays here only to show how the tables were made.
"""
import random
import string
import sys

rng = random.Random(0x4B565852)  # fixed, so a re-run reproduces the same output

ALNUM = string.ascii_uppercase + string.ascii_lowercase + string.digits
DIGITS = string.digits


def carrier(alphabet):
    return "".join(rng.choice(alphabet) for _ in range(255))


login_alpha = [carrier(ALNUM) for _ in range(10)]
# One login carrier holds a slash, away from the first 50 characters that a
# login always overwrites.
text = list(login_alpha[6])
text[rng.randrange(60, 255)] = "/"
login_alpha[6] = "".join(text)
password_alpha = [carrier(ALNUM) for _ in range(10)]
digit = [carrier(DIGITS) for _ in range(10)]

# For every index 1..101, the fifty maps give a permutation of 1..50.
maps_by_index = []
for _ in range(101):
    values = list(range(1, 51))
    rng.shuffle(values)
    maps_by_index.append(values)

fixed = list(range(1, 51))
rng.shuffle(fixed)


def emit_texts(name, texts):
    out = [f"const std::array<std::string_view, 10> {name} = {{"]
    for t in texts:
        out.append(f'    "{t}",')
    out.append("};")
    return "\n".join(out)


parts = [
    "// Generated once by tools/make_cipher_tables.py and frozen: a record file",
    "// written with these tables can only be read with these tables.",
    '#include "getARRAY_tables.h"',
    "",
    "namespace kvx::tables {",
    "",
    emit_texts("LoginAlphaCarriers", login_alpha),
    "",
    emit_texts("PasswordAlphaCarriers", password_alpha),
    "",
    emit_texts("DigitCarriers", digit),
    "",
    "// Text numbers (1..10) of the base texts for the index ranges 11..50,",
    "// 51..100 and 101 and above.",
    "const std::array<int, 3> LoginAlphaBases = {3, 8, 5};",
    "const std::array<int, 3> PasswordAlphaBases = {2, 9, 6};",
    "const std::array<int, 3> DigitBases = {4, 1, 10};",
    "",
    "// PositionMapsByIndex[k - 1][i - 1] is map number i at index k.",
    "const std::array<std::array<std::uint8_t, 50>, 101> PositionMapsByIndex = {{",
]
for values in maps_by_index:
    parts.append("    {" + ", ".join(str(v) for v in values) + "},")
parts.append("}};")
parts.append("")
parts.append("const std::array<std::uint8_t, 50> FixedPositionTable = {")
parts.append("    " + ", ".join(str(v) for v in fixed) + "};")
parts.append("")
parts.append("}  // namespace kvx::tables")
sys.stdout.write("\n".join(parts) + "\n")

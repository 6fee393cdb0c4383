"""SQL Server's comparison of names: case-insensitive identifier keys, the Windows
collations' sort order (punctuation, digits, Latin, Cyrillic, Ё with Е), and LIKE with
its brackets and ESCAPE."""

import re
import unicodedata
from functools import lru_cache


def ikey(name):
    """SQL Server's identifier comparison: case-insensitive, trailing blanks ignored."""
    return name.rstrip().casefold()


# Windows collations order punctuation and symbols before digits, digits before
# letters, and letters of one script by the alphabet; a letter with a diacritic sorts
# with its base letter (Ё with Е), a difference in diacritics counting only after the
# letters. The hyphen and the apostrophe count last of all ("word sort").
PUNCTUATION_ORDER = {c: i for i, c in enumerate(" \t\r\n!\"#$%&()*,./:;?@[\\]^_`{|}~+<=>")}
WORD_SORT_IGNORED = {"-", "'", "\u2019"}
OWN_LETTERS = {"й"}    # a letter of its own in the Cyrillic alphabets, not И with a breve


def letter_weight(ch):
    """Primary weight: group (punctuation, digits, Latin, Greek, Cyrillic, other), then
    the order within it."""
    o = ord(ch)
    if ch.isdigit():
        return (1 << 21) + unicodedata.digit(ch, 0)
    if unicodedata.category(ch)[0] == "L":
        script = 2 if o < 0x250 else 3 if 0x370 <= o < 0x400 else 4 if 0x400 <= o < 0x530 \
            else 5
        return (script << 21) + o
    return PUNCTUATION_ORDER.get(ch, 100 + o)


def weightless(ch):
    """Characters a Windows collation gives no weight: format characters such as the
    byte order mark and the zero-width space, and code points it does not define."""
    return unicodedata.category(ch) in ("Cf", "Cn")


def packed(n):
    return n.to_bytes(3, "big")


@lru_cache(maxsize=65536)
def sort_key(text):
    """Keys that compare as the collation orders: letters first, then diacritics, then
    what word sort sets aside; equal keys for names SQL Server takes as equal. Packed
    into bytes, as the comparison runs for every pair a sort looks at."""
    folded = "".join(ch for ch in text.rstrip().casefold() if not weightless(ch))
    primary, accents, ignored = [], [], []
    for ch in folded:
        if ch in WORD_SORT_IGNORED:
            ignored.append(packed(len(primary)) + packed(ord(ch)))
            continue
        parts = ch if ch in OWN_LETTERS else unicodedata.normalize("NFD", ch)
        base, marks = parts[0], parts[1:]
        if unicodedata.combining(base) and primary:
            accents.insert(len(accents) - 1, packed(ord(base) + 1))
            continue
        primary.append(packed(letter_weight(base)))
        accents.extend(packed(ord(m) + 1) for m in marks)
        accents.append(packed(0))
    return (b"".join(primary), b"".join(accents), b"".join(ignored), folded)


def tsql_collate(a, b):
    ka, kb = sort_key(a), sort_key(b)
    return (ka > kb) - (ka < kb)


@lru_cache(maxsize=1024)
def like_regex(pattern, escape):
    out, i = [], 0
    while i < len(pattern):
        ch = pattern[i]
        if escape and ch == escape and i + 1 < len(pattern):
            out.append(re.escape(pattern[i + 1]))
            i += 2
            continue
        if ch == "%":
            out.append(".*")
        elif ch == "_":
            out.append(".")
        elif ch == "[":
            j = pattern.find("]", i + 1)
            if j < 0:
                out.append(re.escape(ch))
            else:
                body = pattern[i + 1:j]
                if body.startswith("^"):
                    body = "^" + body[1:].replace("\\", "\\\\")
                else:
                    body = body.replace("\\", "\\\\")
                out.append("[" + body + "]")
                i = j
        else:
            out.append(re.escape(ch))
        i += 1
    return re.compile("".join(out) + r"\Z", re.S | re.I)


def tsql_like(pattern, value, escape=None):
    if pattern is None or value is None:
        return None
    if not isinstance(value, str):
        value = str(value)
    # Trailing blanks of the value do not decide a LIKE match against a pattern without them.
    rx = like_regex(str(pattern).casefold(), escape)
    v = value.casefold()
    return 1 if rx.match(v) or rx.match(v.rstrip()) else 0

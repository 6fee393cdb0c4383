"""Values of table rows: an expression evaluated over a row (CHECK, DEFAULT, computed
columns, INSERT values, UPDATE's SET and WHERE), a value converted to a column's type
with SQL Server's refusals (truncation, overflow, failed conversion), and equality of
key values as the collation compares them."""

import datetime
import decimal
import re
import uuid

from .collation import sort_key, tsql_like
from .errors import SqlError, err

INTEGER_RANGES = {"tinyint": (0, 255), "smallint": (-2 ** 15, 2 ** 15 - 1),
                  "int": (-2 ** 31, 2 ** 31 - 1), "bigint": (-2 ** 63, 2 ** 63 - 1),
                  "bit": (0, 1)}
STRINGS = ("char", "varchar", "nchar", "nvarchar", "text", "ntext", "sysname")
DATES = ("date", "datetime", "datetime2", "smalldatetime", "time", "datetimeoffset")
DATE_RE = re.compile(r"^\s*(\d{4})-?(\d{2})-?(\d{2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})"
                     r"(?:\.(\d{1,7}))?)?)?\s*$")
TIME_RE = re.compile(r"^\s*(\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,7}))?)?\s*$")


class Unknown(Exception):
    """An expression the evaluator does not know."""


def truth(v):
    return None if v is None else bool(v)


def compared(a, b):
    """-1, 0, 1 as SQL Server compares two values; None when either is NULL."""
    if a is None or b is None:
        return None
    if isinstance(a, str) and isinstance(b, str):
        ka, kb = sort_key(a), sort_key(b)
    elif isinstance(a, str) or isinstance(b, str):
        # A string meets a number: SQL Server converts the string to the number's type.
        try:
            ka = decimal.Decimal(a.strip()) if isinstance(a, str) else decimal.Decimal(a)
            kb = decimal.Decimal(b.strip()) if isinstance(b, str) else decimal.Decimal(b)
        except decimal.InvalidOperation:
            text = a if isinstance(a, str) else b
            raise SqlError(err(245, "Conversion failed when converting the varchar value "
                               "'%s' to data type int." % text, 1))
    else:
        ka, kb = decimal.Decimal(a) if isinstance(a, float) else a, \
            decimal.Decimal(b) if isinstance(b, float) else b
    return (ka > kb) - (ka < kb)


def key_of(value):
    """A value as a unique key compares it: strings by the collation."""
    if isinstance(value, str):
        return ("s", sort_key(value))
    if isinstance(value, (int, float, decimal.Decimal)) and not isinstance(value, bool):
        return ("n", decimal.Decimal(value) if isinstance(value, float) else value)
    return ("o", value)


class Evaluator:
    """Evaluates an expression tree of expressions.py over one row."""

    def __init__(self, row=None, params=None, now=None):
        self.row = row or {}           # ikey of a column name -> value
        self.params = params or {}
        self.now = now

    def value(self, e):
        kind = e[0]
        if kind == "num":
            text = e[1]
            if "e" in text.lower():
                return float(text)
            return decimal.Decimal(text) if "." in text else int(text)
        if kind == "str":
            return e[1]
        if kind == "null":
            return None
        if kind == "param":
            if e[1] not in self.params:
                raise SqlError(err(137, "Must declare the scalar variable \"@%s\"." % e[1], 2,
                                   15))
            v = self.params[e[1]]
            return v.decode("utf-16le") if isinstance(v, (bytes, bytearray)) else v
        if kind == "col":
            key = e[1].rstrip().casefold()
            if key not in self.row:
                raise SqlError(err(207, "Invalid column name '%s'." % e[1], 1))
            return self.row[key]
        if kind == "paren":
            return self.value(e[1])
        if kind == "unary":
            v = self.value(e[2])
            if v is None:
                return None
            return -v if e[1] == "-" else ~v if e[1] == "~" else v
        if kind == "bin":
            return self.binary(e[1], self.value(e[2]), self.value(e[3]))
        if kind == "and":
            vals = [truth(self.value(x)) for x in e[1]]
            return False if False in vals else None if None in vals else True
        if kind == "or":
            vals = [truth(self.value(x)) for x in e[1]]
            return True if True in vals else None if None in vals else False
        if kind == "not":
            v = truth(self.value(e[1]))
            return None if v is None else not v
        if kind == "like":
            escape = self.value(e[3]) if e[3] is not None else None
            v = tsql_like(self.value(e[2]), self.value(e[1]), escape)
            return None if v is None else bool(v)
        if kind == "isnull":
            v = self.value(e[1])
            return (v is not None) if e[2] else (v is None)
        if kind == "func":
            return self.function(e)
        if kind == "convert":
            return convert(self.value(e[3]), e[2])
        if kind == "case":
            return self.case(e)
        raise Unknown(kind)

    def binary(self, op, a, b):
        if op in ("=", "<>", "<", ">", "<=", ">="):
            c = compared(a, b)
            if c is None:
                return None
            return {"=": c == 0, "<>": c != 0, "<": c < 0, ">": c > 0, "<=": c <= 0,
                    ">=": c >= 0}[op]
        if a is None or b is None:
            return None
        if op == "+" and isinstance(a, str) and isinstance(b, str):
            return a + b
        if isinstance(a, str) or isinstance(b, str):
            text = a if isinstance(a, str) else b
            try:
                a = decimal.Decimal(a) if isinstance(a, str) else a
                b = decimal.Decimal(b) if isinstance(b, str) else b
            except decimal.InvalidOperation:
                raise SqlError(err(245, "Conversion failed when converting the varchar value "
                                   "'%s' to data type int." % text, 1))
        if isinstance(a, float) or isinstance(b, float):
            a, b = float(a), float(b)
        elif isinstance(a, decimal.Decimal) or isinstance(b, decimal.Decimal):
            a, b = decimal.Decimal(a), decimal.Decimal(b)
        if op in ("/", "%") and b == 0:
            raise SqlError(err(8134, "Divide by zero error encountered.", 1))
        if op == "+":
            return a + b
        if op == "-":
            return a - b
        if op == "*":
            return a * b
        if op == "/":
            if isinstance(a, int) and isinstance(b, int):
                q = abs(a) // abs(b)
                return q if (a >= 0) == (b >= 0) else -q
            return a / b
        if op == "%":
            return a % b
        if op == "&":
            return a & b
        if op == "|":
            return a | b
        if op == "^":
            return a ^ b
        raise Unknown(op)

    def function(self, e):
        _, parts, args, builtin = e
        name = parts[-1].lower()
        if not builtin:
            raise Unknown(name)
        if name in ("getdate", "getutcdate", "current_timestamp", "sysdatetime"):
            now = self.now or datetime.datetime.now()
            return now.isoformat(" ", "milliseconds")
        if name in ("newid", "newsequentialid"):
            return str(uuid.uuid4()).upper()
        vals = [a[1] if a[0] == "word" else self.value(a) for a in args]
        if name == "isnull":
            return vals[1] if vals[0] is None else vals[0]
        if name == "coalesce":
            return next((v for v in vals if v is not None), None)
        if any(v is None for v in vals) and name != "concat":
            return None
        if name == "upper":
            return str(vals[0]).upper()
        if name == "lower":
            return str(vals[0]).lower()
        if name == "len":
            return len(str(vals[0]).rstrip())
        if name == "ltrim":
            return str(vals[0]).lstrip(" ")
        if name == "rtrim":
            return str(vals[0]).rstrip(" ")
        if name == "trim":
            return str(vals[0]).strip(" ")
        if name == "left":
            return str(vals[0])[:int(vals[1])]
        if name == "right":
            return str(vals[0])[-int(vals[1]):] if int(vals[1]) else ""
        if name == "substring":
            start = int(vals[1])
            return str(vals[0])[max(start - 1, 0):max(start - 1 + int(vals[2]), 0)]
        if name == "replace":
            return str(vals[0]).replace(str(vals[1]), str(vals[2]))
        if name == "abs":
            return abs(vals[0])
        if name == "concat":
            return "".join("" if v is None else text_of(v) for v in vals)
        if name in ("year", "month", "day"):
            d = DATE_RE.match(str(vals[0]))
            if d is None:
                raise Unknown(name)
            return int(d.group({"year": 1, "month": 2, "day": 3}[name]))
        raise Unknown(name)

    def case(self, e):
        _, operand, branches, otherwise = e
        base = self.value(operand) if operand is not None else None
        for when, then in branches:
            if operand is not None:
                hit = compared(base, self.value(when)) == 0
            else:
                hit = truth(self.value(when)) is True
            if hit:
                return self.value(then)
        return self.value(otherwise) if otherwise is not None else None


def text_of(v):
    if isinstance(v, float):
        return ("%.15g" % v)
    return str(v)


# ---- conversion to a column's type


def type_words(t):
    if t.base in ("nchar", "nvarchar"):
        return "%s(%s)" % (t.base, "max" if t.is_max() else t.max_length // 2)
    if t.base in ("char", "varchar", "binary", "varbinary"):
        return "%s(%s)" % (t.base, "max" if t.is_max() else t.max_length)
    if t.base in ("decimal", "numeric"):
        return "numeric"
    return t.base


def conversion_failed(value, t, source):
    if t.base in DATES:
        return SqlError(err(241 if t.base != "time" else 241, "Conversion failed when "
                            "converting date and/or time from character string.", 1))
    if t.base == "uniqueidentifier":
        return SqlError(err(8169, "Conversion failed when converting from a character string "
                            "to uniqueidentifier.", 2))
    if t.base in ("decimal", "numeric", "money", "smallmoney", "float", "real"):
        return SqlError(err(8114, "Error converting data type %s to %s." % (
            source, type_words(t)), 5))
    return SqlError(err(245, "Conversion failed when converting the %s value '%s' to data "
                        "type %s." % (source, value, t.base), 1))


def overflow(value, t):
    source = "numeric" if isinstance(value, decimal.Decimal) else "int" if isinstance(
        value, int) else "expression"
    if t.base in ("decimal", "numeric"):
        return SqlError(err(8115, "Arithmetic overflow error converting %s to data type "
                            "numeric." % source, 8))
    return SqlError(err(8115, "Arithmetic overflow error converting %s to data type %s."
                        % ("expression" if source != "numeric" else source, t.base), 2))


class Truncated(Exception):
    """A string longer than its column: the caller says which column, as SQL Server does."""

    def __init__(self, kept):
        super().__init__()
        self.kept = kept


def convert(value, t, source="varchar"):
    """A value converted to type t as an assignment converts it; raises SQL Server's
    errors (source names the type a string comes as), and Truncated for a string that
    does not fit."""
    if value is None:
        return None
    base = t.base
    if base in INTEGER_RANGES:
        if isinstance(value, str):
            text = value.strip()
            if base == "bit" and text.lower() in ("true", "false"):
                return 1 if text.lower() == "true" else 0
            if not re.fullmatch(r"[-+]?\d+", text):
                raise conversion_failed(value, t, source)
            value = int(text)
        elif isinstance(value, (float, decimal.Decimal)):
            value = int(value)
        if base == "bit":
            return 1 if value else 0
        low, high = INTEGER_RANGES[base]
        if not low <= value <= high:
            raise overflow(value, t)
        return value
    if base in ("decimal", "numeric", "money", "smallmoney"):
        try:
            d = decimal.Decimal(value.strip()) if isinstance(value, str) else \
                decimal.Decimal(repr(value)) if isinstance(value, float) else \
                decimal.Decimal(value)
        except decimal.InvalidOperation:
            raise conversion_failed(value, t, source)
        scale = 4 if base in ("money", "smallmoney") else t.scale
        precision = 19 if base == "money" else 10 if base == "smallmoney" else t.precision
        d = d.quantize(decimal.Decimal(1).scaleb(-scale), rounding=decimal.ROUND_HALF_UP)
        if len(d.as_tuple().digits) > precision and d != 0:
            raise overflow(value, t)
        return d
    if base in ("float", "real"):
        try:
            return float(value.strip()) if isinstance(value, str) else float(value)
        except ValueError:
            raise conversion_failed(value, t, source)
    if base in STRINGS:
        text = text_of(value) if not isinstance(value, str) else value
        if not t.is_max() and base not in ("text", "ntext"):
            n = t.max_length // 2 if base in ("nchar", "nvarchar") else t.max_length
            if len(text.rstrip(" ")) > n:
                raise Truncated(text[:n])
            text = text[:n]
            if base in ("char", "nchar"):
                text = text.ljust(n)
        return text
    if base in DATES:
        return date_value(value, t, source)
    if base == "uniqueidentifier":
        try:
            return str(uuid.UUID(str(value).strip().strip("{}"))).upper()
        except ValueError:
            raise conversion_failed(value, t, source)
    return value


def date_value(value, t, source):
    text = str(value)
    if t.base == "time":
        m = TIME_RE.match(text) or None
        if m is None:
            d = DATE_RE.match(text)
            if d is None or d.group(4) is None:
                raise conversion_failed(value, t, source)
            parts = d.groups()[3:]
        else:
            parts = m.groups()
        h, mi, s, frac = parts
        return "%02d:%02d:%02d.%s" % (int(h), int(mi), int(s or 0), (frac or "").ljust(7, "0"))
    d = DATE_RE.match(text)
    if d is None:
        raise conversion_failed(value, t, source)
    y, mo, da, h, mi, s, frac = d.groups()
    try:
        datetime.date(int(y), int(mo), int(da))
    except ValueError:
        raise conversion_failed(value, t, source)
    date = "%s-%s-%s" % (y, mo, da)
    if t.base == "date":
        return date
    clock = "%02d:%02d:%02d" % (int(h or 0), int(mi or 0), int(s or 0))
    if t.base == "smalldatetime":
        return "%s %s" % (date, clock[:5] + ":00")
    digits = 3 if t.base == "datetime" else t.scale
    frac = (frac or "").ljust(7, "0")[:digits]
    return "%s %s%s" % (date, clock, "." + frac if digits else "")


def shown_key(values):
    """A key's values as SQL Server's duplicate key messages show them."""
    return ", ".join("<NULL>" if v is None else text_of(v).rstrip() if isinstance(v, str)
                     else text_of(v) for v in values)

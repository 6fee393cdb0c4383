"""Expressions of CHECK, DEFAULT and computed columns as SQL Server keeps them: read into
a tree, written back in the form sys.check_constraints, sys.default_constraints and
sys.computed_columns show (names bracketed, numbers parenthesised, built-in functions in
lower case, IN and BETWEEN expanded, no blanks around operators), typed as SQL Server
types a computed column, and checked for the columns they name."""

from .errors import SqlError, err, syntax_error_at
from .lexer import Parser
from .datatypes import ColType, parse_type

# Expressions here are scalar: a subquery in the WHERE of UPDATE and DELETE goes to SQLite
# (rows.py), elsewhere in them the stand-in does not evaluate one, and where SQL Server
# takes none (CHECK, DEFAULT, computed columns) it refuses it as SQL Server does (ddl.py).
SUBQUERY = err(50000, "The test server does not evaluate subqueries in this statement.")
NO_SUBQUERY = err(1046, "Subqueries are not allowed in this context. Only scalar expressions "
                  "are allowed.", 1, 15)

COMPARISONS = ("=", "<>", "!=", "<", ">", "<=", ">=")
ADDITIVE = ("+", "-", "&", "|", "^")
MULTIPLICATIVE = ("*", "/", "%")
DATEPART_FUNCTIONS = {"dateadd", "datediff", "datediff_big", "datepart", "datename",
                      "datetrunc"}
NONDETERMINISTIC = {"getdate", "getutcdate", "sysdatetime", "sysutcdatetime",
                    "sysdatetimeoffset", "newid", "newsequentialid", "rand",
                    "current_timestamp", "@@dbts"}
# Highest first: the type an operation of two types takes.
PRECEDENCE = ["sql_variant", "xml", "datetimeoffset", "datetime2", "datetime",
              "smalldatetime", "date", "time", "float", "real", "decimal", "numeric", "money",
              "smallmoney", "bigint", "int", "smallint", "tinyint", "bit", "ntext", "text",
              "image", "timestamp", "uniqueidentifier", "nvarchar", "nchar", "varchar", "char",
              "varbinary", "binary"]
INTEGER_PRECISION = {"bigint": 19, "int": 10, "smallint": 5, "tinyint": 3, "bit": 1}
STRING_TYPES = {"char", "varchar", "nchar", "nvarchar"}


class ExpressionReader:
    """Recursive descent over a T-SQL scalar expression; the tree is nested tuples."""

    def __init__(self, toks):
        self.p = Parser(list(toks))
        self.placeholders = 0     # ? markers read so far: parameters p1, p2, ...

    def read(self):
        e = self.disjunction()
        if not self.p.at_end():
            self.p.fail()
        return e

    def disjunction(self):
        items = [self.conjunction()]
        while self.p.word("OR"):
            items.append(self.conjunction())
        return items[0] if len(items) == 1 else ("or", items)

    def conjunction(self):
        items = [self.negation()]
        while self.p.word("AND"):
            items.append(self.negation())
        return items[0] if len(items) == 1 else ("and", items)

    def negation(self):
        if self.p.word("NOT"):
            return ("not", self.negation())
        return self.predicate()

    def predicate(self):
        left = self.additive()
        p = self.p
        t = p.peek()
        if t is None:
            return left
        if t.kind == "op" and t.value in COMPARISONS:
            p.take()
            return ("bin", "<>" if t.value == "!=" else t.value, left, self.additive())
        if t.kind == "op" and t.value in ("!", ) and p.peek(1) is not None:
            p.fail()
        negated = False
        if t.is_word("NOT") and p.peek(1) is not None and \
                p.peek(1).is_word("LIKE", "IN", "BETWEEN"):
            p.take()
            negated = True
        if p.word("LIKE"):
            pattern = self.additive()
            escape = self.additive() if p.word("ESCAPE") else None
            e = ("like", left, pattern, escape)
            return ("not", e) if negated else e
        if p.word("IN"):
            p.expect_op("(")
            if p.peek() is not None and p.peek().is_word("SELECT"):
                raise SqlError(SUBQUERY)
            values = [self.additive()]
            while p.op(","):
                values.append(self.additive())
            p.expect_op(")")
            # SQL Server keeps IN as comparisons joined by OR, the last value first.
            if negated:
                return ("and", [("bin", "<>", left, v) for v in reversed(values)])
            return ("or", [("bin", "=", left, v) for v in reversed(values)])
        if p.word("BETWEEN"):
            low = self.additive()
            p.expect_word("AND")
            high = self.additive()
            if negated:
                return ("or", [("bin", "<", left, low), ("bin", ">", left, high)])
            return ("and", [("bin", ">=", left, low), ("bin", "<=", left, high)])
        if p.word("IS"):
            negated = bool(p.word("NOT"))
            p.expect_word("NULL")
            return ("isnull", left, negated)
        return left

    def additive(self):
        e = self.multiplicative()
        while self.p.peek() is not None and self.p.peek().kind == "op" and \
                self.p.peek().value in ADDITIVE:
            op = self.p.take().value
            e = ("bin", op, e, self.multiplicative())
        return e

    def multiplicative(self):
        e = self.unary()
        while self.p.peek() is not None and self.p.peek().kind == "op" and \
                self.p.peek().value in MULTIPLICATIVE:
            op = self.p.take().value
            e = ("bin", op, e, self.unary())
        return e

    def unary(self):
        t = self.p.peek()
        if t is not None and t.kind == "op" and t.value in ("-", "+", "~"):
            self.p.take()
            return ("unary", t.value, self.unary())
        return self.primary()

    def primary(self):
        p = self.p
        t = p.take()
        if t.kind == "num":
            return ("num", t.value)
        if t.kind == "str":
            return ("str", t.value, t.raw[0] in "Nn")
        if (t.is_op("(") and p.peek() is not None and p.peek().is_word("SELECT")) or \
                t.is_word("EXISTS"):
            raise SqlError(SUBQUERY)
        if t.is_op("("):
            e = self.disjunction()
            p.expect_op(")")
            return ("paren", e)
        if t.is_word("NULL"):
            return ("null",)
        if t.is_word("CASE"):
            return self.case()
        if t.is_word("CAST") and p.next_is_op("("):
            p.take()
            e = self.disjunction()
            p.expect_word("AS")
            ctype, written = self.type_name()
            p.expect_op(")")
            return ("convert", written, ctype, e, None)
        if t.is_word("CONVERT", "TRY_CONVERT") and p.next_is_op("("):
            p.take()
            ctype, written = self.type_name()
            p.expect_op(",")
            e = self.disjunction()
            style = self.additive() if p.op(",") else None
            p.expect_op(")")
            return ("convert", written, ctype, e, style)
        if t.is_word("CURRENT_TIMESTAMP"):
            return ("func", ["getdate"], [], True)
        if t.kind == "var" and not t.value.startswith("@@"):
            return ("param", t.value[1:].lower())
        if t.is_op("?"):
            self.placeholders += 1
            return ("param", "p%d" % self.placeholders)
        if t.is_name:
            parts = [t.value]
            while p.next_is_op(".") and p.peek(1) is not None and p.peek(1).is_name:
                p.take()
                parts.append(p.take().value)
            if p.next_is_op("("):
                return self.call(parts, t.kind == "word" and len(parts) == 1)
            if len(parts) == 1:
                return ("col", parts[0])
            return ("col", parts[-1])
        raise syntax_error_at(t)

    def call(self, parts, builtin):
        p = self.p
        p.expect_op("(")
        name = parts[-1].lower()
        args = []
        if not p.op(")"):
            while True:
                t = p.peek()
                if not args and builtin and name in DATEPART_FUNCTIONS and t is not None and \
                        t.kind == "word" and not (p.peek(1) is not None and
                                                  p.peek(1).is_op("(")):
                    args.append(("word", p.take().value.lower()))
                elif t is not None and t.is_op("*") and builtin:
                    p.take()
                    args.append(("word", "*"))
                else:
                    args.append(self.disjunction())
                if p.op(")"):
                    break
                p.expect_op(",")
        return ("func", parts, args, builtin)

    def type_name(self):
        p = self.p
        start = p.i
        ctype = parse_type(p, 1, {})
        toks = p.toks[start:p.i]
        name = toks[0].value.lower()
        written = "[%s]" % name
        if len(toks) > 1:
            written += "".join(t.value.lower() if t.is_word("MAX") else t.value
                               for t in toks[1:])
        return ctype, written

    def case(self):
        p = self.p
        operand = None
        if not p.peek().is_word("WHEN"):
            operand = self.disjunction()
        branches = []
        while p.word("WHEN"):
            when = self.disjunction()
            p.expect_word("THEN")
            branches.append((when, self.disjunction()))
        if not branches:
            p.fail()
        otherwise = self.disjunction() if p.word("ELSE") else None
        p.expect_word("END")
        return ("case", operand, branches, otherwise)


def read_expression(toks):
    return ExpressionReader(toks).read()


def strip_parens(e):
    while e[0] == "paren":
        e = e[1]
    return e


def is_number(e):
    return e[0] == "num" or (e[0] == "unary" and e[1] in "-+" and e[2][0] == "num")


def quoted(value, national):
    return ("N'" if national else "'") + value.replace("'", "''") + "'"


def bracketed(name):
    return "[" + name.replace("]", "]]") + "]"


def written(e, parent=None):
    """An expression in SQL Server's stored form."""
    kind = e[0]
    if kind == "num":
        return "(" + e[1] + ")"
    if kind == "str":
        return quoted(e[1], e[2])
    if kind == "null":
        return "NULL"
    if kind == "word":
        return e[1]
    if kind == "param":
        return "@" + e[1]
    if kind == "col":
        return bracketed(e[1])
    if kind == "paren":
        return written(e[1]) if is_number(e[1]) else "(" + written(e[1]) + ")"
    if kind == "unary":
        if e[2][0] == "num":
            return "(" + e[1] + e[2][1] + ")"
        return e[1] + written(e[2], kind)
    if kind == "bin":
        return written(e[2], kind) + e[1] + written(e[3], kind)
    if kind in ("and", "or"):
        items = []
        for x in e[1]:
            if x[0] == kind:
                items.extend(x[1])     # IN and BETWEEN join the list they stand in
            else:
                items.append(x)
        text = (" %s " % kind.upper()).join(written(x, kind) for x in items)
        if parent in ("and", "not"):
            return "(" + text + ")"
        return text
    if kind == "not":
        return "NOT " + written(e[1], kind)
    if kind == "like":
        text = written(e[1], kind) + " like " + written(e[2], kind)
        if e[3] is not None:
            text += " escape " + written(e[3], kind)
        return text
    if kind == "isnull":
        return written(e[1], kind) + (" IS NOT NULL" if e[2] else " IS NULL")
    if kind == "func":
        _, parts, args, builtin = e
        name = parts[0].lower() if builtin else ".".join(bracketed(x) for x in parts)
        return name + "(" + ",".join(written(a) for a in args) + ")"
    if kind == "convert":
        _, type_text, _, inner, style = e
        text = "CONVERT(" + type_text + "," + written(inner)
        if style is not None:
            text += "," + written(style)
        return text + ")"
    if kind == "case":
        _, operand, branches, otherwise = e
        text = "case"
        if operand is not None:
            text += " " + written(operand)
        for when, then in branches:
            text += " when " + written(when) + " then " + written(then)
        if otherwise is not None:
            text += " else " + written(otherwise)
        return text + " end"
    raise AssertionError(kind)


def stored_definition(toks):
    """The text sys.*_constraints and sys.computed_columns show for an expression."""
    return "(" + written(strip_parens(read_expression(toks))) + ")"


def walk(e):
    yield e
    for x in e[1:]:
        if isinstance(x, tuple):
            yield from walk(x)
        elif isinstance(x, list):
            for y in x:
                if isinstance(y, tuple) and y and isinstance(y[0], tuple):
                    for z in y:
                        yield from walk(z)
                elif isinstance(y, tuple):
                    yield from walk(y)


def no_parameters(e):
    """A CHECK, DEFAULT or computed column names no variable: SQL Server has none to
    give it."""
    for x in walk(e):
        if x[0] == "param":
            raise SqlError(err(137, "Must declare the scalar variable \"@%s\"." % x[1], 2,
                               15))


def columns_named(e):
    return [x[1] for x in walk(e) if x[0] == "col"]


def deterministic(e):
    return not any(x[0] == "func" and x[3] and x[1][0].lower() in NONDETERMINISTIC
                   for x in walk(e))


# ---- types of computed columns


def literal_type(e):
    if e[0] == "str":
        n = max(1, len(e[1]))
        return ColType("nvarchar", n * 2) if e[2] else ColType("varchar", n)
    text = e[1]
    if "e" in text.lower():
        return ColType("float", 8, 53, 0)
    if "." not in text:
        if int(text) <= 2147483647:
            return ColType("int", 4, 10, 0)
        return decimal_type(len(text.lstrip("0")) or 1, 0)
    whole, frac = text.split(".")
    whole = whole.lstrip("0")
    scale = len(frac)
    return decimal_type(max(len(whole) + scale, scale, 1), scale)


def decimal_type(precision, scale, base="numeric"):
    if precision > 38:
        scale = max(min(scale, 6), scale - (precision - 38))
        precision = 38
    size = 5 if precision <= 9 else 9 if precision <= 19 else 13 if precision <= 28 else 17
    return ColType(base, size, precision, scale)


def rank(t):
    return PRECEDENCE.index(t.base) if t.base in PRECEDENCE else len(PRECEDENCE)


def as_decimal(t):
    if t.base in ("decimal", "numeric"):
        return t.precision, t.scale
    if t.base in INTEGER_PRECISION:
        return INTEGER_PRECISION[t.base], 0
    if t.base in ("money", "smallmoney"):
        return (19 if t.base == "money" else 10), 4
    return None


def chars(t):
    if t.is_max():
        return -1
    return t.max_length // 2 if t.base in ("nchar", "nvarchar") else t.max_length


def string_of(base, n):
    if n == -1:
        return ColType(base.replace("char", "varchar") if base in ("char", "nchar") else base,
                       -1)
    wide = base in ("nchar", "nvarchar")
    limit = 4000 if wide else 8000
    if n > limit:
        n = limit
    return ColType(base, n * 2 if wide else n)


def concatenated(a, b):
    wide = a.base in ("nchar", "nvarchar") or b.base in ("nchar", "nvarchar")
    fixed = a.base in ("char", "nchar") and b.base in ("char", "nchar")
    base = ("n" if wide else "") + ("char" if fixed else "varchar")
    na, nb = chars(a), chars(b)
    return string_of(base, -1 if -1 in (na, nb) else na + nb)


def arithmetic(op, a, b):
    if a.base in STRING_TYPES and b.base in STRING_TYPES and op == "+":
        return concatenated(a, b)
    winner = a if rank(a) <= rank(b) else b
    if winner.base in ("decimal", "numeric"):
        da, db = as_decimal(a), as_decimal(b)
        if da is None or db is None:
            return winner.bare()
        (p1, s1), (p2, s2) = da, db
        base = winner.base
        if op in ("+", "-"):
            s = max(s1, s2)
            return decimal_type(s + max(p1 - s1, p2 - s2) + 1, s, base)
        if op == "*":
            return decimal_type(p1 + p2 + 1, s1 + s2, base)
        if op == "/":
            s = max(6, s1 + p2 + 1)
            return decimal_type(p1 - s1 + s2 + s, s, base)
        if op == "%":
            s = max(s1, s2)
            return decimal_type(min(p1 - s1, p2 - s2) + s, s, base)
    return winner.bare()


def highest(types):
    types = [t for t in types if t is not None]
    if not types:
        return ColType("int", 4, 10, 0)
    best = min(types, key=rank)
    if best.base in STRING_TYPES:
        same = [t for t in types if t.base in STRING_TYPES]
        n = -1 if any(chars(t) == -1 for t in same) else max(chars(t) for t in same)
        return string_of(best.base, n)
    return best.bare()


def type_of(e, table):
    """The type SQL Server gives an expression over a table's columns."""
    kind = e[0]
    if kind in ("num", "str"):
        return literal_type(e)
    if kind == "null":
        return ColType("int", 4, 10, 0)
    if kind == "col":
        col = table.column(e[1])
        return col.type.bare() if col is not None and col.type is not None else \
            ColType("int", 4, 10, 0)
    if kind == "paren":
        return type_of(e[1], table)
    if kind == "unary":
        return type_of(e[2], table)
    if kind == "bin":
        return arithmetic(e[1], type_of(e[2], table), type_of(e[3], table))
    if kind == "convert":
        return e[2]
    if kind == "case":
        return highest([type_of(t, table) for _, t in e[2]] +
                       ([type_of(e[3], table)] if e[3] is not None else []))
    if kind == "func":
        return function_type(e, table)
    return ColType("int", 4, 10, 0)


def function_type(e, table):
    _, parts, args, builtin = e
    name = parts[-1].lower()
    first = type_of(args[0], table) if args and args[0][0] != "word" else None
    if name == "isnull" and first is not None:
        return first
    if name == "coalesce":
        return highest([type_of(a, table) for a in args])
    if name in ("getdate", "getutcdate", "current_timestamp"):
        return ColType("datetime", 8, 23, 3)
    if name in ("sysdatetime", "sysutcdatetime"):
        return ColType("datetime2", 8, 27, 7)
    if name in ("newid", "newsequentialid"):
        return ColType("uniqueidentifier", 16)
    if name in ("len", "datalength", "charindex", "patindex", "year", "month", "day",
                "datediff", "datepart", "unicode", "ascii", "sign"):
        return ColType("int", 4, 10, 0)
    if name == "datename":
        return ColType("nvarchar", 60)
    if name == "dateadd" and len(args) == 3:
        d = type_of(args[2], table)
        return ColType("datetime", 8, 23, 3) if d.base in STRING_TYPES else d
    if name in ("upper", "lower", "ltrim", "rtrim", "trim", "reverse", "abs", "round",
                "ceiling", "floor", "left", "right", "substring", "replace", "stuff") and \
            first is not None:
        return first
    if name == "concat":
        out = None
        for a in args:
            t = type_of(a, table)
            if t.base not in STRING_TYPES:
                t = ColType("varchar", 30)
            out = t if out is None else concatenated(out, t)
        return out or ColType("varchar", 1)
    if first is not None:
        return first
    return ColType("int", 4, 10, 0)


def computed_nullable(e, table):
    """Whether SQL Server lets a computed column hold NULL: only ISNULL with a value that
    cannot be NULL, a constant or a NOT NULL column make it NOT NULL."""
    e = strip_parens(e)
    if e[0] in ("num", "str"):
        return False
    if e[0] == "col":
        col = table.column(e[1])
        return col is None or col.nullable
    if e[0] == "func" and e[3] and e[1][0].lower() == "isnull" and len(e[2]) == 2:
        return computed_nullable(e[2][1], table)
    return True

"""T-SQL text into tokens, statements and batches: the tokenizer (brackets, quoted
names, N'' strings, comments), the statement splitter that knows where a statement
ends without semicolons, GO-line batch splitting as sqlcmd does it, and Parser, the
token cursor the statement readers use."""

import re
from functools import lru_cache

from .errors import MAX_IDENTIFIER, RESERVED, SqlError, err, syntax_error_at


TOKEN_RE = re.compile(r"""
  (?P<ws>\s+|--[^\n]*|/\*.*?\*/)
 |(?P<br>\[(?:[^\]]|\]\])*\])
 |(?P<dq>"(?:[^"]|"")*")
 |(?P<str>[Nn]?'(?:[^']|'')*')
 |(?P<num>(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][-+]?\d+)?)
 |(?P<var>@@?[\w$#@]+)
 |(?P<word>[^\W\d][\w$#@]*|\#[\w$#@]*)
 |(?P<op><>|!=|<=|>=|\|\||.)
""", re.S | re.X)


class Tok:
    __slots__ = ("kind", "value", "raw", "start", "end", "up")

    def __init__(self, kind, value, raw, start, end):
        self.kind, self.value, self.raw, self.start, self.end = kind, value, raw, start, end
        self.up = value.upper() if kind == "word" else None   # a keyword as compared

    def is_word(self, *words):
        return self.up in words

    def is_op(self, op):
        return self.kind == "op" and self.value == op

    @property
    def is_name(self):
        return self.kind in ("word", "id")


def too_long(name):
    return SqlError(err(103, "The identifier that starts with '%s' is too long. Maximum "
                        "length is %d." % (name[:MAX_IDENTIFIER], MAX_IDENTIFIER), 4, 15))


@lru_cache(maxsize=4096)
def tokenize(text):
    toks = []
    for m in TOKEN_RE.finditer(text):
        kind = m.lastgroup
        raw = m.group()
        if kind == "ws":
            continue
        if kind == "br":
            toks.append(Tok("id", raw[1:-1].replace("]]", "]"), raw, m.start(), m.end()))
        elif kind == "dq":
            toks.append(Tok("id", raw[1:-1].replace('""', '"'), raw, m.start(), m.end()))
        elif kind == "str":
            body = raw[2:-1] if raw[0] in "Nn" else raw[1:-1]
            toks.append(Tok("str", body.replace("''", "'"), raw, m.start(), m.end()))
        else:
            toks.append(Tok(kind, raw, raw, m.start(), m.end()))
        if toks[-1].is_name and len(toks[-1].value) > MAX_IDENTIFIER:
            raise too_long(toks[-1].value)
    return tuple(toks)


STATEMENT_WORDS = {"CREATE", "DROP", "ALTER", "USE", "SET", "EXEC", "EXECUTE", "INSERT",
                   "UPDATE", "DELETE", "DECLARE", "PRINT", "BEGIN", "COMMIT", "ROLLBACK",
                   "IF", "WHILE", "TRUNCATE", "GRANT", "DENY", "REVOKE", "RETURN",
                   "RAISERROR"}
MODULE_WORDS = {"VIEW": "VIEW", "PROC": "PROCEDURE", "PROCEDURE": "PROCEDURE",
                "FUNCTION": "FUNCTION", "TRIGGER": "TRIGGER"}


def module_statement(toks, i):
    """'CREATE VIEW' and the like when a statement at i defines a module whose body is
    the rest of the batch; 'CREATE SCHEMA' for a schema; else None."""
    t = toks[i]
    if not t.is_word("CREATE", "ALTER"):
        return None
    j = i + 1
    if t.is_word("CREATE") and j + 1 < len(toks) and toks[j].is_word("OR") and \
            toks[j + 1].is_word("ALTER"):
        j += 2
    if j >= len(toks):
        return None
    w = toks[j].value.upper() if toks[j].kind == "word" else ""
    if w in MODULE_WORDS:
        kind = MODULE_WORDS[w]
        return "CREATE/ALTER PROCEDURE" if kind == "PROCEDURE" else "CREATE " + kind
    if w == "SCHEMA" and t.is_word("CREATE"):
        return "CREATE SCHEMA"
    return None


def batch_must_start_with(kind):
    return SqlError(err(111, "'%s' must be the first statement in a query batch." % kind,
                        1, 15))


@lru_cache(maxsize=4096)
def split_statements(text):
    """Splits a batch into statements: at ';', at GO lines and where a new
    statement keyword starts outside parentheses. BEGIN, END and ELSE of control
    flow stand alone. A module definition takes the rest of the batch."""
    toks = tokenize(text)
    stmts, cur, depth, cases = [], [], 0, 0

    def close():
        if cur:
            stmts.append(list(cur))
        cur.clear()

    for i, t in enumerate(toks):
        if t.is_op(";") and depth == 0:
            close()
            continue
        if t.is_op("("):
            depth += 1
        elif t.is_op(")"):
            depth = max(0, depth - 1)
        if t.is_word("CASE"):
            cases += 1
        elif t.is_word("END") and cases:
            cases -= 1
            cur.append(t)
            continue
        if depth == 0 and t.kind == "word":
            w = t.value.upper()
            if w in ("END", "ELSE") and not cases:
                close()
                stmts.append([t])
                continue
            prev = cur[-1] if cur else None
            starts = w in STATEMENT_WORDS or w == "GO"
            if w == "SELECT" and prev is not None and not (
                    prev.is_op("(") or prev.is_word("UNION", "ALL", "EXCEPT", "INTERSECT",
                                                    "INSERT")):
                starts = True
            if prev is not None:
                if w == "SET" and cur[0].is_word("UPDATE"):
                    starts = False
                if w in ("TRAN", "TRANSACTION"):
                    starts = False
                if prev.is_word("ON") and w in ("DELETE", "UPDATE"):
                    starts = False   # referential actions of a foreign key
                if cur[0].is_word("ALTER") and w in ("DROP", "SET"):
                    starts = False
                if cur[0].is_word("ALTER") and w == "ALTER" and i + 1 < len(toks) and \
                        toks[i + 1].is_word("COLUMN"):
                    starts = False   # ALTER TABLE ... ALTER COLUMN
                if w == "SELECT" and cur[0].is_word("INSERT") and \
                        not any(x.is_word("VALUES", "SELECT") for x in cur):
                    starts = False   # INSERT ... SELECT
                if prev.is_word("BEGIN", "COMMIT", "ROLLBACK") and w in ("TRAN",
                                                                          "TRANSACTION"):
                    starts = False
            if starts and cur:
                close()
            if not cur and not t.is_word("GO"):
                kind = module_statement(toks, i)
                if kind is not None:
                    if stmts:
                        raise batch_must_start_with(kind)
                    if kind != "CREATE SCHEMA":
                        rest = toks[i:]
                        stmts.append(list(rest))
                        return tuple((tuple(s), text[s[0].start:s[-1].end]) for s in stmts)
            if w == "BEGIN" and not cur:
                nxt = toks[i + 1] if i + 1 < len(toks) else None
                if nxt is None or not nxt.is_word("TRAN", "TRANSACTION", "DISTRIBUTED"):
                    stmts.append([t])   # a block of statements
                    continue
        if t.is_word("GO") and not cur:
            continue
        cur.append(t)
    close()
    return tuple((tuple(s), text[s[0].start:s[-1].end]) for s in stmts)


GO_LINE_RE = re.compile(r"^[ \t]*GO(?:[ \t]+(\d+))?[ \t]*(?:--.*)?$", re.I)


def split_batches(text):
    """A script as sqlcmd and SSMS send it: batches separated by lines that hold GO
    (with an optional count). Returns (first line number, batch text) pairs."""
    batches, lines, start = [], [], 1
    for number, line in enumerate(text.split("\n"), 1):
        m = GO_LINE_RE.match(line.rstrip("\r"))
        if m:
            body = "\n".join(lines)
            if body.strip():
                batches.extend([(start, body)] * int(m.group(1) or 1))
            lines, start = [], number + 1
        else:
            lines.append(line)
    body = "\n".join(lines)
    if body.strip():
        batches.append((start, body))
    return batches


class Parser:
    """Recursive-descent reader over the tokens of one statement."""

    def __init__(self, toks, text=None):
        self.toks = toks
        self.i = 0
        self.text = text      # the statement's source, when known
        self.dry = False      # only read the statement, as the compilation of its batch

    def source(self, toks):
        """The text a run of the statement's tokens was read from."""
        if not toks:
            return ""
        if self.text is None:
            return " ".join(t.raw for t in toks)
        base = self.toks[0].start
        return self.text[toks[0].start - base:toks[-1].end - base]

    def peek(self, k=0):
        j = self.i + k
        return self.toks[j] if j < len(self.toks) else None

    def at_end(self):
        return self.i >= len(self.toks)

    def near_tok(self):
        t = self.peek()
        if t is None:
            t = self.toks[-1] if self.toks else None
        return t

    def near(self):
        t = self.near_tok()
        return t.raw if t else ""

    def fail(self):
        raise syntax_error_at(self.near_tok())

    def take(self):
        t = self.peek()
        if t is None:
            self.fail()
        self.i += 1
        return t

    def word(self, *words):
        t = self.peek()
        if t is not None and t.is_word(*words):
            self.i += 1
            return t
        return None

    def expect_word(self, *words):
        t = self.word(*words)
        if t is None:
            self.fail()
        return t

    def op(self, op):
        t = self.peek()
        if t is not None and t.is_op(op):
            self.i += 1
            return True
        return False

    def next_is_op(self, op):
        t = self.peek()
        return t is not None and t.is_op(op)

    def expect_op(self, op):
        if not self.op(op):
            self.fail()

    def name(self):
        t = self.peek()
        if t is None or not t.is_name:
            self.fail()
        if t.kind == "word" and t.value.upper() in RESERVED:
            raise syntax_error_at(t)
        self.i += 1
        return t.value

    def qualified_name(self):
        """db.schema.name, schema.name or name: the last part is the object."""
        parts = [self.name()]
        while self.peek() is not None and self.peek().is_op("."):
            self.i += 1
            if self.peek() is not None and self.peek().is_op("."):
                parts.append("")
                continue
            parts.append(self.name())
        return parts

    def ordered_name_list(self):
        """(name, descending) pairs of a parenthesised column list."""
        self.expect_op("(")
        names = []
        while True:
            n = self.name()
            desc = bool(self.word("DESC"))
            if not desc:
                self.word("ASC")
            names.append((n, desc))
            if not self.op(","):
                break
        self.expect_op(")")
        return names

    def name_list(self):
        return [n for n, _ in self.ordered_name_list()]

    def skip_parens(self):
        """Skips a parenthesised expression; the opening one is next."""
        self.expect_op("(")
        depth = 1
        while depth:
            t = self.take()
            if t.is_op("("):
                depth += 1
            elif t.is_op(")"):
                depth -= 1

    def expression(self, stop_words=()):
        """Tokens of an expression up to a ',' or ')' outside parentheses, or one of
        stop_words; returns them."""
        start, depth = self.i, 0
        while not self.at_end():
            t = self.peek()
            if depth == 0 and (t.is_op(",") or t.is_op(")") or
                               (self.i > start and stop_words and t.is_word(*stop_words))):
                break
            if t.is_op("("):
                depth += 1
            elif t.is_op(")"):
                depth -= 1
            self.i += 1
        if self.i == start:
            self.fail()
        return self.toks[start:self.i]

#!/usr/bin/env python3
"""A small Microsoft SQL Server for the tests: TDS 7.4 on loopback.

It answers what FreeTDS's ODBC driver sends (pre-login, login, SQL batches,
RPC calls for prepared statements and server cursors, transaction requests,
attention) and keeps a catalog per database that behaves as SQL Server's does
where a client can tell: names compare case-insensitively, tables and
constraints share one namespace, foreign keys are checked, errors carry SQL
Server's numbers and words. SELECT statements run over the catalog views,
materialised as SQLite tables.

Start:  standin.py --port 0 [--user NAME --password PW]... [--seed FILE.sql]
It prints "PORT <n>" and "CONTROL <m>" on stdout. The control port takes one
JSON object per line and answers one JSON line (see Control below).
"""

import argparse
import datetime
import decimal
import json
import os
import re
import socket
import socketserver
import sqlite3
import struct
import sys
import threading
import time
import unicodedata
import uuid
import zlib
from functools import lru_cache

# --------------------------------------------------------------------------
# Errors

class SqlError(Exception):
    """One or more server messages that end a statement."""

    def __init__(self, *messages):
        super().__init__(messages[0][2] if messages else "")
        self.messages = list(messages)   # (number, state, class, text)


def err(number, text, state=1, cls=16):
    return (number, state, cls, text)


# Errors found while a batch is compiled: nothing more of the batch runs.
COMPILE_ERRORS = {102, 103, 111, 156}

# The reserved keywords of Transact-SQL: a bare identifier may not be one of them.
RESERVED = frozenset("""
ADD ALL ALTER AND ANY AS ASC AUTHORIZATION BACKUP BEGIN BETWEEN BREAK BROWSE BULK BY CASCADE
CASE CHECK CHECKPOINT CLOSE CLUSTERED COALESCE COLLATE COLUMN COMMIT COMPUTE CONSTRAINT
CONTAINS CONTAINSTABLE CONTINUE CONVERT CREATE CROSS CURRENT CURRENT_DATE CURRENT_TIME
CURRENT_TIMESTAMP CURRENT_USER CURSOR DATABASE DBCC DEALLOCATE DECLARE DEFAULT DELETE DENY DESC
DISK DISTINCT DISTRIBUTED DOUBLE DROP DUMP ELSE END ERRLVL ESCAPE EXCEPT EXEC EXECUTE EXISTS
EXIT EXTERNAL FETCH FILE FILLFACTOR FOR FOREIGN FREETEXT FREETEXTTABLE FROM FULL FUNCTION GOTO
GRANT GROUP HAVING HOLDLOCK IDENTITY IDENTITY_INSERT IDENTITYCOL IF IN INDEX INNER INSERT
INTERSECT INTO IS JOIN KEY KILL LEFT LIKE LINENO LOAD MERGE NATIONAL NOCHECK NONCLUSTERED NOT
NULL NULLIF OF OFF OFFSETS ON OPEN OPENDATASOURCE OPENQUERY OPENROWSET OPENXML OPTION OR ORDER
OUTER OVER PERCENT PIVOT PLAN PRECISION PRIMARY PRINT PROC PROCEDURE PUBLIC RAISERROR READ
READTEXT RECONFIGURE REFERENCES REPLICATION RESTORE RESTRICT RETURN REVERT REVOKE RIGHT ROLLBACK
ROWCOUNT ROWGUIDCOL RULE SAVE SCHEMA SECURITYAUDIT SELECT SEMANTICKEYPHRASETABLE
SEMANTICSIMILARITYDETAILSTABLE SEMANTICSIMILARITYTABLE SESSION_USER SET SETUSER SHUTDOWN SOME
STATISTICS SYSTEM_USER TABLE TABLESAMPLE TEXTSIZE THEN TO TOP TRAN TRANSACTION TRIGGER TRUNCATE
TRY_CONVERT TSEQUAL UNION UNIQUE UNPIVOT UPDATE UPDATETEXT USE USER VALUES VARYING VIEW WAITFOR
WHEN WHERE WHILE WITH WRITETEXT
""".split())

MAX_IDENTIFIER = 128


def syntax_error(near):
    return SqlError(err(102, "Incorrect syntax near '%s'." % near, 1, 15))


def syntax_error_at(tok):
    """SQL Server names a reserved keyword as such where the syntax breaks on it."""
    if tok is not None and tok.kind == "word" and tok.value.upper() in RESERVED:
        return SqlError(err(156, "Incorrect syntax near the keyword '%s'." % tok.raw, 1, 15))
    return syntax_error(tok.raw if tok is not None else "")


CONSTRAINT_FAILED = err(1750, "Could not create constraint or index. See previous errors.", 0)


def missing_schema(name):
    return SqlError(err(2760, "The specified schema name \"%s\" either does not exist or you "
                        "do not have permission to use it." % name))

# --------------------------------------------------------------------------
# T-SQL lexer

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


# --------------------------------------------------------------------------
# Types

# name: (system_type_id, user_type_id, max_length, precision, scale)
SYSTEM_TYPES = {
    "image": (34, 34, 16, 0, 0), "text": (35, 35, 16, 0, 0),
    "uniqueidentifier": (36, 36, 16, 0, 0), "date": (40, 40, 3, 10, 0),
    "time": (41, 41, 5, 16, 7), "datetime2": (42, 42, 8, 27, 7),
    "datetimeoffset": (43, 43, 10, 34, 7), "tinyint": (48, 48, 1, 3, 0),
    "smallint": (52, 52, 2, 5, 0), "int": (56, 56, 4, 10, 0),
    "smalldatetime": (58, 58, 4, 16, 0), "real": (59, 59, 4, 24, 0),
    "money": (60, 60, 8, 19, 4), "datetime": (61, 61, 8, 23, 3),
    "float": (62, 62, 8, 53, 0), "sql_variant": (98, 98, 8016, 0, 0),
    "ntext": (99, 99, 16, 0, 0), "bit": (104, 104, 1, 1, 0),
    "decimal": (106, 106, 17, 38, 38), "numeric": (108, 108, 17, 38, 38),
    "smallmoney": (122, 122, 4, 10, 4), "bigint": (127, 127, 8, 19, 0),
    "hierarchyid": (240, 128, 892, 0, 0), "geometry": (240, 129, -1, 0, 0),
    "geography": (240, 130, -1, 0, 0), "varbinary": (165, 165, 8000, 0, 0),
    "varchar": (167, 167, 8000, 0, 0), "binary": (173, 173, 8000, 0, 0),
    "char": (175, 175, 8000, 0, 0), "timestamp": (189, 189, 8, 0, 0),
    "nvarchar": (231, 231, 8000, 0, 0), "nchar": (239, 239, 8000, 0, 0),
    "xml": (241, 241, -1, 0, 0), "sysname": (231, 256, 256, 0, 0),
}
TYPE_SYNONYMS = {"integer": "int", "dec": "decimal", "rowversion": "timestamp",
                 "character": "char", "double": "float"}
SIZED_TYPES = {"char", "varchar", "binary", "varbinary", "nchar", "nvarchar"}
TEXT_TYPES = {"char", "varchar", "nchar", "nvarchar", "text", "ntext", "sysname"}
SCALED_TYPES = {"time", "datetime2", "datetimeoffset"}
FIRST_ALIAS_TYPE_ID = 257


def system_type_under(base):
    """The system type a type is stored as: sysname is nvarchar(128)."""
    return "nvarchar" if base == "sysname" else base


class ColType:
    """A column's type as declared: base system type, alias, sizes."""
    __slots__ = ("base", "alias", "alias_id", "max_length", "precision", "scale")

    def __init__(self, base, max_length, precision=0, scale=0, alias=None, alias_id=None):
        self.base, self.max_length, self.precision, self.scale = base, max_length, precision, scale
        self.alias, self.alias_id = alias, alias_id

    @property
    def system_type_id(self):
        return SYSTEM_TYPES[self.base][0]

    @property
    def user_type_id(self):
        return self.alias_id if self.alias_id else SYSTEM_TYPES[self.base][1]

    def is_max(self):
        return self.max_length == -1

    def bare(self):
        return ColType(self.base, self.max_length, self.precision, self.scale)

    def same_size(self, other):
        """Whether two columns of one system type may meet in a foreign key."""
        if self.base in SIZED_TYPES:
            return self.max_length == other.max_length
        if self.base in ("decimal", "numeric"):
            return (self.precision, self.scale) == (other.precision, other.scale)
        if self.base in SCALED_TYPES:
            return self.scale == other.scale
        return True


def parse_type(p, column_no, aliases):
    """Reads a data type at the parser's position."""
    t = p.peek()
    if t is None or not t.is_name:
        p.fail()
    if t.is_word("DOUBLE"):
        p.take()
        p.expect_word("PRECISION")
        return ColType("float", 8, 53, 0)
    parts = p.qualified_name()
    name = parts[-1]
    key = name.lower()
    key = TYPE_SYNONYMS.get(key, key)
    args = []
    if p.peek() is not None and p.peek().is_op("("):
        p.take()
        while True:
            a = p.take()
            if a.is_word("MAX"):
                args.append("max")
            elif a.kind == "num":
                args.append(int(float(a.value)))
            else:
                raise syntax_error_at(a)
            if p.op(")"):
                break
            if not p.op(","):
                p.fail()
    if key in aliases:
        alias = aliases[key]
        return ColType(alias.base.base, alias.base.max_length, alias.base.precision,
                       alias.base.scale, alias=alias.name, alias_id=alias.user_type_id)
    if key not in SYSTEM_TYPES or key in ("hierarchyid", "geometry", "geography"):
        raise SqlError(err(2715, "Column, parameter, or variable #%d: Cannot find data type %s."
                           % (column_no, name)))
    _, _, max_len, prec, scale = SYSTEM_TYPES[key]
    if key in SIZED_TYPES:
        n = args[0] if args else 1
        wide = key in ("nchar", "nvarchar")
        if n == "max":
            if key in ("char", "nchar", "binary"):
                raise syntax_error("max")
            return ColType(key, -1)
        limit = 4000 if wide else 8000
        if n > limit or n < 1:
            raise SqlError(err(2717 if n > limit else 1001,
                               "The size (%d) given to the column '%s' exceeds the maximum "
                               "allowed for any data type (%d)." % (n, "", limit)))
        return ColType(key, n * 2 if wide else n)
    if key in ("decimal", "numeric"):
        prec = args[0] if args else 18
        scale = args[1] if len(args) > 1 else 0
        size = 5 if prec <= 9 else 9 if prec <= 19 else 13 if prec <= 28 else 17
        return ColType(key, size, prec, scale)
    if key == "float":
        n = args[0] if args else 53
        return ColType("real", 4, 24, 0) if n <= 24 else ColType("float", 8, 53, 0)
    if key in SCALED_TYPES:
        s = args[0] if args else 7
        extra = {"time": 0, "datetime2": 3, "datetimeoffset": 5}[key]
        size = (3 if s <= 2 else 4 if s <= 4 else 5) + extra
        prec = {"time": 8, "datetime2": 19, "datetimeoffset": 26}[key] + (s + 1 if s else 0)
        return ColType(key, size, prec, s)
    return ColType(key, max_len, prec, scale)


def computed_type(expr, table):
    """The type SQL Server gives a computed column, as far as the stand-in tells: the
    type of an outer CAST or CONVERT, else of the first column the expression uses."""
    toks = [t for t in expr if not t.is_op("(") and not t.is_op(")")]
    if toks and toks[0].is_word("CONVERT"):
        inner = list(expr)
        while inner and inner[0].is_op("("):
            inner = inner[1:]
        p = Parser(inner[2:])
        try:
            return parse_type(p, 1, {})
        except SqlError:
            pass
    if toks and toks[0].is_word("CAST"):
        lead = next(i for i, t in enumerate(expr) if t.is_word("CAST"))
        depth = 0
        for i, t in enumerate(expr):
            if t.is_op("("):
                depth += 1
            elif t.is_op(")"):
                depth -= 1
            elif t.is_word("AS") and depth == lead + 1:
                try:
                    return parse_type(Parser(list(expr[i + 1:])), 1, {})
                except SqlError:
                    break
    for t in expr:
        if t.is_name:
            col = table.column(t.value)
            if col is not None and col.type is not None:
                return col.type.bare()
    return ColType("int", 4, 10, 0)


class AliasType:
    def __init__(self, name, user_type_id, base, nullable, schema):
        self.name, self.user_type_id, self.base, self.nullable = name, user_type_id, base, nullable
        self.schema = schema

# --------------------------------------------------------------------------
# Catalog objects


def ikey(name):
    """SQL Server's identifier comparison: case-insensitive, trailing blanks ignored."""
    return name.rstrip().casefold()


class Schema:
    __slots__ = ("name", "schema_id", "principal_id")

    def __init__(self, name, schema_id, principal_id):
        self.name, self.schema_id, self.principal_id = name, schema_id, principal_id


# Schemas every database has, with their ids and owners.
FIXED_SCHEMAS = [("dbo", 1, 1), ("guest", 2, 2), ("INFORMATION_SCHEMA", 3, 3), ("sys", 4, 4),
                 ("db_owner", 16384, 16384), ("db_accessadmin", 16385, 16385),
                 ("db_securityadmin", 16386, 16386), ("db_ddladmin", 16387, 16387),
                 ("db_backupoperator", 16389, 16389), ("db_datareader", 16390, 16390),
                 ("db_datawriter", 16391, 16391), ("db_denydatareader", 16392, 16392),
                 ("db_denydatawriter", 16393, 16393)]
FIRST_USER_SCHEMA_ID = 5


class SchemaObject:
    """Anything with a row in sys.objects: tables, constraints, modules."""
    TYPE = ("", "")   # sys.objects type and type_desc

    def __init__(self, name, schema):
        self.name = name
        self.schema = schema
        self.object_id = 0
        self.created = self.modified = None

    @property
    def type_code(self):
        return self.TYPE[0]

    @property
    def type_desc(self):
        return self.TYPE[1]

    @property
    def parent_id(self):
        return 0

    @property
    def display(self):
        """The name a test uses: bare in dbo, "schema.name" elsewhere."""
        if self.schema.schema_id == 1:
            return self.name
        return self.schema.name + "." + self.name


class Column:
    __slots__ = ("name", "type", "nullable", "column_id", "identity", "computed",
                 "definition", "text", "default")

    def __init__(self, name, ctype, nullable, column_id, identity=False):
        self.name, self.type, self.nullable = name, ctype, nullable
        self.column_id, self.identity = column_id, identity
        self.computed = False
        self.definition = None     # tokens, then text, of a computed column
        self.text = None
        self.default = None        # its DEFAULT constraint


class Index:
    """A row of sys.indexes: an index of its own or the one behind a PK/UQ constraint."""

    def __init__(self, name, columns, unique, clustered):
        self.name = name
        self.columns = columns          # [(column name, descending)]
        self.included = []
        self.unique = unique
        self.clustered = clustered
        self.index_id = 0
        self.constraint = None          # the PK or UQ constraint it enforces
        self.filter = None

    @property
    def is_primary_key(self):
        return self.constraint is not None and self.constraint.kind == "PK"

    @property
    def is_unique_constraint(self):
        return self.constraint is not None and self.constraint.kind == "UQ"


class Table(SchemaObject):
    TYPE = ("U ", "USER_TABLE")

    def __init__(self, name, schema):
        super().__init__(name, schema)
        self.columns = []            # in definition order
        self.by_name = {}            # ikey -> Column
        self.constraints = []        # PK, UQ, F, C, D of this table, in creation order
        self.referenced_by = []      # foreign keys of any table that reference this one
        self.indexes = []            # in creation order
        self.triggers = []
        self.next_column_id = 1

    def column(self, name):
        return self.by_name.get(ikey(name))

    def primary_key(self):
        for c in self.constraints:
            if c.kind == "PK":
                return c
        return None

    def clustered_index(self):
        return next((i for i in self.indexes if i.clustered), None)

    def index(self, name):
        return next((i for i in self.indexes if ikey(i.name) == ikey(name)), None)

    def free_index_id(self):
        used = {i.index_id for i in self.indexes}
        n = 2
        while n in used:
            n += 1
        return n


class KindedObject(SchemaObject):
    """A constraint or module: its kind gives its sys.objects type; a table may own it."""
    KINDS = {}

    @property
    def TYPE(self):
        return self.KINDS[self.kind]

    @property
    def parent_id(self):
        return self.table.object_id if self.table else 0


class Constraint(KindedObject):
    KINDS = {"PK": ("PK", "PRIMARY_KEY_CONSTRAINT"), "UQ": ("UQ", "UNIQUE_CONSTRAINT"),
             "F": ("F ", "FOREIGN_KEY_CONSTRAINT"), "C": ("C ", "CHECK_CONSTRAINT"),
             "D": ("D ", "DEFAULT_CONSTRAINT")}
    ACTIONS = {None: (0, "NO_ACTION"), "NO ACTION": (0, "NO_ACTION"),
               "CASCADE": (1, "CASCADE"), "SET NULL": (2, "SET_NULL"),
               "SET DEFAULT": (3, "SET_DEFAULT")}

    def __init__(self, kind, name, columns, ref_parts=None, ref_columns=None):
        super().__init__(name, None)
        self.kind = kind
        self.columns = columns          # column names as written
        self.descending = []            # per key column of a PK/UQ
        self.ref_parts = ref_parts      # referenced table's name parts as written
        self.ref_columns = ref_columns
        self.table = None
        self.target = None              # referenced Table of a foreign key
        self.key_index_id = 0           # the referenced key's index
        self.system_named = name is None
        self.clustered = None           # of a PK/UQ: True, False or as SQL Server picks
        self.index = None
        self.definition = None          # of a CHECK or DEFAULT
        self.on_delete = self.on_update = None
        self.not_for_replication = False
        self.disabled = False
        self.not_trusted = False


class Module(KindedObject):
    """A view, procedure, function or trigger: kept with its text, never run."""
    KINDS = {"VIEW": ("V ", "VIEW"), "PROCEDURE": ("P ", "SQL_STORED_PROCEDURE"),
             "FN": ("FN", "SQL_SCALAR_FUNCTION"),
             "IF": ("IF", "SQL_INLINE_TABLE_VALUED_FUNCTION"),
             "TF": ("TF", "SQL_TABLE_VALUED_FUNCTION"), "TRIGGER": ("TR", "SQL_TRIGGER")}

    def __init__(self, kind, name, schema, definition):
        super().__init__(name, schema)
        self.kind = kind
        self.definition = definition
        self.table = None               # of a trigger

    @property
    def word(self):
        """The word of DROP and of error messages: view, procedure, function, trigger."""
        return {"V ": "view", "P ": "procedure", "TR": "trigger"}.get(self.type_code,
                                                                      "function")


class Database:
    SYSTEM_OBJECTS = [("sysrscols", 3), ("sysrowsets", 5), ("sysclones", 6),
                      ("sysallocunits", 7), ("sysfiles1", 8), ("sysseobjvalues", 9),
                      ("syspriorities", 17), ("sysfgfrag", 19), ("sysschobjs", 34)]

    def __init__(self, server, name, database_id, created):
        self.server = server
        self.name = name
        self.database_id = database_id
        self.created = created
        self.schemas = {}      # ikey -> Schema
        for sname, sid, owner in FIXED_SCHEMAS:
            self.schemas[ikey(sname)] = Schema(sname, sid, owner)
        self.next_schema_id = FIRST_USER_SCHEMA_ID
        self.objects = {}      # (schema_id, ikey) -> object: one namespace per schema
        self.by_id = {}        # object_id -> object
        self.tables = {}       # (schema_id, ikey) -> Table
        self.aliases = {}      # ikey -> AliasType
        self.properties = []   # extended properties: (class, major_id, minor_id, name, value)
        self.next_alias_id = FIRST_ALIAS_TYPE_ID
        self.sql = sqlite3.connect(":memory:", check_same_thread=False, isolation_level=None)
        self.databases_version = -1
        # What the catalog tables lag behind in: ids of tables (with their constraints,
        # indexes and triggers) and of modules to write anew; schemas, types, properties.
        self.dirty = set()
        self.global_dirty = True
        self.written = set()   # ids whose rows the catalog tables hold
        install_functions(self.sql)
        # SQLite's own temporary indexes lose the names' collation in joins with the
        # views (rows go missing); the catalog carries the indexes its joins need.
        self.sql.execute("PRAGMA automatic_index = OFF")
        self._create_catalog()

    # ---- names

    @property
    def dbo(self):
        return self.schemas["dbo"]

    def schema(self, name):
        return self.schemas.get(ikey(name))

    def schema_of(self, parts):
        """The schema a multi-part name names (dbo when it names none); None when the
        named schema does not exist."""
        if len(parts) >= 2 and parts[-2]:
            return self.schema(parts[-2])
        return self.dbo

    def lookup(self, parts, kinds=None):
        """The object a multi-part name names, or None."""
        s = self.schema_of(parts)
        if s is None:
            return None
        o = self.objects.get((s.schema_id, ikey(parts[-1])))
        if o is not None and kinds is not None and not isinstance(o, kinds):
            return None
        return o

    def table(self, parts):
        return self.lookup(parts, Table)

    def find_display(self, name):
        """A table by the name a test gives: bare for dbo, "schema.name" elsewhere."""
        t = self.tables.get((1, ikey(name)))
        if t is None and "." in name:
            s, _, n = name.partition(".")
            schema = self.schema(s)
            if schema is not None:
                t = self.tables.get((schema.schema_id, ikey(n)))
        return t

    def register(self, o):
        self.objects[(o.schema.schema_id, ikey(o.name))] = o
        self.by_id[o.object_id] = o
        if isinstance(o, Table):
            self.tables[(o.schema.schema_id, ikey(o.name))] = o
        self.touch(o)

    def unregister(self, o):
        self.objects.pop((o.schema.schema_id, ikey(o.name)), None)
        self.by_id.pop(o.object_id, None)
        if isinstance(o, Table):
            self.tables.pop((o.schema.schema_id, ikey(o.name)), None)
        self.touch(o)

    def touch(self, o):
        """Marks the rows of an object's table (or of a module of its own) out of date."""
        owner = getattr(o, "table", None) or o
        self.dirty.add(owner.object_id)

    def touch_global(self):
        self.global_dirty = True

    # ---- materialised catalog views

    def _create_catalog(self):
        c = self.sql
        c.executescript("""
        CREATE TABLE sys_objects(name TEXT COLLATE TSQL, object_id INTEGER PRIMARY KEY,
            principal_id INT, schema_id INT, parent_object_id INT, type TEXT COLLATE TSQL,
            type_desc TEXT COLLATE TSQL, create_date TEXT, modify_date TEXT,
            is_ms_shipped INT, is_published INT, is_schema_published INT);
        CREATE INDEX sys_objects_parent ON sys_objects(parent_object_id);
        CREATE INDEX sys_objects_schema ON sys_objects(schema_id);
        CREATE TABLE sys_columns(object_id INT, name TEXT COLLATE TSQL, column_id INT,
            system_type_id INT, user_type_id INT, max_length INT, precision INT, scale INT,
            collation_name TEXT COLLATE TSQL, is_nullable INT, is_ansi_padded INT,
            is_rowguidcol INT, is_identity INT, is_computed INT, is_filestream INT,
            is_replicated INT, is_non_sql_subscribed INT, is_merge_published INT,
            is_dts_replicated INT, is_xml_document INT, xml_collection_id INT,
            default_object_id INT, rule_object_id INT, is_sparse INT, is_column_set INT,
            PRIMARY KEY(object_id, column_id)) WITHOUT ROWID;
        CREATE TABLE sys_types(name TEXT COLLATE TSQL, system_type_id INT, user_type_id INT,
            schema_id INT, principal_id INT, max_length INT, precision INT, scale INT,
            collation_name TEXT COLLATE TSQL, is_nullable INT, is_user_defined INT,
            is_assembly_type INT, default_object_id INT, rule_object_id INT,
            is_table_type INT);
        CREATE INDEX sys_types_user ON sys_types(user_type_id);
        CREATE INDEX sys_types_system ON sys_types(system_type_id);
        CREATE TABLE sys_foreign_keys(name TEXT COLLATE TSQL, object_id INTEGER PRIMARY KEY,
            principal_id INT, schema_id INT, parent_object_id INT, type TEXT COLLATE TSQL,
            type_desc TEXT COLLATE TSQL, create_date TEXT, modify_date TEXT,
            is_ms_shipped INT, is_published INT, is_schema_published INT,
            referenced_object_id INT, key_index_id INT, is_disabled INT,
            is_not_for_replication INT, is_not_trusted INT, delete_referential_action INT,
            delete_referential_action_desc TEXT, update_referential_action INT,
            update_referential_action_desc TEXT, is_system_named INT);
        CREATE INDEX sys_foreign_keys_ref ON sys_foreign_keys(referenced_object_id);
        CREATE TABLE sys_foreign_key_columns(constraint_object_id INT,
            constraint_column_id INT, parent_object_id INT, parent_column_id INT,
            referenced_object_id INT, referenced_column_id INT,
            PRIMARY KEY(constraint_object_id, constraint_column_id)) WITHOUT ROWID;
        CREATE INDEX sys_foreign_keys_parent ON sys_foreign_keys(parent_object_id);
        CREATE INDEX sys_fkc_parent ON sys_foreign_key_columns(parent_object_id);
        CREATE TABLE sys_key_constraints(name TEXT COLLATE TSQL, object_id INTEGER PRIMARY KEY,
            principal_id INT, schema_id INT, parent_object_id INT, type TEXT COLLATE TSQL,
            type_desc TEXT COLLATE TSQL, create_date TEXT, modify_date TEXT,
            is_ms_shipped INT, is_published INT, is_schema_published INT,
            unique_index_id INT, is_system_named INT, is_enforced INT);
        CREATE INDEX sys_key_constraints_parent ON sys_key_constraints(parent_object_id);
        CREATE TABLE sys_check_constraints(name TEXT COLLATE TSQL,
            object_id INTEGER PRIMARY KEY, principal_id INT, schema_id INT,
            parent_object_id INT, type TEXT COLLATE TSQL, type_desc TEXT COLLATE TSQL,
            create_date TEXT, modify_date TEXT, is_ms_shipped INT, is_published INT,
            is_schema_published INT, is_disabled INT, is_not_for_replication INT,
            is_not_trusted INT, parent_column_id INT, definition TEXT,
            uses_database_collation INT, is_system_named INT);
        CREATE INDEX sys_check_constraints_parent ON sys_check_constraints(parent_object_id);
        CREATE TABLE sys_default_constraints(name TEXT COLLATE TSQL,
            object_id INTEGER PRIMARY KEY, principal_id INT, schema_id INT,
            parent_object_id INT, type TEXT COLLATE TSQL, type_desc TEXT COLLATE TSQL,
            create_date TEXT, modify_date TEXT, is_ms_shipped INT, is_published INT,
            is_schema_published INT, parent_column_id INT, definition TEXT,
            is_system_named INT);
        CREATE INDEX sys_default_constraints_parent
            ON sys_default_constraints(parent_object_id);
        CREATE TABLE sys_indexes(object_id INT, name TEXT COLLATE TSQL, index_id INT,
            type INT, type_desc TEXT COLLATE TSQL, is_unique INT, data_space_id INT,
            ignore_dup_key INT, is_primary_key INT, is_unique_constraint INT,
            fill_factor INT, is_padded INT, is_disabled INT, is_hypothetical INT,
            allow_row_locks INT, allow_page_locks INT, has_filter INT,
            filter_definition TEXT, PRIMARY KEY(object_id, index_id)) WITHOUT ROWID;
        CREATE TABLE sys_index_columns(object_id INT, index_id INT, index_column_id INT,
            column_id INT, key_ordinal INT, partition_ordinal INT, is_descending_key INT,
            is_included_column INT, PRIMARY KEY(object_id, index_id, index_column_id))
            WITHOUT ROWID;
        CREATE TABLE sys_sql_modules(object_id INTEGER PRIMARY KEY, definition TEXT,
            uses_ansi_nulls INT, uses_quoted_identifier INT, is_schema_bound INT);
        CREATE TABLE sys_triggers(name TEXT COLLATE TSQL, object_id INTEGER PRIMARY KEY,
            parent_class INT, parent_class_desc TEXT, parent_id INT, type TEXT COLLATE TSQL,
            type_desc TEXT COLLATE TSQL, create_date TEXT, modify_date TEXT,
            is_ms_shipped INT, is_disabled INT, is_not_for_replication INT,
            is_instead_of_trigger INT);
        CREATE TABLE sys_extended_properties(class INT, class_desc TEXT, major_id INT,
            minor_id INT, name TEXT COLLATE TSQL, value TEXT);
        CREATE TABLE sys_schemas(name TEXT COLLATE TSQL, schema_id INT, principal_id INT);
        CREATE TABLE sys_databases(name TEXT COLLATE TSQL, database_id INT,
            source_database_id INT, owner_sid BLOB, create_date TEXT, compatibility_level INT,
            collation_name TEXT COLLATE TSQL, user_access INT, user_access_desc TEXT,
            is_read_only INT, state INT, state_desc TEXT COLLATE TSQL);
        CREATE TABLE isc_key_column_usage(CONSTRAINT_CATALOG TEXT COLLATE TSQL,
            CONSTRAINT_SCHEMA TEXT COLLATE TSQL, CONSTRAINT_NAME TEXT COLLATE TSQL,
            TABLE_CATALOG TEXT COLLATE TSQL, TABLE_SCHEMA TEXT COLLATE TSQL,
            TABLE_NAME TEXT COLLATE TSQL, COLUMN_NAME TEXT COLLATE TSQL,
            ORDINAL_POSITION INT, constraint_object_id INT);
        CREATE INDEX isc_kcu_table ON isc_key_column_usage(TABLE_NAME);
        CREATE INDEX isc_kcu_constraint ON isc_key_column_usage(constraint_object_id);
        CREATE TABLE isc_check_column_usage(TABLE_CATALOG TEXT COLLATE TSQL,
            TABLE_SCHEMA TEXT COLLATE TSQL, TABLE_NAME TEXT COLLATE TSQL,
            COLUMN_NAME TEXT COLLATE TSQL, CONSTRAINT_CATALOG TEXT COLLATE TSQL,
            CONSTRAINT_SCHEMA TEXT COLLATE TSQL, CONSTRAINT_NAME TEXT COLLATE TSQL,
            parent_object_id INT);
        CREATE INDEX isc_ccu_parent ON isc_check_column_usage(parent_object_id);
        CREATE VIEW isc_constraint_column_usage AS SELECT TABLE_CATALOG, TABLE_SCHEMA,
            TABLE_NAME, COLUMN_NAME, CONSTRAINT_CATALOG, CONSTRAINT_SCHEMA, CONSTRAINT_NAME
            FROM isc_key_column_usage UNION ALL SELECT TABLE_CATALOG, TABLE_SCHEMA,
            TABLE_NAME, COLUMN_NAME, CONSTRAINT_CATALOG, CONSTRAINT_SCHEMA, CONSTRAINT_NAME
            FROM isc_check_column_usage;
        CREATE VIEW sys_tables AS SELECT * FROM sys_objects WHERE type = 'U';
        CREATE VIEW sys_views AS SELECT * FROM sys_objects WHERE type = 'V';
        CREATE VIEW sys_procedures AS SELECT * FROM sys_objects WHERE type = 'P';
        CREATE VIEW isc_schemata AS SELECT db_name() AS CATALOG_NAME, name AS SCHEMA_NAME,
            'dbo' AS SCHEMA_OWNER FROM sys_schemas;
        CREATE VIEW isc_tables AS SELECT db_name() AS TABLE_CATALOG, s.name AS TABLE_SCHEMA,
            o.name AS TABLE_NAME, CASE o.type WHEN 'V' THEN 'VIEW' ELSE 'BASE TABLE' END
            AS TABLE_TYPE FROM sys_objects o JOIN sys_schemas s ON s.schema_id = o.schema_id
            WHERE o.type IN ('U', 'V');
        CREATE VIEW isc_table_constraints AS SELECT db_name() AS CONSTRAINT_CATALOG,
            s.name AS CONSTRAINT_SCHEMA, o.name AS CONSTRAINT_NAME,
            db_name() AS TABLE_CATALOG, s.name AS TABLE_SCHEMA, p.name AS TABLE_NAME,
            CASE o.type WHEN 'PK' THEN 'PRIMARY KEY' WHEN 'UQ' THEN 'UNIQUE'
                WHEN 'F ' THEN 'FOREIGN KEY' ELSE 'CHECK' END AS CONSTRAINT_TYPE,
            'NO' AS IS_DEFERRABLE, 'NO' AS INITIALLY_DEFERRED
            FROM sys_objects o JOIN sys_objects p ON p.object_id = o.parent_object_id
            JOIN sys_schemas s ON s.schema_id = o.schema_id
            WHERE o.type IN ('PK', 'UQ', 'F', 'C');
        CREATE VIEW isc_columns AS SELECT db_name() AS TABLE_CATALOG, s.name AS TABLE_SCHEMA,
            o.name AS TABLE_NAME, c.name AS COLUMN_NAME, c.column_id AS ORDINAL_POSITION,
            d.definition AS COLUMN_DEFAULT, CASE c.is_nullable WHEN 1 THEN 'YES' ELSE 'NO' END
            AS IS_NULLABLE, t.name AS DATA_TYPE,
            CASE WHEN t.name IN ('nchar', 'nvarchar') AND c.max_length > 0
                 THEN c.max_length / 2
                 WHEN t.name IN ('char', 'varchar', 'binary', 'varbinary', 'nchar',
                                 'nvarchar') THEN c.max_length END
            AS CHARACTER_MAXIMUM_LENGTH,
            CASE WHEN t.name IN ('decimal', 'numeric', 'int', 'smallint', 'tinyint',
                                 'bigint', 'money', 'smallmoney', 'float', 'real')
                 THEN c.precision END AS NUMERIC_PRECISION,
            CASE WHEN t.name IN ('decimal', 'numeric', 'int', 'smallint', 'tinyint',
                                 'bigint', 'money', 'smallmoney') THEN c.scale END
            AS NUMERIC_SCALE
            FROM sys_columns c JOIN sys_objects o ON o.object_id = c.object_id
            JOIN sys_schemas s ON s.schema_id = o.schema_id
            LEFT JOIN sys_default_constraints d ON d.object_id = c.default_object_id
            JOIN sys_types t ON t.user_type_id = c.system_type_id WHERE o.type = 'U';
        CREATE VIEW isc_referential_constraints AS SELECT db_name() AS CONSTRAINT_CATALOG,
            s.name AS CONSTRAINT_SCHEMA, f.name AS CONSTRAINT_NAME,
            db_name() AS UNIQUE_CONSTRAINT_CATALOG, rs.name AS UNIQUE_CONSTRAINT_SCHEMA,
            i.name AS UNIQUE_CONSTRAINT_NAME, 'SIMPLE' AS MATCH_OPTION,
            REPLACE(f.update_referential_action_desc, '_', ' ') AS UPDATE_RULE,
            REPLACE(f.delete_referential_action_desc, '_', ' ') AS DELETE_RULE
            FROM sys_foreign_keys f JOIN sys_schemas s ON s.schema_id = f.schema_id
            JOIN sys_objects r ON r.object_id = f.referenced_object_id
            JOIN sys_schemas rs ON rs.schema_id = r.schema_id
            LEFT JOIN sys_indexes i ON i.object_id = f.referenced_object_id
                AND i.index_id = f.key_index_id;
        """)
        collation = self.server.collation
        rows = []
        for name, (sid, uid, ml, prec, scale) in SYSTEM_TYPES.items():
            coll = collation if name in TEXT_TYPES else None
            rows.append((name, sid, uid, 4, None, ml, prec, scale, coll, 1, 0,
                         1 if uid in (128, 129, 130) else 0, 0, 0, 0))
        c.executemany("INSERT INTO sys_types VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", rows)
        stamp = self.created
        c.executemany("INSERT INTO sys_objects VALUES(?,?,NULL,4,0,'S ','SYSTEM_TABLE',?,?,1,0,0)",
                      [(n, oid, stamp, stamp) for n, oid in self.SYSTEM_OBJECTS])
        c.executemany("INSERT INTO sys_columns(object_id, name, column_id, system_type_id, "
                      "user_type_id, max_length, precision, scale, is_nullable, "
                      "is_ansi_padded, is_rowguidcol, is_identity, is_computed) "
                      "VALUES(?,?,?,?,?,?,?,?,0,0,0,0,0)",
                      [(oid, "status", 1, 56, 56, 4, 10, 0) for _, oid in self.SYSTEM_OBJECTS])

    def sync_databases(self):
        """Copies the server's database list into this database's sys.databases."""
        if self.databases_version == self.server.databases_version:
            return
        self.sql.execute("DELETE FROM sys_databases")
        self.sql.executemany(
            "INSERT INTO sys_databases VALUES(?,?,NULL,NULL,?,150,?,0,'MULTI_USER',0,0,'ONLINE')",
            [(d.name, d.database_id, d.created, self.server.collation)
             for d in self.server.databases.values()])
        self.databases_version = self.server.databases_version

    # Rows of a table or module, found by its id: (catalog table, condition).
    OWNED_ROWS = [
        ("sys_sql_modules", "object_id = :id OR object_id IN "
         "(SELECT object_id FROM sys_objects WHERE parent_object_id = :id)"),
        ("sys_triggers", "object_id = :id OR parent_id = :id"),
        ("isc_key_column_usage", "constraint_object_id IN "
         "(SELECT object_id FROM sys_objects WHERE parent_object_id = :id)"),
        ("isc_check_column_usage", "parent_object_id = :id"),
        ("sys_foreign_key_columns", "parent_object_id = :id"),
        ("sys_foreign_keys", "parent_object_id = :id"),
        ("sys_key_constraints", "parent_object_id = :id"),
        ("sys_check_constraints", "parent_object_id = :id"),
        ("sys_default_constraints", "parent_object_id = :id"),
        ("sys_index_columns", "object_id = :id"),
        ("sys_indexes", "object_id = :id"),
        ("sys_columns", "object_id = :id"),
        ("sys_objects", "object_id = :id OR parent_object_id = :id"),
    ]
    GLOBAL_ROWS = ("sys_schemas", "sys_extended_properties")

    def refresh(self):
        """Brings the catalog tables up to the objects: SQL Server's catalog is always
        current, so this runs after every batch and before every read of it."""
        if not self.dirty and not self.global_dirty:
            return
        rows = CatalogRows(self)
        c = self.sql
        c.execute("BEGIN")
        try:
            for oid in sorted(self.dirty):
                if oid in self.written:
                    for table, where in self.OWNED_ROWS:
                        c.execute("DELETE FROM %s WHERE %s" % (table, where), {"id": oid})
                    self.written.discard(oid)
                o = self.by_id.get(oid)
                if o is not None:
                    rows.owner(o)
                    self.written.add(oid)
            if self.global_dirty:
                c.execute("DELETE FROM sys_types WHERE is_user_defined = 1")
                for table in self.GLOBAL_ROWS:
                    c.execute("DELETE FROM " + table)
                rows.globals()
            for table, values in rows.inserts():
                if values:
                    marks = ",".join("?" * len(values[0]))
                    c.executemany("INSERT INTO %s VALUES(%s)" % (table, marks), values)
            c.execute("COMMIT")
        except Exception:
            c.execute("ROLLBACK")
            raise
        self.dirty.clear()
        self.global_dirty = False


class CatalogRows:
    """Rows of the catalog tables, built from a database's objects."""

    TABLES = ("sys_objects", "sys_types", "sys_columns", "sys_foreign_keys",
              "sys_foreign_key_columns", "sys_key_constraints", "sys_check_constraints",
              "sys_default_constraints", "sys_indexes", "sys_index_columns", "sys_sql_modules",
              "sys_triggers", "sys_extended_properties", "sys_schemas", "isc_key_column_usage",
              "isc_check_column_usage")

    def __init__(self, db):
        self.db = db
        self.rows = {name: [] for name in self.TABLES}

    def owner(self, o):
        """A table with its constraints and triggers, or a module of its own."""
        self.object(o)
        if isinstance(o, Table):
            for k in o.constraints:
                self.object(k)
            for m in o.triggers:
                self.object(m)

    def globals(self):
        for s in self.db.schemas.values():
            self.rows["sys_schemas"].append((s.name, s.schema_id, s.principal_id))
        for a in self.db.aliases.values():
            self.alias(a)
        for prop in self.db.properties:
            self.rows["sys_extended_properties"].append(
                (prop[0], "OBJECT_OR_COLUMN" if prop[0] == 1 else "DATABASE") + prop[1:])

    def inserts(self):
        return list(self.rows.items())

    def alias(self, a):
        b = a.base
        coll = self.db.server.collation if b.base in TEXT_TYPES else None
        self.rows["sys_types"].append((a.name, b.system_type_id, a.user_type_id,
                                       a.schema.schema_id, None, b.max_length, b.precision,
                                       b.scale, coll, 1 if a.nullable else 0, 1, 0, 0, 0, 0))

    def object_row(self, o):
        self.rows["sys_objects"].append((o.name, o.object_id, None, o.schema.schema_id,
                                         o.parent_id, o.type_code, o.type_desc, o.created,
                                         o.modified, 0, 0, 0))

    def object(self, o):
        self.object_row(o)
        if isinstance(o, Table):
            self.table(o)
        elif isinstance(o, Constraint):
            self.constraint(o)
        elif isinstance(o, Module):
            self.module(o)

    def table(self, t):
        coll = self.db.server.collation
        for c in t.columns:
            ct = c.type
            self.rows["sys_columns"].append((
                t.object_id, c.name, c.column_id, ct.system_type_id, ct.user_type_id,
                ct.max_length, ct.precision, ct.scale,
                coll if ct.base in TEXT_TYPES else None, 1 if c.nullable else 0,
                1, 0, 1 if c.identity else 0, 1 if c.computed else 0, 0, 0, 0, 0, 0, 0, 0,
                c.default.object_id if c.default else 0, 0, 0, 0))
        clustered = t.clustered_index()
        if clustered is None:
            self.rows["sys_indexes"].append((t.object_id, None, 0, 0, "HEAP", 0, 1, 0, 0, 0,
                                             0, 0, 0, 0, 1, 1, 0, None))
        for ix in t.indexes:
            self.index(t, ix)

    def index(self, t, ix):
        self.rows["sys_indexes"].append((
            t.object_id, ix.name, ix.index_id, 1 if ix.clustered else 2,
            "CLUSTERED" if ix.clustered else "NONCLUSTERED", 1 if ix.unique else 0, 1, 0,
            1 if ix.is_primary_key else 0, 1 if ix.is_unique_constraint else 0, 0, 0, 0, 0,
            1, 1, 1 if ix.filter else 0, ix.filter))
        n = 0
        for ordinal, (name, desc) in enumerate(ix.columns, 1):
            n += 1
            self.rows["sys_index_columns"].append((t.object_id, ix.index_id, n,
                                                   t.column(name).column_id, ordinal, 0,
                                                   1 if desc else 0, 0))
        for name in ix.included:
            n += 1
            self.rows["sys_index_columns"].append((t.object_id, ix.index_id, n,
                                                   t.column(name).column_id, 0, 0, 0, 1))

    def constraint(self, k):
        t = k.table
        common = (k.name, k.object_id, None, t.schema.schema_id, t.object_id, k.type_code,
                  k.type_desc, k.created, k.modified, 0, 0, 0)
        sysnamed = 1 if k.system_named else 0
        dbname, sname = self.db.name, t.schema.name
        if k.kind == "F":
            d = Constraint.ACTIONS[k.on_delete]
            u = Constraint.ACTIONS[k.on_update]
            self.rows["sys_foreign_keys"].append(common + (
                k.target.object_id, k.key_index_id, 1 if k.disabled else 0,
                1 if k.not_for_replication else 0, 1 if k.not_trusted else 0,
                d[0], d[1], u[0], u[1], sysnamed))
            for i, (a, b) in enumerate(zip(k.columns, k.ref_columns)):
                self.rows["sys_foreign_key_columns"].append((
                    k.object_id, i + 1, t.object_id, t.column(a).column_id,
                    k.target.object_id, k.target.column(b).column_id))
        elif k.kind in ("PK", "UQ"):
            self.rows["sys_key_constraints"].append(common + (k.index.index_id, sysnamed, 1))
        elif k.kind == "C":
            col = t.column(k.columns[0]) if k.columns else None
            self.rows["sys_check_constraints"].append(common + (
                1 if k.disabled else 0, 1 if k.not_for_replication else 0,
                1 if k.not_trusted else 0, col.column_id if col else 0, k.definition, 1,
                sysnamed))
            for name in k.columns:
                self.rows["isc_check_column_usage"].append((
                    dbname, sname, t.name, t.column(name).name, dbname, sname, k.name,
                    t.object_id))
            return
        elif k.kind == "D":
            col = t.column(k.columns[0])
            self.rows["sys_default_constraints"].append(common + (col.column_id, k.definition,
                                                                  sysnamed))
            return
        for i, name in enumerate(k.columns):
            self.rows["isc_key_column_usage"].append((
                dbname, sname, k.name, dbname, sname, t.name, t.column(name).name, i + 1,
                k.object_id))

    def module(self, m):
        self.rows["sys_sql_modules"].append((m.object_id, m.definition, 1, 1, 0))
        if m.kind == "TRIGGER":
            self.rows["sys_triggers"].append((m.name, m.object_id, 1, "OBJECT_OR_COLUMN",
                                              m.parent_id, "TR", "SQL_TRIGGER", m.created,
                                              m.modified, 0, 0, 0,
                                              1 if "INSTEAD" in m.definition.upper() else 0))

# --------------------------------------------------------------------------
# SQLite helpers: SQL Server's comparison of names and its LIKE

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


def install_functions(conn):
    conn.create_collation("TSQL", tsql_collate)
    conn.create_function("like", 2, tsql_like, deterministic=True)
    conn.create_function("like", 3, tsql_like, deterministic=True)
    conn.create_function("len", 1, lambda s: None if s is None else len(str(s).rstrip()),
                         deterministic=True)
    conn.create_function("db_name", -1, lambda *a: CURRENT.db_name(*a))
    conn.create_function("db_id", -1, lambda *a: CURRENT.db_id(*a))
    conn.create_function("object_id", -1, lambda *a: CURRENT.object_id(*a))
    conn.create_function("object_name", -1, lambda *a: CURRENT.object_name(*a))
    conn.create_function("object_schema_name", -1, lambda *a: CURRENT.object_schema_name(*a))
    conn.create_function("objectproperty", 2, lambda i, p: CURRENT.objectproperty(i, p))
    conn.create_function("schema_id", -1, lambda *a: CURRENT.schema_id(*a))
    conn.create_function("schema_name", -1, lambda *a: CURRENT.schema_name(*a))
    conn.create_function("type_id", 1, lambda n: CURRENT.type_id(n))
    conn.create_function("concat", -1, lambda *a: "".join("" if v is None else str(v)
                                                          for v in a), deterministic=True)
    conn.create_function("getdate", 0, lambda: datetime.datetime.now().isoformat(" ")[:23])
    conn.create_function("upper", 1, lambda s: None if s is None else str(s).upper(),
                         deterministic=True)
    conn.create_function("lower", 1, lambda s: None if s is None else str(s).lower(),
                         deterministic=True)


def name_parts(text):
    """'[dbo].[Order Details]' -> ['dbo', 'Order Details']"""
    parts, cur = [], ""
    for t in tokenize(str(text)):
        if t.is_op("."):
            parts.append(cur)
            cur = ""
        else:
            cur = t.value
    parts.append(cur)
    return parts


class _Current(threading.local):
    """The session whose statement runs on this thread, for DB_NAME() and friends."""
    session = None

    @property
    def db(self):
        return self.session.db if self.session else None

    def db_name(self, database_id=None):
        if not self.session:
            return None
        if database_id is None:
            return self.db.name
        d = next((d for d in self.session.server.databases.values()
                  if d.database_id == database_id), None)
        return d.name if d else None

    def db_id(self, name=None):
        if not self.session:
            return None
        if name is None:
            return self.db.database_id
        d = self.session.server.database(str(name))
        return d.database_id if d else None

    def object_id(self, name, kind=None):
        if not self.session or name is None:
            return None
        try:
            parts = name_parts(name)
        except SqlError:
            return None
        o = self.db.lookup(parts)
        if o is None or (kind is not None and ikey(o.type_code) != ikey(str(kind))):
            return None
        return o.object_id

    def object_name(self, oid, database_id=None):
        if not self.session:
            return None
        o = self.db.by_id.get(oid)
        return o.name if o else None

    def object_schema_name(self, oid, database_id=None):
        o = self.db.by_id.get(oid) if self.session else None
        return o.schema.name if o else None

    def objectproperty(self, oid, prop):
        o = self.db.by_id.get(oid) if self.session else None
        if o is None or prop is None:
            return None
        code = o.type_code.strip()
        wanted = {"isusertable": "U", "isview": "V", "isprocedure": "P", "istrigger": "TR",
                  "isforeignkey": "F", "isprimarykey": "PK", "isuniquecnst": "UQ",
                  "ischeckcnst": "C", "isdefaultcnst": "D"}.get(str(prop).lower())
        if wanted is None:
            return 1 if str(prop).lower() == "istable" and code == "U" else None
        return 1 if code == wanted else 0

    def schema_id(self, name=None):
        if not self.session:
            return None
        s = self.db.dbo if name is None else self.db.schema(str(name))
        return s.schema_id if s else None

    def schema_name(self, sid=None):
        if not self.session:
            return None
        if sid is None:
            return "dbo"
        s = next((s for s in self.db.schemas.values() if s.schema_id == sid), None)
        return s.name if s else None

    def type_id(self, name):
        if not self.session or name is None:
            return None
        key = ikey(name_parts(name)[-1])
        if key in self.db.aliases:
            return self.db.aliases[key].user_type_id
        return SYSTEM_TYPES[key][1] if key in SYSTEM_TYPES else None


CURRENT = _Current()

# --------------------------------------------------------------------------
# SELECT translation: T-SQL over the catalog views to SQLite

CATALOG_TABLES = {
    ("sys", "objects"): "sys_objects", ("sys", "all_objects"): "sys_objects",
    ("sys", "columns"): "sys_columns", ("sys", "all_columns"): "sys_columns",
    ("sys", "types"): "sys_types",
    ("sys", "foreign_keys"): "sys_foreign_keys",
    ("sys", "foreign_key_columns"): "sys_foreign_key_columns",
    ("sys", "key_constraints"): "sys_key_constraints", ("sys", "tables"): "sys_tables",
    ("sys", "schemas"): "sys_schemas", ("sys", "databases"): "sys_databases",
    ("sys", "indexes"): "sys_indexes", ("sys", "index_columns"): "sys_index_columns",
    ("sys", "check_constraints"): "sys_check_constraints",
    ("sys", "default_constraints"): "sys_default_constraints",
    ("sys", "views"): "sys_views", ("sys", "procedures"): "sys_procedures",
    ("sys", "sql_modules"): "sys_sql_modules", ("sys", "triggers"): "sys_triggers",
    ("sys", "extended_properties"): "sys_extended_properties",
    ("information_schema", "schemata"): "isc_schemata",
    ("information_schema", "referential_constraints"): "isc_referential_constraints",
    ("information_schema", "constraint_column_usage"): "isc_constraint_column_usage",
    ("information_schema", "key_column_usage"): "isc_key_column_usage",
    ("information_schema", "tables"): "isc_tables",
    ("information_schema", "columns"): "isc_columns",
    ("information_schema", "table_constraints"): "isc_table_constraints",
}

# A correlated filter on the outer row inside a scalar subquery makes SQLite run the
# subquery once per outer row; it is moved out, which keeps the meaning.
OUTER_FILTER_RE = re.compile(
    r"=\s*\(\s*(select\s+name\s+from\s+sys\.objects\s+(?:as\s+)?o\s+where\s+"
    r"o\.object_id\s*=\s*(?:@\w+|\?))\s+and\s+(constraint_name\s+like\s+'[^']*')\s*\)",
    re.I)

SERVER_VARIABLES = {"@@VERSION": None, "@@SPID": None, "@@SERVERNAME": "'STANDIN'",
                    "@@TRANCOUNT": "0", "@@ROWCOUNT": "0", "@@ERROR": "0",
                    "@@LANGUAGE": "'us_english'", "@@MAX_PRECISION": "38",
                    "@@TEXTSIZE": "2147483647", "@@DATEFIRST": "7", "@@OPTIONS": "5496",
                    "@@MICROSOFTVERSION": "251658240"}
VERSION_TEXT = ("Microsoft SQL Server 2019 (RTM) - 15.0.2000.5 (X64) \n"
                "\tCopyright (C) 2019 Microsoft Corporation\n"
                "\tDeveloper Edition (64-bit) on Linux (Veltrin test stand-in)")


def top_level(toks):
    """Depth of parentheses before each token."""
    depth, out = 0, []
    for t in toks:
        if t.is_op(")"):
            depth -= 1
        out.append(depth)
        if t.is_op("("):
            depth += 1
    return out


def split_at_commas(toks, depths, start, end):
    items, cur = [], []
    for i in range(start, end):
        if toks[i].is_op(",") and depths[i] == depths[start]:
            items.append(cur)
            cur = []
        else:
            cur.append(i)
    if cur:
        items.append(cur)
    return items


def collate_order_by(sql):
    """ORDER BY in the server's collation also for computed columns and positions:
    every sort term gets the collation, a position is replaced by its expression."""
    toks = tokenize(sql)
    depths = top_level(toks)
    top = [i for i, t in enumerate(toks) if depths[i] == 0]
    if any(toks[i].is_word("UNION", "EXCEPT", "INTERSECT") for i in top):
        return sql
    order = next((i for i in top if toks[i].is_word("ORDER") and i + 1 < len(toks)
                  and toks[i + 1].is_word("BY")), None)
    select = next((i for i in top if toks[i].is_word("SELECT")), None)
    if order is None or select is None:
        return sql
    end = next((i for i in top if i > order and toks[i].is_word("OFFSET", "FOR", "OPTION")),
               len(toks))
    frm = next((i for i in top if toks[i].is_word("FROM")), order)
    first = select + 1
    while first < frm and toks[first].is_word("DISTINCT", "ALL"):
        first += 1
    if first < frm and toks[first].is_word("TOP"):
        first += 2
    columns = split_at_commas(toks, depths, first, frm)
    terms = []
    for item in split_at_commas(toks, depths, order + 2, end):
        direction = ""
        if len(item) > 1 and toks[item[-1]].is_word("ASC", "DESC"):
            direction = " " + toks[item[-1]].value
            item = item[:-1]
        text = sql[toks[item[0]].start:toks[item[-1]].end]
        if len(item) == 1 and toks[item[0]].kind == "num":
            k = int(toks[item[0]].value)
            column = columns[k - 1] if 0 < k <= len(columns) else None
            if column is None or toks[column[0]].is_op("*") or \
                    (len(column) > 1 and toks[column[-1]].is_op("*")):
                terms.append(text + direction)
                continue
            if len(column) > 2 and toks[column[-2]].is_word("AS"):
                column = column[:-2]
            elif len(column) > 1 and toks[column[-1]].is_name and \
                    not toks[column[-2]].is_op("."):
                column = column[:-1]
            text = sql[toks[column[0]].start:toks[column[-1]].end]
        terms.append("(%s) COLLATE TSQL%s" % (text, direction))
    tail = sql[toks[end].start:] if end < len(toks) else ""
    return sql[:toks[order].start] + "ORDER BY " + ", ".join(terms) + " " + tail


@lru_cache(maxsize=4096)
def result_names(sql):
    """Names SQL Server gives the columns of a SELECT: the alias, else the column's own
    name, else none for an expression. None when the list holds a *."""
    toks = tokenize(sql)
    depths = top_level(toks)
    top = [i for i, t in enumerate(toks) if depths[i] == 0]
    select = next((i for i in top if toks[i].is_word("SELECT")), None)
    if select is None:
        return None
    end = next((i for i in top if i > select and toks[i].is_word(
        "FROM", "WHERE", "GROUP", "ORDER", "UNION", "EXCEPT", "INTERSECT", "INTO")), len(toks))
    first = select + 1
    while first < end and toks[first].is_word("DISTINCT", "ALL"):
        first += 1
    if first < end and toks[first].is_word("TOP"):
        first += 2
    names = []
    for item in split_at_commas(toks, depths, first, end):
        last = toks[item[-1]]
        prev = toks[item[-2]] if len(item) > 1 else None
        if last.is_op("*"):
            return None
        if prev is not None and prev.is_word("AS") and last.kind in ("word", "id", "str"):
            names.append(last.value)
        elif prev is not None and last.is_name and last.up not in RESERVED and \
                not prev.is_op("."):
            names.append(last.value)     # expression alias
        elif all(toks[i].is_name or toks[i].is_op(".") for i in item):
            names.append(last.value)
        elif len(item) > 2 and toks[item[1]].is_op("=") and toks[item[0]].is_name:
            names.append(toks[item[0]].value)    # alias = expression
        else:
            names.append("")
    return names


@lru_cache(maxsize=4096)
def translate_select(sql):
    """Returns (sqlite text, parameter names in order of appearance, mentions sys.databases)."""
    sql = OUTER_FILTER_RE.sub(r"= (\1) AND \2", sql)
    sql = collate_order_by(sql)
    toks = tokenize(sql)
    out, names, uses_databases = [], [], False
    i, n = 0, len(toks)
    top = None
    while i < n:
        t = toks[i]
        if t.kind in ("word", "id"):
            # Multi-part names: [db.]schema.view
            parts, j = [t], i
            while j + 2 < n and toks[j + 1].is_op(".") and toks[j + 2].kind in ("word", "id"):
                parts.append(toks[j + 2])
                j += 2
            if len(parts) >= 2:
                key = (parts[-2].value.lower(), parts[-1].value.lower())
                if key in CATALOG_TABLES:
                    target = CATALOG_TABLES[key]
                    uses_databases |= target == "sys_databases"
                    out.append(target)
                    i = j + 1
                    continue
                if key[0] in ("sys", "information_schema"):
                    # Unknown catalog views fail as unknown objects.
                    out.append('"%s"' % ".".join(p.value for p in parts).replace('"', '""'))
                    i = j + 1
                    continue
                if len(parts) == 3 and parts[1].value.lower() == "dbo" or (
                        len(parts) == 2 and parts[0].value.lower() == "dbo"):
                    out.append('"%s"' % parts[-1].value.replace('"', '""'))
                    i = j + 1
                    continue
            if t.kind == "id":
                out.append('"%s"' % t.value.replace('"', '""'))
            elif t.is_word("TOP") and i + 1 < n and toks[i + 1].kind == "num":
                top = toks[i + 1].value
                i += 2
                continue
            elif t.is_word("ISNULL"):
                out.append("IFNULL")
            elif t.is_word("LEN"):
                out.append("len")
            else:
                out.append(t.value)
        elif t.kind == "str":
            out.append("'%s'" % t.value.replace("'", "''"))
        elif t.kind == "var":
            up = t.value.upper()
            if up.startswith("@@"):
                if up == "@@VERSION":
                    out.append("'%s'" % VERSION_TEXT.replace("'", "''"))
                elif up == "@@SPID":
                    out.append("spid()")
                else:
                    out.append(SERVER_VARIABLES.get(up) or "NULL")
            else:
                name = t.value[1:]
                if name.lower() not in [x.lower() for x in names]:
                    names.append(name)
                out.append(":" + name.lower())
        elif t.is_op("?"):
            name = "P%d" % (len(names) + 1)
            names.append(name)
            out.append(":" + name.lower())
        elif t.is_op("+") and ((i > 0 and toks[i - 1].kind == "str") or
                               (i + 1 < n and toks[i + 1].kind == "str")):
            out.append("||")   # + next to a string literal joins strings
        else:
            out.append(t.value)
        i += 1
    text = " ".join(out)
    if top is not None:
        text += " LIMIT " + top
    return text, tuple(names), uses_databases

# --------------------------------------------------------------------------
# Statement results


class Result:
    """What one statement produced: rows or a count, messages, environment changes."""

    def __init__(self, columns=None, rows=None, count=None, curcmd=0):
        self.columns = columns     # [(name, kind)] with kind in int, float, str, bytes
        self.rows = rows
        self.count = count
        self.curcmd = curcmd
        self.messages = []         # (number, state, class, text) errors
        self.infos = []            # informational messages
        self.envchanges = []       # raw ENVCHANGE tokens
        self.line = 1              # of the statement in its batch, for error messages

    @property
    def failed(self):
        return bool(self.messages)


def failed(e):
    r = Result()
    r.messages = e.messages
    return r


INT_COLUMNS = {"object_id", "parent_object_id", "referenced_object_id", "principal_id",
               "schema_id", "column_id", "system_type_id", "user_type_id", "max_length",
               "precision", "scale", "is_nullable", "database_id", "constraint_object_id",
               "constraint_column_id", "parent_column_id", "referenced_column_id",
               "key_index_id", "ordinal_position", "is_identity", "is_user_defined",
               "is_ms_shipped", "character_maximum_length", "index_id", "index_column_id",
               "key_ordinal", "partition_ordinal", "is_descending_key", "is_included_column",
               "is_primary_key", "is_unique", "is_unique_constraint", "unique_index_id",
               "is_system_named", "is_computed", "is_disabled", "is_not_trusted",
               "is_not_for_replication", "delete_referential_action",
               "update_referential_action", "default_object_id", "rule_object_id",
               "major_id", "minor_id", "class", "parent_id", "data_space_id",
               "numeric_precision", "numeric_scale", "is_table_type", "is_assembly_type"}


def column_kinds(names, rows):
    kinds = []
    for i, name in enumerate(names):
        kind = None
        for r in rows:
            v = r[i]
            if v is not None:
                kind = ("int" if isinstance(v, int) else "float" if isinstance(v, float)
                        else "bytes" if isinstance(v, (bytes, bytearray)) else "str")
                break
        if kind is None:
            kind = "int" if name.lower() in INT_COLUMNS else "str"
        kinds.append(kind)
    return list(zip(names, kinds))

# --------------------------------------------------------------------------
# The server's state and its statements


class Server:
    def __init__(self, args):
        self.lock = threading.RLock()
        self.collation = args.collation
        self.codepage = "cp1251" if args.collation.startswith("Cyrillic") else "cp1252"
        self.logins = {}
        for user, pw in zip(args.user or ["sa"], args.password or ["Veltrin-Test-1"]):
            self.logins[user.casefold()] = pw
        self.databases = {}
        self.databases_version = 0
        self.next_database_id = 1
        self.next_object = 0
        self.log_file = open(args.log, "a", encoding="utf-8") if args.log else None
        self.statements = []           # every SQL text received, for the control channel
        self.requests = 0              # client messages, all connections together
        self.close_at = args.close_after
        self.stall_at = args.stall_after
        self.stall_seconds = args.stall_seconds
        self.refuse_logins = args.refuse_logins
        self.spid = 51
        self.clock = datetime.datetime(2024, 1, 1, 12, 0, 0)
        for name in ("master", "tempdb", "model", "msdb"):
            self.create_database(name)

    def now(self):
        self.clock += datetime.timedelta(milliseconds=3)
        return self.clock.isoformat(" ")[:23]

    def new_object_id(self):
        # Scattered like SQL Server's ids, unique across the server.
        self.next_object += 1
        return 245575913 + self.next_object * 16000057 % 1800000000 + self.next_object

    def new_spid(self):
        with self.lock:
            self.spid += 1
            return self.spid

    def log(self, conn_id, kind, text, params=None):
        entry = {"conn": conn_id, "kind": kind, "sql": text}
        if params:
            entry["params"] = [p if isinstance(p, (int, float, str)) or p is None else repr(p)
                               for p in params]
        with self.lock:
            self.statements.append(entry)
            if self.log_file:
                self.log_file.write(json.dumps(entry, ensure_ascii=False) + "\n")
                self.log_file.flush()

    # ---- faults

    def count_request(self):
        """Counts one client message; says what the fault options make of it."""
        with self.lock:
            self.requests += 1
            if self.stall_at is not None and self.requests > self.stall_at:
                return "stall"
            if self.close_at is not None and self.requests > self.close_at:
                self.close_at = None      # one dropped connection per setting
                return "close"
            return None

    # ---- databases

    def database(self, name):
        return self.databases.get(ikey(name))

    def create_database(self, name):
        if ikey(name) in self.databases:
            raise SqlError(err(1801, "Database '%s' already exists. Choose a different "
                               "database name." % name))
        db = Database(self, name, self.next_database_id, self.now())
        self.next_database_id += 1
        self.databases[ikey(name)] = db
        self.databases_version += 1
        return db

    def drop_database(self, name):
        if ikey(name) not in self.databases or ikey(name) in ("master", "tempdb", "model",
                                                               "msdb"):
            raise SqlError(err(3701, "Cannot drop the database '%s', because it does not "
                               "exist or you do not have permission." % name, 1, 11))
        del self.databases[ikey(name)]
        self.databases_version += 1

    # ---- batches

    def execute(self, session, text, params=None):
        """Runs a batch; returns one Result per statement."""
        CURRENT.session = session
        try:
            nodes = build_block(split_statements(text))
        except SqlError as e:
            return [failed(e)]
        results = []
        with self.lock:
            try:
                self.compile(session, nodes, text, params or {})
                self.run_nodes(session, nodes, text, params or {}, results)
            except BatchAborted as e:
                if e.failure is not None:
                    results = [e.failure]
            CURRENT.session = session
            session.db.refresh()
        return results

    def execute_script(self, session, text):
        """Runs a script as sqlcmd does: batch by batch at its GO lines; a failing batch
        does not stop the next one. Returns (line of the batch, Result) pairs."""
        out = []
        for first_line, batch in split_batches(text):
            for res in self.execute(session, batch):
                if res.failed:
                    res.line += first_line - 1
                out.append((first_line, res))
        return out

    def compile(self, session, nodes, text, params):
        """Reads every statement of a batch before any runs, as SQL Server compiles a
        batch: a syntax error keeps the whole batch from running."""
        for node in nodes:
            if node[0] == "block":
                self.compile(session, node[1], text, params)
            elif node[0] == "if":
                self.compile(session, [n for n in node[2:] if n is not None], text, params)
            else:
                _, toks, stmt_text = node
                try:
                    self.statement(session, toks, stmt_text, params, dry=True)
                except SqlError as e:
                    if any(m[0] in COMPILE_ERRORS for m in e.messages):
                        raise BatchAborted(self.failure(e, text, toks[0]))

    def run_nodes(self, session, nodes, text, params, results):
        for node in nodes:
            kind = node[0]
            if kind == "block":
                self.run_nodes(session, node[1], text, params, results)
            elif kind == "if":
                _, cond, then, otherwise = node
                try:
                    holds = self.condition(session, cond, text, params)
                except SqlError as e:
                    results.append(self.failure(e, text, cond[0]))
                    continue
                results.append(Result())
                branch = then if holds else otherwise
                if branch is not None:
                    self.run_nodes(session, [branch], text, params, results)
            else:
                _, toks, stmt_text = node
                try:
                    res = self.statement(session, toks, stmt_text, params)
                except SqlError as e:
                    results.append(self.failure(e, text, toks[0]))
                    if any(m[0] in COMPILE_ERRORS for m in e.messages):
                        raise BatchAborted()
                    continue
                if isinstance(res, list):
                    results.extend(res)
                else:
                    results.append(res)

    @staticmethod
    def failure(e, text, tok):
        r = failed(e)
        r.line = text.count("\n", 0, tok.start) + 1
        return r

    def condition(self, session, cond, text, params):
        """Whether the condition of an IF holds."""
        expr = text[cond[0].start:cond[-1].end]
        res = self.select(session, "SELECT CASE WHEN %s THEN 1 ELSE 0 END" % expr, params)
        return bool(res.rows and res.rows[0][0])

    def statement(self, session, toks, text, params, dry=False):
        """Runs one statement; with dry, only reads it for the errors that keep its whole
        batch from running."""
        p = Parser(list(toks), text)
        p.dry = dry
        first = p.peek()
        if first is None:
            return Result()
        w = first.value.upper() if first.kind == "word" else ""
        db = session.db
        if w == "SELECT" or (first.is_op("(")):
            return Result() if dry else self.select(session, text, params)
        if w == "CREATE":
            return self.create(session, p, text)
        if w == "DROP":
            return self.drop(session, p)
        if w == "ALTER":
            p.take()
            if p.word("TABLE"):
                return self.alter_table(db, p)
            if p.word("DATABASE", "AUTHORIZATION"):
                return Result()
            if p.peek() is not None and p.peek().value.upper() in MODULE_WORDS:
                return self.define_module(db, p, text, replace="must")
            p.fail()
        if w == "USE":
            p.take()
            name = p.name()
            if p.dry:
                return Result()
            target = self.database(name)
            if target is None:
                raise SqlError(err(911, "Database '%s' does not exist. Make sure that the "
                                   "name is entered correctly." % name))
            r = Result()
            r.envchanges.append(session.switch_database(target))
            r.infos.append(err(5701, "Changed database context to '%s'." % target.name, 2, 0))
            return r
        if w == "PRINT":
            r = Result()
            r.infos.append(err(0, "".join(t.value for t in toks[1:] if t.kind == "str"), 1, 0))
            return r
        if w == "RAISERROR":
            return self.raiserror(p)
        if w in ("SET", "BEGIN", "COMMIT", "ROLLBACK", "DECLARE", "GRANT", "DENY", "REVOKE",
                 "RETURN"):
            return Result()
        if w in ("EXEC", "EXECUTE") or (first.kind in ("word", "id") and first is toks[0]
                                         and w not in STATEMENT_WORDS and w not in RESERVED):
            if w in ("EXEC", "EXECUTE"):
                p.take()
            return self.exec_statement(session, p, params)
        if w in ("INSERT", "UPDATE", "DELETE", "TRUNCATE"):
            if dry:
                return Result()
            raise SqlError(err(50000, "The test server keeps no table rows; %s is not run."
                               % w))
        raise syntax_error_at(first)

    @staticmethod
    def raiserror(p):
        """RAISERROR('text', severity, state): up to severity 10 a message, above an error."""
        p.take()
        p.expect_op("(")
        text = p.take()
        p.expect_op(",")
        severity = p.take()
        if text.kind != "str" or severity.kind != "num":
            raise syntax_error_at(text if text.kind != "str" else severity)
        level = int(float(severity.value))
        message = err(50000, text.value, 1, level)
        if p.dry:
            return Result()
        if level > 10:
            raise SqlError(message)
        r = Result()
        r.infos.append((50000, 1, level, text.value))
        return r

    # ---- EXEC

    def exec_statement(self, session, p, params):
        if p.op("("):
            # EXEC (N'...' + N'...'): a batch of its own
            pieces = []
            while not p.op(")"):
                t = p.take()
                if t.kind == "str":
                    pieces.append(t.value)
                elif t.kind == "var":
                    v = params.get(t.value[1:], params.get(t.value[1:].lower()))
                    pieces.append("" if v is None else str(v))
                elif not t.is_op("+"):
                    raise syntax_error_at(t)
            return Result() if p.dry else self.execute(session, "".join(pieces))
        if p.peek() is not None and p.peek().kind == "var" and p.peek(1) is not None and \
                p.peek(1).is_op("="):
            p.take()    # EXEC @status = procedure: the status is not kept
            p.take()
        proc = p.qualified_name()[-1]
        args = []
        while not p.at_end():
            name = None
            if p.peek().kind == "var" and p.peek(1) is not None and p.peek(1).is_op("="):
                name = p.take().value.lower()
                p.take()
            t = p.take()
            if t.is_op("-") and p.peek() is not None and p.peek().kind == "num":
                value = "-" + p.take().value
            elif t.is_word("NULL"):
                value = None
            elif t.kind == "var":
                value = params.get(t.value[1:], params.get(t.value[1:].lower()))
            else:
                value = t.value
            p.word("OUTPUT", "OUT")
            args.append((name, value))
            if not p.at_end():
                p.expect_op(",")
        return Result() if p.dry else self.procedure(session, proc, args)

    # ---- SELECT

    def select(self, session, text, params):
        db = session.db
        sql, names, uses_databases = translate_select(text)
        if uses_databases:
            db.sync_databases()
        db.refresh()
        binds = {}
        lowered = {k.lower().lstrip("@"): v for k, v in params.items()}
        for i, name in enumerate(names):
            key = name.lower()
            if key in lowered:
                binds[key] = as_compared(lowered[key])
            else:
                raise SqlError(err(137, "Must declare the scalar variable \"@%s\"." % name,
                                   2, 15))
        try:
            cur = db.sql.execute(sql, binds)
            rows = cur.fetchall()
        except sqlite3.Error as e:
            raise sqlite_error(str(e))
        names_out = [d[0] for d in cur.description] if cur.description else []
        own = result_names(text)
        if own is not None and len(own) == len(names_out):
            names_out = own
        return Result(column_kinds(names_out, rows), rows, len(rows), 0xC1)

    # ---- stored procedures called by name

    def procedure(self, session, proc, args):
        """args: (parameter name or None, value) pairs in call order."""
        name = proc.lower()
        values = [v for _, v in args]
        if name in ("sp_datatype_info_100", "sp_datatype_info"):
            return datatype_info(values[0] if values else None)
        if name == "sp_server_info":
            return Result([("attribute_id", "int"), ("attribute_name", "str"),
                           ("attribute_value", "str")],
                          [(1, "DBMS_NAME", "Microsoft SQL Server"),
                           (2, "DBMS_VER", "Microsoft SQL Server 2019 - 15.0.2000.5")], 2, 0xE0)
        if name == "sp_executesql":
            named = dict(args)
            sql = named.get("@stmt", values[0] if values else None)
            return self.execute(session, sql or "")
        if name == "sp_addtype":
            return self.add_alias_type(session.db, procedure_args(
                args, ["@typename", "@phystype", "@nulltype", "@owner"]))
        if name == "sp_droptype":
            return self.drop_alias_type(session.db, [values[0] if values else ""])
        if name in ("sp_addextendedproperty", "sp_updateextendedproperty"):
            return self.add_property(session.db, procedure_args(
                args, ["@name", "@value", "@level0type", "@level0name", "@level1type",
                       "@level1name", "@level2type", "@level2name"]))
        if name in ("sp_dropextendedproperty",):
            return Result()
        raise SqlError(err(2812, "Could not find stored procedure '%s'." % proc, 62))

    def add_alias_type(self, db, a):
        name, phys, nulltype = a["@typename"], a["@phystype"], a["@nulltype"]
        if not name or not phys:
            raise SqlError(err(201, "Procedure or function 'sp_addtype' expects parameter "
                               "'@phystype', which was not supplied.", 4))
        base = parse_type(Parser(list(tokenize(str(phys)))), 1, {})
        nullable = str(nulltype or "NULL").strip().upper() not in ("NOT NULL", "NONULL")
        self.add_alias(db, str(name), db.dbo, base, nullable)
        return Result()

    def add_alias(self, db, name, schema, base, nullable):
        if ikey(name) in db.aliases or ikey(name) in SYSTEM_TYPES:
            raise SqlError(err(219, "The type '%s' already exists, or you do not have "
                               "permission to create it." % name))
        alias = AliasType(name, db.next_alias_id, base, nullable, schema)
        db.next_alias_id += 1
        db.aliases[ikey(name)] = alias
        db.touch_global()

    def drop_alias_type(self, db, parts):
        if db.aliases.pop(ikey(parts[-1]), None) is None:
            raise SqlError(err(218, "Cannot find the type '%s', because it does not "
                               "exist or you do not have permission." % parts[-1]))
        db.touch_global()
        return Result()

    def add_property(self, db, a):
        levels = [(str(a["@level%dtype" % i] or "").upper(), a["@level%dname" % i])
                  for i in range(3)]
        major, minor, klass = 0, 0, 0
        if levels[0][0]:
            klass = 1
            if levels[0][0] != "SCHEMA" or not levels[1][0]:
                return Result()     # properties of schemas, users and the like are not kept
            o = db.lookup([levels[0][1] or "", levels[1][1] or ""])
            if o is None:
                raise SqlError(err(15135, "Object is invalid. Extended properties are not "
                                   "permitted on '%s.%s', or the object does not exist."
                                   % (levels[0][1], levels[1][1])))
            major = o.object_id
            if levels[2][0] == "COLUMN":
                col = o.column(levels[2][1] or "") if isinstance(o, Table) else None
                if col is None:
                    raise SqlError(err(15135, "Object is invalid. Extended properties are "
                                       "not permitted on '%s.%s.%s', or the object does not "
                                       "exist." % (levels[0][1], levels[1][1],
                                                   levels[2][1])))
                minor = col.column_id
            elif levels[2][0]:
                k = db.lookup([levels[0][1] or "", levels[2][1] or ""])
                if k is not None:
                    major = k.object_id
        db.properties.append((klass, major, minor, a["@name"],
                              None if a["@value"] is None else str(a["@value"])))
        db.touch_global()
        return Result()

    # ---- CREATE

    def create(self, session, p, text):
        db = session.db
        p.take()
        if p.word("TABLE"):
            return self.create_table(db, p)
        if p.word("DATABASE"):
            name = p.name()
            if not p.dry:
                self.create_database(name)   # file placement and options are not kept
            return Result()
        if p.word("SCHEMA"):
            return self.create_schema(db, p)
        if p.word("TYPE"):
            return self.create_type(db, p)
        if p.word("OR"):
            p.expect_word("ALTER")
            return self.define_module(db, p, text, replace="may")
        unique = bool(p.word("UNIQUE"))
        clustered = p.word("CLUSTERED", "NONCLUSTERED")
        if p.word("INDEX"):
            return self.create_index(db, p, unique,
                                     clustered is not None and clustered.is_word("CLUSTERED"))
        if not unique and clustered is None and p.peek() is not None and \
                p.peek().value.upper() in MODULE_WORDS:
            return self.define_module(db, p, text, replace="never")
        p.fail()

    def create_schema(self, db, p):
        if p.word("AUTHORIZATION"):
            name = p.name()
        else:
            name = p.name()
            if p.word("AUTHORIZATION"):
                p.name()
        if not p.at_end():
            p.fail()
        if p.dry:
            return Result()
        if db.schema(name) is not None:
            raise SqlError(err(2714, "There is already an object named '%s' in the database."
                               % name, 6))
        db.schemas[ikey(name)] = Schema(name, db.next_schema_id, 1)
        db.next_schema_id += 1
        db.touch_global()
        return Result()

    def schema_for_create(self, db, parts):
        s = db.schema_of(parts)
        if s is None:
            raise missing_schema(parts[-2])
        return s

    def target_db(self, db, parts):
        """The database a three-part name names, else the session's."""
        if len(parts) >= 3 and parts[-3]:
            other = self.database(parts[-3])
            if other is None:
                raise SqlError(err(2702, "Database '%s' does not exist." % parts[-3]))
            return other
        return db

    def create_type(self, db, p):
        parts = p.qualified_name()
        p.expect_word("FROM")
        base = parse_type(p, 1, {})
        nullable = True
        if p.word("NOT"):
            p.expect_word("NULL")
            nullable = False
        else:
            p.word("NULL")
        if not p.at_end():
            p.fail()
        if p.dry:
            return Result()
        self.add_alias(db, parts[-1], self.schema_for_create(db, parts), base, nullable)
        return Result()

    def new_object(self, o, db):
        o.object_id = o.object_id or self.new_object_id()
        o.created = o.modified = self.now()
        db.register(o)

    # ---- views, procedures, functions, triggers

    def define_module(self, db, p, text, replace):
        """CREATE, ALTER or CREATE OR ALTER of a module: kept with its text."""
        word = MODULE_WORDS[p.take().value.upper()]
        parts = p.qualified_name()
        kind = word
        if word == "FUNCTION":
            kind = "FN"
            rest = p.toks[p.i:]
            for i, t in enumerate(rest):
                if t.is_word("RETURNS") and i + 1 < len(rest):
                    nxt = rest[i + 1]
                    kind = "IF" if nxt.is_word("TABLE") else "TF" if nxt.kind == "var" else "FN"
                    break
        table = None
        if word == "TRIGGER":
            p.expect_word("ON")
            if p.word("DATABASE", "ALL"):
                return Result()     # DDL triggers live outside sys.objects
            tparts = p.qualified_name()
            if p.dry:
                return Result()
            table = db.table(tparts)
            if table is None:
                raise SqlError(err(8197, "The object '%s' does not exist or is invalid for "
                                   "this operation." % ".".join(x for x in tparts if x)))
            schema = table.schema
        elif p.dry:
            return Result()
        else:
            schema = self.schema_for_create(db, parts)
        existing = db.objects.get((schema.schema_id, ikey(parts[-1])))
        if existing is not None and (replace == "never" or not isinstance(existing, Module)
                                     or existing.type_code != Module.KINDS[kind][0]):
            raise SqlError(err(2714, "There is already an object named '%s' in the database."
                               % parts[-1], 6 if replace == "never" else 3))
        if existing is None and replace == "must":
            raise SqlError(err(208, "Invalid object name '%s'." % ".".join(x for x in parts
                                                                             if x), 1))
        if existing is not None:
            existing.definition = text
            existing.modified = self.now()
            db.touch(existing)
            return Result()
        m = Module(kind, parts[-1], schema, text)
        m.table = table
        self.new_object(m, db)
        if table is not None:
            table.triggers.append(m)
        return Result()

    # ---- CREATE TABLE

    def parse_table_elements(self, db, p, columns, constraints, in_create):
        """Reads column definitions and table constraints up to the closing parenthesis
        (or the end of an ALTER TABLE ... ADD list). A comma may close the list."""
        while True:
            t = p.peek()
            if t is None:
                if in_create:
                    p.fail()
                return
            if t.is_word("CONSTRAINT", "PRIMARY", "FOREIGN", "UNIQUE", "CHECK") or (
                    not in_create and t.is_word("DEFAULT")):
                constraints.append(self.parse_constraint(p, None))
            elif t.is_name:
                col = self.parse_column(db, p, len(columns) + 1, constraints)
                columns.append(col)
            else:
                p.fail()
            # Constraints may follow a column without a separating comma.
            while p.peek() is not None and p.peek().is_word("CONSTRAINT", "PRIMARY", "FOREIGN",
                                                              "UNIQUE", "CHECK"):
                constraints.append(self.parse_constraint(p, None))
            if p.op(","):
                if in_create and p.next_is_op(")"):
                    return
                continue
            return

    def parse_column(self, db, p, number, constraints):
        name = p.name()
        if p.peek() is None:
            p.fail()
        if p.word("AS"):
            col = Column(name, None, True, 0)
            col.computed = True
            col.definition = p.expression(("PERSISTED", "CONSTRAINT", "PRIMARY", "UNIQUE",
                                           "NOT", "NULL", "CHECK", "REFERENCES", "FOREIGN"))
            col.text = self.definition(p, col.definition)
            if p.word("PERSISTED"):
                if p.word("NOT"):
                    p.expect_word("NULL")
                    col.nullable = False
            while p.peek() is not None and p.peek().is_word("CONSTRAINT", "PRIMARY",
                                                              "UNIQUE", "CHECK", "REFERENCES",
                                                              "FOREIGN"):
                constraints.append(self.parse_constraint(p, name))
            return col
        ctype = parse_type(p, number, db.aliases)
        nullable, identity = None, False
        while True:
            t = p.peek()
            if t is None or t.is_op(",") or t.is_op(")"):
                break
            if t.is_word("NOT") and p.peek(1) is not None and p.peek(1).is_word("NULL"):
                p.take()
                p.take()
                nullable = False
            elif p.word("NULL"):
                nullable = True
            elif p.word("IDENTITY"):
                identity = True
                if p.next_is_op("("):
                    p.skip_parens()
                self.not_for_replication(p)
            elif t.is_word("DEFAULT"):
                constraints.append(self.parse_constraint(p, name))
            elif p.word("COLLATE"):
                p.name()
            elif p.word("SPARSE", "ROWGUIDCOL", "FILESTREAM"):
                pass
            elif t.is_word("CONSTRAINT", "PRIMARY", "UNIQUE", "REFERENCES", "FOREIGN", "CHECK"):
                constraints.append(self.parse_constraint(p, name))
            else:
                p.fail()
        if nullable is None:
            alias = db.aliases.get(ikey(ctype.alias)) if ctype.alias else None
            nullable = alias.nullable if alias else True
        return Column(name, ctype, nullable and not identity, 0, identity)

    @staticmethod
    def not_for_replication(p):
        if p.peek() is not None and p.peek().is_word("NOT") and p.peek(1) is not None and \
                p.peek(1).is_word("FOR"):
            p.take()
            p.take()
            p.expect_word("REPLICATION")
            return True
        return False

    @staticmethod
    def definition(p, toks):
        """A CHECK, DEFAULT or computed column's expression as the catalog shows it."""
        text = p.source(toks)
        return text if text.startswith("(") and text.endswith(")") else "(" + text + ")"

    def parse_constraint(self, p, column):
        """A table constraint, or a column constraint when column is given and the
        constraint names no columns of its own."""
        name = None
        if p.word("CONSTRAINT"):
            name = p.name()
        t = p.take()
        if t.is_word("PRIMARY", "UNIQUE"):
            kind = "PK" if t.is_word("PRIMARY") else "UQ"
            if kind == "PK":
                p.expect_word("KEY")
            clustered = p.word("CLUSTERED", "NONCLUSTERED")
            if p.next_is_op("("):
                cols = p.ordered_name_list()
            elif column is not None:
                cols = [(column, False)]
            else:
                p.fail()
            self.skip_index_options(p)
            k = Constraint(kind, name, [c for c, _ in cols])
            k.descending = [d for _, d in cols]
            k.clustered = None if clustered is None else clustered.is_word("CLUSTERED")
            return k
        if t.is_word("FOREIGN", "REFERENCES"):
            if t.is_word("FOREIGN"):
                p.expect_word("KEY")
                if column is not None and not p.next_is_op("("):
                    cols = [column]
                else:
                    cols = p.name_list()
                p.expect_word("REFERENCES")
            elif column is not None:
                cols = [column]
            else:
                p.fail()
            ref = p.qualified_name()
            ref_cols = p.name_list() if p.next_is_op("(") else None
            k = Constraint("F", name, cols, ref, ref_cols)
            while p.word("ON"):
                which = p.expect_word("DELETE", "UPDATE")
                if p.word("NO"):
                    p.expect_word("ACTION")
                    action = "NO ACTION"
                elif p.word("SET"):
                    action = "SET " + p.expect_word("NULL", "DEFAULT").value.upper()
                else:
                    p.expect_word("CASCADE")
                    action = "CASCADE"
                if which.is_word("DELETE"):
                    k.on_delete = action
                else:
                    k.on_update = action
            k.not_for_replication = self.not_for_replication(p)
            return k
        if t.is_word("CHECK"):
            nfr = self.not_for_replication(p)
            start = p.i
            p.skip_parens()
            k = Constraint("C", name, [column] if column else [])
            k.definition = self.definition(p, p.toks[start:p.i])
            k.not_for_replication = nfr
            return k
        if t.is_word("DEFAULT"):
            expr = p.expression(("FOR", "WITH", "CONSTRAINT", "NOT", "NULL", "PRIMARY",
                                 "UNIQUE", "CHECK", "REFERENCES", "IDENTITY", "COLLATE"))
            if column is None:
                p.expect_word("FOR")
                target = p.name()
                p.word("WITH")
                p.word("VALUES")
            else:
                target = column
            k = Constraint("D", name, [target])
            k.definition = self.definition(p, expr)
            return k
        raise syntax_error_at(t)

    def skip_index_options(self, p):
        if p.word("WITH"):
            if p.next_is_op("("):
                p.skip_parens()
            else:
                p.expression(("ON",))
        if p.word("ON"):
            self.filegroup(p)

    @staticmethod
    def filegroup(p):
        """The filegroup or partition scheme after ON: [PRIMARY], "default", a name."""
        if not p.word("PRIMARY"):
            p.name()
        if p.next_is_op("("):
            p.skip_parens()

    def create_table(self, db, p):
        parts = p.qualified_name()
        name = parts[-1]
        if not p.dry:
            db = self.target_db(db, parts)
            schema = self.schema_for_create(db, parts)
        p.expect_op("(")
        columns, constraints = [], []
        self.parse_table_elements(db, p, columns, constraints, in_create=True)
        p.expect_op(")")
        while not p.at_end():
            if p.word("ON"):
                self.filegroup(p)
            elif p.word("TEXTIMAGE_ON", "FILESTREAM_ON"):
                self.filegroup(p)
            elif p.word("WITH"):
                p.skip_parens()
            else:
                p.fail()
        if p.dry:
            return Result()
        if (schema.schema_id, ikey(name)) in db.objects:
            raise SqlError(err(2714, "There is already an object named '%s' in the database."
                               % name, 6))
        table = Table(name, schema)
        for col in columns:
            if ikey(col.name) in table.by_name:
                raise SqlError(err(2705, "Column names in each table must be unique. Column "
                                   "name '%s' in table '%s' is specified more than once."
                                   % (col.name, name), 3))
            col.column_id = table.next_column_id
            table.next_column_id += 1
            table.columns.append(col)
            table.by_name[ikey(col.name)] = col
        for col in columns:
            if col.computed:
                col.type = computed_type(col.definition, table)
                col.definition = col.text
        table.object_id = self.new_object_id()
        self.check_constraints(db, table, constraints, creating=True)
        self.new_object(table, db)
        for k in constraints:
            if k.kind == "PK":
                for c in k.columns:
                    table.column(c).nullable = False
        # Keys first: a foreign key of the same statement may reference one of them.
        for k in sorted(constraints, key=lambda k: k.kind not in ("PK", "UQ")):
            self.attach_constraint(db, table, k)
        return Result()

    def check_constraints(self, db, table, constraints, creating):
        """Validates new constraints of a table as SQL Server does before creating them,
        and names the unnamed ones as SQL Server does."""
        seen = set()
        pk_count = 1 if table.primary_key() else 0
        for k in constraints:
            if k.name is not None:
                kk = (table.schema.schema_id, ikey(k.name))
                if kk in db.objects or kk in seen or (
                        creating and kk == (table.schema.schema_id, ikey(table.name))):
                    raise SqlError(err(2714, "There is already an object named '%s' in the "
                                       "database." % k.name, 5), CONSTRAINT_FAILED)
                seen.add(kk)
            else:
                k.object_id = self.new_object_id()
                k.name = system_name(k, table)
            for c in k.columns:
                if table.column(c) is None:
                    if k.kind == "F":
                        raise SqlError(err(1769, "Foreign key '%s' references invalid column "
                                           "'%s' in referencing table '%s'."
                                           % (k.name, c, table.name), 0), CONSTRAINT_FAILED)
                    if k.kind == "D":
                        raise SqlError(err(1752, "Column '%s' in table '%s' is invalid for "
                                           "creating a default constraint." % (c, table.name),
                                           0), CONSTRAINT_FAILED)
                    raise SqlError(err(1911, "Column name '%s' does not exist in the target "
                                       "table or view." % c), CONSTRAINT_FAILED)
            if k.kind == "PK":
                pk_count += 1
                if pk_count > 1:
                    raise SqlError(err(8110, "Cannot add multiple PRIMARY KEY constraints to "
                                       "table '%s'." % table.name, 0), CONSTRAINT_FAILED)
            if k.kind in ("PK", "UQ"):
                for c in k.columns:
                    self.check_key_column(table, table.column(c))
                    col = table.column(c)
                    if k.kind == "PK" and not creating and col.nullable:
                        raise SqlError(err(8111, "Cannot define PRIMARY KEY constraint on "
                                           "nullable column in table '%s'." % table.name),
                                       CONSTRAINT_FAILED)
            if k.kind == "D":
                col = table.column(k.columns[0])
                if col.default is not None or sum(
                        1 for x in constraints if x.kind == "D" and
                        ikey(x.columns[0]) == ikey(col.name)) > 1:
                    raise SqlError(err(1781, "Column already has a DEFAULT bound to it.", 1),
                                   CONSTRAINT_FAILED)
                if col.identity:
                    raise SqlError(err(1754, "Defaults cannot be created on columns with an "
                                       "IDENTITY attribute. Table '%s', column '%s'."
                                       % (table.name, col.name), 0), CONSTRAINT_FAILED)
        self.place_key_indexes(table, constraints)
        for k in constraints:
            if k.kind == "F":
                self.check_foreign_key(db, table, k, constraints)

    @staticmethod
    def check_key_column(table, col):
        if col.type.is_max() or col.type.base in ("text", "ntext", "image", "xml"):
            raise SqlError(err(1919, "Column '%s' in table '%s' is of a type that is invalid "
                               "for use as a key column in an index." % (col.name, table.name),
                               1), CONSTRAINT_FAILED)

    @staticmethod
    def place_key_indexes(table, constraints):
        """Decides which new PK/UQ index is clustered: the PK is, unless told otherwise or
        the table has a clustered index already; at most one may be."""
        keys = [k for k in constraints if k.kind in ("PK", "UQ")]
        clustered = table.clustered_index()
        explicit = [k for k in keys if k.clustered]
        for k in keys:
            if k.clustered is None:
                k.clustered = (k.kind == "PK" and clustered is None and not explicit)
                if k.clustered:
                    explicit.append(k)
        wanted = [k for k in keys if k.clustered]
        if wanted and (clustered is not None or len(wanted) > 1):
            first = clustered.name if clustered is not None else wanted[0].name
            raise SqlError(err(1902, "Cannot create more than one clustered index on table "
                               "'%s'. Drop the existing clustered index '%s' before creating "
                               "another." % (table.name, first), 3), CONSTRAINT_FAILED)

    def check_foreign_key(self, db, table, k, new_constraints):
        fk_name = k.name
        ref = k.ref_parts
        ref_schema = db.schema_of(ref)
        target = None
        if ref_schema is not None:
            if (ref_schema.schema_id, ikey(ref[-1])) == (table.schema.schema_id,
                                                         ikey(table.name)):
                target = table
            else:
                target = db.tables.get((ref_schema.schema_id, ikey(ref[-1])))
        if target is None:
            raise SqlError(err(1767, "Foreign key '%s' references invalid table '%s'."
                               % (fk_name, ".".join(x for x in ref if x)), 0),
                           CONSTRAINT_FAILED)
        keys = [(c.columns, c.index) for c in target.constraints if c.kind in ("PK", "UQ")]
        keys += [([n for n, _ in i.columns], i) for i in target.indexes
                 if i.unique and i.constraint is None and not i.filter]
        if target is table:
            keys += [(c.columns, c) for c in new_constraints if c.kind in ("PK", "UQ")]
        if k.ref_columns is None:
            pk = target.primary_key() or next(
                (c for c in new_constraints if c.kind == "PK" and target is table), None)
            if pk is None:
                raise SqlError(err(1773, "Foreign key '%s' has implicit reference to object "
                                   "'%s' which does not have a primary key defined on it."
                                   % (fk_name, target.name), 0), CONSTRAINT_FAILED)
            k.ref_columns = list(pk.columns)
        for c in k.ref_columns:
            if target.column(c) is None:
                raise SqlError(err(1770, "Foreign key '%s' references invalid column '%s' in "
                                   "referenced table '%s'." % (fk_name, c, target.name), 0),
                               CONSTRAINT_FAILED)
        if len(k.ref_columns) != len(k.columns):
            raise SqlError(err(8139, "Number of referencing columns in foreign key differs "
                               "from number of referenced columns, table '%s'."
                               % table.name, 0), CONSTRAINT_FAILED)
        wanted = sorted(ikey(c) for c in k.ref_columns)
        match = next((ix for cols, ix in keys if sorted(ikey(c) for c in cols) == wanted),
                     False)
        if match is False:
            raise SqlError(err(1776, "There are no primary or candidate keys in the "
                               "referenced table '%s' that match the referencing column "
                               "list in the foreign key '%s'." % (target.name, fk_name), 0),
                           CONSTRAINT_FAILED)
        for a, b in zip(k.columns, k.ref_columns):
            ca, cb = table.column(a), target.column(b)
            if ca.type.base != cb.type.base:
                raise SqlError(err(1778, "Column '%s.%s' is not the same data type as "
                                   "referencing column '%s.%s' in foreign key '%s'."
                                   % (target.name, cb.name, table.name, ca.name, fk_name), 0),
                               CONSTRAINT_FAILED)
            if not ca.type.same_size(cb.type):
                raise SqlError(err(1753, "Column '%s.%s' is not the same length or scale as "
                                   "referencing column '%s.%s' in foreign key '%s'. Columns "
                                   "participating in a foreign key relationship must be "
                                   "defined with the same length and scale."
                                   % (target.name, cb.name, table.name, ca.name, fk_name), 0),
                               CONSTRAINT_FAILED)
        k.target = target
        k.key_match = match

    def attach_constraint(self, db, table, k):
        k.table = table
        k.schema = table.schema
        table.constraints.append(k)
        if k.kind in ("PK", "UQ"):
            ix = Index(k.name, list(zip(k.columns, k.descending or [False] * len(k.columns))),
                       True, bool(k.clustered))
            ix.index_id = 1 if ix.clustered else table.free_index_id()
            ix.constraint = k
            k.index = ix
            table.indexes.append(ix)
        if k.kind == "F":
            match = k.key_match
            ix = match.index if isinstance(match, Constraint) else match
            k.key_index_id = ix.index_id if ix is not None else 0
            k.target.referenced_by.append(k)
        if k.kind == "D":
            table.column(k.columns[0]).default = k
        self.new_object(k, db)

    # ---- CREATE INDEX

    def create_index(self, db, p, unique, clustered):
        name = p.name()
        p.expect_word("ON")
        parts = p.qualified_name()
        cols = p.ordered_name_list()
        included, filt = [], None
        if p.word("INCLUDE"):
            included = p.name_list()
        if p.word("WHERE"):
            filt = "(" + p.source(p.expression(("WITH", "ON"))) + ")"
        self.skip_index_options(p)
        if not p.at_end():
            p.fail()
        if p.dry:
            return Result()
        table = db.table(parts)
        written = ".".join(x for x in parts if x)
        if table is None:
            raise SqlError(err(1088, "Cannot find the object \"%s\" because it does not exist "
                               "or you do not have permissions." % written, 12))
        if table.index(name) is not None:
            raise SqlError(err(1913, "The operation failed because an index or statistics "
                               "with name '%s' already exists on table '%s.%s'."
                               % (name, table.schema.name, table.name), 1))
        for c, _ in cols:
            col = table.column(c)
            if col is None:
                raise SqlError(err(1911, "Column name '%s' does not exist in the target table "
                                   "or view." % c, 1))
            self.check_key_column(table, col)
        for c in included:
            if table.column(c) is None:
                raise SqlError(err(1911, "Column name '%s' does not exist in the target table "
                                   "or view." % c, 1))
        existing = table.clustered_index()
        if clustered and existing is not None:
            raise SqlError(err(1902, "Cannot create more than one clustered index on table "
                               "'%s.%s'. Drop the existing clustered index '%s' before "
                               "creating another." % (table.schema.name, table.name,
                                                      existing.name), 3))
        ix = Index(name, [(table.column(c).name, d) for c, d in cols], unique, clustered)
        ix.included = [table.column(c).name for c in included]
        ix.filter = filt
        ix.index_id = 1 if clustered else table.free_index_id()
        table.indexes.append(ix)
        db.touch(table)
        return Result()

    # ---- DROP

    def drop(self, session, p):
        db = session.db
        p.take()
        if p.word("TABLE"):
            return self.drop_tables(db, p)
        if p.word("DATABASE"):
            name = p.name()
            if p.dry:
                return Result()
            if session.db.name.casefold() == name.casefold():
                raise SqlError(err(3702, "Cannot drop database \"%s\" because it is "
                                   "currently in use." % name))
            self.drop_database(name)
            return Result()
        if p.word("TYPE"):
            self.if_exists(p)
            parts = p.qualified_name()
            return Result() if p.dry else self.drop_alias_type(db, parts)
        if p.word("SCHEMA"):
            return self.drop_schema(db, p)
        if p.word("INDEX"):
            return self.drop_index(db, p)
        if p.peek() is not None and p.peek().value.upper() in MODULE_WORDS:
            return self.drop_modules(db, p)
        p.fail()

    @staticmethod
    def if_exists(p):
        if p.word("IF"):
            p.expect_word("EXISTS")
            return True
        return False

    def drop_schema(self, db, p):
        quiet = self.if_exists(p)
        name = p.name()
        if p.dry:
            return Result()
        s = db.schema(name)
        if s is None:
            if quiet:
                return Result()
            raise SqlError(err(3701, "Cannot drop the schema '%s', because it does not exist "
                               "or you do not have permission." % name, 14, 11))
        if s.schema_id < FIRST_USER_SCHEMA_ID or s.schema_id >= 16384:
            raise SqlError(err(15150, "Cannot drop the schema '%s'." % s.name, 1))
        user = next((o for o in db.objects.values() if o.schema is s), None)
        if user is not None:
            raise SqlError(err(3729, "Cannot drop schema '%s' because it is being referenced "
                               "by object '%s'." % (s.name, user.name), 1))
        del db.schemas[ikey(name)]
        db.touch_global()
        return Result()

    def drop_index(self, db, p):
        self.if_exists(p)
        parts = p.qualified_name()
        on = p.qualified_name() if p.word("ON") else None
        if p.dry:
            return Result()
        name = parts[-1]
        if on is not None:
            table = db.table(on)
        else:
            table = db.table(parts[:-1]) if len(parts) > 1 else None
        ix = table.index(name) if table is not None else None
        if ix is None:
            raise SqlError(err(3701, "Cannot drop the index '%s', because it does not exist "
                               "or you do not have permission." % ".".join(parts), 7, 11))
        if ix.constraint is not None:
            raise SqlError(err(3723, "An explicit DROP INDEX is not allowed on index '%s.%s'. "
                               "It is being used for %s constraint enforcement."
                               % (table.name, ix.name, "PRIMARY KEY" if ix.is_primary_key
                                  else "UNIQUE KEY"), 4))
        table.indexes.remove(ix)
        db.touch(table)
        return Result()

    def drop_modules(self, db, p):
        word = MODULE_WORDS[p.take().value.upper()]
        quiet = self.if_exists(p)
        lists = [p.qualified_name()]
        while p.op(","):
            lists.append(p.qualified_name())
        if not p.at_end():
            p.fail()
        if p.dry:
            return Result()
        for parts in lists:
            m = db.lookup(parts, Module)
            if m is None or MODULE_WORDS.get(m.word.upper(), "FUNCTION") != word:
                if quiet:
                    continue
                raise SqlError(err(3701, "Cannot drop the %s '%s', because it does not exist "
                                   "or you do not have permission." % (word.lower(),
                                                                       ".".join(parts)), 11,
                                   11))
            self.remove_module(db, m)
        return Result()

    def remove_module(self, db, m):
        if m.table is not None:
            m.table.triggers.remove(m)
        db.unregister(m)

    def drop_tables(self, db, p):
        if_exists = self.if_exists(p)
        names = [p.qualified_name()]
        while p.op(","):
            names.append(p.qualified_name())
        if not p.at_end():
            p.fail()
        r = Result()
        if p.dry:
            return r
        for parts in names:
            table = db.table(parts)
            written = ".".join(x for x in parts if x)
            if table is None:
                if if_exists:
                    continue
                raise SqlError(err(3701, "Cannot drop the table '%s', because it does not "
                                   "exist or you do not have permission." % written, 5, 11))
            if any(fk.table is not table for fk in table.referenced_by):
                raise SqlError(err(3726, "Could not drop object '%s' because it is "
                                   "referenced by a FOREIGN KEY constraint." % written, 1))
            self.remove_table(db, table)
        return r

    def remove_table(self, db, table):
        for k in list(table.constraints):
            self.remove_constraint(db, k)
        for m in list(table.triggers):
            self.remove_module(db, m)
        db.properties = [x for x in db.properties if x[1] != table.object_id]
        db.touch_global()
        db.unregister(table)

    def remove_constraint(self, db, k):
        k.table.constraints.remove(k)
        if k.kind == "F":
            k.target.referenced_by.remove(k)
        if k.index is not None:
            k.table.indexes.remove(k.index)
        if k.kind == "D":
            k.table.column(k.columns[0]).default = None
        db.unregister(k)

    # ---- ALTER TABLE

    def alter_table(self, db, p):
        """Reads the whole statement first, as SQL Server compiles it, then acts."""
        parts = p.qualified_name()
        checked = None
        if p.word("WITH"):
            checked = p.expect_word("CHECK", "NOCHECK").is_word("CHECK")
        if p.peek() is not None and p.peek().is_word("CHECK", "NOCHECK") and \
                p.peek(1) is not None and p.peek(1).is_word("CONSTRAINT"):
            enable = p.take().is_word("CHECK")
            p.expect_word("CONSTRAINT")
            names = None if p.word("ALL") else self.names(p)
            action = lambda table: self.enable_constraints(db, table, enable, names, checked)
        elif p.word("DROP"):
            if p.word("CONSTRAINT"):
                quiet = self.if_exists(p)
                cname = p.name()
                action = lambda table: self.drop_constraint(db, table, cname, quiet)
            else:
                p.expect_word("COLUMN")
                names = [p.name()]
                while p.op(","):
                    p.word("COLUMN")
                    names.append(p.name())
                action = lambda table: self.drop_columns(db, table, names)
        elif p.word("ADD"):
            columns, constraints = [], []
            self.parse_table_elements(db, p, columns, constraints, in_create=False)
            action = lambda table: self.add_elements(db, table, columns, constraints, checked)
        else:
            p.fail()
        if not p.at_end():
            p.fail()
        if p.dry:
            return Result()
        table = db.table(parts)
        if table is None:
            raise SqlError(err(4902, "Cannot find the object \"%s\" because it does not exist "
                               "or you do not have permissions."
                               % ".".join(x for x in parts if x), 1))
        return action(table)

    @staticmethod
    def names(p):
        names = [p.name()]
        while p.op(","):
            names.append(p.name())
        return names

    def drop_constraint(self, db, table, cname, quiet):
        k = db.objects.get((table.schema.schema_id, ikey(cname)))
        if not isinstance(k, Constraint) or k.table is not table:
            if quiet:
                return Result()
            raise SqlError(err(3728, "'%s' is not a constraint." % cname, 1),
                           err(3727, "Could not drop constraint. See previous errors.", 0))
        if k.kind in ("PK", "UQ"):
            users = [fk for fk in table.referenced_by
                     if sorted(map(ikey, fk.ref_columns)) == sorted(map(ikey, k.columns))]
            if users:
                raise SqlError(err(3725, "The constraint '%s' is being referenced by table "
                                   "'%s', foreign key constraint '%s'."
                                   % (k.name, users[0].table.name, users[0].name), 0),
                               err(3727, "Could not drop constraint. See previous errors.", 0))
        self.remove_constraint(db, k)
        return Result()

    def drop_columns(self, db, table, names):
        for cname in names:
            self.drop_column(db, table, cname)
        return Result()

    def add_elements(self, db, table, columns, constraints, checked):
        for col in columns:
            if table.column(col.name) is not None:
                raise SqlError(err(2705, "Column names in each table must be unique. "
                                   "Column name '%s' in table '%s' is specified more "
                                   "than once." % (col.name, table.name), 4))
        for col in columns:
            col.column_id = table.next_column_id
            table.next_column_id += 1
            table.columns.append(col)
            table.by_name[ikey(col.name)] = col
            if col.computed:
                col.type = computed_type(col.definition, table)
                col.definition = col.text
        try:
            self.check_constraints(db, table, constraints, creating=False)
        except SqlError:
            for col in columns:
                table.columns.remove(col)
                del table.by_name[ikey(col.name)]
            table.next_column_id -= len(columns)
            raise
        for k in constraints:
            if k.kind in ("F", "C"):
                k.not_trusted = checked is False
            self.attach_constraint(db, table, k)
        db.touch(table)
        return Result()

    def enable_constraints(self, db, table, enable, names, checked):
        if names is None:
            chosen = [k for k in table.constraints if k.kind in ("F", "C")]
        else:
            chosen = []
            for cname in names:
                k = db.objects.get((table.schema.schema_id, ikey(cname)))
                if not isinstance(k, Constraint) or k.table is not table or \
                        k.kind not in ("F", "C"):
                    raise SqlError(err(4917, "Constraint '%s' does not exist." % cname, 0),
                                   err(4916, "Could not enable or disable the constraint. See "
                                       "previous errors.", 0))
                chosen.append(k)
        for k in chosen:
            k.disabled = not enable
            if not enable:
                k.not_trusted = True
            elif checked:
                k.not_trusted = False
            k.modified = self.now()
        db.touch(table)
        return Result()

    def drop_column(self, db, table, cname):
        col = table.column(cname)
        if col is None:
            raise SqlError(err(4924, "ALTER TABLE DROP COLUMN failed because column '%s' "
                               "does not exist in table '%s'." % (cname, table.name), 1))
        users = [k.name for k in table.constraints if ikey(cname) in map(ikey, k.columns)]
        users += [k.name for k in table.referenced_by
                  if ikey(cname) in map(ikey, k.ref_columns) and k.name not in users]
        users += [i.name for i in table.indexes if i.constraint is None and
                  ikey(cname) in [ikey(n) for n, _ in i.columns] + list(map(ikey, i.included))]
        if users:
            msgs = [err(5074, "The %s '%s' is dependent on column '%s'."
                        % ("object" if db.objects.get((table.schema.schema_id, ikey(n)))
                           else "index", n, col.name), 1) for n in users]
            msgs.append(err(4922, "ALTER TABLE DROP COLUMN %s failed because one or more "
                            "objects access this column." % col.name, 9))
            raise SqlError(*msgs)
        if len(table.columns) == 1:
            raise SqlError(err(4923, "ALTER TABLE DROP COLUMN failed because '%s' is the only "
                               "data column in table '%s'. A table must have at least one "
                               "data column." % (col.name, table.name), 1))
        table.columns.remove(col)
        del table.by_name[ikey(cname)]
        db.properties = [x for x in db.properties
                         if not (x[1] == table.object_id and x[2] == col.column_id)]
        db.touch(table)
        db.touch_global()

    # ---- control channel views

    def describe_tables(self, dbname):
        db = self.database(dbname)
        if db is None:
            raise KeyError("no database %s" % dbname)
        return [t.display for t in db.tables.values()]

    def describe_columns(self, dbname, tname):
        db = self.database(dbname)
        t = db.find_display(tname) if db else None
        if t is None:
            raise KeyError("no table %s in %s" % (tname, dbname))
        return [{"name": c.name, "type": c.type.alias or c.type.base,
                 "base_type": system_type_under(c.type.base), "max_length": c.type.max_length,
                 "precision": c.type.precision, "scale": c.type.scale,
                 "nullable": c.nullable, "column_id": c.column_id,
                 "identity": c.identity, "computed": c.computed} for c in t.columns]

    def describe_constraints(self, dbname, tname=None):
        db = self.database(dbname)
        if db is None:
            raise KeyError("no database %s" % dbname)
        only = db.find_display(tname) if tname is not None else None
        if tname is not None and only is None:
            return []
        out = []
        for t in db.tables.values():
            if only is not None and t is not only:
                continue
            for k in t.constraints:
                if k.kind == "D":
                    continue
                item = {"name": k.name, "type": {"PK": "PRIMARY KEY", "UQ": "UNIQUE",
                                                 "F": "FOREIGN KEY", "C": "CHECK"}[k.kind],
                        "table": t.display, "columns": [t.column(c).name for c in k.columns]}
                if k.kind == "F":
                    item["referenced_table"] = k.target.display
                    item["referenced_columns"] = [k.target.column(c).name
                                                  for c in k.ref_columns]
                out.append(item)
        return out


class BatchAborted(Exception):
    """A compile error: the rest of the batch does not run."""

    def __init__(self, failure=None):
        super().__init__()
        self.failure = failure    # the Result that reports it, when found before running


def as_compared(value):
    """A parameter as SQL Server compares it with the nvarchar names of the catalog:
    varbinary converts implicitly to nvarchar, its bytes read as UTF-16LE text."""
    if isinstance(value, (bytes, bytearray)):
        raw = bytes(value)
        return raw[:len(raw) - len(raw) % 2].decode("utf-16le", "replace")
    return value


def procedure_args(args, names):
    """Arguments of a system procedure by parameter name, from named or positional ones."""
    out = {n: None for n in names}
    for i, (name, value) in enumerate(args):
        if name is not None:
            out[name] = value
        elif i < len(names):
            out[names[i]] = value
    return out


def system_name(k, table):
    """The name SQL Server gives an unnamed constraint: the kind, the table and column
    shortened, and hex of the constraint's object id."""
    prefix = {"PK": "PK", "UQ": "UQ", "F": "FK", "C": "CK", "D": "DF"}[k.kind]
    if k.kind in ("PK", "UQ"):
        digest = zlib.crc32(",".join(ikey(c) for c in k.columns).encode("utf-8"))
        return "%s__%s__%08X%08X" % (prefix, table.name[:8], digest, k.object_id & 0xFFFFFFFF)
    short = table.name[:9]
    if not k.columns:
        return "%s__%s__%08X" % (prefix, short, k.object_id & 0xFFFFFFFF)
    column = k.columns[0][:max(0, 20 - 6 - len(short))]
    return "%s__%s__%s__%08X" % (prefix, short, column, k.object_id & 0xFFFFFFFF)


def build_block(stmts):
    """Statements of a batch as a tree of IF ... [ELSE ...] and BEGIN ... END."""
    nodes, i = [], 0
    while i < len(stmts):
        node, i = build_node(stmts, i)
        nodes.append(node)
    return nodes


def build_node(stmts, i):
    toks, text = stmts[i]
    first = toks[0]
    if first.is_word("END", "ELSE"):
        raise syntax_error_at(first)
    if first.is_word("BEGIN") and len(toks) == 1:
        body, j = [], i + 1
        while True:
            if j >= len(stmts):
                raise syntax_error_at(stmts[-1][0][-1])
            if stmts[j][0][0].is_word("END") and len(stmts[j][0]) == 1:
                return ("block", body), j + 1
            node, j = build_node(stmts, j)
            body.append(node)
    if first.is_word("IF"):
        if len(toks) < 2 or i + 1 >= len(stmts):
            raise syntax_error_at(toks[-1])
        then, j = build_node(stmts, i + 1)
        otherwise = None
        if j < len(stmts) and stmts[j][0][0].is_word("ELSE") and len(stmts[j][0]) == 1:
            if j + 1 >= len(stmts):
                raise syntax_error_at(stmts[j][0][0])
            otherwise, j = build_node(stmts, j + 1)
        return ("if", toks[1:], then, otherwise), j
    return ("stmt", toks, text), i + 1


def sqlite_error(message):
    m = re.match(r"no such table: (?:main\.)?(.+)", message)
    if m:
        return SqlError(err(208, "Invalid object name '%s'." % m.group(1), 1))
    m = re.match(r"no such column: (.+)", message)
    if m:
        return SqlError(err(207, "Invalid column name '%s'." % m.group(1).split(".")[-1], 1))
    m = re.match(r"ambiguous column name: (.+)", message)
    if m:
        return SqlError(err(209, "Ambiguous column name '%s'." % m.group(1).split(".")[-1], 1))
    m = re.search(r'near "([^"]*)": syntax error', message)
    if m:
        return syntax_error(m.group(1))
    return SqlError(err(102, "Incorrect syntax near '%s'." % message, 1, 15))


def datatype_info(arg):
    cols = [("TYPE_NAME", "str"), ("DATA_TYPE", "int"), ("PRECISION", "int"),
            ("LITERAL_PREFIX", "str"), ("LITERAL_SUFFIX", "str"), ("CREATE_PARAMS", "str"),
            ("NULLABLE", "int"), ("CASE_SENSITIVE", "int"), ("SEARCHABLE", "int"),
            ("UNSIGNED_ATTRIBUTE", "int"), ("MONEY", "int"), ("AUTO_INCREMENT", "int"),
            ("LOCAL_TYPE_NAME", "str"), ("MINIMUM_SCALE", "int"), ("MAXIMUM_SCALE", "int"),
            ("SQL_DATA_TYPE", "int"), ("SQL_DATETIME_SUB", "int"), ("NUM_PREC_RADIX", "int"),
            ("INTERVAL_PRECISION", "int"), ("USERTYPE", "int")]
    table = [
        ("datetime", 11, 23, "'", "'", None, 1, 0, 3, None, 0, None, "datetime", 3, 3, 9, 3,
         None, None, 12),
        ("smalldatetime", 11, 16, "'", "'", None, 1, 0, 3, None, 0, None, "smalldatetime",
         0, 0, 9, 3, None, None, 22),
        ("datetime2", 11, 27, "'", "'", "scale", 1, 0, 3, None, 0, None, "datetime2", 0, 7,
         9, 3, None, None, 0),
        ("int", 4, 10, None, None, None, 1, 0, 2, 0, 0, 0, "int", None, None, 4, None, 10,
         None, 7),
        ("varchar", 12, 8000, "'", "'", "max length", 1, 0, 3, None, 0, None, "varchar",
         None, None, 12, None, None, None, 2),
        ("nvarchar", -9, 4000, "N'", "'", "max length", 1, 0, 3, None, 0, None, "nvarchar",
         None, None, -9, None, None, None, 0),
    ]
    try:
        wanted = int(arg) if arg is not None else 0
    except ValueError:
        wanted = 0
    rows = [r for r in table if wanted == 0 or r[1] == wanted or (wanted == 93 and r[1] == 11)]
    return Result(cols, rows, len(rows), 0xE0)

# --------------------------------------------------------------------------
# TDS encoding

PKT_BATCH, PKT_RPC, PKT_REPLY, PKT_ATTENTION, PKT_TM, PKT_LOGIN7, PKT_PRELOGIN = (
    0x01, 0x03, 0x04, 0x06, 0x0E, 0x10, 0x12)
DONE_MORE, DONE_ERROR, DONE_COUNT, DONE_ATTN = 0x0001, 0x0002, 0x0010, 0x0020
TOK_COLMETADATA, TOK_ROW, TOK_DONE, TOK_DONEPROC, TOK_DONEINPROC = 0x81, 0xD1, 0xFD, 0xFE, 0xFF
TOK_ERROR, TOK_INFO, TOK_ENVCHANGE, TOK_LOGINACK = 0xAA, 0xAB, 0xE3, 0xAD
TOK_RETURNSTATUS, TOK_RETURNVALUE = 0x79, 0xAC
TYPE_INTN, TYPE_FLTN, TYPE_NVARCHAR, TYPE_BIGVARBIN = 0x26, 0x6D, 0xE7, 0xA5

COLLATIONS = {
    "Cyrillic_General_CI_AS": bytes([0x19, 0x04, 0xD0, 0x00, 0x00]),
    "SQL_Latin1_General_CP1_CI_AS": bytes([0x09, 0x04, 0xD0, 0x00, 0x34]),
}
SORT_ID_CODEPAGES = {0x34: "cp1252", 0x33: "cp1252", 0x36: "cp1252", 0x68: "cp1251",
                     0x69: "cp1251", 0x6A: "cp1251"}
LCID_CODEPAGES = {0x419: "cp1251", 0x422: "cp1251", 0x423: "cp1251", 0x402: "cp1251",
                  0x409: "cp1252", 0x407: "cp1252", 0x40C: "cp1252", 0x410: "cp1252"}


def codepage_of(collation, default):
    if len(collation) < 5:
        return default
    sort_id = collation[4]
    if sort_id in SORT_ID_CODEPAGES:
        return SORT_ID_CODEPAGES[sort_id]
    lcid = int.from_bytes(collation[0:4], "little") & 0xFFFFF
    return LCID_CODEPAGES.get(lcid, default)


def b_varchar(s):
    b = s.encode("utf-16le")
    return bytes([len(b) // 2]) + b


def us_varchar(s):
    b = s.encode("utf-16le")
    return struct.pack("<H", len(b) // 2) + b


def tok_done(kind, status, curcmd=0, count=0):
    return struct.pack("<BHHQ", kind, status, curcmd, count)


def tok_message(token, number, state, cls, text, server="STANDIN", proc="", line=1):
    body = (struct.pack("<iBB", number, state, cls) + us_varchar(text) + b_varchar(server)
            + b_varchar(proc) + struct.pack("<i", line))
    return struct.pack("<BH", token, len(body)) + body


def tok_envchange(kind, new, old):
    if isinstance(new, str):
        body = bytes([kind]) + b_varchar(new) + b_varchar(old)
    else:
        body = bytes([kind, len(new)]) + new + bytes([len(old)]) + old
    return struct.pack("<BH", TOK_ENVCHANGE, len(body)) + body


class Encoder:
    def __init__(self, collation):
        self.collation = collation

    def type_info(self, kind):
        if kind == "int":
            return bytes([TYPE_INTN, 8])
        if kind == "float":
            return bytes([TYPE_FLTN, 8])
        if kind == "bytes":
            return bytes([TYPE_BIGVARBIN]) + struct.pack("<H", 8000)
        return bytes([TYPE_NVARCHAR]) + struct.pack("<H", 8000) + self.collation

    def colmetadata(self, columns):
        out = [struct.pack("<BH", TOK_COLMETADATA, len(columns))]
        for name, kind in columns:
            out.append(struct.pack("<IH", 0, 0x0001) + self.type_info(kind) + b_varchar(name))
        return b"".join(out)

    @staticmethod
    def value(kind, v):
        if v is None:
            return b"\x00" if kind in ("int", "float") else b"\xff\xff"
        if kind == "int":
            if not isinstance(v, int):
                try:
                    v = int(float(v))
                except (TypeError, ValueError):
                    v = 0
            return b"\x08" + struct.pack("<q", v)
        if kind == "float":
            return b"\x08" + struct.pack("<d", float(v))
        if kind == "bytes":
            b = bytes(v)[:8000]
            return struct.pack("<H", len(b)) + b
        b = str(v)[:4000].encode("utf-16le")
        return struct.pack("<H", len(b)) + b

    def rows(self, columns, rows):
        kinds = [k for _, k in columns]
        val = self.value
        out = []
        for r in rows:
            out.append(b"\xd1")
            out.extend(val(k, v) for k, v in zip(kinds, r))
        return b"".join(out)

# --------------------------------------------------------------------------
# TDS decoding of RPC parameters


class Reader:
    def __init__(self, data, pos=0):
        self.data, self.pos = data, pos

    def take(self, n):
        if self.pos + n > len(self.data):
            raise ValueError("truncated message")
        b = self.data[self.pos:self.pos + n]
        self.pos += n
        return b

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def b_varchar(self):
        n = self.u8()
        return self.take(n * 2).decode("utf-16le")

    def us_varchar(self):
        n = self.u16()
        return self.take(n * 2).decode("utf-16le")

    def at_end(self):
        return self.pos >= len(self.data)


FIXED_TYPES = {0x1F: 0, 0x30: 1, 0x32: 1, 0x34: 2, 0x38: 4, 0x7F: 8, 0x3A: 4, 0x3B: 4,
               0x3C: 8, 0x3D: 8, 0x3E: 8, 0x7A: 4}
BYTELEN_TYPES = {0x24, 0x26, 0x68, 0x6D, 0x6E, 0x6F, 0x6A, 0x6C, 0x37, 0x3F}
USHORT_TYPES = {0xA5, 0xA7, 0xAD, 0xAF, 0xE7, 0xEF}
CHAR_TYPES = {0xA7, 0xAF, 0x23}
NCHAR_TYPES = {0xE7, 0xEF, 0x63}
LONG_TYPES = {0x22, 0x23, 0x63}


class Param:
    __slots__ = ("name", "output", "type_info", "type_id", "value")


def read_type_info(r):
    start = r.pos
    tid = r.u8()
    info = {"id": tid}
    if tid in FIXED_TYPES:
        pass
    elif tid in BYTELEN_TYPES:
        info["len"] = r.u8()
        if tid in (0x6A, 0x6C, 0x37, 0x3F):
            info["prec"], info["scale"] = r.u8(), r.u8()
    elif tid in (0x29, 0x2A, 0x2B):
        info["scale"] = r.u8()
    elif tid == 0x28:
        pass
    elif tid in USHORT_TYPES:
        info["len"] = r.u16()
        if tid in CHAR_TYPES or tid in NCHAR_TYPES:
            info["collation"] = r.take(5)
    elif tid in LONG_TYPES:
        info["len"] = r.u32()
        if tid in CHAR_TYPES or tid in NCHAR_TYPES:
            info["collation"] = r.take(5)
    elif tid == 0xF1:   # xml
        if r.u8():
            r.b_varchar(), r.b_varchar(), r.us_varchar()
        info["len"] = 0xFFFF
    else:
        raise ValueError("unsupported parameter type 0x%02X" % tid)
    return info, r.data[start:r.pos]


def read_plp(r):
    total = struct.unpack("<Q", r.take(8))[0]
    if total == 0xFFFFFFFFFFFFFFFF:
        return None
    chunks = []
    while True:
        n = r.u32()
        if n == 0:
            break
        chunks.append(r.take(n))
    return b"".join(chunks)


def decode_param_value(r, info, codepage):
    tid = info["id"]
    if tid in FIXED_TYPES:
        raw = r.take(FIXED_TYPES[tid])
        return decode_fixed(tid, raw, info)
    if tid in BYTELEN_TYPES or tid in (0x28, 0x29, 0x2A, 0x2B):
        n = r.u8()
        if n == 0:
            return None
        return decode_fixed(tid, r.take(n), info)
    if tid in USHORT_TYPES or tid == 0xF1:
        if info.get("len") == 0xFFFF:
            raw = read_plp(r)
        else:
            n = r.u16()
            raw = None if n == 0xFFFF else r.take(n)
    elif tid in LONG_TYPES:
        n = r.u32()
        raw = None if n == 0xFFFFFFFF else r.take(n)
    else:
        raise ValueError("unsupported parameter type 0x%02X" % tid)
    if raw is None:
        return None
    if tid in NCHAR_TYPES or tid == 0xF1:
        return raw.decode("utf-16le")
    if tid in CHAR_TYPES:
        return raw.decode(codepage_of(info.get("collation", b""), codepage), "replace")
    return bytes(raw)


def decode_fixed(tid, raw, info):
    n = len(raw)
    if tid in (0x30, 0x32, 0x34, 0x38, 0x7F, 0x26, 0x68):
        return int.from_bytes(raw, "little", signed=(n > 1))
    if tid in (0x3B, 0x3E, 0x6D):
        return struct.unpack("<f" if n == 4 else "<d", raw)[0]
    if tid in (0x3C, 0x7A, 0x6E):
        if n == 8:
            hi, lo = struct.unpack("<iI", raw)
            return ((hi << 32) | lo) / 10000
        return struct.unpack("<i", raw)[0] / 10000
    if tid in (0x6A, 0x6C):
        v = int.from_bytes(raw[1:], "little")
        d = decimal.Decimal(v).scaleb(-info.get("scale", 0))
        return float(d if raw[0] else -d)
    if tid in (0x3D, 0x3A, 0x6F):
        if n == 8:
            days, ticks = struct.unpack("<iI", raw)
            t = datetime.datetime(1900, 1, 1) + datetime.timedelta(days=days,
                                                                    milliseconds=ticks * 10 / 3)
        else:
            days, mins = struct.unpack("<HH", raw)
            t = datetime.datetime(1900, 1, 1) + datetime.timedelta(days=days, minutes=mins)
        return t.isoformat(" ")[:23]
    if tid == 0x28:
        return (datetime.date(1, 1, 1) + datetime.timedelta(
            days=int.from_bytes(raw, "little"))).isoformat()
    if tid in (0x29, 0x2A, 0x2B):
        scale = info.get("scale", 7)
        tlen = 3 if scale <= 2 else 4 if scale <= 4 else 5
        ticks = int.from_bytes(raw[:tlen], "little")
        secs = ticks / (10 ** scale)
        tm = (datetime.datetime(1, 1, 1) + datetime.timedelta(seconds=secs)).time()
        if tid == 0x29:
            return tm.isoformat()
        days = int.from_bytes(raw[tlen:tlen + 3], "little")
        return (datetime.date(1, 1, 1) + datetime.timedelta(days=days)).isoformat() + " " + \
            tm.isoformat()
    if tid == 0x24:
        return str(uuid.UUID(bytes_le=bytes(raw))).upper()
    return bytes(raw)


def encode_return_value(info, raw_info, value, codepage):
    tid = info["id"]
    if tid == TYPE_INTN or tid in (0x38, 0x34, 0x30, 0x7F):
        size = info.get("len", FIXED_TYPES.get(tid, 4))
        if tid != TYPE_INTN:
            raw_info = bytes([TYPE_INTN, size])
        if value is None:
            return raw_info + b"\x00"
        return raw_info + bytes([size]) + int(value).to_bytes(size, "little", signed=True)
    if tid in NCHAR_TYPES and tid in USHORT_TYPES and info.get("len") != 0xFFFF:
        if value is None:
            return raw_info + b"\xff\xff"
        b = str(value).encode("utf-16le")
        return raw_info + struct.pack("<H", len(b)) + b
    if tid in CHAR_TYPES and tid in USHORT_TYPES and info.get("len") != 0xFFFF:
        if value is None:
            return raw_info + b"\xff\xff"
        b = str(value).encode(codepage, "replace")
        return raw_info + struct.pack("<H", len(b)) + b
    # Any other output parameter comes back as NULL of type int.
    return bytes([TYPE_INTN, 4, 0])

# --------------------------------------------------------------------------
# Sessions: one per TCP connection


class Cursor:
    def __init__(self, columns, rows):
        self.columns, self.rows = columns, rows
        self.pos = 0          # first row of the current fetch block, 1-based; 0 = before
        self.block = 0        # rows in the current block


class Session:
    def __init__(self, server, conn_id):
        self.server = server
        self.conn_id = conn_id
        self.db = server.database("master")
        self.user = None
        self.prepared = {}        # handle -> (sql, parameter names)
        self.next_handle = 1
        self.cursors = {}         # cursor id -> Cursor
        self.next_cursor = 180150003
        self.encoder = Encoder(COLLATIONS[server.collation])
        self.packet_size = 4096
        self.tds_version = 0x74000004

    def switch_database(self, db):
        old = self.db.name
        self.db = db
        return tok_envchange(1, db.name, old)


class TokenStream:
    """Tokens of one answer; DONE-family tokens are kept apart so that every one of them
    but the last can be given DONE_MORE."""

    def __init__(self):
        self.items = []   # (is_done, bytearray)

    def add(self, b):
        self.items.append((False, b))

    def done(self, kind, status, curcmd=0, count=0):
        self.items.append((True, bytearray(tok_done(kind, status, curcmd, count))))

    def bytes(self):
        last = len(self.items) - 1
        out = []
        for i, (is_done, b) in enumerate(self.items):
            if is_done and i != last:
                b[1] |= DONE_MORE
            out.append(bytes(b))
        return b"".join(out)


PROC_NAMES = {1: "sp_cursor", 2: "sp_cursoropen", 3: "sp_cursorprepare",
              4: "sp_cursorexecute", 5: "sp_cursorprepexec", 6: "sp_cursorunprepare",
              7: "sp_cursorfetch", 8: "sp_cursoroption", 9: "sp_cursorclose",
              10: "sp_executesql", 11: "sp_prepare", 12: "sp_execute", 13: "sp_prepexec",
              14: "sp_prepexecrpc", 15: "sp_unprepare"}


def param_names_from_definition(defn):
    """'@P1 varchar(80),@P2 int' -> ['P1', 'P2']"""
    if not defn:
        return []
    return [m.group(1) for m in re.finditer(r"@([\w$#@]+)\s+[^,(]+(?:\([^)]*\))?", defn)]


class Handler(socketserver.BaseRequestHandler):
    conn_counter = 0

    def setup(self):
        self.server_state = self.server.state
        with self.server_state.lock:
            Handler.conn_counter += 1
            self.conn_id = Handler.conn_counter
        self.session = Session(self.server_state, self.conn_id)
        self.sock = self.request
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.buffer = b""
        self.packet_no = 0
        self.logged_in = False

    # ---- packets

    def recv_exact(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("client closed")
            self.buffer += chunk
        b, self.buffer = self.buffer[:n], self.buffer[n:]
        return b

    def read_message(self):
        payload, mtype = [], None
        while True:
            header = self.recv_exact(8)
            ptype, status, length = header[0], header[1], struct.unpack(">H", header[2:4])[0]
            if length < 8:
                raise ConnectionError("bad packet length")
            body = self.recv_exact(length - 8)
            if mtype is None:
                mtype = ptype
            payload.append(body)
            if status & 0x01:
                return mtype, b"".join(payload), status

    def send_message(self, data, ptype=PKT_REPLY):
        size = max(512, self.session.packet_size) - 8
        out = []
        pos = 0
        while True:
            chunk = data[pos:pos + size]
            pos += size
            last = pos >= len(data)
            self.packet_no = (self.packet_no + 1) & 0xFF
            out.append(struct.pack(">BBHHBB", ptype, 0x01 if last else 0x00, len(chunk) + 8,
                                   0 if not self.logged_in else self.session_spid,
                                   self.packet_no, 0) + chunk)
            if last:
                break
        self.sock.sendall(b"".join(out))

    # ---- main loop

    def handle(self):
        st = self.server_state
        if st.refuse_logins:
            return
        self.session_spid = st.new_spid()
        try:
            while True:
                mtype, payload, status = self.read_message()
                if mtype == PKT_ATTENTION:
                    if not self.stalled:
                        self.send_message(tok_done(TOK_DONE, DONE_ATTN))
                    continue
                fault = st.count_request()
                if fault == "close":
                    return
                if fault == "stall" or self.stalled:
                    if not self.stalled and st.stall_seconds is not None:
                        # The stalled connection dies after a while, as a broken
                        # network path does; without it the client waits for ever.
                        self.sock.settimeout(st.stall_seconds)
                    self.stalled = True
                    continue
                if mtype == PKT_PRELOGIN:
                    self.send_message(self.prelogin_reply(payload))
                elif mtype == PKT_LOGIN7:
                    reply, ok = self.login(payload)
                    self.send_message(reply)
                    if not ok:
                        return
                elif not self.logged_in:
                    return
                elif mtype == PKT_BATCH:
                    self.send_message(self.batch(payload))
                elif mtype == PKT_RPC:
                    self.send_message(self.rpc(payload))
                elif mtype == PKT_TM:
                    self.send_message(self.transaction(payload))
                else:
                    return
        except (ConnectionError, OSError):
            pass
        finally:
            CURRENT.session = None

    stalled = False

    # ---- pre-login and login

    def prelogin_reply(self, payload):
        options = [(0x00, bytes([15, 0, 0x07, 0xD0, 0, 0])),   # version 15.0.2000
                   (0x01, b"\x02"),                             # encryption not supported
                   (0x02, b"\x00"),                             # instance ok
                   (0x03, b""),                                 # thread id
                   (0x04, b"\x00")]                             # no MARS
        head_len = 5 * len(options) + 1
        head, body = b"", b""
        for token, data in options:
            head += struct.pack(">BHH", token, head_len + len(body), len(data))
            body += data
        return head + b"\xff" + body

    def login(self, payload):
        st = self.server_state
        r = Reader(payload)
        fixed = struct.unpack("<IIIIII", payload[0:24])
        self.session.tds_version = struct.unpack("<I", payload[4:8])[0]
        requested_size = fixed[2]

        def field(off):
            ib, cch = struct.unpack("<HH", payload[off:off + 4])
            return payload[ib:ib + cch * 2]

        user = field(40).decode("utf-16le")
        raw_pw = field(44)
        password = bytes(((b ^ 0xA5) >> 4) | (((b ^ 0xA5) & 0x0F) << 4)
                         for b in raw_pw).decode("utf-16le")
        app = field(48).decode("utf-16le")
        database = field(68).decode("utf-16le")
        del r
        st.log(self.conn_id, "login", "LOGIN user=%s app=%s database=%s" % (user, app,
                                                                           database))
        out = TokenStream()
        expected = st.logins.get(user.casefold())
        if expected is None or expected != password:
            out.add(tok_message(TOK_ERROR, 18456, 1, 14, "Login failed for user '%s'." % user))
            out.done(TOK_DONE, DONE_ERROR)
            return out.bytes(), False
        with st.lock:
            db = st.database(database) if database else st.database("master")
        if db is None:
            out.add(tok_message(TOK_ERROR, 4060, 1, 11, "Cannot open database \"%s\" requested "
                                "by the login. The login failed." % database))
            out.add(tok_message(TOK_ERROR, 18456, 1, 14, "Login failed for user '%s'." % user))
            out.done(TOK_DONE, DONE_ERROR)
            return out.bytes(), False
        self.session.user = user
        self.session.packet_size = requested_size if 512 <= requested_size <= 32767 else 4096
        out.add(tok_envchange(1, db.name, "master"))
        out.add(tok_message(TOK_INFO, 5701, 2, 0, "Changed database context to '%s'."
                            % db.name))
        self.session.db = db
        coll = COLLATIONS[st.collation]
        out.add(tok_envchange(7, coll, b""))
        out.add(tok_envchange(2, "us_english", ""))
        out.add(tok_message(TOK_INFO, 5703, 1, 0, "Changed language setting to us_english."))
        tds = min(self.session.tds_version, 0x74000004)
        ack = (bytes([1]) + struct.pack(">I", tds) + b_varchar("Microsoft SQL Server")
               + bytes([15, 0, 0x07, 0xD0]))
        out.add(struct.pack("<BH", TOK_LOGINACK, len(ack)) + ack)
        out.add(tok_envchange(4, str(self.session.packet_size), "4096"))
        out.done(TOK_DONE, 0)
        self.logged_in = True
        return out.bytes(), True

    # ---- SQL batch

    @staticmethod
    def skip_all_headers(payload):
        if len(payload) >= 4:
            total = struct.unpack("<I", payload[0:4])[0]
            if 4 <= total <= len(payload) and total in (22, 18, 26) or (
                    total >= 4 and total <= len(payload) and
                    struct.unpack("<I", payload[4:8])[0] <= total):
                return total
        return 0

    def batch(self, payload):
        st = self.server_state
        text = payload[self.skip_all_headers(payload):].decode("utf-16le", "replace")
        st.log(self.conn_id, "batch", text)
        results = st.execute(self.session, text)
        out = TokenStream()
        for res in results:
            self.emit_result(out, res, TOK_DONE)
        if not results:
            out.done(TOK_DONE, 0)
        return out.bytes()

    def emit_result(self, out, res, done_kind):
        enc = self.session.encoder
        for e in res.envchanges:
            out.add(e)
        for m in res.infos:
            out.add(tok_message(TOK_INFO, *m))
        if res.failed:
            for m in res.messages:
                out.add(tok_message(TOK_ERROR, *m, line=res.line))
            out.done(done_kind, DONE_ERROR)
            return
        if res.columns is not None:
            out.add(enc.colmetadata(res.columns))
            out.add(enc.rows(res.columns, res.rows))
            out.done(done_kind, DONE_COUNT, res.curcmd, len(res.rows))
        else:
            out.done(done_kind, 0, res.curcmd, 0)

    # ---- transaction manager requests

    def transaction(self, payload):
        r = Reader(payload, self.skip_all_headers(payload))
        kind = r.u16()
        out = TokenStream()
        descriptor = struct.pack("<Q", self.conn_id)
        if kind == 5:      # begin
            out.add(tok_envchange(8, descriptor, b""))
        elif kind in (7, 8):   # commit, rollback
            out.add(tok_envchange(9 if kind == 7 else 10, b"", descriptor))
        out.done(TOK_DONE, 0)
        return out.bytes()

    # ---- RPC

    def rpc(self, payload):
        st = self.server_state
        r = Reader(payload, self.skip_all_headers(payload))
        out = TokenStream()
        while not r.at_end():
            n = r.u16()
            if n == 0xFFFF:
                proc = PROC_NAMES.get(r.u16(), "sp_unknown")
            else:
                proc = r.take(n * 2).decode("utf-16le")
            r.u16()   # option flags
            params = []
            while not r.at_end() and r.data[r.pos] not in (0x80, 0xFF, 0xFE):
                prm = Param()
                prm.name = r.b_varchar()
                flags = r.u8()
                prm.output = bool(flags & 0x01)
                info, raw = read_type_info(r)
                prm.type_id, prm.type_info = info, raw
                prm.value = decode_param_value(r, info, st.codepage)
                params.append(prm)
            self.call(out, proc, params)
            if not r.at_end():
                r.u8()   # batch separator
        return out.bytes()

    def call(self, out, proc, params):
        st = self.server_state
        s = self.session
        name = proc.lower().split(".")[-1]
        values = [p.value for p in params]
        outputs = {}

        def run(sql, names, args, log_kind):
            binds = {}
            for i, v in enumerate(args):
                if i < len(names):
                    binds[names[i]] = v
            st.log(self.conn_id, log_kind, sql, args)
            with st.lock:
                return st.execute(s, sql, binds)

        def named_args(start):
            """Parameters from index start on: by name when they carry one."""
            rest = params[start:]
            return rest

        def bind_by_definition(defn, rest):
            names = param_names_from_definition(defn)
            binds = {}
            for i, p in enumerate(rest):
                key = p.name.lstrip("@") if p.name else (names[i] if i < len(names) else
                                                         "P%d" % (i + 1))
                binds[key] = p.value
            return binds

        def execute_with(sql, binds, kind):
            st.log(self.conn_id, kind, sql, list(binds.values()))
            return st.execute(s, sql, binds)

        try:
            if name == "sp_executesql":
                sql = values[0] or ""
                defn = values[1] if len(values) > 1 else ""
                results = execute_with(sql, bind_by_definition(defn, params[2:]), proc)
                self.emit_results(out, results)
            elif name == "sp_prepare":
                defn, sql = values[1] or "", values[2] or ""
                handle = self.new_handle(sql, defn)
                outputs[0] = handle
                st.log(self.conn_id, proc, sql)
                meta = self.describe(sql, defn)
                if meta is not None:
                    out.add(s.encoder.colmetadata(meta))
                    out.done(TOK_DONEINPROC, 0)
            elif name in ("sp_prepexec", "sp_execute"):
                if name == "sp_prepexec":
                    defn, sql = values[1] or "", values[2] or ""
                    outputs[0] = self.new_handle(sql, defn)
                    rest = params[3:]
                else:
                    sql, defn = s.prepared.get(values[0], (None, None))
                    if sql is None:
                        raise SqlError(err(8179, "Could not find prepared statement with "
                                           "handle %s." % values[0]))
                    rest = params[1:]
                results = execute_with(sql, bind_by_definition(defn, rest), proc)
                self.emit_results(out, results)
            elif name == "sp_unprepare":
                s.prepared.pop(values[0], None)
            elif name == "sp_cursoropen":
                sql = values[1] or ""
                defn = values[5] if len(values) > 5 else ""
                cid, cur_out = self.cursor_open(out, sql, defn, params[6:], proc)
                outputs.update(cur_out)
                outputs[0] = cid
            elif name == "sp_cursorprepare":
                defn, sql = values[1] or "", values[2] or ""
                outputs[0] = self.new_handle(sql, defn)
                st.log(self.conn_id, proc, sql)
            elif name in ("sp_cursorprepexec", "sp_cursorexecute"):
                if name == "sp_cursorprepexec":
                    defn, sql = values[2] or "", values[3] or ""
                    outputs[0] = self.new_handle(sql, defn)
                    cursor_index, rest = 1, params[7:]
                    scroll_index = 4
                else:
                    sql, defn = s.prepared.get(values[0], (None, None))
                    if sql is None:
                        raise SqlError(err(8179, "Could not find prepared statement with "
                                           "handle %s." % values[0]))
                    cursor_index, rest, scroll_index = 1, params[5:], 2
                cid, cur_out = self.cursor_open(out, sql, defn, rest, proc)
                outputs[cursor_index] = cid
                for k, v in cur_out.items():
                    outputs[scroll_index + k - 2] = v
            elif name == "sp_cursorunprepare":
                s.prepared.pop(values[0], None)
            elif name == "sp_cursorfetch":
                self.cursor_fetch(out, params, outputs)
            elif name == "sp_cursoroption":
                pass
            elif name == "sp_cursorclose":
                s.cursors.pop(values[0], None)
            elif name == "sp_cursor":
                raise SqlError(err(16931, "There are no rows in the current fetch buffer."))
            else:
                text = "EXEC %s %s" % (proc, ", ".join(
                    repr(v) if isinstance(v, str) else str(v) for v in values))
                st.log(self.conn_id, "rpc", text)
                with st.lock:
                    res = st.procedure(s, proc, [(p.name.lower() or None, p.value)
                                                 for p in params])
                if isinstance(res, list):
                    self.emit_results(out, res)
                    res = None
                if res is not None:
                    self.emit_results(out, [res])
        except SqlError as e:
            for m in e.messages:
                out.add(tok_message(TOK_ERROR, *m))
            out.done(TOK_DONEPROC, DONE_ERROR)
            return
        out.add(struct.pack("<Bi", TOK_RETURNSTATUS, 0))
        for i, p in enumerate(params):
            if p.output:
                v = outputs.get(i, p.value)
                body = (struct.pack("<H", i) + b_varchar(p.name) + b"\x01" +
                        struct.pack("<IH", 0, 0x0001) +
                        encode_return_value(p.type_id, p.type_info, v, st.codepage))
                out.add(bytes([TOK_RETURNVALUE]) + body)
        out.done(TOK_DONEPROC, 0)

    def emit_results(self, out, results):
        for res in results:
            if res.failed:
                for m in res.messages:
                    out.add(tok_message(TOK_ERROR, *m, line=res.line))
                out.done(TOK_DONEINPROC, DONE_ERROR)
            else:
                self.emit_result(out, res, TOK_DONEINPROC)

    def new_handle(self, sql, defn):
        h = self.session.next_handle
        self.session.next_handle += 1
        self.session.prepared[h] = (sql, defn)
        return h

    def describe(self, sql, defn):
        """Column metadata of a statement that returns rows, found by running it with
        NULL parameters; None for other statements."""
        names = param_names_from_definition(defn)
        first = tokenize(sql)
        if not first or not first[0].is_word("SELECT"):
            return None
        st = self.server_state
        with st.lock:
            CURRENT.session = self.session
            try:
                res = st.select(self.session, sql, {n: None for n in names})
            except SqlError:
                return None
        return res.columns

    def cursor_open(self, out, sql, defn, rest, proc):
        """Runs the statement of a server cursor; a statement without rows opens none."""
        st = self.server_state
        names = param_names_from_definition(defn)
        binds = {}
        for i, p in enumerate(rest):
            key = p.name.lstrip("@") if p.name else (names[i] if i < len(names) else
                                                     "P%d" % (i + 1))
            binds[key] = p.value
        st.log(self.conn_id, proc, sql, list(binds.values()))
        results = st.execute(self.session, sql, binds)
        for res in results:
            if res.failed:
                raise SqlError(*res.messages)
        rowsets = [r for r in results if r.columns is not None]
        for res in results:
            for e in res.envchanges:
                out.add(e)
            for m in res.infos:
                out.add(tok_message(TOK_INFO, *m))
        if not rowsets:
            for res in results:
                out.done(TOK_DONEINPROC, 0, res.curcmd, 0)
            return 0, {2: 0x10 | 0x04, 3: 1, 4: -1}
        res = rowsets[-1]
        cid = self.session.next_cursor
        self.session.next_cursor += 1
        self.session.cursors[cid] = Cursor(res.columns, res.rows)
        out.add(self.session.encoder.colmetadata(res.columns))
        out.done(TOK_DONEINPROC, 0, 0, 0)
        return cid, {2: 0x0008, 3: 1, 4: len(res.rows)}

    def cursor_fetch(self, out, params, outputs):
        values = [p.value for p in params]
        cid = values[0]
        ftype = values[1] if len(values) > 1 and values[1] is not None else 2
        rownum = values[2] if len(values) > 2 and values[2] is not None else 0
        nrows = values[3] if len(values) > 3 and values[3] is not None else 1
        cur = self.session.cursors.get(cid)
        if cur is None:
            raise SqlError(err(16916, "A cursor with the name '%s' does not exist." % cid))
        total = len(cur.rows)
        if ftype & 0x100:    # INFO: position and row count
            outputs[2] = cur.pos
            outputs[3] = total
            return
        base = ftype & 0xFF
        if base == 0x01:
            start = 1
        elif base == 0x02:
            start = cur.pos + cur.block if cur.pos else 1
        elif base == 0x04:
            start = cur.pos - nrows
        elif base == 0x08:
            start = total - nrows + 1
        elif base == 0x10:
            start = rownum if rownum >= 0 else total + rownum + 1
        elif base == 0x20:
            start = (cur.pos or 0) + rownum
        else:   # refresh
            start = cur.pos
        if start < 1:
            nrows_here = nrows + start - 1 if base == 0x04 else 0
            start = 1
            nrows = max(0, nrows_here)
        rows = cur.rows[start - 1:start - 1 + nrows] if start <= total else []
        if rows:
            cur.pos, cur.block = start, len(rows)
        else:
            cur.pos, cur.block = (total + 1 if start > total else 0), 0
        enc = self.session.encoder
        out.add(enc.colmetadata(cur.columns))
        out.add(enc.rows(cur.columns, rows))
        out.done(TOK_DONEINPROC, DONE_COUNT, 0xC1, len(rows))


class TdsServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

# --------------------------------------------------------------------------
# Control channel: one JSON object per line, one JSON answer per line.
#   {"cmd": "databases"}
#   {"cmd": "tables", "db": "X"}
#   {"cmd": "columns", "db": "X", "table": "T"}
#   {"cmd": "constraints", "db": "X" [, "table": "T"]}
#   {"cmd": "exec", "db": "X", "sql": "..."}          runs T-SQL split at GO lines as
#        sqlcmd does; returns its errors (number, message, line in the script), PRINT
#        texts and rows
#   {"cmd": "fault", "close_after": N|null, "stall_after": N|null, "stall_seconds": S|null,
#    "refuse_logins": bool}
#        N counts client messages from now on; omitted keys stay as they are.
#        close_after drops one connection, then clears itself; stall_after holds every
#        connection that sends a message past N until it is cleared; stall_seconds closes
#        a stalled connection after S seconds.
#   {"cmd": "stats"}                                   requests counted so far
#   {"cmd": "statements" [, "since": K]}               SQL texts received


class ControlHandler(socketserver.StreamRequestHandler):
    def handle(self):
        st = self.server.state
        for line in self.rfile:
            line = line.strip()
            if not line:
                continue
            try:
                req = json.loads(line.decode("utf-8"))
                with st.lock:
                    answer = control(st, req)
                answer["ok"] = True
            except Exception as e:   # every failure goes back to the asking test
                answer = {"ok": False, "error": str(e)}
            self.wfile.write((json.dumps(answer, ensure_ascii=False) + "\n").encode("utf-8"))
            self.wfile.flush()


def control(st, req):
    cmd = req.get("cmd")
    if cmd == "databases":
        return {"databases": [d.name for d in st.databases.values()]}
    if cmd == "tables":
        return {"tables": st.describe_tables(req["db"])}
    if cmd == "columns":
        return {"columns": st.describe_columns(req["db"], req["table"])}
    if cmd == "constraints":
        return {"constraints": st.describe_constraints(req["db"], req.get("table"))}
    if cmd == "exec":
        s = Session(st, 0)
        db = st.database(req.get("db", "master"))
        if db is None:
            raise KeyError("no database %s" % req.get("db"))
        s.db = db
        results = [res for _, res in st.execute_script(s, req["sql"])]
        return {"errors": [{"number": m[0], "message": m[3], "line": r.line}
                           for r in results for m in r.messages],
                "infos": [m[3] for r in results for m in r.infos],
                "rows": [[list(r) for r in res.rows] for res in results
                         if res.rows is not None]}
    if cmd == "fault":
        if "close_after" in req:
            n = req["close_after"]
            st.close_at = None if n is None else st.requests + int(n)
        if "stall_after" in req:
            n = req["stall_after"]
            st.stall_at = None if n is None else st.requests + int(n)
        if "stall_seconds" in req:
            n = req["stall_seconds"]
            st.stall_seconds = None if n is None else float(n)
        if "refuse_logins" in req:
            st.refuse_logins = bool(req["refuse_logins"])
        return {"requests": st.requests}
    if cmd == "stats":
        return {"requests": st.requests, "statements": len(st.statements)}
    if cmd == "statements":
        since = int(req.get("since", 0))
        return {"statements": st.statements[since:]}
    raise ValueError("unknown command %r" % cmd)


class ControlServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

# --------------------------------------------------------------------------


def watch_parent():
    """Ends the server when its parent goes, so that a test that crashed leaves no
    server behind holding its output open."""
    parent = os.getppid()

    def watch():
        while os.getppid() == parent:
            time.sleep(0.5)
        os._exit(0)

    threading.Thread(target=watch, daemon=True).start()


def main(argv=None):
    ap = argparse.ArgumentParser(description="SQL Server stand-in for the tests (TDS 7.4)")
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=0, help="0 picks a free port")
    ap.add_argument("--control-port", type=int, default=0)
    ap.add_argument("--user", action="append", help="login name (repeatable)")
    ap.add_argument("--password", action="append", help="password of the --user at the same "
                    "position")
    ap.add_argument("--collation", default="Cyrillic_General_CI_AS",
                    choices=sorted(COLLATIONS))
    ap.add_argument("--seed", action="append", help="T-SQL file run at start (repeatable)")
    ap.add_argument("--log", help="file that receives every SQL text, one JSON line each")
    ap.add_argument("--close-after", type=int, help="drop the connection that sends the "
                    "message after the first N client messages (once)")
    ap.add_argument("--stall-after", type=int, help="answer nothing after N client messages")
    ap.add_argument("--stall-seconds", type=float, help="close a stalled connection after "
                    "this many seconds (default: never)")
    ap.add_argument("--refuse-logins", action="store_true",
                    help="close every connection at once")
    ap.add_argument("--exit-with-parent", action="store_true",
                    help="exit when the process that started the server ends")
    args = ap.parse_args(argv)
    if args.exit_with_parent:
        watch_parent()
    if args.user and (not args.password or len(args.password) != len(args.user)):
        ap.error("give one --password per --user")

    state = Server(args)
    for path in args.seed or []:
        with open(path, encoding="utf-8-sig") as f:
            text = f.read()
        s = Session(state, 0)
        for first_line, res in state.execute_script(s, text):
            for m in res.messages:
                print("seed %s: batch at line %d: error %d at line %d: %s"
                      % (path, first_line, m[0], res.line, m[3]), file=sys.stderr)

    tds = TdsServer((args.host, args.port), Handler)
    tds.state = state
    ctl = ControlServer((args.host, args.control_port), ControlHandler)
    ctl.state = state
    threading.Thread(target=ctl.serve_forever, daemon=True).start()
    print("PORT %d" % tds.server_address[1], flush=True)
    print("CONTROL %d" % ctl.server_address[1], flush=True)
    try:
        tds.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()

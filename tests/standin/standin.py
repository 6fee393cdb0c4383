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
import uuid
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


def syntax_error(near):
    return SqlError(err(102, "Incorrect syntax near '%s'." % near, 1, 15))


CONSTRAINT_FAILED = err(1750, "Could not create constraint or index. See previous errors.", 0)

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
    __slots__ = ("kind", "value", "raw", "start", "end")

    def __init__(self, kind, value, raw, start, end):
        self.kind, self.value, self.raw, self.start, self.end = kind, value, raw, start, end

    def is_word(self, *words):
        return self.kind == "word" and self.value.upper() in words

    def is_op(self, op):
        return self.kind == "op" and self.value == op

    @property
    def is_name(self):
        return self.kind in ("word", "id")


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
    return tuple(toks)


STATEMENT_WORDS = {"CREATE", "DROP", "ALTER", "USE", "SET", "EXEC", "EXECUTE", "INSERT",
                   "UPDATE", "DELETE", "DECLARE", "PRINT", "BEGIN", "COMMIT", "ROLLBACK",
                   "IF", "WHILE", "TRUNCATE", "GRANT"}


@lru_cache(maxsize=4096)
def split_statements(text):
    """Splits a batch into statements: at ';', at GO lines and where a new
    statement keyword starts outside parentheses."""
    toks = tokenize(text)
    stmts, cur, depth = [], [], 0
    for i, t in enumerate(toks):
        if t.is_op(";") and depth == 0:
            if cur:
                stmts.append(cur)
            cur = []
            continue
        if t.is_op("("):
            depth += 1
        elif t.is_op(")"):
            depth = max(0, depth - 1)
        if depth == 0 and cur and t.kind == "word":
            w = t.value.upper()
            prev = cur[-1]
            starts = w in STATEMENT_WORDS or w == "GO"
            if w == "SELECT" and not (prev.is_op("(") or prev.is_word("UNION", "ALL", "EXCEPT",
                                                                     "INTERSECT", "INSERT")):
                starts = True
            if w == "SET" and cur[0].is_word("UPDATE"):
                starts = False
            if w in ("TRAN", "TRANSACTION"):
                starts = False
            if cur[0].is_word("ALTER") and w in ("DROP", "SET"):
                starts = False
            if starts and not (prev.is_word("BEGIN", "COMMIT", "ROLLBACK") and w in
                               ("TRAN", "TRANSACTION")):
                stmts.append(cur)
                cur = []
        if t.is_word("GO") and not cur:
            continue
        cur.append(t)
    if cur:
        stmts.append(cur)
    return tuple((tuple(s), text[s[0].start:s[-1].end]) for s in stmts)


class Parser:
    """Recursive-descent reader over the tokens of one statement."""

    def __init__(self, toks):
        self.toks = toks
        self.i = 0

    def peek(self, k=0):
        j = self.i + k
        return self.toks[j] if j < len(self.toks) else None

    def at_end(self):
        return self.i >= len(self.toks)

    def near(self):
        t = self.peek()
        if t is None:
            t = self.toks[-1] if self.toks else None
        return t.raw if t else ""

    def fail(self):
        raise syntax_error(self.near())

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

    def expect_op(self, op):
        if not self.op(op):
            self.fail()

    def name(self):
        t = self.peek()
        if t is None or not t.is_name:
            self.fail()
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

    def name_list(self):
        self.expect_op("(")
        names = [self.name()]
        self.word("ASC", "DESC")
        while self.op(","):
            names.append(self.name())
            self.word("ASC", "DESC")
        self.expect_op(")")
        return names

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
FIRST_ALIAS_TYPE_ID = 257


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


def parse_type(p, column_no, aliases):
    """Reads a data type at the parser's position."""
    t = p.peek()
    if t is None or not t.is_name:
        p.fail()
    parts = p.qualified_name()
    name = parts[-1]
    key = name.lower()
    if key == "double":
        p.word("PRECISION")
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
                raise syntax_error(a.raw)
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
    if key in ("time", "datetime2", "datetimeoffset"):
        s = args[0] if args else 7
        extra = {"time": 0, "datetime2": 3, "datetimeoffset": 5}[key]
        size = (3 if s <= 2 else 4 if s <= 4 else 5) + extra
        return ColType(key, size, prec, s)
    return ColType(key, max_len, prec, scale)


class AliasType:
    def __init__(self, name, user_type_id, base, nullable):
        self.name, self.user_type_id, self.base, self.nullable = name, user_type_id, base, nullable

# --------------------------------------------------------------------------
# Catalog objects


def ikey(name):
    """SQL Server's identifier comparison: case-insensitive, trailing blanks ignored."""
    return name.rstrip().casefold()


class Column:
    __slots__ = ("name", "type", "nullable", "column_id", "identity")

    def __init__(self, name, ctype, nullable, column_id, identity=False):
        self.name, self.type, self.nullable = name, ctype, nullable
        self.column_id, self.identity = column_id, identity


class Table:
    def __init__(self, name, object_id):
        self.name = name
        self.object_id = object_id
        self.columns = []            # in definition order
        self.by_name = {}            # ikey -> Column
        self.constraints = []        # PK, UQ, F of this table, in creation order
        self.referenced_by = []      # foreign keys of any table that reference this one
        self.next_column_id = 1

    def column(self, name):
        return self.by_name.get(ikey(name))

    def primary_key(self):
        for c in self.constraints:
            if c.kind == "PK":
                return c
        return None


class Constraint:
    KINDS = {"PK": ("PK", "PRIMARY_KEY_CONSTRAINT"), "UQ": ("UQ", "UNIQUE_CONSTRAINT"),
             "F": ("F ", "FOREIGN_KEY_CONSTRAINT"), "C": ("C ", "CHECK_CONSTRAINT")}

    def __init__(self, kind, name, columns, ref_table=None, ref_columns=None):
        self.kind = kind
        self.name = name
        self.columns = columns          # column names as written
        self.ref_table = ref_table      # name as written, resolved to Table later
        self.ref_columns = ref_columns
        self.table = None
        self.target = None              # referenced Table of a foreign key
        self.object_id = 0


class Database:
    SYSTEM_OBJECTS = [("sysrscols", 3), ("sysrowsets", 5), ("sysclones", 6),
                      ("sysallocunits", 7), ("sysfiles1", 8), ("sysseobjvalues", 9),
                      ("syspriorities", 17), ("sysfgfrag", 19), ("sysschobjs", 34)]

    def __init__(self, server, name, database_id, created):
        self.server = server
        self.name = name
        self.database_id = database_id
        self.created = created
        self.objects = {}      # ikey -> Table or Constraint: one namespace per database
        self.tables = {}       # ikey -> Table
        self.aliases = {}      # ikey -> AliasType
        self.next_alias_id = FIRST_ALIAS_TYPE_ID
        self.sql = sqlite3.connect(":memory:", check_same_thread=False, isolation_level=None)
        self.databases_version = -1
        install_functions(self.sql)
        self._create_catalog()

    # ---- materialised catalog views

    def _create_catalog(self):
        c = self.sql
        dbname = self.name.replace("'", "''")
        c.executescript("""
        CREATE TABLE sys_objects(name TEXT COLLATE TSQL, object_id INTEGER PRIMARY KEY,
            principal_id INT, schema_id INT, parent_object_id INT, type TEXT COLLATE TSQL,
            type_desc TEXT COLLATE TSQL, create_date TEXT, modify_date TEXT,
            is_ms_shipped INT, is_published INT, is_schema_published INT);
        CREATE INDEX sys_objects_parent ON sys_objects(parent_object_id);
        CREATE TABLE sys_columns(object_id INT, name TEXT COLLATE TSQL, column_id INT,
            system_type_id INT, user_type_id INT, max_length INT, precision INT, scale INT,
            collation_name TEXT COLLATE TSQL, is_nullable INT, is_ansi_padded INT,
            is_rowguidcol INT, is_identity INT, is_computed INT,
            PRIMARY KEY(object_id, column_id));
        CREATE TABLE sys_types(name TEXT COLLATE TSQL, system_type_id INT, user_type_id INT,
            schema_id INT, principal_id INT, max_length INT, precision INT, scale INT,
            collation_name TEXT COLLATE TSQL, is_nullable INT, is_user_defined INT,
            is_assembly_type INT, default_object_id INT, rule_object_id INT,
            is_table_type INT);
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
            referenced_object_id INT, referenced_column_id INT);
        CREATE INDEX sys_fkc_constraint ON sys_foreign_key_columns(constraint_object_id);
        CREATE INDEX sys_fkc_parent ON sys_foreign_key_columns(parent_object_id);
        CREATE TABLE sys_key_constraints(name TEXT COLLATE TSQL, object_id INTEGER PRIMARY KEY,
            principal_id INT, schema_id INT, parent_object_id INT, type TEXT COLLATE TSQL,
            type_desc TEXT COLLATE TSQL, create_date TEXT, modify_date TEXT,
            is_ms_shipped INT, is_published INT, is_schema_published INT,
            unique_index_id INT, is_system_named INT);
        CREATE TABLE sys_schemas(name TEXT COLLATE TSQL, schema_id INT, principal_id INT);
        INSERT INTO sys_schemas VALUES('dbo', 1, 1), ('guest', 2, 2),
            ('INFORMATION_SCHEMA', 3, 3), ('sys', 4, 4);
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
        CREATE VIEW isc_constraint_column_usage AS SELECT TABLE_CATALOG, TABLE_SCHEMA,
            TABLE_NAME, COLUMN_NAME, CONSTRAINT_CATALOG, CONSTRAINT_SCHEMA, CONSTRAINT_NAME
            FROM isc_key_column_usage;
        CREATE VIEW sys_tables AS SELECT * FROM sys_objects WHERE type = 'U';
        CREATE VIEW isc_tables AS SELECT '%(db)s' AS TABLE_CATALOG, 'dbo' AS TABLE_SCHEMA,
            name AS TABLE_NAME, 'BASE TABLE' AS TABLE_TYPE FROM sys_objects WHERE type = 'U';
        CREATE VIEW isc_table_constraints AS SELECT '%(db)s' AS CONSTRAINT_CATALOG,
            'dbo' AS CONSTRAINT_SCHEMA, o.name AS CONSTRAINT_NAME,
            '%(db)s' AS TABLE_CATALOG, 'dbo' AS TABLE_SCHEMA, p.name AS TABLE_NAME,
            CASE o.type WHEN 'PK' THEN 'PRIMARY KEY' WHEN 'UQ' THEN 'UNIQUE'
                WHEN 'F ' THEN 'FOREIGN KEY' ELSE 'CHECK' END AS CONSTRAINT_TYPE,
            'NO' AS IS_DEFERRABLE, 'NO' AS INITIALLY_DEFERRED
            FROM sys_objects o JOIN sys_objects p ON p.object_id = o.parent_object_id
            WHERE o.type IN ('PK', 'UQ', 'F', 'C');
        CREATE VIEW isc_columns AS SELECT '%(db)s' AS TABLE_CATALOG, 'dbo' AS TABLE_SCHEMA,
            o.name AS TABLE_NAME, c.name AS COLUMN_NAME, c.column_id AS ORDINAL_POSITION,
            NULL AS COLUMN_DEFAULT, CASE c.is_nullable WHEN 1 THEN 'YES' ELSE 'NO' END
            AS IS_NULLABLE, t.name AS DATA_TYPE,
            CASE WHEN t.name IN ('nchar', 'nvarchar') AND c.max_length > 0
                 THEN c.max_length / 2
                 WHEN t.name IN ('char', 'varchar', 'binary', 'varbinary', 'nchar',
                                 'nvarchar') THEN c.max_length END
            AS CHARACTER_MAXIMUM_LENGTH
            FROM sys_columns c JOIN sys_objects o ON o.object_id = c.object_id
            JOIN sys_types t ON t.user_type_id = c.system_type_id WHERE o.type = 'U';
        CREATE TABLE sys_indexes(object_id INT, name TEXT COLLATE TSQL, index_id INT,
            type INT, type_desc TEXT, is_unique INT, is_primary_key INT,
            is_unique_constraint INT);
        """ % {"db": dbname})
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
        c.executemany("INSERT INTO sys_columns VALUES(?,?,?,?,?,?,?,?,NULL,0,0,0,0,0)",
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

    def _add_object_row(self, name, oid, parent, type_, type_desc):
        now = self.server.now()
        self.sql.execute("INSERT INTO sys_objects VALUES(?,?,NULL,1,?,?,?,?,?,0,0,0)",
                         (name, oid, parent, type_, type_desc, now, now))

    def catalog_add_table(self, t):
        self._add_object_row(t.name, t.object_id, 0, "U ", "USER_TABLE")
        self.sql.executemany("INSERT INTO sys_columns VALUES(?,?,?,?,?,?,?,?,?,?,1,0,?,0)",
                             [self._column_row(t, c) for c in t.columns])

    def _column_row(self, t, c):
        ct = c.type
        coll = self.server.collation if ct.base in TEXT_TYPES else None
        return (t.object_id, c.name, c.column_id, ct.system_type_id, ct.user_type_id,
                ct.max_length, ct.precision, ct.scale, coll, 1 if c.nullable else 0,
                1 if c.identity else 0)

    def catalog_add_column(self, t, c):
        self.sql.execute("INSERT INTO sys_columns VALUES(?,?,?,?,?,?,?,?,?,?,1,0,?,0)",
                         self._column_row(t, c))

    def catalog_add_constraint(self, k):
        t = k.table
        type_, desc = Constraint.KINDS[k.kind]
        self._add_object_row(k.name, k.object_id, t.object_id, type_, desc)
        system_named = 1 if k.name.startswith(("PK__", "FK__", "UQ__")) else 0
        if k.kind == "F":
            now = self.server.now()
            self.sql.execute(
                "INSERT INTO sys_foreign_keys VALUES(?,?,NULL,1,?,'F ','FOREIGN_KEY_CONSTRAINT',"
                "?,?,0,0,0,?,1,0,0,0,0,'NO_ACTION',0,'NO_ACTION',?)",
                (k.name, k.object_id, t.object_id, now, now, k.target.object_id, system_named))
            self.sql.executemany(
                "INSERT INTO sys_foreign_key_columns VALUES(?,?,?,?,?,?)",
                [(k.object_id, i + 1, t.object_id, t.column(a).column_id, k.target.object_id,
                  k.target.column(b).column_id)
                 for i, (a, b) in enumerate(zip(k.columns, k.ref_columns))])
        elif k.kind in ("PK", "UQ"):
            now = self.server.now()
            self.sql.execute(
                "INSERT INTO sys_key_constraints VALUES(?,?,NULL,1,?,?,?,?,?,0,0,0,1,?)",
                (k.name, k.object_id, t.object_id, type_, desc, now, now, system_named))
            self.sql.execute("INSERT INTO sys_indexes VALUES(?,?,?,?,?,1,?,?)",
                             (t.object_id, k.name, 1 if k.kind == "PK" else 2,
                              1 if k.kind == "PK" else 2,
                              "CLUSTERED" if k.kind == "PK" else "NONCLUSTERED",
                              1 if k.kind == "PK" else 0, 1 if k.kind == "UQ" else 0))
        self.sql.executemany(
            "INSERT INTO isc_key_column_usage VALUES(?,'dbo',?,?,'dbo',?,?,?,?)",
            [(self.name, k.name, self.name, t.name, t.column(col).name, i + 1, k.object_id)
             for i, col in enumerate(k.columns)])

    def catalog_drop_constraint(self, k):
        oid = k.object_id
        for stmt in ("DELETE FROM sys_objects WHERE object_id = ?",
                     "DELETE FROM sys_foreign_keys WHERE object_id = ?",
                     "DELETE FROM sys_foreign_key_columns WHERE constraint_object_id = ?",
                     "DELETE FROM sys_key_constraints WHERE object_id = ?",
                     "DELETE FROM isc_key_column_usage WHERE constraint_object_id = ?"):
            self.sql.execute(stmt, (oid,))
        if k.kind in ("PK", "UQ"):
            self.sql.execute("DELETE FROM sys_indexes WHERE object_id = ? AND name = ?",
                             (k.table.object_id, k.name))

    def catalog_drop_table(self, t):
        for stmt in ("DELETE FROM sys_objects WHERE object_id = ?",
                     "DELETE FROM sys_columns WHERE object_id = ?",
                     "DELETE FROM sys_indexes WHERE object_id = ?"):
            self.sql.execute(stmt, (t.object_id,))

    def catalog_drop_column(self, t, c):
        self.sql.execute("DELETE FROM sys_columns WHERE object_id = ? AND column_id = ?",
                         (t.object_id, c.column_id))

    def catalog_add_alias(self, a):
        b = a.base
        coll = self.server.collation if b.base in TEXT_TYPES else None
        self.sql.execute("INSERT INTO sys_types VALUES(?,?,?,1,NULL,?,?,?,?,?,1,0,0,0,0)",
                         (a.name, b.system_type_id, a.user_type_id, b.max_length, b.precision,
                          b.scale, coll, 1 if a.nullable else 0))

# --------------------------------------------------------------------------
# SQLite helpers: SQL Server's comparison of names and its LIKE


def tsql_collate(a, b):
    a, b = a.rstrip().casefold(), b.rstrip().casefold()
    return (a > b) - (a < b)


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
    conn.create_function("db_name", 0, lambda: CURRENT.db_name())
    conn.create_function("object_id", 1, lambda n: CURRENT.object_id(n))
    conn.create_function("object_name", 1, lambda i: CURRENT.object_name(i))
    conn.create_function("getdate", 0, lambda: datetime.datetime.now().isoformat(" ")[:23])
    conn.create_function("upper", 1, lambda s: None if s is None else str(s).upper(),
                         deterministic=True)
    conn.create_function("lower", 1, lambda s: None if s is None else str(s).lower(),
                         deterministic=True)


class _Current(threading.local):
    """The session whose statement runs on this thread, for DB_NAME() and friends."""
    session = None

    def db_name(self):
        return self.session.db.name if self.session else None

    def object_id(self, name):
        if not self.session or name is None:
            return None
        o = self.session.db.objects.get(ikey(str(name).split(".")[-1].strip("[]")))
        return o.object_id if o else None

    def object_name(self, oid):
        if not self.session:
            return None
        return self.session.server.object_names(self.session.db).get(oid)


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
    ("sys", "indexes"): "sys_indexes",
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


@lru_cache(maxsize=4096)
def translate_select(sql):
    """Returns (sqlite text, parameter names in order of appearance, mentions sys.databases)."""
    sql = OUTER_FILTER_RE.sub(r"= (\1) AND \2", sql)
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
               "is_ms_shipped", "character_maximum_length", "index_id"}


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

    def object_names(self, db):
        return {o.object_id: o.name for o in db.objects.values()}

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

    # ---- statements

    def execute(self, session, text, params=None):
        """Runs a batch; returns one Result per statement."""
        CURRENT.session = session
        try:
            stmts = split_statements(text)
        except SqlError as e:
            return [failed(e)]
        results = []
        with self.lock:
            for toks, stmt_text in stmts:
                try:
                    results.append(self.statement(session, toks, stmt_text, params or {}))
                except SqlError as e:
                    results.append(failed(e))
                    if any(m[0] == 102 for m in e.messages):
                        break   # a batch that does not compile runs no statement after it
        return results

    def statement(self, session, toks, text, params):
        p = Parser(list(toks))
        first = p.peek()
        if first is None:
            return Result()
        w = first.value.upper() if first.kind == "word" else ""
        if w == "SELECT" or (first.is_op("(")):
            return self.select(session, text, params)
        if w == "CREATE":
            p.take()
            if p.word("TABLE"):
                return self.create_table(session.db, p)
            if p.word("DATABASE"):
                name = p.name()
                self.create_database(name)
                return Result()
            if p.word("TYPE"):
                return self.create_type(session.db, p)
            if p.word("UNIQUE", "CLUSTERED", "NONCLUSTERED", "INDEX"):
                return Result()
            p.fail()
        if w == "DROP":
            p.take()
            if p.word("TABLE"):
                return self.drop_tables(session.db, p)
            if p.word("DATABASE"):
                name = p.name()
                if session.db.name.casefold() == name.casefold():
                    raise SqlError(err(3702, "Cannot drop database \"%s\" because it is "
                                       "currently in use." % name))
                self.drop_database(name)
                return Result()
            if p.word("TYPE"):
                parts = p.qualified_name()
                if session.db.aliases.pop(ikey(parts[-1]), None) is None:
                    raise SqlError(err(218, "Cannot find the type '%s', because it does not "
                                       "exist or you do not have permission." % parts[-1]))
                session.db.sql.execute("DELETE FROM sys_types WHERE name = ? AND "
                                       "is_user_defined = 1", (parts[-1],))
                return Result()
            p.fail()
        if w == "ALTER":
            p.take()
            p.expect_word("TABLE")
            return self.alter_table(session.db, p)
        if w == "USE":
            p.take()
            name = p.name()
            db = self.database(name)
            if db is None:
                raise SqlError(err(911, "Database '%s' does not exist. Make sure that the "
                                   "name is entered correctly." % name))
            r = Result()
            r.envchanges.append(session.switch_database(db))
            r.infos.append(err(5701, "Changed database context to '%s'." % db.name, 2, 0))
            return r
        if w in ("SET", "BEGIN", "COMMIT", "ROLLBACK", "PRINT", "DECLARE", "GRANT"):
            return Result()
        if w in ("EXEC", "EXECUTE") or (first.kind in ("word", "id") and first is toks[0]
                                         and w not in STATEMENT_WORDS):
            if w in ("EXEC", "EXECUTE"):
                p.take()
            proc = p.qualified_name()[-1]
            args = []
            while not p.at_end():
                t = p.take()
                if not t.is_op(","):
                    args.append(t.value)
            return self.procedure(session, proc, args)
        if w in ("INSERT", "UPDATE", "DELETE", "TRUNCATE"):
            raise SqlError(err(50000, "The test server keeps no table rows; %s is not run."
                               % w))
        raise syntax_error(first.raw)

    # ---- SELECT

    def select(self, session, text, params):
        db = session.db
        sql, names, uses_databases = translate_select(text)
        if uses_databases:
            db.sync_databases()
        binds = {}
        lowered = {k.lower().lstrip("@"): v for k, v in params.items()}
        for i, name in enumerate(names):
            key = name.lower()
            if key in lowered:
                binds[key] = lowered[key]
            else:
                raise SqlError(err(137, "Must declare the scalar variable \"@%s\"." % name,
                                   2, 15))
        try:
            cur = db.sql.execute(sql, binds)
            rows = cur.fetchall()
        except sqlite3.Error as e:
            raise sqlite_error(str(e))
        names_out = [d[0] for d in cur.description] if cur.description else []
        return Result(column_kinds(names_out, rows), rows, len(rows), 0xC1)

    # ---- stored procedures called by name

    def procedure(self, session, proc, args):
        name = proc.lower()
        if name in ("sp_datatype_info_100", "sp_datatype_info"):
            return datatype_info(args[0] if args else None)
        if name == "sp_server_info":
            return Result([("attribute_id", "int"), ("attribute_name", "str"),
                           ("attribute_value", "str")],
                          [(1, "DBMS_NAME", "Microsoft SQL Server"),
                           (2, "DBMS_VER", "Microsoft SQL Server 2019 - 15.0.2000.5")], 2, 0xE0)
        raise SqlError(err(2812, "Could not find stored procedure '%s'." % proc, 62))

    # ---- CREATE TYPE

    def create_type(self, db, p):
        parts = p.qualified_name()
        name = parts[-1]
        p.expect_word("FROM")
        base = parse_type(p, 1, {})
        nullable = True
        if p.word("NOT"):
            p.expect_word("NULL")
            nullable = False
        else:
            p.word("NULL")
        if ikey(name) in db.aliases or ikey(name) in SYSTEM_TYPES:
            raise SqlError(err(219, "The type '%s' already exists, or you do not have "
                               "permission to create it." % name))
        alias = AliasType(name, db.next_alias_id, base, nullable)
        db.next_alias_id += 1
        db.aliases[ikey(name)] = alias
        db.catalog_add_alias(alias)
        return Result()

    # ---- CREATE TABLE

    def parse_table_elements(self, db, p, table_name, columns, constraints, allow_columns=True):
        """Reads column definitions and table constraints up to the closing parenthesis
        (or the end of an ALTER TABLE ... ADD list)."""
        in_parens = True
        while True:
            t = p.peek()
            if t is None:
                if in_parens and allow_columns:
                    p.fail()
                return
            if t.is_word("CONSTRAINT", "PRIMARY", "FOREIGN", "UNIQUE", "CHECK"):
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
                if p.peek() is not None and p.peek().is_op(")"):
                    p.fail()
                continue
            return

    def parse_column(self, db, p, number, constraints):
        name = p.name()
        if p.peek() is None:
            p.fail()
        ctype = parse_type(p, number, db.aliases)
        nullable, explicit_null, identity = None, False, False
        while True:
            t = p.peek()
            if t is None or t.is_op(",") or t.is_op(")"):
                break
            if p.word("NOT"):
                p.expect_word("NULL")
                nullable = False
            elif p.word("NULL"):
                nullable, explicit_null = True, True
            elif p.word("IDENTITY"):
                identity = True
                if p.peek() is not None and p.peek().is_op("("):
                    p.skip_parens()
            elif p.word("DEFAULT"):
                if p.peek() is not None and p.peek().is_op("("):
                    p.skip_parens()
                else:
                    p.take()
            elif p.word("COLLATE"):
                p.name()
            elif p.word("SPARSE", "ROWGUIDCOL", "FILESTREAM"):
                pass
            elif t.is_word("CONSTRAINT", "PRIMARY", "UNIQUE", "REFERENCES", "FOREIGN", "CHECK"):
                k = self.parse_constraint(p, name)
                constraints.append(k)
            else:
                p.fail()
        return Column(name, ctype, nullable is not False, 0, identity)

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
            p.word("CLUSTERED", "NONCLUSTERED")
            if p.peek() is not None and p.peek().is_op("("):
                cols = p.name_list()
            elif column is not None:
                cols = [column]
            else:
                p.fail()
            self.skip_index_options(p)
            return Constraint(kind, name, cols)
        if t.is_word("FOREIGN", "REFERENCES"):
            if t.is_word("FOREIGN"):
                p.expect_word("KEY")
                cols = p.name_list()
                p.expect_word("REFERENCES")
            elif column is not None:
                cols = [column]
            else:
                p.fail()
            ref = p.qualified_name()[-1]
            ref_cols = None
            if p.peek() is not None and p.peek().is_op("("):
                ref_cols = p.name_list()
            while p.word("ON"):
                p.expect_word("DELETE", "UPDATE")
                if p.word("NO"):
                    p.expect_word("ACTION")
                elif p.word("SET"):
                    p.expect_word("NULL", "DEFAULT")
                else:
                    p.expect_word("CASCADE")
            if p.word("NOT"):
                p.expect_word("FOR")
                p.expect_word("REPLICATION")
            return Constraint("F", name, cols, ref, ref_cols)
        if t.is_word("CHECK"):
            p.word("NOT")
            p.word("FOR")
            p.word("REPLICATION")
            p.skip_parens()
            return Constraint("C", name, [column] if column else [])
        raise syntax_error(t.raw)

    def skip_index_options(self, p):
        if p.word("WITH"):
            p.skip_parens()
        if p.word("ON"):
            p.name()
            if p.peek() is not None and p.peek().is_op("("):
                p.skip_parens()

    def create_table(self, db, p):
        parts = p.qualified_name()
        name = parts[-1]
        p.expect_op("(")
        columns, constraints = [], []
        self.parse_table_elements(db, p, name, columns, constraints)
        p.expect_op(")")
        while not p.at_end():
            if p.word("ON", "TEXTIMAGE_ON"):
                p.name()
            elif p.word("WITH"):
                p.skip_parens()
            else:
                p.fail()
        if ikey(name) in db.objects:
            raise SqlError(err(2714, "There is already an object named '%s' in the database."
                               % name, 6))
        table = Table(name, 0)
        for col in columns:
            if ikey(col.name) in table.by_name:
                raise SqlError(err(2705, "Column names in each table must be unique. Column "
                                   "name '%s' in table '%s' is specified more than once."
                                   % (col.name, name), 3))
            col.column_id = table.next_column_id
            table.next_column_id += 1
            table.columns.append(col)
            table.by_name[ikey(col.name)] = col
        self.check_constraints(db, table, constraints, creating=True)
        table.object_id = self.new_object_id()
        db.objects[ikey(name)] = table
        db.tables[ikey(name)] = table
        for k in constraints:
            if k.kind == "PK":
                for c in k.columns:
                    table.column(c).nullable = False
        db.catalog_add_table(table)
        for k in constraints:
            self.attach_constraint(db, table, k)
        return Result()

    def check_constraints(self, db, table, constraints, creating):
        """Validates new constraints of a table as SQL Server does before creating them."""
        seen = set()
        pk_count = 1 if table.primary_key() else 0
        for k in constraints:
            if k.name is not None:
                kk = ikey(k.name)
                if kk in db.objects or kk in seen or (creating and kk == ikey(table.name)):
                    raise SqlError(err(2714, "There is already an object named '%s' in the "
                                       "database." % k.name, 5), CONSTRAINT_FAILED)
                seen.add(kk)
            for c in k.columns:
                if table.column(c) is None:
                    if k.kind == "F":
                        raise SqlError(err(1769, "Foreign key '%s' references invalid column "
                                           "'%s' in referencing table '%s'."
                                           % (k.name or self.default_fk_name(table, k), c,
                                              table.name), 0), CONSTRAINT_FAILED)
                    raise SqlError(err(1911, "Column name '%s' does not exist in the target "
                                       "table or view." % c), CONSTRAINT_FAILED)
            if k.kind == "PK":
                pk_count += 1
                if pk_count > 1:
                    raise SqlError(err(8110, "Cannot add multiple PRIMARY KEY constraints to "
                                       "table '%s'." % table.name, 0), CONSTRAINT_FAILED)
            if k.kind in ("PK", "UQ"):
                for c in k.columns:
                    col = table.column(c)
                    if col.type.is_max() or col.type.base in ("text", "ntext", "image", "xml"):
                        raise SqlError(err(1919, "Column '%s' in table '%s' is of a type that "
                                           "is invalid for use as a key column in an index."
                                           % (col.name, table.name), 1), CONSTRAINT_FAILED)
                    if k.kind == "PK" and not creating and col.nullable:
                        raise SqlError(err(8111, "Cannot define PRIMARY KEY constraint on "
                                           "nullable column in table '%s'." % table.name),
                                       CONSTRAINT_FAILED)
        for k in constraints:
            if k.kind == "F":
                self.check_foreign_key(db, table, k, constraints)

    def default_fk_name(self, table, k):
        return "FK__%s__%s__%08X" % (table.name[:8], (k.columns[0] if k.columns else "")[:8],
                                     (self.next_object * 2654435761) & 0xFFFFFFFF)

    def check_foreign_key(self, db, table, k, new_constraints):
        fk_name = k.name or self.default_fk_name(table, k)
        k.name = fk_name
        if ikey(k.ref_table) == ikey(table.name):
            target = table
        else:
            target = db.tables.get(ikey(k.ref_table))
        if target is None:
            raise SqlError(err(1767, "Foreign key '%s' references invalid table '%s'."
                               % (fk_name, k.ref_table), 0), CONSTRAINT_FAILED)
        keys = [c for c in target.constraints if c.kind in ("PK", "UQ")]
        if target is table:
            keys += [c for c in new_constraints if c.kind in ("PK", "UQ")]
        if k.ref_columns is None:
            pk = next((c for c in keys if c.kind == "PK"), None)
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
        if not any(sorted(ikey(c) for c in key.columns) == wanted for key in keys):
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
        k.target = target

    def attach_constraint(self, db, table, k):
        if k.name is None:
            prefix = {"PK": "PK", "UQ": "UQ", "C": "CK"}[k.kind]
            h = (self.next_object * 0x9E3779B97F4A7C15 + table.object_id) & 0xFFFFFFFFFFFFFFFF
            k.name = "%s__%s__%016X" % (prefix, table.name[:8], h)
        k.table = table
        k.object_id = self.new_object_id()
        table.constraints.append(k)
        db.objects[ikey(k.name)] = k
        if k.kind == "F":
            k.target.referenced_by.append(k)
        db.catalog_add_constraint(k)

    # ---- DROP TABLE

    def drop_tables(self, db, p):
        if_exists = False
        if p.word("IF"):
            p.expect_word("EXISTS")
            if_exists = True
        names = [p.qualified_name()[-1]]
        while p.op(","):
            names.append(p.qualified_name()[-1])
        if not p.at_end():
            p.fail()
        r = Result()
        for name in names:
            table = db.tables.get(ikey(name))
            if table is None:
                if if_exists:
                    continue
                raise SqlError(err(3701, "Cannot drop the table '%s', because it does not "
                                   "exist or you do not have permission." % name, 5, 11))
            if any(fk.table is not table for fk in table.referenced_by):
                raise SqlError(err(3726, "Could not drop object '%s' because it is "
                                   "referenced by a FOREIGN KEY constraint." % name, 1))
            self.remove_table(db, table)
        return r

    def remove_table(self, db, table):
        for k in list(table.constraints):
            self.remove_constraint(db, k)
        del db.tables[ikey(table.name)]
        del db.objects[ikey(table.name)]
        db.catalog_drop_table(table)

    def remove_constraint(self, db, k):
        k.table.constraints.remove(k)
        if k.kind == "F":
            k.target.referenced_by.remove(k)
        db.objects.pop(ikey(k.name), None)
        db.catalog_drop_constraint(k)

    # ---- ALTER TABLE

    def alter_table(self, db, p):
        parts = p.qualified_name()
        name = parts[-1]
        table = db.tables.get(ikey(name))
        if table is None:
            raise SqlError(err(4902, "Cannot find the object \"%s\" because it does not exist "
                               "or you do not have permissions." % name, 1))
        if p.word("WITH"):
            p.expect_word("CHECK", "NOCHECK")
        if p.word("DROP"):
            if p.word("CONSTRAINT"):
                cname = p.name()
                k = db.objects.get(ikey(cname))
                if not isinstance(k, Constraint) or k.table is not table:
                    raise SqlError(err(3728, "'%s' is not a constraint." % cname, 1),
                                   err(3727, "Could not drop constraint. See previous errors.",
                                       0))
                if k.kind in ("PK", "UQ"):
                    users = [fk for fk in table.referenced_by
                             if sorted(map(ikey, fk.ref_columns)) ==
                             sorted(map(ikey, k.columns))]
                    if users:
                        raise SqlError(err(3725, "The constraint '%s' is being referenced by "
                                           "table '%s', foreign key constraint '%s'."
                                           % (k.name, users[0].table.name, users[0].name), 0),
                                       err(3727, "Could not drop constraint. See previous "
                                           "errors.", 0))
                self.remove_constraint(db, k)
                return Result()
            p.expect_word("COLUMN")
            names = [p.name()]
            while p.op(","):
                p.word("COLUMN")
                names.append(p.name())
            if not p.at_end():
                p.fail()
            for cname in names:
                self.drop_column(db, table, cname)
            return Result()
        if p.word("ADD"):
            columns, constraints = [], []
            self.parse_table_elements(db, p, table.name, columns, constraints)
            if not p.at_end():
                p.fail()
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
            try:
                self.check_constraints(db, table, constraints, creating=False)
            except SqlError:
                for col in columns:
                    table.columns.remove(col)
                    del table.by_name[ikey(col.name)]
                raise
            for col in columns:
                db.catalog_add_column(table, col)
            for k in constraints:
                self.attach_constraint(db, table, k)
            return Result()
        p.fail()

    def drop_column(self, db, table, cname):
        col = table.column(cname)
        if col is None:
            raise SqlError(err(4924, "ALTER TABLE DROP COLUMN failed because column '%s' "
                               "does not exist in table '%s'." % (cname, table.name), 1))
        users = [k for k in table.constraints if ikey(cname) in map(ikey, k.columns)]
        users += [k for k in table.referenced_by
                  if ikey(cname) in map(ikey, k.ref_columns) and k not in users]
        if users:
            msgs = [err(5074, "The object '%s' is dependent on column '%s'."
                        % (k.name, col.name), 1) for k in users]
            msgs.append(err(4922, "ALTER TABLE DROP COLUMN %s failed because one or more "
                            "objects access this column." % col.name, 9))
            raise SqlError(*msgs)
        if len(table.columns) == 1:
            raise SqlError(err(4923, "ALTER TABLE DROP COLUMN failed because '%s' is the only "
                               "data column in table '%s'. A table must have at least one "
                               "data column." % (col.name, table.name), 1))
        table.columns.remove(col)
        del table.by_name[ikey(cname)]
        db.catalog_drop_column(table, col)

    # ---- control channel views

    def describe_tables(self, dbname):
        db = self.database(dbname)
        if db is None:
            raise KeyError("no database %s" % dbname)
        return [t.name for t in db.tables.values()]

    def describe_columns(self, dbname, tname):
        db = self.database(dbname)
        t = db.tables.get(ikey(tname)) if db else None
        if t is None:
            raise KeyError("no table %s in %s" % (tname, dbname))
        return [{"name": c.name, "type": c.type.alias or c.type.base,
                 "base_type": c.type.base, "max_length": c.type.max_length,
                 "nullable": c.nullable, "column_id": c.column_id} for c in t.columns]

    def describe_constraints(self, dbname, tname=None):
        db = self.database(dbname)
        if db is None:
            raise KeyError("no database %s" % dbname)
        out = []
        for t in db.tables.values():
            if tname is not None and ikey(t.name) != ikey(tname):
                continue
            for k in t.constraints:
                item = {"name": k.name, "type": {"PK": "PRIMARY KEY", "UQ": "UNIQUE",
                                                 "F": "FOREIGN KEY", "C": "CHECK"}[k.kind],
                        "table": t.name, "columns": [t.column(c).name for c in k.columns]}
                if k.kind == "F":
                    item["referenced_table"] = k.target.name
                    item["referenced_columns"] = [k.target.column(c).name
                                                  for c in k.ref_columns]
                out.append(item)
        return out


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
                out.add(tok_message(TOK_ERROR, *m))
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
                    res = st.procedure(s, proc, [str(v) for v in values])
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
                    out.add(tok_message(TOK_ERROR, *m))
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
#   {"cmd": "exec", "db": "X", "sql": "..."}          runs T-SQL, returns its errors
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
        results = st.execute(s, req["sql"])
        return {"errors": [{"number": m[0], "message": m[3]} for r in results
                           for m in r.messages],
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
        for res in state.execute(s, text):
            for m in res.messages:
                print("seed %s: error %d: %s" % (path, m[0], m[3]), file=sys.stderr)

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

"""The server's state and its batches: logins, databases, the fault settings, the
log of SQL received; running a batch (IF/ELSE, BEGIN...END, compile errors that stop
the whole batch), SET/PRINT/RAISERROR/USE, EXEC and sp_executesql, SELECT, the system
procedures called by name, transactions, and the views of the catalog the control
channel answers. The definition statements are in ddl.py, those on rows in rows.py
(Server inherits both)."""

import copy
import datetime
import json
import re
import sqlite3
import sys
import threading
import traceback

from .errors import COMPILE_ERRORS, RESERVED, SqlError, err, syntax_error, syntax_error_at
from .lexer import (MODULE_WORDS, Parser, STATEMENT_WORDS, split_batches, split_statements,
    tokenize)
from .datatypes import AliasType, SYSTEM_TYPES, parse_type, system_type_under
from .catalog import Database, Table
from .collation import ikey
from .functions import CURRENT
from .selects import VARIANT_COLUMNS, bare_columns, result_names, translate_select
from .results import Result, column_kinds, failed
from .ddl import Definitions
from .rows import RowStatements
from .values import Unknown


class Server(Definitions, RowStatements):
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
        self.force_encryption = args.force_encryption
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
                    session.last_error, session.last_rowcount = e.messages[0][0], 0
                    if any(m[0] in COMPILE_ERRORS for m in e.messages):
                        raise BatchAborted()
                    if session.xact_abort and session.transaction_depth:
                        # XACT_ABORT: an error ends the transaction and the batch.
                        self.rollback_transaction(session)
                        raise BatchAborted()
                    continue
                except Exception as e:    # a fault of the stand-in, not of the statement
                    traceback.print_exc(file=sys.stderr)
                    results.append(self.failure(SqlError(err(
                        50000, "The test server failed on this statement: %s: %s"
                        % (type(e).__name__, e))), text, toks[0]))
                    continue
                done = res if isinstance(res, list) else [res]
                results.extend(done)
                session.last_error = 0
                session.last_rowcount = next(
                    (r.count if r.count is not None else len(r.rows or [])
                     for r in reversed(done)), 0)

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
            if p.word("SCHEMA"):
                return self.transfer(db, p)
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
        if w == "SET" and p.peek(1) is not None and p.peek(1).is_word("XACT_ABORT"):
            p.take()
            p.take()
            on = p.expect_word("ON", "OFF").is_word("ON")
            if not dry:
                session.xact_abort = on
            return Result()
        if w == "SET" and p.peek(1) is not None and p.peek(1).is_word("IDENTITY_INSERT"):
            p.take()
            p.take()
            return self.identity_insert(session, p)
        if w in ("BEGIN", "COMMIT", "ROLLBACK") and p.peek(1) is not None and \
                p.peek(1).is_word("TRAN", "TRANSACTION", "WORK"):
            return Result() if dry else self.transaction_statement(session, w)
        if w in ("COMMIT", "ROLLBACK") and len(toks) == 1:
            return Result() if dry else self.transaction_statement(session, w)
        if w in ("SET", "BEGIN", "COMMIT", "ROLLBACK", "DECLARE", "GRANT", "DENY", "REVOKE",
                 "RETURN"):
            return Result()
        if w in ("EXEC", "EXECUTE") or (first.kind in ("word", "id") and first is toks[0]
                                         and w not in STATEMENT_WORDS and w not in RESERVED):
            if w in ("EXEC", "EXECUTE"):
                p.take()
            return self.exec_statement(session, p, params)
        if w in ("INSERT", "UPDATE", "DELETE", "TRUNCATE"):
            try:
                if w == "TRUNCATE":
                    return self.truncate(session, p)
                return getattr(self, w.lower())(session, p, params)
            except Unknown as e:
                raise SqlError(err(50000, "The test server does not evaluate '%s' in a %s "
                                   "statement." % (e.args[0], w)))
        raise syntax_error_at(first)

    # ---- transactions

    def transaction_statement(self, session, word):
        if word == "BEGIN":
            self.begin_transaction(session)
        elif session.transaction_depth == 0:
            what = "COMMIT" if word == "COMMIT" else "ROLLBACK"
            raise SqlError(err(3902 if word == "COMMIT" else 3903, "The %s TRANSACTION "
                               "request has no corresponding BEGIN TRANSACTION." % what, 1))
        elif word == "COMMIT":
            self.commit_transaction(session)
        else:
            self.rollback_transaction(session)
        return Result()

    def begin_transaction(self, session):
        """A transaction keeps a copy of the database as it was, for ROLLBACK; nested
        BEGINs only count, as on SQL Server."""
        session.transaction_depth += 1
        if session.transaction_depth == 1:
            db = session.db
            db.refresh()
            session.snapshot = (db, copy.deepcopy(db, {id(self): self, id(db.sql): db.sql}))

    def commit_transaction(self, session):
        session.transaction_depth = max(0, session.transaction_depth - 1)
        if session.transaction_depth == 0:
            session.snapshot = None

    def rollback_transaction(self, session):
        session.transaction_depth = 0
        snapshot, session.snapshot = session.snapshot, None
        if snapshot is None:
            return
        db, kept = snapshot
        written, copies = db.written, db.materialised
        for place in copies:
            db.sql.execute("DROP TABLE IF EXISTS " + place)
        db.__dict__.clear()
        db.__dict__.update(kept.__dict__)
        db.written = written          # what the catalog tables hold now
        db.dirty = set(written) | {o.object_id for o in db.by_id.values()
                                   if getattr(o, "table", None) is None}
        db.global_dirty = True
        db.materialised = {}
        db.refresh()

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
        self.materialise(db, text)
        binds = {}
        lowered = {k.lower().lstrip("@"): v for k, v in params.items()}
        for i, name in enumerate(names):
            key = name.lower()
            if key in lowered:
                binds[key] = as_compared(lowered[key])
            else:
                raise SqlError(err(137, "Must declare the scalar variable \"@%s\"." % name,
                                   2, 15))
        if db.materialised:
            sql = self.exact_names(db, self.schema_names(db, sql), text)
        try:
            cur = db.sql.execute(sql, binds)
            rows = cur.fetchall()
        except sqlite3.Error as e:
            raise sqlite_error(str(e))
        names_out = [d[0] for d in cur.description] if cur.description else []
        own = result_names(text)
        bare = bare_columns(text, len(names_out))
        if bare is None or bare == "star":
            # A * among the columns: SQLite names a column it shows as it is by its name.
            bare = [n.lower() for n in names_out]
        kinds = self.table_kinds(db, text, bare)
        if kinds:
            rows = self.typed_rows(rows, kinds)
        columns = column_kinds(names_out, rows)
        if kinds:
            columns = [(n, k if w is None else w) for (n, k), w in zip(columns, kinds)]
        if bare and any(t in sql for t in VARIANT_COLUMNS):
            variant = set().union(*(v for t, v in VARIANT_COLUMNS.items() if t in sql))
            columns = [(n, "variant" if b in variant else k)
                       for (n, k), b in zip(columns, bare)]
        if own is not None and len(own) == len(names_out):
            columns = [(n, k) for n, (_, k) in zip(own, columns)]
        return Result(columns, rows, len(rows), 0xC1)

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
        if name == "sp_rename":
            return self.rename(session.db, procedure_args(
                args, ["@objname", "@newname", "@objtype"]))
        if name == "sp_droptype":
            return self.drop_alias_type(session.db, [values[0] if values else ""])
        if name in ("sp_addextendedproperty", "sp_updateextendedproperty",
                    "sp_dropextendedproperty"):
            names = ["@name", "@value", "@level0type", "@level0name", "@level1type",
                     "@level1name", "@level2type", "@level2name"]
            if name == "sp_dropextendedproperty":
                names.remove("@value")
            return self.add_property(session.db, procedure_args(args, names),
                                     name[3:name.index("extended")])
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
        alias = db.aliases.get(ikey(parts[-1]))
        if alias is None:
            raise SqlError(err(218, "Cannot find the type '%s', because it does not "
                               "exist or you do not have permission." % parts[-1]))
        user = next((t for t in db.tables.values()
                     if any(c.type.alias_id == alias.user_type_id for c in t.columns)), None)
        if user is not None:
            raise SqlError(err(3732, "Cannot drop type '%s' because it is being referenced by "
                               "object '%s'. There may be other objects that reference this "
                               "type." % (alias.name, user.name), 1))
        del db.aliases[ikey(parts[-1])]
        db.touch_global()
        return Result()

    def add_property(self, db, a, action="add"):
        """sp_add-, sp_update- and sp_dropextendedproperty on a table, a column or an
        object of a table (a constraint)."""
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
        key = (klass, major, minor, ikey(str(a["@name"] or "")))
        at = next((i for i, x in enumerate(db.properties) if x[:3] + (ikey(x[3]),) == key),
                  None)
        where = ".".join(str(x[1]) for x in levels if x[0])
        if action == "add" and at is not None:
            raise SqlError(err(15233, "Property cannot be added. Property '%s' already exists "
                               "for '%s'." % (a["@name"], where), 1))
        if action != "add" and at is None:
            raise SqlError(err(15217, "Property cannot be updated or deleted. Property '%s' "
                               "does not exist for '%s'." % (a["@name"], where), 1))
        if at is not None:
            del db.properties[at]
        if action != "drop":
            value = a.get("@value")
            db.properties.append((klass, major, minor, a["@name"],
                                  None if value is None else str(value)))
        db.touch_global()
        return Result()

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

"""The T-SQL functions SELECT may call (OBJECT_ID, DB_NAME, SCHEMA_ID, LEN, ISNULL,
...), installed into SQLite, and CURRENT, the session whose statement runs on this
thread, which they answer from."""

import datetime
import threading

from .errors import SqlError
from .lexer import tokenize
from .datatypes import SYSTEM_TYPES
from .collation import ikey, tsql_collate, tsql_like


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
    conn.create_function("ident_seed", 1, lambda n: CURRENT.ident(n, "seed"))
    conn.create_function("ident_incr", 1, lambda n: CURRENT.ident(n, "incr"))
    conn.create_function("ident_current", 1, lambda n: CURRENT.ident(n, "current"))
    conn.create_function("columnproperty", 3, lambda i, c, p: CURRENT.columnproperty(i, c, p))
    conn.create_function("type_name", 1, lambda i: CURRENT.type_name(i))
    conn.create_function("col_name", 2, lambda o, c: CURRENT.col_name(o, c))
    conn.create_function("object_definition", 1, lambda o: CURRENT.object_definition(o))
    conn.create_function("scope_identity", 0, lambda: CURRENT.scope_identity())
    conn.create_function("last_error", 0, lambda: CURRENT.session.last_error
                         if CURRENT.session else 0)
    conn.create_function("last_rowcount", 0, lambda: CURRENT.session.last_rowcount
                         if CURRENT.session else 0)
    conn.create_function("trancount", 0, lambda: CURRENT.session.transaction_depth
                         if CURRENT.session else 0)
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

    def identity_of(self, name):
        """The identity column of the table a name names, or None."""
        if not self.session or name is None:
            return None
        try:
            o = self.db.lookup(name_parts(str(name)))
        except SqlError:
            return None
        columns = getattr(o, "columns", None) or []
        return next((c for c in columns if c.identity), None)

    def ident(self, name, what):
        col = self.identity_of(name)
        if col is None:
            return None
        if what == "seed":
            return col.seed
        if what == "incr":
            return col.increment
        return col.seed if col.last_value is None else col.last_value

    def columnproperty(self, oid, column, prop):
        o = self.db.by_id.get(oid) if self.session and oid is not None else None
        col = o.column(str(column)) if o is not None and hasattr(o, "column") and \
            column is not None else None
        if col is None or prop is None:
            return None
        prop = str(prop).lower()
        values = {"isidentity": col.identity, "iscomputed": col.computed,
                  "allowsnull": col.nullable, "precision": col.type.precision,
                  "scale": col.type.scale, "isrowguidcol": False, "columnid": col.column_id}
        v = values.get(prop)
        return None if v is None else int(v)

    def type_name(self, type_id):
        if not self.session or type_id is None:
            return None
        alias = next((a for a in self.db.aliases.values() if a.user_type_id == type_id), None)
        if alias is not None:
            return alias.name
        return next((n for n, v in SYSTEM_TYPES.items() if v[1] == type_id), None)

    def col_name(self, oid, column_id):
        o = self.db.by_id.get(oid) if self.session and oid is not None else None
        col = next((c for c in getattr(o, "columns", []) if c.column_id == column_id), None)
        return col.name if col else None

    def object_definition(self, oid):
        """The text of a module, a CHECK or DEFAULT constraint; NULL for other objects."""
        o = self.db.by_id.get(oid) if self.session and oid is not None else None
        return getattr(o, "definition", None) if o is not None else None

    def scope_identity(self):
        return self.session.last_identity if self.session else None


CURRENT = _Current()

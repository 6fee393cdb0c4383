"""Definition statements: CREATE SCHEMA/TYPE/TABLE/INDEX and modules, columns and
constraints with SQL Server's checks of keys and foreign keys, system names of unnamed
constraints, DROP of every kind, and ALTER TABLE. Server inherits Definitions, so these
run with the server's state as self."""

import re
import zlib

from .errors import (CONSTRAINT_FAILED, TERMINATED, SqlError, err, missing_schema,
                     syntax_error_at)
from .lexer import MODULE_WORDS, tokenize
from .datatypes import parse_type
from .expressions import (NO_SUBQUERY, SUBQUERY, bracketed, columns_named,
                          computed_nullable, deterministic, no_parameters, read_expression,
                          stored_definition, strip_parens, type_of)
from .catalog import Column, Constraint, FIRST_USER_SCHEMA_ID, Index, Module, Schema, Table
from .collation import ikey
from .functions import name_parts
from .results import Result
from .values import Evaluator, Truncated, convert, key_of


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


class Definitions:
    """CREATE, DROP and ALTER: mixed into Server, whose state they change."""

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
                col.persisted = True
                if p.word("NOT"):
                    p.expect_word("NULL")
                    col.not_null = True
            while p.peek() is not None and p.peek().is_word("CONSTRAINT", "PRIMARY",
                                                              "UNIQUE", "CHECK", "REFERENCES",
                                                              "FOREIGN"):
                constraints.append(self.parse_constraint(p, name))
            return col
        ctype = parse_type(p, number, db.aliases)
        nullable, identity, identity_nfr, with_values = None, None, False, False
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
                identity = (1, 1)
                if p.op("("):
                    seed = self.signed_number(p)
                    p.expect_op(",")
                    identity = (seed, self.signed_number(p))
                    p.expect_op(")")
                identity_nfr = self.not_for_replication(p)
            elif t.is_word("DEFAULT"):
                constraints.append(self.parse_constraint(p, name))
            elif p.word("COLLATE"):
                p.name()
            elif p.word("WITH"):
                p.expect_word("VALUES")
                with_values = True
            elif p.word("SPARSE", "ROWGUIDCOL", "FILESTREAM"):
                pass
            elif t.is_word("CONSTRAINT", "PRIMARY", "UNIQUE", "REFERENCES", "FOREIGN", "CHECK"):
                constraints.append(self.parse_constraint(p, name))
            else:
                p.fail()
        declared = nullable
        if nullable is None:
            alias = db.aliases.get(ikey(ctype.alias)) if ctype.alias else None
            nullable = alias.nullable if alias else True
        col = Column(name, ctype, nullable and not identity, 0, identity is not None)
        col.with_values = with_values
        col.declared_null = declared is True
        if identity is not None:
            col.seed, col.increment = identity
            col.identity_nfr = identity_nfr
        return col

    @staticmethod
    def signed_number(p):
        negative = p.op("-")
        if not negative:
            p.op("+")
        t = p.take()
        if t.kind != "num":
            raise syntax_error_at(t)
        return -int(float(t.value)) if negative else int(float(t.value))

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
        """A CHECK, DEFAULT or computed column's expression as the catalog shows it; an
        expression the reader does not know is kept as written."""
        try:
            return stored_definition(toks)
        except SqlError as e:
            if e.messages[0] == SUBQUERY:
                raise SqlError(NO_SUBQUERY)
            if any(m[0] not in (102, 156) for m in e.messages):
                raise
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
            k.expression = p.toks[start:p.i]
            k.definition = self.definition(p, k.expression)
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
            k.expression = expr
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
        self.check_new_columns(table, columns)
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

    @staticmethod
    def check_new_columns(table, columns):
        """SQL Server's checks of identity and computed columns, which also types the
        computed ones; the columns are in the table already."""
        identities = [c for c in table.columns if c.identity]
        for col in columns:
            if not col.identity:
                continue
            t = col.type
            if t.base not in ("int", "bigint", "smallint", "tinyint", "decimal", "numeric") \
                    or t.scale != 0:
                raise SqlError(err(2749, "Identity column '%s' must be of data type int, "
                                   "bigint, smallint, tinyint, or decimal or numeric with a "
                                   "scale of 0, and constrained to be nonnullable."
                                   % col.name, 2))
            if col.declared_null:
                raise SqlError(err(8147, "Could not create IDENTITY attribute on nullable "
                                   "column '%s', table '%s'." % (col.name, table.name), 1))
            if len(identities) > 1:
                raise SqlError(err(2744, "Multiple identity columns specified for table '%s'. "
                                   "Only one identity column per table is allowed."
                                   % table.name, 2))
        for col in columns:
            if not col.computed:
                continue
            try:
                tree = read_expression(col.definition)
            except SqlError as e:
                if any(m[0] not in (102, 156) for m in e.messages):
                    raise
                tree = None
            if tree is not None:
                no_parameters(tree)
                for name in columns_named(tree):
                    used = table.column(name)
                    if used is None:
                        raise SqlError(err(207, "Invalid column name '%s'." % name, 1))
                    if used.computed:
                        raise SqlError(err(1759, "Computed column '%s' in table '%s' is not "
                                           "allowed to be used in another computed-column "
                                           "definition." % (col.name, table.name), 0))
                if col.persisted and not deterministic(tree):
                    raise SqlError(err(4936, "Computed column '%s' in table '%s' cannot be "
                                       "persisted because the column is non-deterministic."
                                       % (col.name, table.name), 1))
                col.type = type_of(strip_parens(tree), table)
                col.nullable = not col.not_null and computed_nullable(tree, table)
            else:
                col.type = table.columns[0].type.bare()
            col.definition = col.text

    def check_expression(self, table, k):
        """The columns a CHECK or DEFAULT names, as SQL Server binds them."""
        try:
            tree = read_expression(k.expression)
        except SqlError as e:
            if any(m[0] not in (102, 156) for m in e.messages):
                raise
            return
        no_parameters(tree)
        names = columns_named(tree)
        if k.kind == "D":
            if names:
                raise SqlError(err(128, "The name \"%s\" is not permitted in this context. "
                                   "Valid expressions are constants, constant expressions, "
                                   "and (in some contexts) variables. Column names are not "
                                   "permitted." % names[0], 1, 15))
            return
        for name in names:
            if table.column(name) is None:
                raise SqlError(err(207, "Invalid column name '%s'." % name, 1))
        if k.columns and any(ikey(n) != ikey(k.columns[0]) for n in names):
            raise SqlError(err(8141, "Column CHECK constraint for column '%s' references "
                               "another column, table '%s'." % (k.columns[0], table.name), 0),
                           CONSTRAINT_FAILED)
        used = []
        for name in names:
            real = table.column(name).name
            if real not in used:
                used.append(real)
        k.used_columns = used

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
                if not creating and table.primary_key() is not None:
                    raise SqlError(err(1779, "Table '%s' already has a primary key defined on "
                                       "it." % table.name, 0), CONSTRAINT_FAILED)
                if pk_count > 1:
                    raise SqlError(err(8110, "Cannot add multiple PRIMARY KEY constraints to "
                                       "table '%s'." % table.name, 0), CONSTRAINT_FAILED)
            if k.kind in ("PK", "UQ"):
                for c in k.columns:
                    self.check_key_column(table, table.column(c))
                    col = table.column(c)
                    if k.kind == "PK" and (col.declared_null if creating else col.nullable):
                        raise SqlError(err(8111, "Cannot define PRIMARY KEY constraint on "
                                           "nullable column in table '%s'." % table.name),
                                       CONSTRAINT_FAILED)
            if k.kind in ("C", "D") and getattr(k, "expression", None) is not None:
                self.check_expression(table, k)
            if k.kind == "D":
                col = table.column(k.columns[0])
                if col.computed:
                    raise SqlError(err(1752, "Column '%s' in table '%s' is invalid for "
                                       "creating a default constraint." % (col.name,
                                                                            table.name), 0),
                                   CONSTRAINT_FAILED)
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
        elif p.word("SET"):
            p.skip_parens()      # (LOCK_ESCALATION = ...): nothing the catalog shows
            action = lambda table: Result()
        elif p.peek() is not None and p.peek().is_word("ALTER"):
            p.take()
            p.expect_word("COLUMN")
            cname = p.name()
            ctype = parse_type(p, 1, db.aliases)
            nullable = None
            while not p.at_end():
                if p.word("COLLATE"):
                    p.name()
                elif p.word("NULL"):
                    nullable = True
                elif p.word("NOT"):
                    p.expect_word("NULL")
                    nullable = False
                else:
                    p.fail()
            action = lambda table: self.alter_column(db, table, cname, ctype, nullable)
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
        try:
            self.check_new_columns(table, columns)
            self.check_constraints(db, table, constraints, creating=False)
            rows = self.rows_with_columns(db, table, columns, constraints)
            self.check_existing_rows(db, table, rows, constraints, checked)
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
        if columns:
            table.rows[:] = rows
            self.rows_changed(db, table)
        db.touch(table)
        return Result()

    def rows_with_columns(self, db, table, columns, constraints):
        """The table's rows with values for columns being added: NULL, the default (for a
        NOT NULL column or WITH VALUES), the next identity value. A NOT NULL column that
        gets none of them cannot be added to a table with rows (4901)."""
        if not table.rows or not columns:
            return list(table.rows)
        defaults = {ikey(k.columns[0]): k for k in constraints if k.kind == "D"}
        for col in columns:
            if not col.nullable and not col.identity and not col.computed and \
                    col.type.base != "timestamp" and ikey(col.name) not in defaults:
                raise SqlError(err(4901, "ALTER TABLE only allows columns to be added that can "
                                   "contain nulls, or have a DEFAULT definition specified, or "
                                   "the column being added is an identity or timestamp "
                                   "column, or alternatively if none of the previous "
                                   "conditions are satisfied the table must be empty to allow "
                                   "addition of this column. Column '%s' cannot be added to "
                                   "non-empty table '%s' because it does not satisfy these "
                                   "conditions." % (col.name, table.name), 1))
        rows = []
        for r in table.rows:
            r = dict(r)
            for col in columns:
                if col.computed:
                    continue
                k = defaults.get(ikey(col.name))
                if col.identity:
                    r[col] = self.next_identity(col)
                elif k is not None and (not col.nullable or col.with_values):
                    value = Evaluator(now=self.clock).value(
                        read_expression(tokenize(k.definition)))
                    r[col] = self.assign(db, table, col, value, "ALTER TABLE")
                else:
                    r[col] = None
            rows.append(r)
        return rows

    def check_existing_rows(self, db, table, rows, constraints, checked):
        """New constraints hold for the rows there are: CHECK and FOREIGN KEY unless added
        WITH NOCHECK, PRIMARY KEY and UNIQUE always."""
        if not rows:
            return
        views = {id(r): self.row_view(table, r, self.clock) for r in rows}
        for k in constraints:
            if k.kind == "C" and checked is not False:
                self.check_condition(db, table, k, list(views.values()), "ALTER TABLE")
            elif k.kind == "F" and checked is not False:
                self.check_reference(db, table, k, list(views.values()), "ALTER TABLE")
            elif k.kind in ("PK", "UQ"):
                seen = set()
                for r in rows:
                    values = [views[id(r)][ikey(c)] for c in k.columns]
                    key = tuple(key_of(v) for v in values)
                    if key in seen:
                        raise SqlError(*self.duplicate(db, table, k.name, k.kind, values,
                                                       "ALTER TABLE"))
                    seen.add(key)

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
        if enable and checked:
            views = [self.row_view(table, r, self.clock) for r in table.rows]
            for k in chosen:
                if k.kind == "C":
                    self.check_condition(db, table, k, views, "ALTER TABLE")
                else:
                    self.check_reference(db, table, k, views, "ALTER TABLE")
        for k in chosen:
            k.disabled = not enable
            if not enable:
                k.not_trusted = True
            elif checked:
                k.not_trusted = False
            k.modified = self.now()
        db.touch(table)
        return Result()

    def alter_column(self, db, table, cname, ctype, nullable):
        """ALTER COLUMN: refused where a key, index, constraint or computed column depends
        on the column in a way the change would break; the rows converted."""
        col = table.column(cname)
        if col is None:
            raise SqlError(err(4924, "ALTER TABLE ALTER COLUMN failed because column '%s' does "
                               "not exist in table '%s'." % (cname, table.name), 1))
        if col.computed:
            raise SqlError(err(4928, "Cannot alter column '%s' because it is 'COMPUTED'."
                               % col.name, 1))
        old = col.type
        same = old.base == ctype.base
        variable = same and ctype.base in ("varchar", "nvarchar", "varbinary")
        key = ikey(col.name)
        users = []
        for c in table.columns:
            if c.computed and key in map(ikey, self.computed_uses(c)):
                users.append(("column", c.name))
        for k in table.constraints:
            if key not in map(ikey, k.columns + (k.used_columns or [])):
                continue
            if k.kind in ("PK", "F") or (k.kind in ("UQ", "C") and not variable) or (
                    k.kind == "D" and not same):
                users.append(("object", k.name))
        for k in table.referenced_by:
            if key in map(ikey, k.ref_columns) and k.name not in [n for _, n in users]:
                users.append(("object", k.name))
        for i in table.indexes:
            if i.constraint is None and key in [ikey(n) for n, _ in i.columns] + \
                    list(map(ikey, i.included)):
                if not (variable and (ctype.is_max() or not old.is_max() and
                                      ctype.max_length >= old.max_length)):
                    users.append(("index", i.name))
        if users:
            msgs = [err(5074, "The %s '%s' is dependent on column '%s'." % (kind, n, col.name),
                        1) for kind, n in users]
            msgs.append(err(4922, "ALTER TABLE ALTER COLUMN %s failed because one or more "
                            "objects access this column." % col.name, 9))
            raise SqlError(*msgs)
        if nullable is None:
            alias = db.aliases.get(ikey(ctype.alias)) if ctype.alias else None
            nullable = alias.nullable if alias else True
        converted = []
        for r in table.rows:
            try:
                value = convert(r.get(col), ctype, old.base)
            except Truncated:
                raise SqlError(err(8152, "String or binary data would be truncated.", 13),
                               TERMINATED)
            except SqlError as e:
                raise SqlError(*(e.messages + [TERMINATED]))
            if value is None and not nullable:
                raise SqlError(err(515, "Cannot insert the value NULL into column '%s', table "
                                   "'%s.%s.%s'; column does not allow nulls. UPDATE fails."
                                   % (col.name, db.name, table.schema.name, table.name), 2),
                               TERMINATED)
            converted.append(value)
        for r, value in zip(table.rows, converted):
            r[col] = value
        col.type = ctype
        col.nullable = nullable and not col.identity
        self.rows_changed(db, table)
        db.touch(table)
        return Result()

    @staticmethod
    def computed_uses(col):
        try:
            return columns_named(read_expression(tokenize(col.definition)))
        except SqlError:
            return []

    # ---- ALTER SCHEMA ... TRANSFER

    def transfer(self, db, p):
        """ALTER SCHEMA s TRANSFER [OBJECT::]name: the object moves with what belongs to
        it (a table's constraints and triggers); references to it stay."""
        sname = p.name()
        p.expect_word("TRANSFER")
        if p.peek() is not None and p.peek().is_word("OBJECT") and p.peek(1) is not None \
                and p.peek(1).is_op(":"):
            p.take()
            p.expect_op(":")
            p.expect_op(":")
        parts = p.qualified_name()
        if not p.at_end():
            p.fail()
        if p.dry:
            return Result()
        target = db.schema(sname)
        if target is None:
            raise SqlError(err(15151, "Cannot find the schema '%s', because it does not exist "
                               "or you do not have permission." % sname, 1))
        o = db.lookup(parts)
        if o is None or isinstance(o, Constraint):
            raise SqlError(err(15151, "Cannot find the object '%s', because it does not exist "
                               "or you do not have permission." % parts[-1], 1))
        if o.schema is target:
            return Result()
        moving = [o] + (list(o.constraints) + list(o.triggers) if isinstance(o, Table) else [])
        for x in moving:
            if (target.schema_id, ikey(x.name)) in db.objects:
                raise SqlError(err(15530, "The object with name '%s' already exists." % x.name,
                                   1))
        for x in moving:
            db.unregister(x)
        for x in moving:
            x.schema = target
            db.register(x)
        o.modified = self.now()
        db.touch_global()
        return Result()

    # ---- sp_rename

    def rename(self, db, a):
        """sp_rename of a table, constraint or other object, of a column (@objtype
        COLUMN) or of an index (INDEX); SQL Server warns that scripts may break."""
        objname, newname = str(a["@objname"] or ""), a["@newname"]
        kind = str(a["@objtype"]).upper() if a["@objtype"] is not None else None
        try:
            parts = name_parts(objname)
        except SqlError:
            parts = [objname]
        shown = "(null)" if kind is None else kind
        ambiguous = SqlError(err(15248, "Either the parameter @objname is ambiguous or the "
                                 "claimed @objtype (%s) is wrong." % shown, 1, 11))
        if not newname:
            raise SqlError(err(15223, "Error: The input parameter '@newname' is not allowed "
                               "to be null.", 1, 11))
        if kind == "COLUMN":
            if len(parts) < 2:
                raise ambiguous
            table = db.table(parts[:-1])
            col = table.column(parts[-1]) if table is not None else None
            if col is None:
                raise ambiguous
            if table.column(newname) is not None and table.column(newname) is not col:
                raise SqlError(err(15335, "Error: The new name '%s' is already in use as a "
                                   "COLUMN name and would cause a duplicate that is not "
                                   "permitted." % newname, 1, 11))
            self.rename_column(db, table, col, newname)
        elif kind == "INDEX":
            table = db.table(parts[:-1]) if len(parts) > 1 else None
            ix = table.index(parts[-1]) if table is not None else None
            if ix is None:
                raise ambiguous
            if ix.constraint is not None:
                self.rename_object(db, ix.constraint, newname)
            else:
                ix.name = newname
                db.touch(table)
        elif kind in (None, "OBJECT"):
            o = db.lookup(parts)
            if o is None:
                raise ambiguous
            self.rename_object(db, o, newname)
        else:
            raise ambiguous
        r = Result()
        r.infos.append(err(15477, "Caution: Changing any part of an object name could break "
                           "scripts and stored procedures.", 1, 10))
        return r

    def rename_object(self, db, o, newname):
        key = (o.schema.schema_id, ikey(newname))
        if key in db.objects and db.objects[key] is not o:
            raise SqlError(err(15335, "Error: The new name '%s' is already in use as a object "
                               "name and would cause a duplicate that is not permitted."
                               % newname, 1, 11))
        db.unregister(o)
        o.name = newname
        db.register(o)
        if isinstance(o, Constraint) and o.index is not None:
            o.index.name = newname
        if isinstance(o, Table):
            db.touch_global()
            for k in o.referenced_by:
                db.touch(k.table)
        o.modified = self.now()

    def rename_column(self, db, table, col, newname):
        old = col.name
        del table.by_name[ikey(old)]
        col.name = newname
        table.by_name[ikey(newname)] = col

        def renamed(names):
            return [newname if ikey(n) == ikey(old) else n for n in names]

        for k in table.constraints:
            k.columns = renamed(k.columns)
            if k.used_columns is not None:
                k.used_columns = renamed(k.used_columns)
        for k in table.referenced_by:
            k.ref_columns = renamed(k.ref_columns)
            db.touch(k.table)
        for i in table.indexes:
            i.columns = [(newname if ikey(n) == ikey(old) else n, d) for n, d in i.columns]
            i.included = renamed(i.included)
        # The definitions SQL Server keeps name the column anew.
        pattern = re.compile(re.escape(bracketed(old)), re.I)
        for k in table.constraints:
            if k.definition is not None:
                k.definition = pattern.sub(lambda m: bracketed(newname), k.definition)
        for c in table.columns:
            if c.computed and c.definition:
                c.definition = pattern.sub(lambda m: bracketed(newname), c.definition)
        self.rows_changed(db, table)
        db.touch(table)

    def drop_column(self, db, table, cname):
        col = table.column(cname)
        if col is None:
            raise SqlError(err(4924, "ALTER TABLE DROP COLUMN failed because column '%s' "
                               "does not exist in table '%s'." % (cname, table.name), 1))
        users = [c.name for c in table.columns
                 if c.computed and ikey(cname) in map(ikey, self.computed_uses(c))]
        users += [k.name for k in table.constraints
                  if ikey(cname) in map(ikey, k.columns + (k.used_columns or []))]
        users += [k.name for k in table.referenced_by
                  if ikey(cname) in map(ikey, k.ref_columns) and k.name not in users]
        users += [i.name for i in table.indexes if i.constraint is None and
                  ikey(cname) in [ikey(n) for n, _ in i.columns] + list(map(ikey, i.included))]
        if users:
            msgs = [err(5074, "The %s '%s' is dependent on column '%s'."
                        % ("object" if db.objects.get((table.schema.schema_id, ikey(n)))
                           else "column" if table.column(n) is not None else "index",
                           n, col.name), 1) for n in users]
            msgs.append(err(4922, "ALTER TABLE DROP COLUMN %s failed because one or more "
                            "objects access this column." % col.name, 9))
            raise SqlError(*msgs)
        if len(table.columns) == 1:
            raise SqlError(err(4923, "ALTER TABLE DROP COLUMN failed because '%s' is the only "
                               "data column in table '%s'. A table must have at least one "
                               "data column." % (col.name, table.name), 1))
        table.columns.remove(col)
        del table.by_name[ikey(cname)]
        for r in table.rows:
            r.pop(col, None)
        self.rows_changed(db, table)
        db.properties = [x for x in db.properties
                         if not (x[1] == table.object_id and x[2] == col.column_id)]
        db.touch(table)
        db.touch_global()

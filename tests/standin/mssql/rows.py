"""Table rows: INSERT (VALUES, DEFAULT VALUES, SELECT), UPDATE, DELETE, TRUNCATE TABLE,
SET IDENTITY_INSERT, with SQL Server's checks of NOT NULL, CHECK, PRIMARY KEY/UNIQUE and
FOREIGN KEY (and their ON DELETE / ON UPDATE actions); the checks of existing rows that
ALTER TABLE makes; the copy of a table's rows into SQLite that a SELECT reads, and the
wire types its columns go with. Server inherits RowStatements, as it does Definitions."""

import decimal
import re
from functools import lru_cache

from .collation import ikey
from .errors import TERMINATED, SqlError, err
from .expressions import SUBQUERY, ExpressionReader, read_expression
from .lexer import tokenize
from .results import Result
from .values import Evaluator, Truncated, Unknown, compared, convert, key_of, shown_key

CURCMD = {"INSERT": 0xC3, "DELETE": 0xC4, "UPDATE": 0xC5}


def not_evaluated(what):
    """Valid T-SQL the stand-in does not carry out: the statement fails, its batch goes on."""
    return err(50000, "The test server does not run %s in UPDATE or DELETE." % what)


ISO_DATE_RE = re.compile(r"\d{4}-\d{2}-\d{2}")


@lru_cache(maxsize=4096)
def expression_tree(text):
    """A stored definition, read once."""
    return read_expression(tokenize(text))


class RowStatements:
    """Statements on rows: mixed into Server."""

    # ---- values of a row

    @staticmethod
    def row_view(table, row, now=None):
        """Column name -> value of a stored row, computed columns included."""
        view = {ikey(c.name): row.get(c) for c in table.columns if not c.computed}
        for c in table.columns:
            if c.computed:
                view[ikey(c.name)] = RowStatements.computed_value(c, view, now)
        return view

    @staticmethod
    def computed_value(col, view, now=None):
        try:
            v = Evaluator(view, now=now).value(expression_tree(col.definition))
            return convert(v, col.type)
        except Truncated as t:
            return t.kept
        except (Unknown, SqlError, TypeError, ValueError, ArithmeticError):
            return None     # as far as the stand-in evaluates: SQL Server would say more

    def default_value(self, col):
        if col.default is None:
            return None
        return Evaluator(now=self.clock).value(expression_tree(col.default.definition))

    def assign(self, db, table, col, value, verb):
        try:
            return convert(value, col.type)
        except Truncated as t:
            raise SqlError(err(2628, "String or binary data would be truncated in table "
                               "'%s.%s.%s', column '%s'. Truncated value: '%s'."
                               % (db.name, table.schema.name, table.name, col.name, t.kept),
                               1), TERMINATED)
        except SqlError as e:
            raise SqlError(*(e.messages + [TERMINATED]))

    def next_identity(self, col):
        value = col.seed if col.last_value is None else col.last_value + col.increment
        col.last_value = value
        return value

    # ---- checks of rows

    def check_rows(self, db, table, rows, changed, verb):
        """SQL Server's checks of a statement's rows: the table's rows after it (rows),
        those it wrote (changed)."""
        where = "table '%s.%s.%s'" % (db.name, table.schema.name, table.name)
        for row in changed:
            for c in table.columns:
                if not c.computed and not c.nullable and row.get(c) is None:
                    raise SqlError(err(515, "Cannot insert the value NULL into column '%s', "
                                       "%s; column does not allow nulls. %s fails."
                                       % (c.name, where, verb), 2), TERMINATED)
        views = {id(r): self.row_view(table, r, self.clock) for r in rows}
        for k in table.constraints:
            if k.kind == "C" and not k.disabled:
                self.check_condition(db, table, k, [views[id(r)] for r in changed], verb)
        self.check_unique(db, table, rows, views, verb)
        for k in table.constraints:
            if k.kind == "F" and not k.disabled:
                self.check_reference(db, table, k, [views[id(r)] for r in changed], verb,
                                     rows)

    def check_condition(self, db, table, k, views, verb):
        """A CHECK holds for every row (NULL lets a row pass, as on SQL Server); a CHECK the
        stand-in cannot read or evaluate is not enforced."""
        try:
            tree = expression_tree(k.definition)
        except SqlError:
            return
        for view in views:
            try:
                holds = Evaluator(view, now=self.clock).value(tree)
            except Unknown:
                return
            if holds is False:
                column = ", column '%s'" % k.used_columns[0] if k.used_columns and len(
                    k.used_columns) == 1 else ""
                msgs = [err(547, "The %s statement conflicted with the CHECK constraint "
                            "\"%s\". The conflict occurred in database \"%s\", table "
                            "\"%s.%s\"%s." % (verb, k.name, db.name, table.schema.name,
                                              table.name, column), 0)]
                if verb != "ALTER TABLE":
                    msgs.append(TERMINATED)
                raise SqlError(*msgs)

    def unique_keys(self, table):
        """(name, kind, column names) of every key SQL Server keeps unique."""
        keys = [(k.name, k.kind, k.columns) for k in table.constraints
                if k.kind in ("PK", "UQ")]
        keys += [(i.name, "IX", [n for n, _ in i.columns]) for i in table.indexes
                 if i.unique and i.constraint is None and not i.filter]
        return keys

    def check_unique(self, db, table, rows, views, verb, only=None):
        for name, kind, columns in self.unique_keys(table):
            if only is not None and name != only:
                continue
            seen = set()
            for r in rows:
                values = [views[id(r)][ikey(c)] for c in columns]
                key = tuple(key_of(v) for v in values)
                if key in seen:
                    raise SqlError(*self.duplicate(db, table, name, kind, values, verb))
                seen.add(key)

    @staticmethod
    def duplicate(db, table, name, kind, values, verb):
        shown = shown_key(values)
        obj = "%s.%s" % (table.schema.name, table.name)
        if verb == "ALTER TABLE":
            return [err(1505, "The CREATE UNIQUE INDEX statement terminated because a "
                        "duplicate key was found for the object name '%s' and the index "
                        "name '%s'. The duplicate key value is (%s)." % (obj, name, shown),
                        1), err(1750, "Could not create constraint or index. See previous "
                                "errors.", 0), TERMINATED]
        if kind == "IX":
            return [err(2601, "Cannot insert duplicate key row in object '%s' with unique "
                        "index '%s'. The duplicate key value is (%s)." % (obj, name, shown),
                        1), TERMINATED]
        word = "PRIMARY KEY" if kind == "PK" else "UNIQUE KEY"
        return [err(2627, "Violation of %s constraint '%s'. Cannot insert duplicate key in "
                    "object '%s'. The duplicate key value is (%s)." % (word, name, obj, shown),
                    1), TERMINATED]

    def check_reference(self, db, table, k, views, verb, rows=None):
        """Each row's foreign key finds its row in the referenced table; a table that
        references itself is looked at as the statement leaves it (rows)."""
        target = k.target
        parent_rows = rows if rows is not None and target is table else target.rows
        parents = {tuple(key_of(v) for v in [pv[ikey(c)] for c in k.ref_columns])
                   for pv in (self.row_view(target, r) for r in parent_rows)}
        for view in views:
            values = [view[ikey(c)] for c in k.columns]
            if any(v is None for v in values):
                continue
            if tuple(key_of(v) for v in values) not in parents:
                msgs = [err(547, "The %s statement conflicted with the FOREIGN KEY constraint "
                            "\"%s\". The conflict occurred in database \"%s\", table "
                            "\"%s.%s\", column '%s'." % (verb, k.name, db.name,
                                                         target.schema.name, target.name,
                                                         target.column(k.ref_columns[0]).name),
                            0)]
                if verb != "ALTER TABLE":
                    msgs.append(TERMINATED)
                raise SqlError(*msgs)

    def referencing_rows(self, k, parent_view):
        """Rows of the table of foreign key k that reference a row of its target."""
        wanted = tuple(key_of(parent_view[ikey(c)]) for c in k.ref_columns)
        child = k.table
        out = []
        for r in child.rows:
            view = self.row_view(child, r)
            values = [view[ikey(c)] for c in k.columns]
            if any(v is None for v in values):
                continue
            if tuple(key_of(v) for v in values) == wanted:
                out.append(r)
        return out

    def release_parents(self, db, table, removed, verb, plan, updated=None):
        """What deleting rows (or changing their keys: updated holds the rows as they
        become) does to the rows that reference them: refused (NO ACTION), deleted or
        given the new key (CASCADE), set to NULL or the default; plan collects
        (row, change or None for a deletion) for the caller to apply."""
        for n, r in enumerate(removed):
            view = self.row_view(table, r)
            for k in table.referenced_by:
                if k.disabled:
                    continue
                # Rows the statement deletes as well do not hold their parents back.
                children = [c for c in self.referencing_rows(k, view)
                            if not any(c is x for x, change in plan if change is None)]
                if not children:
                    continue
                action = k.on_delete if verb == "DELETE" else k.on_update
                if action == "CASCADE" and verb == "UPDATE":
                    after = self.row_view(table, updated[n])
                    for c in children:
                        plan.append((c, {k.table.column(a): after[ikey(b)]
                                         for a, b in zip(k.columns, k.ref_columns)}))
                elif action == "CASCADE":
                    for c in children:
                        if not any(x is c for x, _ in plan):
                            plan.append((c, None))
                            self.release_parents(db, k.table, [c], verb, plan)
                elif action in ("SET NULL", "SET DEFAULT"):
                    for c in children:
                        change = {}
                        for name in k.columns:
                            col = k.table.column(name)
                            change[col] = None if action == "SET NULL" else \
                                self.assign(db, k.table, col, self.default_value(col), verb)
                        plan.append((c, change))
                else:
                    child = k.table
                    raise SqlError(err(547, "The %s statement conflicted with the REFERENCE "
                                       "constraint \"%s\". The conflict occurred in database "
                                       "\"%s\", table \"%s.%s\", column '%s'."
                                       % (verb, k.name, db.name, child.schema.name,
                                          child.name, child.column(k.columns[0]).name), 0),
                                   TERMINATED)

    # ---- statements

    def target_table(self, db, parts):
        table = db.table(parts)
        if table is None:
            raise SqlError(err(208, "Invalid object name '%s'." % ".".join(
                x for x in parts if x), 1))
        return table

    @staticmethod
    def written_column(table, name):
        """A column an INSERT or UPDATE names: it must exist and not be computed."""
        col = table.column(name)
        if col is None:
            raise SqlError(err(207, "Invalid column name '%s'." % name, 1))
        if col.computed:
            raise SqlError(err(271, "The column \"%s\" cannot be modified because it is "
                               "either a computed column or is the result of a UNION "
                               "operator." % col.name, 1))
        return col

    def insert(self, session, p, params):
        p.take()
        p.word("INTO")
        parts = p.qualified_name()
        names = p.name_list() if p.next_is_op("(") else None
        source = None
        if p.word("DEFAULT"):
            p.expect_word("VALUES")
            tuples = [[]]
        elif p.word("VALUES"):
            reader = ExpressionReader(p.toks)
            reader.p.i = p.i
            tuples = []
            while True:
                reader.p.expect_op("(")
                values = []
                while True:
                    if reader.p.word("DEFAULT"):
                        values.append(("default",))
                    else:
                        values.append(reader.disjunction())
                    if not reader.p.op(","):
                        break
                reader.p.expect_op(")")
                tuples.append(values)
                if not reader.p.op(","):
                    break
            p.i = reader.p.i
            if not p.at_end():
                p.fail()
        elif p.peek() is not None and p.peek().is_word("SELECT"):
            source = p.text[p.peek().start - p.toks[0].start:] if p.text else \
                " ".join(t.raw for t in p.toks[p.i:])
            p.i = len(p.toks)
            tuples = None
        else:
            p.fail()
        if p.dry:
            return Result()
        db = session.db
        table = self.target_table(db, parts)
        if names is None:
            targets = [c for c in table.columns if not c.computed and not c.identity]
        else:
            targets = [self.written_column(table, n) for n in names]
        identity = next((c for c in table.columns if c.identity), None)
        explicit = identity is not None and any(c is identity for c in targets)
        inserting = session.identity_insert == table.object_id
        if explicit and not inserting:
            raise SqlError(err(544, "Cannot insert explicit value for identity column in table "
                               "'%s' when IDENTITY_INSERT is set to OFF." % table.name, 1))
        if inserting and identity is not None and not explicit:
            raise SqlError(err(545, "Explicit value must be specified for identity column in "
                               "table '%s' either when IDENTITY_INSERT is set to ON or when a "
                               "replication user is inserting into a NOT FOR REPLICATION "
                               "identity column." % table.name, 1))
        if tuples is None:
            res = self.select(session, source, params)
            given = [list(r) for r in res.rows]
            if res.columns is not None and len(res.columns) != len(targets):
                raise SqlError(err(120 if len(res.columns) < len(targets) else 121,
                                   "The select list for the INSERT statement contains %s "
                                   "items than the insert list. The number of SELECT values "
                                   "must match the number of INSERT columns."
                                   % ("fewer" if len(res.columns) < len(targets) else "more"),
                                   1))
        else:
            given = []
            lowered = self.parameters(params)
            for values in tuples:
                if values and len(values) != len(targets):
                    if names is None:
                        raise SqlError(err(213, "Column name or number of supplied values "
                                           "does not match table definition.", 1))
                    raise SqlError(err(110 if len(values) > len(targets) else 109,
                                       "There are %s columns in the INSERT statement than "
                                       "values specified in the VALUES clause. The number of "
                                       "values in the VALUES clause must match the number of "
                                       "columns specified in the INSERT statement."
                                       % ("fewer" if len(values) > len(targets) else "more"),
                                       1))
                ev = Evaluator(params=lowered, now=self.clock)
                given.append([v if v == ("default",) else ev.value(v) for v in values])
        new_rows = []
        for values in given:
            row = {}
            for col, v in zip(targets, values):
                if v == ("default",):
                    if col.identity:
                        raise SqlError(err(544, "Cannot insert explicit value for identity "
                                           "column in table '%s' when IDENTITY_INSERT is set "
                                           "to OFF." % table.name, 1))
                    v = self.default_value(col)
                row[col] = self.assign(db, table, col, v, "INSERT")
            for col in table.columns:
                if col.computed or col in row:
                    continue
                if col.identity:
                    row[col] = self.next_identity(col)
                else:
                    row[col] = self.assign(db, table, col, self.default_value(col), "INSERT")
            if explicit and row[identity] is not None:
                last = identity.last_value
                up = identity.increment > 0
                if last is None or (row[identity] > last if up else row[identity] < last):
                    identity.last_value = row[identity]
            new_rows.append(row)
        self.check_rows(db, table, table.rows + new_rows, new_rows, "INSERT")
        table.rows.extend(new_rows)
        if identity is not None and new_rows:
            session.last_identity = new_rows[-1][identity]
        self.rows_changed(db, table)
        return Result(count=len(new_rows), curcmd=CURCMD["INSERT"])

    @staticmethod
    def read_where(reader, text):
        """The condition of a WHERE clause that ends the statement; None without one. A
        condition with a subquery comes as ("sql", its text), for SQLite to decide."""
        t = reader.p.peek()
        if t is not None and t.is_word("FROM", "JOIN", "INNER", "LEFT", "RIGHT", "CROSS",
                                       "OUTPUT", "OPTION"):
            raise SqlError(not_evaluated(t.value.upper()))
        if not reader.p.word("WHERE"):
            if not reader.p.at_end():
                reader.p.fail()
            return None
        start = reader.p.i
        try:
            cond = reader.disjunction()
        except SqlError as e:
            if e.messages[0] != SUBQUERY:
                raise
            toks = reader.p.toks
            return ("sql", text[toks[start].start - toks[0].start:])
        if not reader.p.at_end():
            reader.p.fail()
        return cond

    @staticmethod
    def parameters(params):
        """Parameter values by name as expressions name them: no @, lower case."""
        return {k.lower().lstrip("@"): v for k, v in params.items()}

    def matching_rows(self, session, table, cond, params):
        """Rows a WHERE condition picks (all without one)."""
        if cond is None:
            return list(table.rows)
        if cond[0] == "sql":
            # The copy in SQLite holds the rows in their order: its rowid counts them.
            place = self.sqlite_name(session.db, table)
            res = self.select(session, "SELECT rowid FROM %s WHERE %s" % (place, cond[1]),
                              params)
            return [table.rows[r[0] - 1] for r in res.rows]
        out = []
        for r in table.rows:
            view = self.row_view(table, r, self.clock)
            if Evaluator(view, params, self.clock).value(cond) is True:
                out.append(r)
        return out

    def update(self, session, p, params):
        p.take()
        if p.peek() is not None and p.peek().is_word("TOP"):
            raise SqlError(not_evaluated("TOP"))
        parts = p.qualified_name()
        p.expect_word("SET")
        reader = ExpressionReader(p.toks)
        reader.p.i = p.i
        sets = []
        while True:
            name = reader.p.name()
            reader.p.expect_op("=")
            sets.append((name, ("default",) if reader.p.word("DEFAULT") else
                         reader.disjunction()))
            if not reader.p.op(","):
                break
        cond = self.read_where(reader, p.text)
        if p.dry:
            return Result()
        db = session.db
        table = self.target_table(db, parts)
        lowered = self.parameters(params)
        targets = []
        for name, expr in sets:
            col = self.written_column(table, name)
            if col.identity:
                raise SqlError(err(8102, "Cannot update identity column '%s'." % col.name, 1))
            targets.append((col, expr))
        chosen = self.matching_rows(session, table, cond, params)
        changes = []
        for r in chosen:
            view = self.row_view(table, r, self.clock)
            ev = Evaluator(view, lowered, self.clock)
            change = {}
            for col, expr in targets:
                v = self.default_value(col) if expr == ("default",) else ev.value(expr)
                change[col] = self.assign(db, table, col, v, "UPDATE")
            changes.append((r, change))
        updated = [dict(r, **{}) for r in chosen]
        for u, (_, change) in zip(updated, changes):
            u.update(change)
        keyed = {id(r): u for r, u in zip(chosen, updated)}
        after = [keyed.get(id(r), r) for r in table.rows]
        self.check_rows(db, table, after, updated, "UPDATE")
        # Keys that rows of other tables reference may not change under them.
        moved = [(r, u) for r, u in zip(chosen, updated) if self.key_moved(table, r, u)]
        plan = []
        self.release_parents(db, table, [r for r, _ in moved], "UPDATE", plan,
                             [u for _, u in moved])
        table.rows[:] = after
        self.apply_plan(db, table, plan)
        return Result(count=len(chosen), curcmd=CURCMD["UPDATE"])

    def key_moved(self, table, before, after):
        for k in table.referenced_by:
            a = self.row_view(table, before)
            b = self.row_view(table, after)
            if any(compared(a[ikey(c)], b[ikey(c)]) != 0 for c in k.ref_columns):
                return True
        return False

    def delete(self, session, p, params):
        p.take()
        p.word("FROM")
        parts = p.qualified_name()
        reader = ExpressionReader(p.toks)
        reader.p.i = p.i
        cond = self.read_where(reader, p.text)
        if p.dry:
            return Result()
        db = session.db
        table = self.target_table(db, parts)
        chosen = self.matching_rows(session, table, cond, params)
        plan = [(r, None) for r in chosen]
        self.release_parents(db, table, chosen, "DELETE", plan)
        self.apply_plan(db, table, plan)
        return Result(count=len(chosen), curcmd=CURCMD["DELETE"])

    def apply_plan(self, db, table, plan):
        """Deletes and changes of rows in this and referencing tables."""
        touched = {table.object_id: table}
        for row, change in plan:
            owner = next(t for t in [table] + [k.table for k in self.all_references(table)]
                         if any(x is row for x in t.rows))
            touched[owner.object_id] = owner
            if change is None:
                owner.rows[:] = [x for x in owner.rows if x is not row]
            else:
                row.update(change)
        for t in touched.values():
            self.rows_changed(db, t)

    def all_references(self, table, seen=None):
        seen = seen if seen is not None else set()
        out = []
        for k in table.referenced_by:
            if id(k) not in seen:
                seen.add(id(k))
                out.append(k)
                out.extend(self.all_references(k.table, seen))
        return out

    def truncate(self, session, p):
        p.take()
        p.expect_word("TABLE")
        parts = p.qualified_name()
        if not p.at_end():
            p.fail()
        if p.dry:
            return Result()
        db = session.db
        table = self.target_table(db, parts)
        if any(k.table is not table for k in table.referenced_by):
            raise SqlError(err(4712, "Cannot truncate table '%s' because it is being "
                               "referenced by a FOREIGN KEY constraint." % table.name, 1))
        table.rows = []
        for c in table.columns:
            if c.identity:
                c.last_value = None
        self.rows_changed(db, table)
        return Result()

    def identity_insert(self, session, p):
        parts = p.qualified_name()
        on = p.expect_word("ON", "OFF").is_word("ON")
        if p.dry:
            return Result()
        db = session.db
        table = db.table(parts)
        if table is None:
            raise SqlError(err(1088, "Cannot find the object \"%s\" because it does not exist "
                               "or you do not have permissions." % ".".join(
                                   x for x in parts if x), 11))
        if not any(c.identity for c in table.columns):
            raise SqlError(err(8106, "Table '%s' does not have the identity property. Cannot "
                               "perform SET operation." % table.name, 1))
        current = session.identity_insert
        if on and current is not None and current != table.object_id:
            other = db.by_id.get(current)
            if other is not None:
                raise SqlError(err(8107, "IDENTITY_INSERT is already ON for table "
                                   "'%s.%s.%s'. Cannot perform SET operation for table '%s'."
                                   % (db.name, other.schema.name, other.name, table.name), 1))
        if on:
            session.identity_insert = table.object_id
        elif current == table.object_id:
            session.identity_insert = None
        return Result()

    def rows_changed(self, db, table):
        table.version += 1
        db.touch(table)

    # ---- rows of a SELECT

    @staticmethod
    def named_tables(db, text):
        """The tables of any schema whose name a statement's text holds, in the order it
        names them."""
        names = dict.fromkeys(ikey(t.value) for t in tokenize(text) if t.is_name)
        return [t for n in names for s in db.schemas.values()
                for t in [db.tables.get((s.schema_id, n))] if t is not None]

    def materialise(self, db, text):
        """Copies the rows of the tables a SELECT names into SQLite: a table of schema dbo
        under its own name, of another schema as "schema.name"."""
        c = db.sql
        for place, (oid, _) in list(db.materialised.items()):
            t = db.by_id.get(oid)
            if t is None or self.sqlite_name(db, t) != place:
                c.execute("DROP TABLE IF EXISTS " + place)
                del db.materialised[place]
        for t in self.named_tables(db, text):
            place = self.sqlite_name(db, t)
            if db.materialised.get(place) == (t.object_id, t.version):
                continue
            c.execute("DROP TABLE IF EXISTS " + place)
            c.execute("CREATE TABLE %s(%s)" % (place, ", ".join(
                '"%s" %s' % (col.name.replace('"', '""'), self.sqlite_type(col))
                for col in t.columns)))
            rows = []
            for r in t.rows:
                view = self.row_view(t, r, self.clock)
                rows.append([self.sqlite_value(view[ikey(col.name)]) for col in t.columns])
            if rows:
                c.executemany("INSERT INTO %s VALUES(%s)" % (place, ",".join(
                    "?" * len(t.columns))), rows)
            db.materialised[place] = (t.object_id, t.version)

    @staticmethod
    def exact_names(db, sql, text):
        """The SQLite text with names of tables, schemas and columns written in another
        case set as they are: SQLite matches names case-insensitively in ASCII only, SQL
        Server in every alphabet."""
        exact = {}
        for t in RowStatements.named_tables(db, text):
            for n in [t.name, t.schema.name] + [c.name for c in t.columns]:
                if not n.isascii():
                    exact[ikey(n)] = n
        if not exact:
            return sql
        out, pos = [], 0
        for tok in tokenize(sql):
            if tok.is_name and not tok.value.isascii():
                real = exact.get(ikey(tok.value))
                if real is not None and real != tok.value:
                    out.append(sql[pos:tok.start])
                    out.append('"%s"' % real.replace('"', '""'))
                    pos = tok.end
        out.append(sql[pos:])
        return "".join(out)

    @staticmethod
    def sqlite_name(db, t):
        """A table of dbo under its own name, of another schema as "schema.name": a name
        without its schema then finds only dbo's table, as on SQL Server."""
        name = t.name if t.schema.schema_id == 1 else t.schema.name + "." + t.name
        return '"%s"' % name.replace('"', '""')

    @staticmethod
    def schema_names(db, sql):
        """The SQLite text with schema.table (and db.schema.table) of a table outside dbo
        written as the one name its copy has."""
        toks = tokenize(sql)
        out, pos, i = [], 0, 0
        while i + 2 < len(toks):
            a, dot, b = toks[i], toks[i + 1], toks[i + 2]
            schema = db.schema(a.value) if a.is_name and dot.is_op(".") and b.is_name else None
            t = db.tables.get((schema.schema_id, ikey(b.value))) if schema else None
            if t is None or schema.schema_id == 1:
                i += 1
                continue
            start = a.start
            if i >= 2 and toks[i - 1].is_op(".") and toks[i - 2].is_name and \
                    ikey(toks[i - 2].value) == ikey(db.name):
                start = toks[i - 2].start
            out.append(sql[pos:start])
            out.append(RowStatements.sqlite_name(db, t))
            pos = b.end
            i += 3
        out.append(sql[pos:])
        return "".join(out)

    @staticmethod
    def sqlite_type(col):
        base = col.type.base
        if base in ("int", "bigint", "smallint", "tinyint", "bit"):
            return "INTEGER"
        if base in ("decimal", "numeric", "money", "smallmoney", "float", "real"):
            return "REAL"
        if base in ("binary", "varbinary", "image", "timestamp"):
            return "BLOB"
        return "TEXT COLLATE TSQL"

    @staticmethod
    def sqlite_value(v):
        return float(v) if isinstance(v, decimal.Decimal) else v

    def table_kinds(self, db, text, bare):
        """The wire type of each result column that shows a column of a table as it is
        (by its name): decimal and money as DECIMALN with the column's precision and
        scale, date and datetime as DATEN and DATETIMN, integers as integers even when
        every value is NULL; None where the value decides."""
        if not bare or not db.materialised:
            return None
        toks = tokenize(text)
        if any(t.is_word("UNION", "EXCEPT", "INTERSECT") for t in toks):
            return None      # the columns of the other SELECTs decide as well
        types = {}
        for t in self.named_tables(db, text):
            for col in t.columns:
                types.setdefault(ikey(col.name), col.type)
        kinds = []
        for b in bare:
            ct = types.get(b) if b is not None else None
            kinds.append(None if ct is None else wire_kind(ct))
        return kinds if any(kinds) else None

    @staticmethod
    def typed_rows(rows, kinds):
        """SQLite's REAL copies of decimals back as decimals of the column's scale; a
        column whose values do not fit its kind (an expression of the same name) loses it."""
        for i, k in enumerate(kinds):
            if k is None:
                continue
            if k.startswith(("decimal:", "int:")) or k == "bit":
                fits = all(v is None or isinstance(v, (int, float)) for v in (r[i] for r in rows))
            else:
                fits = all(v is None or (isinstance(v, str) and ISO_DATE_RE.match(v))
                           for v in (r[i] for r in rows))
            if not fits:
                kinds[i] = None
        at = [(i, int(k.split(":")[2])) for i, k in enumerate(kinds)
              if k is not None and k.startswith("decimal:")]
        if not at:
            return rows
        out = []
        for r in rows:
            r = list(r)
            for i, scale in at:
                if isinstance(r[i], (int, float)):
                    r[i] = decimal.Decimal(repr(r[i])).quantize(
                        decimal.Decimal(1).scaleb(-scale), rounding=decimal.ROUND_HALF_UP)
            out.append(tuple(r))
        return out


def wire_kind(ct):
    base = ct.base
    if base in ("decimal", "numeric"):
        return "decimal:%d:%d" % (ct.precision, ct.scale)
    if base == "money":
        return "decimal:19:4"
    if base == "smallmoney":
        return "decimal:10:4"
    if base in ("date",):
        return "date"
    if base in ("datetime", "smalldatetime"):
        return "datetime"
    if base == "bit":
        return "bit"
    if base in ("int", "bigint", "smallint", "tinyint"):
        return "int:%d" % {"bigint": 8, "int": 4, "smallint": 2, "tinyint": 1}[base]
    return None

"""SELECT translation: T-SQL over the catalog views rewritten as SQLite SQL (TOP,
ORDER BY in the collation's order, + joining strings, @@variables), and the names of
the result's columns as SQL Server gives them."""

import re
from functools import lru_cache

from .errors import RESERVED
from .lexer import tokenize


CATALOG_TABLES = {
    ("sys", "objects"): "sys_objects", ("sys", "all_objects"): "sys_objects",
    ("sys", "columns"): "sys_columns", ("sys", "all_columns"): "sys_columns",
    ("sys", "identity_columns"): "sys_identity_columns",
    ("sys", "computed_columns"): "sys_computed_columns",
    ("information_schema", "check_constraints"): "isc_check_constraints",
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
                    "@@TRANCOUNT": "trancount()", "@@IDENTITY": "scope_identity()",
                    "@@ROWCOUNT": "last_rowcount()", "@@ERROR": "last_error()",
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


def select_list(sql):
    """The tokens of a SELECT and the token positions of each item of its (first)
    select list; None when it has none."""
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
    return toks, split_at_commas(toks, depths, first, end)


@lru_cache(maxsize=4096)
def result_names(sql):
    """Names SQL Server gives the columns of a SELECT: the alias, else the column's own
    name, else none for an expression. None when the list holds a *."""
    listed = select_list(sql)
    if listed is None:
        return None
    toks, items = listed
    names = []
    for item in items:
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


# Columns of the catalog views that SQL Server types sql_variant.
VARIANT_COLUMNS = {"sys_identity_columns": {"seed_value", "increment_value", "last_value"},
                   "sys_extended_properties": {"value"}}


@lru_cache(maxsize=4096)
def bare_columns(sql, count):
    """Per result column of a SELECT, the name of the column it shows when it shows one
    as it is (a bare, maybe qualified, reference), else None; "star" for a list of *."""
    listed = select_list(sql)
    if listed is None:
        return None
    toks, items = listed
    out = []
    for item in items:
        if toks[item[-1]].is_op("*"):
            return "star" if len(item) <= 3 and len(items) == 1 else None
        if len(item) > 2 and toks[item[-2]].is_word("AS"):
            item = item[:-2]
        elif len(item) > 1 and toks[item[-1]].is_name and not toks[item[-2]].is_op("."):
            item = item[:-1]
        bare = all(toks[i].is_name or toks[i].is_op(".") for i in item)
        out.append(toks[item[-1]].value.lower() if bare else None)
    return out if len(out) == count else None


TABLE_HINT_RE = re.compile(r"\bWITH\s*\(\s*(?:NOLOCK|HOLDLOCK|TABLOCKX?|UPDLOCK|ROWLOCK|"
                           r"PAGLOCK|READPAST|READUNCOMMITTED|READCOMMITTED|SERIALIZABLE|"
                           r"REPEATABLEREAD|XLOCK)(?:\s*,?\s*(?:NOLOCK|HOLDLOCK|TABLOCKX?|"
                           r"UPDLOCK|ROWLOCK|PAGLOCK|READPAST|READUNCOMMITTED|READCOMMITTED|"
                           r"SERIALIZABLE|REPEATABLEREAD|XLOCK))*\s*\)", re.I)


def convert_as_cast(sql):
    """CONVERT(type, value[, style]) as CAST(value AS type), which SQLite knows."""
    while True:
        toks = tokenize(sql)
        at = next((i for i, t in enumerate(toks) if t.is_word("CONVERT") and i + 1 < len(toks)
                   and toks[i + 1].is_op("(")), None)
        if at is None:
            return sql
        depth, commas, close = 0, [], None
        for j in range(at + 1, len(toks)):
            t = toks[j]
            if t.is_op("("):
                depth += 1
            elif t.is_op(")"):
                depth -= 1
                if depth == 0:
                    close = j
                    break
            elif t.is_op(",") and depth == 1:
                commas.append(j)
        if close is None or not commas:
            return sql
        type_text = sql[toks[at + 2].start:toks[commas[0] - 1].end]
        value_end = commas[1] - 1 if len(commas) > 1 else close - 1
        value = sql[toks[commas[0] + 1].start:toks[value_end].end]
        sql = (sql[:toks[at].start] + "CAST(" + value + " AS " + type_text + ")" +
               sql[toks[close].end:])


@lru_cache(maxsize=4096)
def translate_select(sql):
    """Returns (sqlite text, parameter names in order of appearance, mentions sys.databases)."""
    sql = OUTER_FILTER_RE.sub(r"= (\1) AND \2", sql)
    sql = convert_as_cast(TABLE_HINT_RE.sub(" ", sql))   # locks mean nothing here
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

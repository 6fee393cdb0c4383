"""SQL Server's data types: the system types with their ids and sizes, a column's
type as written (ColType, parse_type) and alias types made by CREATE TYPE ... FROM."""

from .errors import SqlError, err, syntax_error, syntax_error_at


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


class AliasType:
    def __init__(self, name, user_type_id, base, nullable, schema):
        self.name, self.user_type_id, self.base, self.nullable = name, user_type_id, base, nullable
        self.schema = schema

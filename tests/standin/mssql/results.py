"""What a statement answers: Result (columns, rows, row count, messages) and the
TDS type each result column is sent as."""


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


KIND_OF_TYPE = {int: "int", bool: "int", float: "float", bytes: "bytes", bytearray: "bytes"}


def column_kinds(names, rows):
    """The wire kind of each result column, from the Python types of its values; a column
    of values of several kinds (a UNION of text and numbers) goes as text."""
    columns = list(zip(*rows)) if rows else [()] * len(names)
    kinds = []
    for name, values in zip(names, columns):
        seen = {KIND_OF_TYPE.get(t, "str") for t in set(map(type, values)) if t is not type(None)}
        if not seen:
            kind = "int" if name.lower() in INT_COLUMNS else "str"
        elif len(seen) == 1:
            kind = seen.pop()
        else:
            kind = "float" if seen == {"int", "float"} else "str"
        kinds.append(kind)
    return list(zip(names, kinds))

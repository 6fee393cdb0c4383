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


def column_kinds(names, rows):
    kinds = []
    for i, name in enumerate(names):
        kind = None
        for r in rows:
            v = r[i]
            if v is not None:
                seen = ("int" if isinstance(v, int) else "float" if isinstance(v, float)
                        else "bytes" if isinstance(v, (bytes, bytearray)) else "str")
                if kind is None or kind == seen or {kind, seen} == {"int", "float"}:
                    kind = "float" if {kind, seen} == {"int", "float"} else seen
                else:
                    kind = "str"     # values of several kinds: each sent as text
                    break
        if kind is None:
            kind = "int" if name.lower() in INT_COLUMNS else "str"
        kinds.append(kind)
    return list(zip(names, kinds))

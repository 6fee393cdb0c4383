"""The catalog of one database: schemas, tables with their columns and indexes,
constraints and modules (views, procedures, functions, triggers), name lookup as SQL
Server resolves names, and CatalogRows, which materialises the catalog views (sys.*,
INFORMATION_SCHEMA.*) as SQLite tables for SELECT."""

import sqlite3

from .datatypes import FIRST_ALIAS_TYPE_ID, SYSTEM_TYPES, TEXT_TYPES
from .collation import ikey
from .functions import install_functions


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
                 "definition", "text", "default", "seed", "increment", "identity_nfr",
                 "declared_null", "persisted", "not_null", "last_value", "with_values")

    def __init__(self, name, ctype, nullable, column_id, identity=False):
        self.name, self.type, self.nullable = name, ctype, nullable
        self.column_id, self.identity = column_id, identity
        self.seed = self.increment = 1      # of an identity column
        self.identity_nfr = False
        self.declared_null = False          # NULL written on an identity column
        self.last_value = None              # the identity value last given to a row
        self.computed = False
        self.definition = None     # tokens, then text, of a computed column
        self.text = None
        self.persisted = False
        self.not_null = False      # PERSISTED NOT NULL
        self.default = None        # its DEFAULT constraint
        self.with_values = False   # ADD ... DEFAULT ... WITH VALUES: rows take the default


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
        self.rows = []               # {Column: value}, computed columns left out
        self.version = 0             # counts changes of the rows, for their copy in SQLite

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
        self.expression = None          # its tokens as written
        self.used_columns = None        # columns a CHECK names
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
        self.materialised = {}  # SQLite name -> (table id, version) of copied table rows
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

    # The columns of sys.columns, which sys.identity_columns and sys.computed_columns have too.
    COLUMN_COLUMNS = """object_id INT, name TEXT COLLATE TSQL, column_id INT,
            system_type_id INT, user_type_id INT, max_length INT, precision INT, scale INT,
            collation_name TEXT COLLATE TSQL, is_nullable INT, is_ansi_padded INT,
            is_rowguidcol INT, is_identity INT, is_computed INT, is_filestream INT,
            is_replicated INT, is_non_sql_subscribed INT, is_merge_published INT,
            is_dts_replicated INT, is_xml_document INT, xml_collection_id INT,
            default_object_id INT, rule_object_id INT, is_sparse INT, is_column_set INT,"""

    def _create_catalog(self):
        c = self.sql
        c.executescript("""
        CREATE TABLE sys_objects(name TEXT COLLATE TSQL, object_id INTEGER PRIMARY KEY,
            principal_id INT, schema_id INT, parent_object_id INT, type TEXT COLLATE TSQL,
            type_desc TEXT COLLATE TSQL, create_date TEXT, modify_date TEXT,
            is_ms_shipped INT, is_published INT, is_schema_published INT);
        CREATE INDEX sys_objects_parent ON sys_objects(parent_object_id);
        CREATE INDEX sys_objects_schema ON sys_objects(schema_id);
        CREATE TABLE sys_columns({columns}
            PRIMARY KEY(object_id, column_id)) WITHOUT ROWID;
        CREATE TABLE sys_identity_columns({columns}
            seed_value INT, increment_value INT, last_value INT,
            is_not_for_replication INT);
        CREATE TABLE sys_computed_columns({columns}
            definition TEXT, uses_database_collation INT, is_persisted INT);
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
        CREATE VIEW isc_check_constraints AS SELECT db_name() AS CONSTRAINT_CATALOG,
            s.name AS CONSTRAINT_SCHEMA, k.name AS CONSTRAINT_NAME,
            k.definition AS CHECK_CLAUSE FROM sys_check_constraints k
            JOIN sys_schemas s ON s.schema_id = k.schema_id;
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
            CASE WHEN t.name IN ('char', 'varchar', 'binary', 'varbinary', 'nchar',
                                 'nvarchar') THEN c.max_length END AS CHARACTER_OCTET_LENGTH,
            CASE WHEN t.name IN ('decimal', 'numeric', 'int', 'smallint', 'tinyint',
                                 'bigint', 'money', 'smallmoney', 'float', 'real')
                 THEN c.precision END AS NUMERIC_PRECISION,
            CASE WHEN t.name IN ('float', 'real') THEN 2
                 WHEN t.name IN ('decimal', 'numeric', 'int', 'smallint', 'tinyint',
                                 'bigint', 'money', 'smallmoney') THEN 10 END
            AS NUMERIC_PRECISION_RADIX,
            CASE WHEN t.name IN ('decimal', 'numeric', 'int', 'smallint', 'tinyint',
                                 'bigint', 'money', 'smallmoney') THEN c.scale END
            AS NUMERIC_SCALE,
            CASE WHEN t.name IN ('date', 'datetime', 'smalldatetime', 'datetime2', 'time',
                                 'datetimeoffset') THEN c.scale END AS DATETIME_PRECISION,
            NULL AS CHARACTER_SET_CATALOG, NULL AS CHARACTER_SET_SCHEMA,
            CASE WHEN t.name IN ('nchar', 'nvarchar', 'ntext') THEN 'UNICODE'
                 WHEN t.name IN ('char', 'varchar', 'text') THEN
                     CASE WHEN c.collation_name LIKE 'Cyrillic%' THEN 'cp1251' ELSE 'iso_1' END
                 END AS CHARACTER_SET_NAME,
            NULL AS COLLATION_CATALOG, NULL AS COLLATION_SCHEMA,
            c.collation_name AS COLLATION_NAME,
            CASE WHEN u.is_user_defined = 1 THEN db_name() END AS DOMAIN_CATALOG,
            CASE WHEN u.is_user_defined = 1 THEN schema_name(u.schema_id) END AS DOMAIN_SCHEMA,
            CASE WHEN u.is_user_defined = 1 THEN u.name END AS DOMAIN_NAME
            FROM sys_columns c JOIN sys_objects o ON o.object_id = c.object_id
            JOIN sys_schemas s ON s.schema_id = o.schema_id
            LEFT JOIN sys_default_constraints d ON d.object_id = c.default_object_id
            JOIN sys_types t ON t.user_type_id = c.system_type_id
            JOIN sys_types u ON u.user_type_id = c.user_type_id WHERE o.type = 'U';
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
        """.replace("{columns}", self.COLUMN_COLUMNS))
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
        ("sys_identity_columns", "object_id = :id"),
        ("sys_computed_columns", "object_id = :id"),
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

    TABLES = ("sys_objects", "sys_types", "sys_columns", "sys_identity_columns",
              "sys_computed_columns", "sys_foreign_keys",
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
            row = (t.object_id, c.name, c.column_id, ct.system_type_id, ct.user_type_id,
                   ct.max_length, ct.precision, ct.scale,
                   coll if ct.base in TEXT_TYPES else None, 1 if c.nullable else 0,
                   1, 0, 1 if c.identity else 0, 1 if c.computed else 0, 0, 0, 0, 0, 0, 0, 0,
                   c.default.object_id if c.default else 0, 0, 0, 0)
            self.rows["sys_columns"].append(row)
            if c.identity:
                self.rows["sys_identity_columns"].append(row + (
                    c.seed, c.increment, c.last_value, 1 if c.identity_nfr else 0))
            if c.computed:
                self.rows["sys_computed_columns"].append(row + (
                    c.definition, 1 if ct.base in TEXT_TYPES else 0, 1 if c.persisted else 0))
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
            for name in (k.used_columns if k.used_columns is not None else k.columns):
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

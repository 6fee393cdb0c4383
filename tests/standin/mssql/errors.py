"""SQL Server's errors as the stand-in raises them: SqlError carrying number, state,
class and text, the keywords SQL Server reserves, and the refusals many statements share
(syntax errors 102/156, names over 128 characters, unknown schemas)."""


class SqlError(Exception):
    """One or more server messages that end a statement."""

    def __init__(self, *messages):
        super().__init__(messages[0][2] if messages else "")
        self.messages = list(messages)   # (number, state, class, text)


def err(number, text, state=1, cls=16):
    return (number, state, cls, text)


# Errors found while a batch is compiled: nothing more of the batch runs.
COMPILE_ERRORS = {102, 103, 111, 156}

# The reserved keywords of Transact-SQL: a bare identifier may not be one of them.
RESERVED = frozenset("""
ADD ALL ALTER AND ANY AS ASC AUTHORIZATION BACKUP BEGIN BETWEEN BREAK BROWSE BULK BY CASCADE
CASE CHECK CHECKPOINT CLOSE CLUSTERED COALESCE COLLATE COLUMN COMMIT COMPUTE CONSTRAINT
CONTAINS CONTAINSTABLE CONTINUE CONVERT CREATE CROSS CURRENT CURRENT_DATE CURRENT_TIME
CURRENT_TIMESTAMP CURRENT_USER CURSOR DATABASE DBCC DEALLOCATE DECLARE DEFAULT DELETE DENY DESC
DISK DISTINCT DISTRIBUTED DOUBLE DROP DUMP ELSE END ERRLVL ESCAPE EXCEPT EXEC EXECUTE EXISTS
EXIT EXTERNAL FETCH FILE FILLFACTOR FOR FOREIGN FREETEXT FREETEXTTABLE FROM FULL FUNCTION GOTO
GRANT GROUP HAVING HOLDLOCK IDENTITY IDENTITY_INSERT IDENTITYCOL IF IN INDEX INNER INSERT
INTERSECT INTO IS JOIN KEY KILL LEFT LIKE LINENO LOAD MERGE NATIONAL NOCHECK NONCLUSTERED NOT
NULL NULLIF OF OFF OFFSETS ON OPEN OPENDATASOURCE OPENQUERY OPENROWSET OPENXML OPTION OR ORDER
OUTER OVER PERCENT PIVOT PLAN PRECISION PRIMARY PRINT PROC PROCEDURE PUBLIC RAISERROR READ
READTEXT RECONFIGURE REFERENCES REPLICATION RESTORE RESTRICT RETURN REVERT REVOKE RIGHT ROLLBACK
ROWCOUNT ROWGUIDCOL RULE SAVE SCHEMA SECURITYAUDIT SELECT SEMANTICKEYPHRASETABLE
SEMANTICSIMILARITYDETAILSTABLE SEMANTICSIMILARITYTABLE SESSION_USER SET SETUSER SHUTDOWN SOME
STATISTICS SYSTEM_USER TABLE TABLESAMPLE TEXTSIZE THEN TO TOP TRAN TRANSACTION TRIGGER TRUNCATE
TRY_CONVERT TSEQUAL UNION UNIQUE UNPIVOT UPDATE UPDATETEXT USE USER VALUES VARYING VIEW WAITFOR
WHEN WHERE WHILE WITH WRITETEXT
""".split())

MAX_IDENTIFIER = 128


def syntax_error(near):
    return SqlError(err(102, "Incorrect syntax near '%s'." % near, 1, 15))


def syntax_error_at(tok):
    """SQL Server names a reserved keyword as such where the syntax breaks on it."""
    if tok is not None and tok.kind == "word" and tok.value.upper() in RESERVED:
        return SqlError(err(156, "Incorrect syntax near the keyword '%s'." % tok.raw, 1, 15))
    return syntax_error(tok.raw if tok is not None else "")


TERMINATED = err(3621, "The statement has been terminated.", 0, 0)
CONSTRAINT_FAILED = err(1750, "Could not create constraint or index. See previous errors.", 0)


def missing_schema(name):
    return SqlError(err(2760, "The specified schema name \"%s\" either does not exist or you "
                        "do not have permission to use it." % name))

"""The SQL Server stand-in of the tests, by part (standin.py beside it is its command line):

errors     SqlError, reserved words, the refusals many statements share
lexer      tokens, statements, GO batches, Parser
datatypes  system and alias types
expressions CHECK, DEFAULT and computed expressions: stored form, type, columns named
catalog    a database's schemas, tables, constraints, modules; the catalog views
collation  name keys, the Windows collations' order, LIKE
functions  the T-SQL functions SELECT calls, the session running on this thread
selects    T-SQL SELECT rewritten for SQLite
results    a statement's answer
server     the server's state, batches, EXEC, SELECT, system procedures
ddl        CREATE / DROP / ALTER, sp_rename (mixed into Server)
rows       INSERT / UPDATE / DELETE and the checks of rows (mixed into Server)
values     conversion to column types, evaluation over a row
tds        TDS tokens and the decoding of RPC parameters
session    a connection: packets, pre-login and login, batches, RPC, transactions
control    the control channel of the tests
"""

#!/usr/bin/env python3
"""A small Microsoft SQL Server for the tests: TDS 7.4 on loopback.

It answers what FreeTDS's ODBC driver sends (pre-login, login, SQL batches,
RPC calls for prepared statements and server cursors, transaction requests,
attention) and keeps a catalog per database that behaves as SQL Server's does
where a client can tell: names compare case-insensitively, tables and
constraints share one namespace, foreign keys are checked, errors carry SQL
Server's numbers and words. SELECT statements run over the catalog views,
materialised as SQLite tables.

This file is the command line; the server is the package mssql/ beside it
(README.md says which of its files holds what).

Start:  standin.py --port 0 [--user NAME --password PW]... [--seed FILE.sql]
It prints "PORT <n>" and "CONTROL <m>" on stdout. The control port takes one
JSON object per line and answers one JSON line (see mssql/control.py).
"""

import argparse
import os
import sys
import threading
import time

from mssql.server import Server
from mssql.tds import COLLATIONS
from mssql.session import Handler, Session, TdsServer
from mssql.control import ControlHandler, ControlServer


def watch_parent():
    """Ends the server when its parent goes, so that a test that crashed leaves no
    server behind holding its output open."""
    parent = os.getppid()

    def watch():
        while os.getppid() == parent:
            time.sleep(0.5)
        os._exit(0)

    threading.Thread(target=watch, daemon=True).start()


def main(argv=None):
    ap = argparse.ArgumentParser(description="SQL Server stand-in for the tests (TDS 7.4)")
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=0, help="0 picks a free port")
    ap.add_argument("--control-port", type=int, default=0)
    ap.add_argument("--user", action="append", help="login name (repeatable)")
    ap.add_argument("--password", action="append", help="password of the --user at the same "
                    "position")
    ap.add_argument("--collation", default="Cyrillic_General_CI_AS",
                    choices=sorted(COLLATIONS))
    ap.add_argument("--seed", action="append", help="T-SQL file run at start (repeatable)")
    ap.add_argument("--log", help="file that receives every SQL text, one JSON line each")
    ap.add_argument("--close-after", type=int, help="drop the connection that sends the "
                    "message after the first N client messages (once)")
    ap.add_argument("--stall-after", type=int, help="answer nothing after N client messages")
    ap.add_argument("--stall-seconds", type=float, help="close a stalled connection after "
                    "this many seconds (default: never)")
    ap.add_argument("--refuse-logins", action="store_true",
                    help="close every connection at once")
    ap.add_argument("--force-encryption", action="store_true",
                    help="demand encryption at pre-login, as a server with Force Encryption "
                    "set does; the connection then closes, as TLS is not spoken")
    ap.add_argument("--exit-with-parent", action="store_true",
                    help="exit when the process that started the server ends")
    args = ap.parse_args(argv)
    if args.exit_with_parent:
        watch_parent()
    if args.user and (not args.password or len(args.password) != len(args.user)):
        ap.error("give one --password per --user")

    state = Server(args)
    for path in args.seed or []:
        with open(path, encoding="utf-8-sig") as f:
            text = f.read()
        s = Session(state, 0)
        for first_line, res in state.execute_script(s, text):
            for m in res.messages:
                print("seed %s: batch at line %d: error %d at line %d: %s"
                      % (path, first_line, m[0], res.line, m[3]), file=sys.stderr)

    tds = TdsServer((args.host, args.port), Handler)
    tds.state = state
    ctl = ControlServer((args.host, args.control_port), ControlHandler)
    ctl.state = state
    threading.Thread(target=ctl.serve_forever, daemon=True).start()
    print("PORT %d" % tds.server_address[1], flush=True)
    print("CONTROL %d" % ctl.server_address[1], flush=True)
    try:
        tds.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()

"""The control channel the tests use to look at and steer the server: one JSON object
per line in, one JSON answer per line out."""

import json
import socketserver

from .session import Session


# Control channel: one JSON object per line, one JSON answer per line.
#   {"cmd": "databases"}
#   {"cmd": "tables", "db": "X"}
#   {"cmd": "columns", "db": "X", "table": "T"}
#   {"cmd": "constraints", "db": "X" [, "table": "T"]}
#   {"cmd": "exec", "db": "X", "sql": "..."}          runs T-SQL split at GO lines as
#        sqlcmd does; returns its errors (number, message, line in the script), PRINT
#        texts and rows
#   {"cmd": "fault", "close_after": N|null, "stall_after": N|null, "stall_seconds": S|null,
#    "refuse_logins": bool, "force_encryption": bool}
#        N counts client messages from now on; omitted keys stay as they are.
#        close_after drops one connection, then clears itself; stall_after holds every
#        connection that sends a message past N until it is cleared; stall_seconds closes
#        a stalled connection after S seconds.
#   {"cmd": "stats"}                                   requests counted so far
#   {"cmd": "statements" [, "since": K]}               SQL texts received


class ControlHandler(socketserver.StreamRequestHandler):
    def handle(self):
        st = self.server.state
        for line in self.rfile:
            line = line.strip()
            if not line:
                continue
            try:
                req = json.loads(line.decode("utf-8"))
                with st.lock:
                    answer = control(st, req)
                answer["ok"] = True
            except Exception as e:   # every failure goes back to the asking test
                answer = {"ok": False, "error": str(e)}
            self.wfile.write((json.dumps(answer, ensure_ascii=False, default=str) + "\n").encode("utf-8"))
            self.wfile.flush()


def control(st, req):
    cmd = req.get("cmd")
    if cmd == "databases":
        return {"databases": [d.name for d in st.databases.values()]}
    if cmd == "tables":
        return {"tables": st.describe_tables(req["db"])}
    if cmd == "columns":
        return {"columns": st.describe_columns(req["db"], req["table"])}
    if cmd == "constraints":
        return {"constraints": st.describe_constraints(req["db"], req.get("table"))}
    if cmd == "exec":
        s = Session(st, 0)
        db = st.database(req.get("db", "master"))
        if db is None:
            raise KeyError("no database %s" % req.get("db"))
        s.db = db
        results = [res for _, res in st.execute_script(s, req["sql"])]
        return {"errors": [{"number": m[0], "message": m[3], "line": r.line}
                           for r in results for m in r.messages],
                "infos": [m[3] for r in results for m in r.infos],
                "rows": [[list(r) for r in res.rows] for res in results
                         if res.rows is not None]}
    if cmd == "fault":
        if "close_after" in req:
            n = req["close_after"]
            st.close_at = None if n is None else st.requests + int(n)
        if "stall_after" in req:
            n = req["stall_after"]
            st.stall_at = None if n is None else st.requests + int(n)
        if "stall_seconds" in req:
            n = req["stall_seconds"]
            st.stall_seconds = None if n is None else float(n)
        if "refuse_logins" in req:
            st.refuse_logins = bool(req["refuse_logins"])
        if "force_encryption" in req:
            st.force_encryption = bool(req["force_encryption"])
        return {"requests": st.requests}
    if cmd == "stats":
        return {"requests": st.requests, "statements": len(st.statements)}
    if cmd == "statements":
        since = int(req.get("since", 0))
        return {"statements": st.statements[since:]}
    raise ValueError("unknown command %r" % cmd)


class ControlServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

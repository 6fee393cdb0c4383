"""Protocol and login: one Session per TCP connection (database, cursors, prepared
statements) and Handler, which reads TDS packets, answers pre-login and login, SQL
batches, RPC calls (sp_executesql, sp_prepare, server cursors), transaction requests and
attention."""

import re
import socket
import socketserver
import struct

from .errors import SqlError, err
from .lexer import tokenize
from .functions import CURRENT
from .tds import (COLLATIONS, DONE_ATTN, DONE_COUNT, DONE_ERROR, DONE_MORE, Encoder,
    PKT_ATTENTION, PKT_BATCH, PKT_LOGIN7, PKT_PRELOGIN, PKT_REPLY, PKT_RPC, PKT_TM, Param,
    Reader, TOK_DONE, TOK_DONEINPROC, TOK_DONEPROC, TOK_ERROR, TOK_INFO, TOK_LOGINACK,
    TOK_RETURNSTATUS, TOK_RETURNVALUE, b_varchar, decode_param_value, encode_return_value,
    read_type_info, tok_done, tok_envchange, tok_message)


class Cursor:
    def __init__(self, columns, rows):
        self.columns, self.rows = columns, rows
        self.pos = 0          # first row of the current fetch block, 1-based; 0 = before
        self.block = 0        # rows in the current block


class Session:
    def __init__(self, server, conn_id):
        self.server = server
        self.conn_id = conn_id
        self.db = server.database("master")
        self.user = None
        self.prepared = {}        # handle -> (sql, parameter names)
        self.next_handle = 1
        self.cursors = {}         # cursor id -> Cursor
        self.next_cursor = 180150003
        self.encoder = Encoder(COLLATIONS[server.collation])
        self.packet_size = 4096
        self.tds_version = 0x74000004
        self.identity_insert = None   # id of the table SET IDENTITY_INSERT is ON for
        self.transaction_depth = 0    # @@TRANCOUNT
        self.last_identity = None     # SCOPE_IDENTITY(), @@IDENTITY
        self.last_error = 0           # @@ERROR: the number of the last statement's error
        self.last_rowcount = 0        # @@ROWCOUNT
        self.xact_abort = False       # SET XACT_ABORT
        self.snapshot = None          # (database, its copy at BEGIN TRANSACTION)

    def switch_database(self, db):
        old = self.db.name
        self.db = db
        return tok_envchange(1, db.name, old)


class TokenStream:
    """Tokens of one answer; DONE-family tokens are kept apart so that every one of them
    but the last can be given DONE_MORE."""

    def __init__(self):
        self.items = []   # (is_done, bytearray)

    def add(self, b):
        self.items.append((False, b))

    def done(self, kind, status, curcmd=0, count=0):
        self.items.append((True, bytearray(tok_done(kind, status, curcmd, count))))

    def bytes(self):
        last = len(self.items) - 1
        out = []
        for i, (is_done, b) in enumerate(self.items):
            if is_done and i != last:
                b[1] |= DONE_MORE
            out.append(bytes(b))
        return b"".join(out)


PROC_NAMES = {1: "sp_cursor", 2: "sp_cursoropen", 3: "sp_cursorprepare",
              4: "sp_cursorexecute", 5: "sp_cursorprepexec", 6: "sp_cursorunprepare",
              7: "sp_cursorfetch", 8: "sp_cursoroption", 9: "sp_cursorclose",
              10: "sp_executesql", 11: "sp_prepare", 12: "sp_execute", 13: "sp_prepexec",
              14: "sp_prepexecrpc", 15: "sp_unprepare"}


def param_names_from_definition(defn):
    """'@P1 varchar(80),@P2 int' -> ['P1', 'P2']"""
    if not defn:
        return []
    return [m.group(1) for m in re.finditer(r"@([\w$#@]+)\s+[^,(]+(?:\([^)]*\))?", defn)]


class Handler(socketserver.BaseRequestHandler):
    conn_counter = 0

    def setup(self):
        self.server_state = self.server.state
        with self.server_state.lock:
            Handler.conn_counter += 1
            self.conn_id = Handler.conn_counter
        self.session = Session(self.server_state, self.conn_id)
        self.sock = self.request
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.buffer = b""
        self.packet_no = 0
        self.logged_in = False

    # ---- packets

    def recv_exact(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("client closed")
            self.buffer += chunk
        b, self.buffer = self.buffer[:n], self.buffer[n:]
        return b

    def read_message(self):
        payload, mtype = [], None
        while True:
            header = self.recv_exact(8)
            ptype, status, length = header[0], header[1], struct.unpack(">H", header[2:4])[0]
            if length < 8:
                raise ConnectionError("bad packet length")
            body = self.recv_exact(length - 8)
            if mtype is None:
                mtype = ptype
            payload.append(body)
            if status & 0x01:
                return mtype, b"".join(payload), status

    def send_message(self, data, ptype=PKT_REPLY):
        size = max(512, self.session.packet_size) - 8
        out = []
        pos = 0
        while True:
            chunk = data[pos:pos + size]
            pos += size
            last = pos >= len(data)
            self.packet_no = (self.packet_no + 1) & 0xFF
            out.append(struct.pack(">BBHHBB", ptype, 0x01 if last else 0x00, len(chunk) + 8,
                                   0 if not self.logged_in else self.session_spid,
                                   self.packet_no, 0) + chunk)
            if last:
                break
        self.sock.sendall(b"".join(out))

    # ---- main loop

    def handle(self):
        st = self.server_state
        if st.refuse_logins:
            return
        self.session_spid = st.new_spid()
        try:
            while True:
                mtype, payload, status = self.read_message()
                if mtype == PKT_ATTENTION:
                    if not self.stalled:
                        self.send_message(tok_done(TOK_DONE, DONE_ATTN))
                    continue
                fault = st.count_request()
                if fault == "close":
                    return
                if fault == "stall" or self.stalled:
                    if not self.stalled and st.stall_seconds is not None:
                        # The stalled connection dies after a while, as a broken
                        # network path does; without it the client waits for ever.
                        self.sock.settimeout(st.stall_seconds)
                    self.stalled = True
                    continue
                if self.encryption_demanded:
                    # Whatever comes after a demand for encryption (the client's TLS
                    # handshake, or a login in the clear) cannot be answered.
                    return
                if mtype == PKT_PRELOGIN:
                    self.encryption_demanded = st.force_encryption
                    self.send_message(self.prelogin_reply(payload))
                elif mtype == PKT_LOGIN7:
                    reply, ok = self.login(payload)
                    self.send_message(reply)
                    if not ok:
                        return
                elif not self.logged_in:
                    return
                elif mtype == PKT_BATCH:
                    self.send_message(self.batch(payload))
                elif mtype == PKT_RPC:
                    self.send_message(self.rpc(payload))
                elif mtype == PKT_TM:
                    self.send_message(self.transaction(payload))
                else:
                    return
        except (ConnectionError, OSError):
            pass
        finally:
            CURRENT.session = None

    stalled = False
    encryption_demanded = False

    # ---- pre-login and login

    def prelogin_reply(self, payload):
        # Encryption: not supported, or demanded as by a server with Force Encryption set.
        encryption = b"\x03" if self.encryption_demanded else b"\x02"
        options = [(0x00, bytes([15, 0, 0x07, 0xD0, 0, 0])),   # version 15.0.2000
                   (0x01, encryption),
                   (0x02, b"\x00"),                             # instance ok
                   (0x03, b""),                                 # thread id
                   (0x04, b"\x00")]                             # no MARS
        head_len = 5 * len(options) + 1
        head, body = b"", b""
        for token, data in options:
            head += struct.pack(">BHH", token, head_len + len(body), len(data))
            body += data
        return head + b"\xff" + body

    def login(self, payload):
        st = self.server_state
        r = Reader(payload)
        fixed = struct.unpack("<IIIIII", payload[0:24])
        self.session.tds_version = struct.unpack("<I", payload[4:8])[0]
        requested_size = fixed[2]

        def field(off):
            ib, cch = struct.unpack("<HH", payload[off:off + 4])
            return payload[ib:ib + cch * 2]

        user = field(40).decode("utf-16le")
        raw_pw = field(44)
        password = bytes(((b ^ 0xA5) >> 4) | (((b ^ 0xA5) & 0x0F) << 4)
                         for b in raw_pw).decode("utf-16le")
        app = field(48).decode("utf-16le")
        database = field(68).decode("utf-16le")
        del r
        st.log(self.conn_id, "login", "LOGIN user=%s app=%s database=%s" % (user, app,
                                                                           database))
        out = TokenStream()
        expected = st.logins.get(user.casefold())
        if expected is None or expected != password:
            out.add(tok_message(TOK_ERROR, 18456, 1, 14, "Login failed for user '%s'." % user))
            out.done(TOK_DONE, DONE_ERROR)
            return out.bytes(), False
        with st.lock:
            db = st.database(database) if database else st.database("master")
        if db is None:
            out.add(tok_message(TOK_ERROR, 4060, 1, 11, "Cannot open database \"%s\" requested "
                                "by the login. The login failed." % database))
            out.add(tok_message(TOK_ERROR, 18456, 1, 14, "Login failed for user '%s'." % user))
            out.done(TOK_DONE, DONE_ERROR)
            return out.bytes(), False
        self.session.user = user
        self.session.packet_size = requested_size if 512 <= requested_size <= 32767 else 4096
        out.add(tok_envchange(1, db.name, "master"))
        out.add(tok_message(TOK_INFO, 5701, 2, 0, "Changed database context to '%s'."
                            % db.name))
        self.session.db = db
        coll = COLLATIONS[st.collation]
        out.add(tok_envchange(7, coll, b""))
        out.add(tok_envchange(2, "us_english", ""))
        out.add(tok_message(TOK_INFO, 5703, 1, 0, "Changed language setting to us_english."))
        tds = min(self.session.tds_version, 0x74000004)
        ack = (bytes([1]) + struct.pack(">I", tds) + b_varchar("Microsoft SQL Server")
               + bytes([15, 0, 0x07, 0xD0]))
        out.add(struct.pack("<BH", TOK_LOGINACK, len(ack)) + ack)
        out.add(tok_envchange(4, str(self.session.packet_size), "4096"))
        out.done(TOK_DONE, 0)
        self.logged_in = True
        return out.bytes(), True

    # ---- SQL batch

    @staticmethod
    def skip_all_headers(payload):
        if len(payload) >= 4:
            total = struct.unpack("<I", payload[0:4])[0]
            if 4 <= total <= len(payload) and total in (22, 18, 26) or (
                    total >= 4 and total <= len(payload) and
                    struct.unpack("<I", payload[4:8])[0] <= total):
                return total
        return 0

    def batch(self, payload):
        st = self.server_state
        text = payload[self.skip_all_headers(payload):].decode("utf-16le", "replace")
        st.log(self.conn_id, "batch", text)
        results = st.execute(self.session, text)
        out = TokenStream()
        for res in results:
            self.emit_result(out, res, TOK_DONE)
        if not results:
            out.done(TOK_DONE, 0)
        return out.bytes()

    def emit_result(self, out, res, done_kind):
        enc = self.session.encoder
        for e in res.envchanges:
            out.add(e)
        for m in res.infos:
            out.add(tok_message(TOK_INFO, *m))
        if res.failed:
            for m in res.messages:
                # "The statement has been terminated." comes as an informational message.
                out.add(tok_message(TOK_INFO if m[2] <= 10 else TOK_ERROR, *m, line=res.line))
            out.done(done_kind, DONE_ERROR)
            return
        if res.columns is not None:
            out.add(enc.colmetadata(res.columns))
            out.add(enc.rows(res.columns, res.rows))
            out.done(done_kind, DONE_COUNT, res.curcmd, len(res.rows))
        elif res.count is not None:
            out.done(done_kind, DONE_COUNT, res.curcmd, res.count)
        else:
            out.done(done_kind, 0, res.curcmd, 0)

    # ---- transaction manager requests

    def transaction(self, payload):
        r = Reader(payload, self.skip_all_headers(payload))
        kind = r.u16()
        out = TokenStream()
        descriptor = struct.pack("<Q", self.conn_id)
        st = self.server_state
        with st.lock:
            if kind == 5:      # begin
                st.begin_transaction(self.session)
                out.add(tok_envchange(8, descriptor, b""))
            elif kind in (7, 8):   # commit, rollback
                if self.session.transaction_depth:
                    if kind == 7:
                        st.commit_transaction(self.session)
                    else:
                        st.rollback_transaction(self.session)
                out.add(tok_envchange(9 if kind == 7 else 10, b"", descriptor))
        out.done(TOK_DONE, 0)
        return out.bytes()

    # ---- RPC

    def rpc(self, payload):
        st = self.server_state
        r = Reader(payload, self.skip_all_headers(payload))
        out = TokenStream()
        while not r.at_end():
            n = r.u16()
            if n == 0xFFFF:
                proc = PROC_NAMES.get(r.u16(), "sp_unknown")
            else:
                proc = r.take(n * 2).decode("utf-16le")
            r.u16()   # option flags
            params = []
            while not r.at_end() and r.data[r.pos] not in (0x80, 0xFF, 0xFE):
                prm = Param()
                prm.name = r.b_varchar()
                flags = r.u8()
                prm.output = bool(flags & 0x01)
                info, raw = read_type_info(r)
                prm.type_id, prm.type_info = info, raw
                prm.value = decode_param_value(r, info, st.codepage)
                params.append(prm)
            self.call(out, proc, params)
            if not r.at_end():
                r.u8()   # batch separator
        return out.bytes()

    def call(self, out, proc, params):
        st = self.server_state
        s = self.session
        name = proc.lower().split(".")[-1]
        values = [p.value for p in params]
        outputs = {}

        def run(sql, names, args, log_kind):
            binds = {}
            for i, v in enumerate(args):
                if i < len(names):
                    binds[names[i]] = v
            st.log(self.conn_id, log_kind, sql, args)
            with st.lock:
                return st.execute(s, sql, binds)

        def named_args(start):
            """Parameters from index start on: by name when they carry one."""
            rest = params[start:]
            return rest

        def bind_by_definition(defn, rest):
            names = param_names_from_definition(defn)
            binds = {}
            for i, p in enumerate(rest):
                key = p.name.lstrip("@") if p.name else (names[i] if i < len(names) else
                                                         "P%d" % (i + 1))
                binds[key] = p.value
            return binds

        def execute_with(sql, binds, kind):
            st.log(self.conn_id, kind, sql, list(binds.values()))
            return st.execute(s, sql, binds)

        try:
            if name == "sp_executesql":
                sql = values[0] or ""
                defn = values[1] if len(values) > 1 else ""
                results = execute_with(sql, bind_by_definition(defn, params[2:]), proc)
                self.emit_results(out, results)
            elif name == "sp_prepare":
                defn, sql = values[1] or "", values[2] or ""
                handle = self.new_handle(sql, defn)
                outputs[0] = handle
                st.log(self.conn_id, proc, sql)
                meta = self.describe(sql, defn)
                if meta is not None:
                    out.add(s.encoder.colmetadata(meta))
                    out.done(TOK_DONEINPROC, 0)
            elif name in ("sp_prepexec", "sp_execute"):
                if name == "sp_prepexec":
                    defn, sql = values[1] or "", values[2] or ""
                    outputs[0] = self.new_handle(sql, defn)
                    rest = params[3:]
                else:
                    sql, defn = s.prepared.get(values[0], (None, None))
                    if sql is None:
                        raise SqlError(err(8179, "Could not find prepared statement with "
                                           "handle %s." % values[0]))
                    rest = params[1:]
                results = execute_with(sql, bind_by_definition(defn, rest), proc)
                self.emit_results(out, results)
            elif name == "sp_unprepare":
                s.prepared.pop(values[0], None)
            elif name == "sp_cursoropen":
                sql = values[1] or ""
                defn = values[5] if len(values) > 5 else ""
                cid, cur_out = self.cursor_open(out, sql, defn, params[6:], proc)
                outputs.update(cur_out)
                outputs[0] = cid
            elif name == "sp_cursorprepare":
                defn, sql = values[1] or "", values[2] or ""
                outputs[0] = self.new_handle(sql, defn)
                st.log(self.conn_id, proc, sql)
            elif name in ("sp_cursorprepexec", "sp_cursorexecute"):
                if name == "sp_cursorprepexec":
                    defn, sql = values[2] or "", values[3] or ""
                    outputs[0] = self.new_handle(sql, defn)
                    cursor_index, rest = 1, params[7:]
                    scroll_index = 4
                else:
                    sql, defn = s.prepared.get(values[0], (None, None))
                    if sql is None:
                        raise SqlError(err(8179, "Could not find prepared statement with "
                                           "handle %s." % values[0]))
                    cursor_index, rest, scroll_index = 1, params[5:], 2
                cid, cur_out = self.cursor_open(out, sql, defn, rest, proc)
                outputs[cursor_index] = cid
                for k, v in cur_out.items():
                    outputs[scroll_index + k - 2] = v
            elif name == "sp_cursorunprepare":
                s.prepared.pop(values[0], None)
            elif name == "sp_cursorfetch":
                self.cursor_fetch(out, params, outputs)
            elif name == "sp_cursoroption":
                pass
            elif name == "sp_cursorclose":
                s.cursors.pop(values[0], None)
            elif name == "sp_cursor":
                raise SqlError(err(16931, "There are no rows in the current fetch buffer."))
            else:
                text = "EXEC %s %s" % (proc, ", ".join(
                    repr(v) if isinstance(v, str) else str(v) for v in values))
                st.log(self.conn_id, "rpc", text)
                with st.lock:
                    res = st.procedure(s, proc, [(p.name.lower() or None, p.value)
                                                 for p in params])
                if isinstance(res, list):
                    self.emit_results(out, res)
                    res = None
                if res is not None:
                    self.emit_results(out, [res])
        except SqlError as e:
            for m in e.messages:
                out.add(tok_message(TOK_INFO if m[2] <= 10 else TOK_ERROR, *m))
            out.done(TOK_DONEPROC, DONE_ERROR)
            return
        out.add(struct.pack("<Bi", TOK_RETURNSTATUS, 0))
        for i, p in enumerate(params):
            if p.output:
                v = outputs.get(i, p.value)
                body = (struct.pack("<H", i) + b_varchar(p.name) + b"\x01" +
                        struct.pack("<IH", 0, 0x0001) +
                        encode_return_value(p.type_id, p.type_info, v, st.codepage))
                out.add(bytes([TOK_RETURNVALUE]) + body)
        out.done(TOK_DONEPROC, 0)

    def emit_results(self, out, results):
        for res in results:
            if res.failed:
                for m in res.messages:
                    out.add(tok_message(TOK_INFO if m[2] <= 10 else TOK_ERROR, *m,
                                        line=res.line))
                out.done(TOK_DONEINPROC, DONE_ERROR)
            else:
                self.emit_result(out, res, TOK_DONEINPROC)

    def new_handle(self, sql, defn):
        h = self.session.next_handle
        self.session.next_handle += 1
        self.session.prepared[h] = (sql, defn)
        return h

    def describe(self, sql, defn):
        """Column metadata of a statement that returns rows, found by running it with
        NULL parameters; None for other statements."""
        names = param_names_from_definition(defn)
        first = tokenize(sql)
        if not first or not first[0].is_word("SELECT"):
            return None
        st = self.server_state
        with st.lock:
            CURRENT.session = self.session
            try:
                res = st.select(self.session, sql, {n: None for n in names})
            except SqlError:
                return None
        return res.columns

    def cursor_open(self, out, sql, defn, rest, proc):
        """Runs the statement of a server cursor; a statement without rows opens none."""
        st = self.server_state
        names = param_names_from_definition(defn)
        binds = {}
        for i, p in enumerate(rest):
            key = p.name.lstrip("@") if p.name else (names[i] if i < len(names) else
                                                     "P%d" % (i + 1))
            binds[key] = p.value
        st.log(self.conn_id, proc, sql, list(binds.values()))
        results = st.execute(self.session, sql, binds)
        for res in results:
            if res.failed:
                raise SqlError(*res.messages)
        rowsets = [r for r in results if r.columns is not None]
        for res in results:
            for e in res.envchanges:
                out.add(e)
            for m in res.infos:
                out.add(tok_message(TOK_INFO, *m))
        if not rowsets:
            counted = [r.count for r in results if r.count is not None]
            for res in results:
                if res.count is not None:
                    out.done(TOK_DONEINPROC, DONE_COUNT, res.curcmd, res.count)
                else:
                    out.done(TOK_DONEINPROC, 0, res.curcmd, 0)
            return 0, {2: 0x10 | 0x04, 3: 1, 4: counted[-1] if counted else -1}
        res = rowsets[-1]
        cid = self.session.next_cursor
        self.session.next_cursor += 1
        self.session.cursors[cid] = Cursor(res.columns, res.rows)
        out.add(self.session.encoder.colmetadata(res.columns))
        out.done(TOK_DONEINPROC, 0, 0, 0)
        return cid, {2: 0x0008, 3: 1, 4: len(res.rows)}

    def cursor_fetch(self, out, params, outputs):
        values = [p.value for p in params]
        cid = values[0]
        ftype = values[1] if len(values) > 1 and values[1] is not None else 2
        rownum = values[2] if len(values) > 2 and values[2] is not None else 0
        nrows = values[3] if len(values) > 3 and values[3] is not None else 1
        cur = self.session.cursors.get(cid)
        if cur is None:
            raise SqlError(err(16916, "A cursor with the name '%s' does not exist." % cid))
        total = len(cur.rows)
        if ftype & 0x100:    # INFO: position and row count
            outputs[2] = cur.pos
            outputs[3] = total
            return
        base = ftype & 0xFF
        if base == 0x01:
            start = 1
        elif base == 0x02:
            start = cur.pos + cur.block if cur.pos else 1
        elif base == 0x04:
            start = cur.pos - nrows
        elif base == 0x08:
            start = total - nrows + 1
        elif base == 0x10:
            start = rownum if rownum >= 0 else total + rownum + 1
        elif base == 0x20:
            start = (cur.pos or 0) + rownum
        else:   # refresh
            start = cur.pos
        if start < 1:
            nrows_here = nrows + start - 1 if base == 0x04 else 0
            start = 1
            nrows = max(0, nrows_here)
        rows = cur.rows[start - 1:start - 1 + nrows] if start <= total else []
        if rows:
            cur.pos, cur.block = start, len(rows)
        else:
            cur.pos, cur.block = (total + 1 if start > total else 0), 0
        enc = self.session.encoder
        out.add(enc.colmetadata(cur.columns))
        out.add(enc.rows(cur.columns, rows))
        out.done(TOK_DONEINPROC, DONE_COUNT, 0xC1, len(rows))


class TdsServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

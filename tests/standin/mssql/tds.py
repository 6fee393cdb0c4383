"""TDS 7.4 on the wire: tokens the server sends (DONE, ERROR/INFO, ENVCHANGE, column
metadata and rows as Encoder writes them), the collations and code pages, and the
decoding of RPC parameters a client sends."""

import datetime
import decimal
import struct
import uuid


PKT_BATCH, PKT_RPC, PKT_REPLY, PKT_ATTENTION, PKT_TM, PKT_LOGIN7, PKT_PRELOGIN = (
    0x01, 0x03, 0x04, 0x06, 0x0E, 0x10, 0x12)
DONE_MORE, DONE_ERROR, DONE_COUNT, DONE_ATTN = 0x0001, 0x0002, 0x0010, 0x0020
TOK_COLMETADATA, TOK_ROW, TOK_DONE, TOK_DONEPROC, TOK_DONEINPROC = 0x81, 0xD1, 0xFD, 0xFE, 0xFF
TOK_ERROR, TOK_INFO, TOK_ENVCHANGE, TOK_LOGINACK = 0xAA, 0xAB, 0xE3, 0xAD
TOK_RETURNSTATUS, TOK_RETURNVALUE = 0x79, 0xAC
TYPE_INTN, TYPE_FLTN, TYPE_NVARCHAR, TYPE_BIGVARBIN = 0x26, 0x6D, 0xE7, 0xA5
TYPE_VARIANT, TYPE_INT4, TYPE_INT8 = 0x62, 0x38, 0x7F
TYPE_DECIMALN, TYPE_DATEN, TYPE_DATETIMN, TYPE_BITN = 0x6A, 0x28, 0x6F, 0x68
DAY_ONE = datetime.date(1, 1, 1)
DAY_1900 = datetime.date(1900, 1, 1)


def decimal_size(precision):
    return 5 if precision <= 9 else 9 if precision <= 19 else 13 if precision <= 28 else 17


def typed_value(kind, v):
    """A value of an INTN, BITN, DECIMALN, DATEN or DATETIMN column; NULL is a length of 0."""
    if v is None:
        return b"\x00"
    if kind.startswith("int:"):
        size = int(kind[4:])
        return bytes([size]) + int(v).to_bytes(size, "little", signed=size > 1)
    if kind == "bit":
        return b"\x01" + (b"\x01" if v else b"\x00")
    if kind.startswith("decimal:"):
        _, p, s = kind.split(":")
        size = decimal_size(int(p))
        d = decimal.Decimal(str(v)).scaleb(int(s)).to_integral_value()
        n = int(d)
        return bytes([size, 1 if n >= 0 else 0]) + abs(n).to_bytes(size - 1, "little")
    text = str(v)
    day = datetime.date(int(text[0:4]), int(text[5:7]), int(text[8:10]))
    if kind == "date":
        return b"\x03" + (day - DAY_ONE).days.to_bytes(3, "little")
    clock = text[11:] or "00:00:00"
    h, m, rest = clock.split(":")
    seconds = int(h) * 3600 + int(m) * 60 + float(rest)
    ticks = int(round(seconds * 300))
    return b"\x08" + struct.pack("<iI", (day - DAY_1900).days, ticks)

COLLATIONS = {
    "Cyrillic_General_CI_AS": bytes([0x19, 0x04, 0xD0, 0x00, 0x00]),
    "SQL_Latin1_General_CP1_CI_AS": bytes([0x09, 0x04, 0xD0, 0x00, 0x34]),
}
SORT_ID_CODEPAGES = {0x34: "cp1252", 0x33: "cp1252", 0x36: "cp1252", 0x68: "cp1251",
                     0x69: "cp1251", 0x6A: "cp1251"}
LCID_CODEPAGES = {0x419: "cp1251", 0x422: "cp1251", 0x423: "cp1251", 0x402: "cp1251",
                  0x409: "cp1252", 0x407: "cp1252", 0x40C: "cp1252", 0x410: "cp1252"}


def codepage_of(collation, default):
    if len(collation) < 5:
        return default
    sort_id = collation[4]
    if sort_id in SORT_ID_CODEPAGES:
        return SORT_ID_CODEPAGES[sort_id]
    lcid = int.from_bytes(collation[0:4], "little") & 0xFFFFF
    return LCID_CODEPAGES.get(lcid, default)


def b_varchar(s):
    b = s.encode("utf-16le")
    return bytes([len(b) // 2]) + b


def us_varchar(s):
    b = s.encode("utf-16le")
    return struct.pack("<H", len(b) // 2) + b


def tok_done(kind, status, curcmd=0, count=0):
    return struct.pack("<BHHQ", kind, status, curcmd, count)


def tok_message(token, number, state, cls, text, server="STANDIN", proc="", line=1):
    body = (struct.pack("<iBB", number, state, cls) + us_varchar(text) + b_varchar(server)
            + b_varchar(proc) + struct.pack("<i", line))
    return struct.pack("<BH", token, len(body)) + body


def tok_envchange(kind, new, old):
    if isinstance(new, str):
        body = bytes([kind]) + b_varchar(new) + b_varchar(old)
    else:
        body = bytes([kind, len(new)]) + new + bytes([len(old)]) + old
    return struct.pack("<BH", TOK_ENVCHANGE, len(body)) + body


class Encoder:
    def __init__(self, collation):
        self.collation = collation

    def type_info(self, kind):
        if kind == "int":
            return bytes([TYPE_INTN, 8])
        if kind == "float":
            return bytes([TYPE_FLTN, 8])
        if kind == "bytes":
            return bytes([TYPE_BIGVARBIN]) + struct.pack("<H", 8000)
        if kind == "variant":
            return bytes([TYPE_VARIANT]) + struct.pack("<I", 8016)
        if kind.startswith("int:"):
            return bytes([TYPE_INTN, int(kind[4:])])
        if kind == "bit":
            return bytes([TYPE_BITN, 1])
        if kind.startswith("decimal:"):
            _, p, s = kind.split(":")
            return bytes([TYPE_DECIMALN, decimal_size(int(p)), int(p), int(s)])
        if kind == "date":
            return bytes([TYPE_DATEN])
        if kind == "datetime":
            return bytes([TYPE_DATETIMN, 8])
        return bytes([TYPE_NVARCHAR]) + struct.pack("<H", 8000) + self.collation

    def colmetadata(self, columns):
        out = [struct.pack("<BH", TOK_COLMETADATA, len(columns))]
        for name, kind in columns:
            out.append(struct.pack("<IH", 0, 0x0001) + self.type_info(kind) + b_varchar(name))
        return b"".join(out)

    def variant(self, v):
        """A sql_variant: its base type, the base type's properties, the value."""
        if v is None:
            return struct.pack("<I", 0)
        if isinstance(v, int) and not isinstance(v, bool):
            if -2 ** 31 <= v < 2 ** 31:
                body = bytes([TYPE_INT4, 0]) + struct.pack("<i", v)
            else:
                body = bytes([TYPE_INT8, 0]) + struct.pack("<q", v)
        elif isinstance(v, float):
            body = bytes([0x3E, 0]) + struct.pack("<d", v)
        else:
            data = str(v)[:4000].encode("utf-16le")
            body = bytes([TYPE_NVARCHAR, 7]) + struct.pack("<H", max(len(data), 2)) + \
                self.collation + data
        return struct.pack("<I", len(body)) + body

    def value(self, kind, v):
        if kind == "variant":
            return self.variant(v)
        if kind.startswith(("decimal:", "int:")) or kind in ("date", "datetime", "bit"):
            return typed_value(kind, v)
        if v is None:
            return b"\x00" if kind in ("int", "float") else b"\xff\xff"
        if kind == "int":
            if not isinstance(v, int):
                try:
                    v = int(float(v))
                except (TypeError, ValueError):
                    v = 0
            return b"\x08" + struct.pack("<q", v)
        if kind == "float":
            return b"\x08" + struct.pack("<d", float(v))
        if kind == "bytes":
            b = bytes(v)[:8000]
            return struct.pack("<H", len(b)) + b
        b = str(v)[:4000].encode("utf-16le")
        return struct.pack("<H", len(b)) + b

    def rows(self, columns, rows):
        kinds = [k for _, k in columns]
        val = self.value
        out = []
        for r in rows:
            out.append(b"\xd1")
            out.extend(val(k, v) for k, v in zip(kinds, r))
        return b"".join(out)

# --------------------------------------------------------------------------
# TDS decoding of RPC parameters


class Reader:
    def __init__(self, data, pos=0):
        self.data, self.pos = data, pos

    def take(self, n):
        if self.pos + n > len(self.data):
            raise ValueError("truncated message")
        b = self.data[self.pos:self.pos + n]
        self.pos += n
        return b

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def b_varchar(self):
        n = self.u8()
        return self.take(n * 2).decode("utf-16le")

    def us_varchar(self):
        n = self.u16()
        return self.take(n * 2).decode("utf-16le")

    def at_end(self):
        return self.pos >= len(self.data)


FIXED_TYPES = {0x1F: 0, 0x30: 1, 0x32: 1, 0x34: 2, 0x38: 4, 0x7F: 8, 0x3A: 4, 0x3B: 4,
               0x3C: 8, 0x3D: 8, 0x3E: 8, 0x7A: 4}
BYTELEN_TYPES = {0x24, 0x26, 0x68, 0x6D, 0x6E, 0x6F, 0x6A, 0x6C, 0x37, 0x3F}
USHORT_TYPES = {0xA5, 0xA7, 0xAD, 0xAF, 0xE7, 0xEF}
CHAR_TYPES = {0xA7, 0xAF, 0x23}
NCHAR_TYPES = {0xE7, 0xEF, 0x63}
LONG_TYPES = {0x22, 0x23, 0x63}


class Param:
    __slots__ = ("name", "output", "type_info", "type_id", "value")


def read_type_info(r):
    start = r.pos
    tid = r.u8()
    info = {"id": tid}
    if tid in FIXED_TYPES:
        pass
    elif tid in BYTELEN_TYPES:
        info["len"] = r.u8()
        if tid in (0x6A, 0x6C, 0x37, 0x3F):
            info["prec"], info["scale"] = r.u8(), r.u8()
    elif tid in (0x29, 0x2A, 0x2B):
        info["scale"] = r.u8()
    elif tid == 0x28:
        pass
    elif tid in USHORT_TYPES:
        info["len"] = r.u16()
        if tid in CHAR_TYPES or tid in NCHAR_TYPES:
            info["collation"] = r.take(5)
    elif tid in LONG_TYPES:
        info["len"] = r.u32()
        if tid in CHAR_TYPES or tid in NCHAR_TYPES:
            info["collation"] = r.take(5)
    elif tid == 0xF1:   # xml
        if r.u8():
            r.b_varchar(), r.b_varchar(), r.us_varchar()
        info["len"] = 0xFFFF
    else:
        raise ValueError("unsupported parameter type 0x%02X" % tid)
    return info, r.data[start:r.pos]


def read_plp(r):
    total = struct.unpack("<Q", r.take(8))[0]
    if total == 0xFFFFFFFFFFFFFFFF:
        return None
    chunks = []
    while True:
        n = r.u32()
        if n == 0:
            break
        chunks.append(r.take(n))
    return b"".join(chunks)


def decode_param_value(r, info, codepage):
    tid = info["id"]
    if tid in FIXED_TYPES:
        raw = r.take(FIXED_TYPES[tid])
        return decode_fixed(tid, raw, info)
    if tid in BYTELEN_TYPES or tid in (0x28, 0x29, 0x2A, 0x2B):
        n = r.u8()
        if n == 0:
            return None
        return decode_fixed(tid, r.take(n), info)
    if tid in USHORT_TYPES or tid == 0xF1:
        if info.get("len") == 0xFFFF:
            raw = read_plp(r)
        else:
            n = r.u16()
            raw = None if n == 0xFFFF else r.take(n)
    elif tid in LONG_TYPES:
        n = r.u32()
        raw = None if n == 0xFFFFFFFF else r.take(n)
    else:
        raise ValueError("unsupported parameter type 0x%02X" % tid)
    if raw is None:
        return None
    if tid in NCHAR_TYPES or tid == 0xF1:
        return raw.decode("utf-16le")
    if tid in CHAR_TYPES:
        return raw.decode(codepage_of(info.get("collation", b""), codepage), "replace")
    return bytes(raw)


def decode_fixed(tid, raw, info):
    n = len(raw)
    if tid in (0x30, 0x32, 0x34, 0x38, 0x7F, 0x26, 0x68):
        return int.from_bytes(raw, "little", signed=(n > 1))
    if tid in (0x3B, 0x3E, 0x6D):
        return struct.unpack("<f" if n == 4 else "<d", raw)[0]
    if tid in (0x3C, 0x7A, 0x6E):
        if n == 8:
            hi, lo = struct.unpack("<iI", raw)
            return ((hi << 32) | lo) / 10000
        return struct.unpack("<i", raw)[0] / 10000
    if tid in (0x6A, 0x6C):
        v = int.from_bytes(raw[1:], "little")
        d = decimal.Decimal(v).scaleb(-info.get("scale", 0))
        return float(d if raw[0] else -d)
    if tid in (0x3D, 0x3A, 0x6F):
        if n == 8:
            days, ticks = struct.unpack("<iI", raw)
            t = datetime.datetime(1900, 1, 1) + datetime.timedelta(days=days,
                                                                    milliseconds=ticks * 10 / 3)
        else:
            days, mins = struct.unpack("<HH", raw)
            t = datetime.datetime(1900, 1, 1) + datetime.timedelta(days=days, minutes=mins)
        return t.isoformat(" ")[:23]
    if tid == 0x28:
        return (datetime.date(1, 1, 1) + datetime.timedelta(
            days=int.from_bytes(raw, "little"))).isoformat()
    if tid in (0x29, 0x2A, 0x2B):
        scale = info.get("scale", 7)
        tlen = 3 if scale <= 2 else 4 if scale <= 4 else 5
        ticks = int.from_bytes(raw[:tlen], "little")
        secs = ticks / (10 ** scale)
        tm = (datetime.datetime(1, 1, 1) + datetime.timedelta(seconds=secs)).time()
        if tid == 0x29:
            return tm.isoformat()
        days = int.from_bytes(raw[tlen:tlen + 3], "little")
        return (datetime.date(1, 1, 1) + datetime.timedelta(days=days)).isoformat() + " " + \
            tm.isoformat()
    if tid == 0x24:
        return str(uuid.UUID(bytes_le=bytes(raw))).upper()
    return bytes(raw)


def encode_return_value(info, raw_info, value, codepage):
    tid = info["id"]
    if tid == TYPE_INTN or tid in (0x38, 0x34, 0x30, 0x7F):
        size = info.get("len", FIXED_TYPES.get(tid, 4))
        if tid != TYPE_INTN:
            raw_info = bytes([TYPE_INTN, size])
        if value is None:
            return raw_info + b"\x00"
        return raw_info + bytes([size]) + int(value).to_bytes(size, "little", signed=True)
    if tid in NCHAR_TYPES and tid in USHORT_TYPES and info.get("len") != 0xFFFF:
        if value is None:
            return raw_info + b"\xff\xff"
        b = str(value).encode("utf-16le")
        return raw_info + struct.pack("<H", len(b)) + b
    if tid in CHAR_TYPES and tid in USHORT_TYPES and info.get("len") != 0xFFFF:
        if value is None:
            return raw_info + b"\xff\xff"
        b = str(value).encode(codepage, "replace")
        return raw_info + struct.pack("<H", len(b)) + b
    # Any other output parameter comes back as NULL of type int.
    return bytes([TYPE_INTN, 4, 0])

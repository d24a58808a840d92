"""A very small HTTP/1.0 client: one request per connection, as the server
speaks. Blocking for seeding, asyncio for the load instruments."""
import asyncio
import json
import socket
import time


def request_bytes(method, path, cookie=None, body=None, host="127.0.0.1"):
    lines = [f"{method} {path} HTTP/1.0", f"Host: {host}", "Connection: close"]
    if cookie:
        lines.append(f"Cookie: lw_uid={cookie}")
    data = b""
    if body is not None:
        data = json.dumps(body, ensure_ascii=False).encode("utf-8")
        lines.append("Content-Type: application/json")
        lines.append(f"Content-Length: {len(data)}")
    return ("\r\n".join(lines) + "\r\n\r\n").encode("ascii") + data


def split_reply(raw):
    """(status, body bytes) of a whole reply; status 0 when it is cut short."""
    head, sep, body = raw.partition(b"\r\n\r\n")
    if not sep:
        return 0, b""
    parts = head.split(b" ", 2)
    try:
        return int(parts[1]), body
    except (IndexError, ValueError):
        return 0, b""


def exchange(port, method, path, cookie=None, body=None, source="127.0.0.1", timeout=15.0):
    """One request on a new connection; the whole reply as bytes."""
    with socket.create_connection(("127.0.0.1", port), timeout, source_address=(source, 0)) as s:
        s.sendall(request_bytes(method, path, cookie, body))
        chunks = []
        while True:
            b = s.recv(65536)
            if not b:
                return b"".join(chunks)
            chunks.append(b)


def call(port, method, path, cookie=None, body=None, source="127.0.0.1", timeout=15.0):
    """One request; returns (status, parsed JSON or None)."""
    status, raw = split_reply(exchange(port, method, path, cookie, body, source, timeout))
    try:
        return status, json.loads(raw.decode("utf-8"))
    except ValueError:
        return status, None


def must(port, method, path, cookie=None, body=None, source="127.0.0.1"):
    status, reply = call(port, method, path, cookie, body, source)
    if status != 200 or not isinstance(reply, dict) or reply.get("ok") is not True:
        raise SystemExit(f"{method} {path} answered {status}: {reply}")
    return reply


class Timed:
    """Outcome of one asynchronous request."""
    __slots__ = ("connect", "total", "status", "body", "error")

    def __init__(self):
        self.connect = None  # seconds until the connection was established
        self.total = None    # seconds from the connect call to the end of the reply
        self.status = 0
        self.body = b""
        self.error = None


async def timed_call(port, data, source="127.0.0.1", timeout=30.0):
    """Sends one request on a new connection and reads the whole reply.
    The connect time is what a client waits for the kernel to take it in:
    a dropped handshake shows here as a SYN retry of a second or more."""
    out = Timed()
    t0 = time.monotonic()
    writer = None
    try:
        reader, writer = await asyncio.wait_for(
            asyncio.open_connection("127.0.0.1", port, local_addr=(source, 0)), timeout)
        out.connect = time.monotonic() - t0
        writer.write(data)
        await asyncio.wait_for(writer.drain(), timeout)
        raw = await asyncio.wait_for(reader.read(), timeout)
        out.total = time.monotonic() - t0
        out.status, out.body = split_reply(raw)
        if out.status == 0:
            out.error = "closed without a reply" if not raw else "reply cut short"
    except asyncio.TimeoutError:
        out.error = "timeout"
    except ConnectionResetError:
        out.error = "reset"
    except OSError as e:
        out.error = type(e).__name__
    finally:
        if writer is not None:
            writer.close()
            # Closing waits for unsent bytes to leave; a peer that stopped
            # reading must not hold the client past its bound.
            try:
                await asyncio.wait_for(writer.wait_closed(), timeout)
            except (OSError, asyncio.TimeoutError):
                writer.transport.abort()
    return out

#!/usr/bin/env python3
"""A time-stamping authority for tests, on 127.0.0.1 only, for as long as one command runs:

    time-stamps.py [--countersignature] [--chain PEM] KEY CERT TIME -- COMMAND...

Each {url} in COMMAND is replaced with the authority's address; the exit status is COMMAND's.
Every stamp is made at TIME (seconds since 1970, UTC) by KEY and CERT (with the certificates
in --chain beside it): an RFC 3161 token by openssl ts -reply, or with --countersignature the
older PKCS #9 countersignature, a PKCS #7 signature over the signature stamped, by openssl
smime. faketime gives openssl the time, as neither command takes one."""
import argparse
import base64
import http.server
import os
import subprocess
import sys
import tempfile
import threading
import time

TSA_CONFIG = """[tsa]
default_tsa = stamps
[stamps]
serial = {serial}
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha1, sha256, sha384, sha512
ess_cert_id_alg = sha256
"""


def der_children(data):
    """The (tag, value) pairs of DER TLVs laid end to end in data."""
    children = []
    at = 0
    while at < len(data):
        tag, length = data[at], data[at + 1]
        at += 2
        if length & 0x80:
            count = length & 0x7F
            length = int.from_bytes(data[at:at + count], "big")
            at += count
        children.append((tag, data[at:at + length]))
        at += length
    return children


def stamped_signature(request):
    """The signature an Authenticode time-stamp request carries: SEQUENCE { type, [attributes],
    ContentInfo { data, [0] { OCTET STRING } } }."""
    (_, fields), = der_children(request)
    _, content_info = der_children(fields)[-1]
    _, explicit = der_children(content_info)[1]
    (_, signature), = der_children(explicit)
    return signature


class Authority:
    def __init__(self, options, work):
        self.options = options
        self.work = work
        self.faketime = ["faketime", "-f", time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(options.time))]
        self.config = os.path.join(work, "tsa.cnf")
        with open(self.config, "w") as config:
            config.write(TSA_CONFIG.format(serial=os.path.join(work, "serial")))
        with open(os.path.join(work, "serial"), "w") as serial:
            serial.write("01\n")

    def openssl(self, args, data):
        """What openssl writes to OUT after reading data from IN, run at the stamps' time."""
        into, out = os.path.join(self.work, "in"), os.path.join(self.work, "out")
        with open(into, "wb") as file:
            file.write(data)
        command = self.faketime + ["openssl"] + [into if a == "IN" else out if a == "OUT" else a for a in args]
        run = subprocess.run(command, capture_output=True, text=True, env=dict(os.environ, TZ="UTC"))
        if run.returncode:
            raise ValueError("openssl %s failed: %s" % (args[0], run.stderr.strip()))
        with open(out, "rb") as file:
            return file.read()

    def reply(self, body):
        o = self.options
        if o.countersignature:
            signature = stamped_signature(base64.b64decode(body))
            signed = self.openssl(["smime", "-sign", "-binary", "-nodetach", "-nosmimecap", "-md", "sha256",
                                   "-outform", "DER", "-signer", o.cert, "-inkey", o.key, "-in", "IN", "-out", "OUT"]
                                  + (["-certfile", o.chain] if o.chain else []), signature)
            return "application/octet-stream", base64.b64encode(signed)
        token = self.openssl(["ts", "-reply", "-config", self.config, "-queryfile", "IN", "-inkey", o.key,
                              "-signer", o.cert, "-out", "OUT"] + (["-chain", o.chain] if o.chain else []), body)
        return "application/timestamp-reply", token


def serve(authority):
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            body = self.rfile.read(int(self.headers["Content-Length"]))
            try:
                with lock:
                    kind, reply = authority.reply(body)
            except (OSError, ValueError, IndexError) as error:
                print("time-stamps.py: cannot stamp: %s" % error, file=sys.stderr)
                self.send_error(500)
                return
            self.send_response(200)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(reply)))
            self.end_headers()
            self.wfile.write(reply)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--countersignature", action="store_true")
    parser.add_argument("--chain")
    parser.add_argument("key")
    parser.add_argument("cert")
    parser.add_argument("time", type=int)
    parser.add_argument("command", nargs="+")
    options = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        server = serve(Authority(options, work))
        url = "http://127.0.0.1:%d/" % server.server_address[1]
        status = subprocess.run([a.replace("{url}", url) for a in options.command]).returncode
        server.shutdown()
    return status


if __name__ == "__main__":
    sys.exit(main())

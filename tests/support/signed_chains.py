#!/usr/bin/env python3
"""A throwaway PKI made now, and a launcher signed through it in each way the trust tests
judge: one file for each case, for the tests of both hosts.

    signed_chains.py OUT-DIR UNSIGNED.exe

OUT-DIR gets root.pem (the root to trust), other-root.pem (a root that issued none of
them) and the files of CASES. The root issues an intermediate (path length 0) and a
time-stamping authority; the intermediate issues the leaves, all named CN=Example Ltd:
for code signing, for servers only, expired in 2021, valid from 2035. No key outlives the
run but in OUT-DIR."""
import calendar
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from crafted_signatures import Image, der_children, der_header, rebuilt  # noqa: E402

TIME_STAMPS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "time-stamps.py")
NAME = "/CN=Example Ltd"
CONFIG = """[ca]
default_ca = ca
[ca]
database = {dir}/index.txt
new_certs_dir = {dir}
serial = {dir}/serial
default_md = sha256
policy = any
unique_subject = no
[any]
commonName = supplied
[root]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[intermediate]
basicConstraints = critical,CA:TRUE,pathlen:0
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[code]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[server]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
authorityKeyIdentifier = keyid
[stamps]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = critical,timeStamping
authorityKeyIdentifier = keyid
"""
ALWAYS = ("20200101000000Z", "20400101000000Z")
MESSAGE_DIGEST = bytes.fromhex("06092a864886f70d010904")


def seconds(text):
    return calendar.timegm(time.strptime(text, "%Y-%m-%d"))


class Pki:
    def __init__(self, out):
        self.out = out
        self.config = os.path.join(out, "ca.cnf")
        with open(self.config, "w") as file:
            file.write(CONFIG.format(dir=out))
        open(os.path.join(out, "index.txt"), "w").close()
        with open(os.path.join(out, "serial"), "w") as file:
            file.write("1000\n")

    def path(self, name, kind):
        return os.path.join(self.out, name + "." + kind)

    def issue(self, name, subject, extensions, issuer=None, dates=ALWAYS):
        """name.pem and name.key, by issuer (None: self-signed) for dates (openssl ca's)."""
        run(["openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048",
             "-out", self.path(name, "key")])
        run(["openssl", "req", "-new", "-key", self.path(name, "key"), "-subj", subject,
             "-out", self.path(name, "csr")])
        signer = ["-selfsign", "-keyfile", self.path(name, "key")] if issuer is None else \
            ["-keyfile", self.path(issuer, "key"), "-cert", self.path(issuer, "pem")]
        run(["openssl", "ca", "-batch", "-notext", "-config", self.config, "-extensions", extensions,
             "-startdate", dates[0], "-enddate", dates[1], "-in", self.path(name, "csr"),
             "-out", self.path(name, "pem")] + signer)

    def chain(self, leaf):
        """leaf's certificate and the intermediate's, as the signature carries them."""
        path = os.path.join(self.out, leaf + "-chain.pem")
        with open(path, "w") as out:
            for name in (leaf, "intermediate"):
                with open(self.path(name, "pem")) as file:
                    out.write(file.read())
        return path

    def der(self, name):
        return subprocess.run(["openssl", "x509", "-in", self.path(name, "pem"), "-outform", "DER"],
                              check=True, capture_output=True).stdout


def run(argv):
    done = subprocess.run(argv, capture_output=True, text=True)
    if done.returncode:
        raise SystemExit("%s failed: %s" % (" ".join(argv), done.stderr.strip()))


def flipped(data, at):
    data = bytearray(data)
    data[at] ^= 1
    return bytes(data)


def with_signer_field(image, change, tag=0x04):
    """image with change applied to the field of that tag (the signature's bytes by default)
    of the first signer of its PKCS#7."""
    def signer(info):
        _, header, _ = der_header(info, 0)
        fields = der_children(info[header:])
        index = next(i for i, field in enumerate(fields) if field[0] == tag)
        # The change keeps each length, so the headers stay as they are.
        return info[:header] + b"".join(change(field) if i == index else field for i, field in enumerate(fields))
    return image.with_table(rebuilt(image.pkcs7(), [1, 0, -1, 0], signer))


class Cases:
    def __init__(self, out, unsigned):
        self.out, self.pki = out, Pki(out)
        self.unsigned = unsigned
        pki = self.pki
        pki.issue("root", "/CN=Throwaway Root", "root")
        pki.issue("other-root", "/CN=Throwaway Root", "root")
        pki.issue("intermediate", "/CN=Throwaway Intermediate", "intermediate", "root")
        pki.issue("stamps", "/CN=Throwaway Time Stamps", "stamps", "root")
        pki.issue("leaf", NAME, "code", "intermediate")
        pki.issue("server", NAME, "server", "intermediate")
        pki.issue("expired", NAME, "code", "intermediate", ("20200101000000Z", "20210101000000Z"))
        pki.issue("future", NAME, "code", "intermediate", ("20350101000000Z", "20400101000000Z"))
        pki.issue("self-made", NAME, "code")

    def sign(self, name, leaf, stamp=None, countersignature=False, nest=None):
        """name signed by leaf with its chain (leaf alone when self-made), stamped at stamp
        ("2020-06-01") by the time-stamping authority; nest: a file to add the signature to."""
        pki = self.pki
        certs = pki.path(leaf, "pem") if leaf == "self-made" else pki.chain(leaf)
        out = os.path.join(self.out, name)
        argv = ["osslsigncode", "sign", "-certs", certs, "-key", pki.path(leaf, "key"), "-h", "sha256",
                "-in", nest or self.unsigned, "-out", out] + (["-nest"] if nest else [])
        if stamp:
            argv = ["python3", TIME_STAMPS] + (["--countersignature"] if countersignature else []) + \
                [pki.path("stamps", "key"), pki.path("stamps", "pem"), str(seconds(stamp)), "--"] + \
                argv + ["-t" if countersignature else "-ts", "{url}"]
        run(argv)
        return out

    def write(self, name, data):
        with open(os.path.join(self.out, name), "wb") as file:
            file.write(data)

    def make(self):
        good = self.sign("good.exe", "leaf")
        self.sign("server-auth.exe", "server")
        self.sign("expired.exe", "expired")
        self.sign("future.exe", "future")
        self.sign("self-made.exe", "self-made")
        self.sign("stamped.exe", "expired", "2020-06-01")
        self.sign("stamped-after-expiry.exe", "expired", "2022-06-01")
        self.sign("countersigned.exe", "expired", "2020-06-01", countersignature=True)
        with open(good, "rb") as file:
            image = Image(file.read())
        data = bytes(image.data)
        address, _ = image.table()
        name = data.index(b"Example Ltd", address)
        self.write("edited-name.exe", data[:name] + b"Exbmple Ltd" + data[name + 11:])
        leaf = self.pki.der("leaf")
        self.write("flipped-certificate-signature.exe", flipped(data, data.index(leaf) + len(leaf) - 1))
        self.write("garbage-signature.exe", with_signer_field(image, lambda f: flipped(f, len(f) - 1)))
        digest = data.index(MESSAGE_DIGEST, address) + len(MESSAGE_DIGEST) + 4
        self.write("wrong-message-digest.exe", flipped(data, digest))
        self.write("bytes-after-table.exe", data + b"appended")
        nested = self.sign("nested.exe", "leaf", nest=good)
        with open(nested, "rb") as file:
            self.write("bad-then-good.exe", with_signer_field(Image(file.read()), lambda f: flipped(f, len(f) - 1)))


def main(out, unsigned):
    os.makedirs(out, exist_ok=True)
    Cases(out, unsigned).make()


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    main(*sys.argv[1:])

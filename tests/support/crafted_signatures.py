#!/usr/bin/env python3
"""A launcher signed with osslsigncode, then changed as an attacker would change it: one file
for each change, for the tests of both hosts to judge.

    crafted_signatures.py OUT-DIR UNSIGNED.exe CERT.pem KEY.pem OLD NEW

OLD is bytes of a file in UNSIGNED.exe's table; where a change leaves them outside the
signature, they are rewritten to NEW, of the same length, after signing. OUT-DIR gets
signed.exe, the launcher as signed, and the files named in CHANGES below.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

SECURITY_DIRECTORY = 4
FILE_ALIGNMENT = 512


def der_header(data, at):
    """The tag, the header's size and the contents' size of the DER element at at."""
    tag, length = data[at], data[at + 1]
    if length < 0x80:
        return tag, 2, length
    count = length & 0x7F
    return tag, 2 + count, int.from_bytes(data[at + 2:at + 2 + count], "big")


def der(tag, contents):
    length = len(contents)
    if length < 0x80:
        return bytes([tag, length]) + contents
    size = length.to_bytes((length.bit_length() + 7) // 8, "big")
    return bytes([tag, 0x80 | len(size)]) + size + contents


def der_children(contents):
    children, at = [], 0
    while at < len(contents):
        _, header, length = der_header(contents, at)
        children.append(contents[at:at + header + length])
        at += header + length
    return children


def rebuilt(element, path, change):
    """element with the descendant that path indexes replaced by change(descendant)."""
    if not path:
        return change(element)
    tag, header, _ = der_header(element, 0)
    children = der_children(element[header:])
    children[path[0]] = rebuilt(children[path[0]], path[1:], change)
    return der(tag, b"".join(children))


def with_unsigned_attribute(pkcs7, value):
    """pkcs7 with an unauthenticated attribute of OID 2.25.1 added to its first signer,
    holding value as an OCTET STRING: the last bytes of the result."""
    attribute = der(0x30, bytes.fromhex("06026901") + der(0x31, der(0x04, value)))

    def add(signer):
        tag, header, _ = der_header(signer, 0)
        fields = der_children(signer[header:])
        if fields[-1][0] == 0xA1:
            _, inner, _ = der_header(fields[-1], 0)
            fields[-1] = der(0xA1, fields[-1][inner:] + attribute)
        else:
            fields.append(der(0xA1, attribute))
        return der(tag, b"".join(fields))

    # ContentInfo, [0], SignedData, its signerInfos (the last field), the first signer.
    return rebuilt(pkcs7, [1, 0, -1, 0], add)


class Image:
    def __init__(self, data):
        self.data = bytearray(data)
        pe = struct.unpack_from("<I", self.data, 0x3C)[0]
        count, optional_size = struct.unpack_from("<H12xH", self.data, pe + 6)
        optional = pe + 24
        self.entry = optional + (112 if struct.unpack_from("<H", self.data, optional)[0] == 0x20B else 96) + \
            8 * SECURITY_DIRECTORY
        self.sections = optional + optional_size
        self.count = count

    def section(self, name):
        """The offset of the section header of that name."""
        for i in range(self.count):
            at = self.sections + 40 * i
            if self.data[at:at + 8].rstrip(b"\0") == name:
                return at
        raise SystemExit("no section " + name.decode())

    def table(self):
        return struct.unpack_from("<II", self.data, self.entry)

    def pkcs7(self):
        address, _ = self.table()
        _, header, length = der_header(self.data, address + 8)
        return bytes(self.data[address + 8:address + 8 + header + length])

    def with_table(self, pkcs7):
        """The image with its certificate table replaced by one record of pkcs7."""
        address, _ = self.table()
        record = pkcs7 + bytes(-len(pkcs7) % 8)
        data = self.data[:address] + struct.pack("<IHH", 8 + len(record), 0x0200, 2) + record
        struct.pack_into("<I", data, self.entry + 4, 8 + len(record))
        return data


class Crafter:
    def __init__(self, out, unsigned, cert, key, old, new):
        self.out, self.unsigned, self.cert, self.key = out, unsigned, cert, key
        self.old, self.new = old, new
        self.scratch = tempfile.mkdtemp(dir=out)

    def signed(self, data, digest="sha256"):
        """data signed, as an Image."""
        path, signed = os.path.join(self.scratch, "in.exe"), os.path.join(self.scratch, "out.exe")
        with open(path, "wb") as file:
            file.write(data)
        if os.path.exists(signed):
            os.remove(signed)
        subprocess.run(["osslsigncode", "sign", "-certs", self.cert, "-key", self.key, "-h", digest, "-in", path,
                        "-out", signed], check=True, stdout=subprocess.DEVNULL)
        with open(signed, "rb") as file:
            return Image(file.read())

    def write(self, name, data):
        with open(os.path.join(self.out, name), "wb") as file:
            file.write(data)

    def section_in_table(self, unsigned):
        """.rsrc's data moved into an unauthenticated attribute, which the digest up to the table
        leaves out, and the file table rewritten there after signing."""
        image = Image(unsigned)
        header = image.section(b".rsrc")
        size, offset = struct.unpack_from("<II", image.data, header + 16)
        resources = bytes(image.data[offset:offset + size])

        def placed(pointer, padding):
            struct.pack_into("<I", image.data, header + 20, pointer)
            signed = self.signed(bytes(image.data))
            pkcs7 = with_unsigned_attribute(signed.pkcs7(), bytes(padding) + resources)
            return signed, pkcs7, signed.table()[0] + 8 + len(pkcs7) - size

        # The padding that puts the data on a file-aligned offset, found by trial: the
        # signature's size does not depend on what it signs.
        padding = 0
        while True:
            _, _, at = placed(offset, padding)
            if at % FILE_ALIGNMENT == 0:
                break
            padding += FILE_ALIGNMENT - at % FILE_ALIGNMENT
        signed, pkcs7, placed_at = placed(at, padding)
        if placed_at != at:
            raise SystemExit("the signature's size changed between signings")
        data = signed.with_table(pkcs7)
        if self.old not in data[at:]:
            return None
        return data[:at] + bytes(data[at:]).replace(self.old, self.new)

    def changes(self, signed):
        """Each crafted file's name and bytes."""
        address, size = signed.table()

        def edited(offset, fmt, value):
            data = bytearray(signed.data)
            struct.pack_into(fmt, data, offset, value)
            return data

        padded = edited(address, "<I", size + 8)
        struct.pack_into("<I", padded, signed.entry + 4, size + 8)
        # The indirect data's SHA-256 OID, the second in the PKCS#7, made SHA3-256's.
        sha256 = bytes.fromhex("0609608648016503040201")
        oid = signed.data.find(sha256, signed.data.find(sha256, address) + 1)
        sha3 = bytearray(signed.data)
        sha3[oid + 10] = 0x08
        with open(self.unsigned, "rb") as file:
            unsigned = file.read()
        return {
            "revision-0100.exe": edited(address + 4, "<H", 0x0100),
            "revision-0201.exe": edited(address + 4, "<H", 0x0201),
            "type-x509.exe": edited(address + 6, "<H", 0x0001),
            "padding-not-zero.exe": padded + b"\x01" * 8,
            "digest-sha3.exe": sha3,
            "digest-md5.exe": self.signed(unsigned, "md5").data,
            "section-in-table.exe": self.section_in_table(unsigned),
        }


def main(out, unsigned, cert, key, old, new):
    if len(old) != len(new):
        raise SystemExit("OLD and NEW differ in length")
    crafter = Crafter(out, unsigned, cert, key, old.encode(), new.encode())
    with open(unsigned, "rb") as file:
        signed = crafter.signed(file.read())
    crafter.write("signed.exe", signed.data)
    for name, data in crafter.changes(signed).items():
        if data is None:
            raise SystemExit(name + ": OLD is not in the table's bytes")
        crafter.write(name, data)
    shutil.rmtree(crafter.scratch)


if __name__ == "__main__":
    if len(sys.argv) != 7:
        raise SystemExit(__doc__)
    main(*sys.argv[1:])

// The most launcher-pack takes of each thing an input may claim, from what the formats and
// Windows allow: past one, the input is refused with a message naming the file and the bound,
// so that no crafted file makes it use gigabytes of memory or minutes of time. The man page's
// LIMITS lists them.
#ifndef PACK_BASE_BOUNDS_H
#define PACK_BASE_BOUNDS_H

#include <cstddef>
#include <cstdint>

// Branding files, checked before they are read. A version resource's length is a 16-bit
// field; Windows reads manifests of a few kilobytes; a 256x256 32-bit image is 256 KiB, so the
// images of an icon together take far less than this.
constexpr uint64_t kLongestVersionInfoFile = 64 << 10;
constexpr uint64_t kLongestManifest = 1 << 20;
constexpr uint64_t kLongestIconFile = 16 << 20;

// A manifest's elements as read, their names, namespaces and attributes with them: a few times
// the manifest's own size, unless it repeats a long namespace on each of many elements or
// expands entities.
constexpr uint64_t kMostXmlMemory = 8 << 20;

// How deep a manifest's elements may nest: a real one nests 6 deep, and Windows' XML reader
// refuses 256.
constexpr size_t kMostXmlDepth = 64;

// The version resources of an image, read together: one takes at most 64 KiB, and a program
// carries one, or one a language.
constexpr uint64_t kMostVersionInfoBytes = 1 << 20;

// The headers of an image: the loader maps them in the first pages; a table of 65,535
// sections takes 2.5 MiB.
constexpr uint64_t kLongestHeaders = 4 << 20;

// A DLL name in an import table: a Windows file name holds 255 characters, of up to two bytes
// each in an ANSI code page.
constexpr size_t kLongestDllName = 512;

// The DLL names the preflight reads in the import tables of a setup program and of the payload
// DLLs it loads, together: one image's two tables of 1 MiB hold 85,195 descriptors.
constexpr size_t kMostImportedDlls = 1 << 17;
// The findings of one kind (DLLs, stray files) the preflight names one by one; one more counts
// the rest.
constexpr size_t kMostFindingsOfAKind = 20;

// A resource directory: the entries of one table; the resources in all, room for the 65,535
// images an icon may have and more than any program carries; a resource's type or name of at
// most this many UTF-16 units.
constexpr size_t kMostDirectoryEntries = 65536;
constexpr size_t kMostResources = 98304;
constexpr size_t kLongestResourceName = 256;

// An image's certificate table, read whole: a signature with its chain and time stamp takes
// a few kilobytes, and dual signing doubles it. The signatures in it, nested ones included.
constexpr uint64_t kLongestCertificateTable = 4 << 20;
constexpr size_t kMostSignatures = 64;

// A --sign-command stopped with the tool (SIGINT, SIGTERM, SIGHUP): the time its processes are
// given to end before they are killed, time enough for a signer to let go of a token.
constexpr int kStoppedCommandSeconds = 10;

// How long try lets a launcher run by default, and at most.
constexpr int kTryTimeoutDefault = 300;
constexpr int kTryTimeoutMost = 86400;

#endif

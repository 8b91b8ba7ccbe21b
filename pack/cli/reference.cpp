/*
 * Builds the reference half of the tool's manual as an ordered table of titles and texts, made
 * once and handed out by reference. Most of the text is literal prose, wrapped by hand; limits,
 * resource ids, key names and code pages are spliced in from the constants and functions of the
 * included headers, so a changed bound shows up here without an edit. FindingItems and
 * AdvisoryItems turn the tables of findings and engine advisories into list items, which the
 * SETUP.EXE and ENGINES sections embed. The prose itself is tied to nothing: whoever changes a
 * behaviour it describes has to change the words too. Sections refer to one another by title, as
 * in "see CODE PAGES", so renaming a title means searching the other texts for it.
 */
#include <string>

#include "base/bounds.h"
#include "base/code_pages.h"
#include "base/numbers.h"
#include "base/printable.h"
#include "base/timestamp.h"
#include "base/uuid.h"
#include "branding/version_info.h"
#include "cli/help.h"
#include "file_table.h"
#include "launcher_resources.h"
#include "pe/manifest_resource.h"
#include "pe/pe_writer.h"
#include "preflight/engine_advisories.h"
#include "preflight/execution_level.h"
#include "preflight/findings.h"
#include "report/sbom.h"
#include "table/inputs.h"
#include "table/table_resource.h"

namespace {

// Gives a std::string, which is what makes the + chains below work: adding a bare integer to a
// string literal would move the pointer along the literal instead of appending digits. The one
// uint64_t parameter takes constants of differing integer types, and the result is plain decimal,
// with no unit and no digit grouping, so the caller's text has to supply the unit
// (Text(kMaxNameLength) is followed by " bytes"). A negative argument would wrap rather than show
// a minus sign: -1 would print as 18446744073709551615.
std::string Text(uint64_t number) { return std::to_string(number); }

// For limits that are amounts of bytes; SizeText picks the wording and the unit, so the
// surrounding prose must not add one of its own. Counts, such as entries, signatures or nesting
// depth, go through Text instead, as they would otherwise be shown as sizes. The parameter is 64
// bits wide, so UINT32_MAX, the largest size a 32-bit field can hold (4294967295), passes through
// whole, and so would a limit above it.
std::string Size(uint64_t bytes) { return SizeText(bytes); }

// Each kind of finding as an item: its code and severities, what it means and what to do.
std::string FindingItems()
{
    // Grows by one paragraph for each kind in the table behind FindingKinds(), so a kind added
    // there is documented with no change here. The text is built to be dropped into the middle of
    // SETUP.EXE: the prose before it already ends in a blank line, so nothing is put ahead of the
    // first item. With an empty table the result is an empty string, and the paragraphs on either
    // side still stand apart.
    std::string items;
    // Items come out in the order of the table, without sorting or grouping, so reordering the
    // table reorders the manual.
    for (const FindingKind &kind : FindingKinds()) {
        // Declared inside the loop so that it starts empty for each kind; kept outside, it would
        // carry the labels of earlier kinds into the parentheses of later ones. The labels are
        // gathered first because WordList joins a whole list and needs to know which word is the
        // last to place " or " before it.
        std::vector<std::string> severities;
        // Keeps the order in which the kind lists its severities, and adds a label for each one
        // listed, so a severity entered twice in the table would be added twice. The label comes
        // from WordsOf rather than being spelled here, so that a renamed label changes the manual
        // as well.
        for (Severity severity : kind.severities)
            severities.push_back(WordsOf(severity).label);
        // Punctuation is split between this line and the table. The meaning and the remedy each
        // get their full stop here, so their texts must not end in one; the detail gets none, so
        // it has to be whole sentences with their own. For a kind some-code with the one label
        // warning, meaning "it is odd", no detail and remedy "change it", the item reads "-
        // some-code (warning): it is odd. What to do: change it." With the detail "It is rare."
        // that sentence stands between the two, after one space. The leading std::string makes the
        // first + join text rather than add pointers.
        items += std::string("- ") + kind.name + " (" + WordList(severities, " or ") + "): " + kind.meaning + "." +
                 (kind.detail.empty() ? "" : " " + kind.detail) + " What to do: " + kind.remedy + ".\n\n";
    }
    // The last item keeps its two newlines, unlike the end of AdvisoryItems' text. The paragraph
    // on installer detection follows directly in SETUP.EXE and relies on that blank line: with a
    // single newline it would run on as part of the last finding's item.
    return items;
}

// An item for each advisory of the engines' table.
std::string AdvisoryItems()
{
    // Here the blank line comes before an item instead of after it: each starts with a newline and
    // ends with one. The prose of ENGINES ends in a single newline just before this text, so the
    // first item's own newline completes the blank line that makes it a list item, and between two
    // items the end of one and the start of the next do the same. Moving this text elsewhere needs
    // the same single newline ahead of it.
    std::string items;
    // One item for each row, in table order: an engine with three advisories is named in three
    // items, and rows of one engine stand together only if the table keeps them together.
    for (const EngineAdvisory &advisory : EngineAdvisories()) {
        // An empty from means that the advisory has no lower bound. Both forms end in "before "
        // with its space, since the fixed version is appended straight after: from "2.0" and fixed
        // "2.5" give "from 2.0 before 2.5", while an empty from gives "before 2.5". The range is
        // half open as worded, 2.0 included and 2.5 not. A row without a lower bound needs an
        // empty text, not a null pointer, as a std::string cannot be built from null.
        std::string range = std::string(advisory.from).empty() ? std::string("before ")
                                                               : std::string("from ") + advisory.from + " before ";
        // The engine is shown by the name NamesOf gives it, so the manual follows that table's
        // spelling. For an engine shown as Some Engine, with the range "before ", fixed "2.5", id
        // ID-1, meaning "it loads planted files" and source "its release notes", the line is "-
        // Some Engine before 2.5: ID-1: it loads planted files (its release notes)." The full stop
        // is added after the closing parenthesis, so neither the meaning nor the source should
        // bring one. The id stands on its own between colons, which lets a reader copy it as the
        // ID of --accept vulnerable-engine[:ID].
        items += std::string("\n- ") + NamesOf(advisory.engine).name + " " + range + advisory.fixed + ": " +
                 advisory.id + ": " + advisory.meaning + " (" + advisory.source + ").\n";
    }
    // Ends in one newline, as the other sections' texts do, because ENGINES has nothing after it.
    // With no advisories the result is empty and the section ends with the newline of its prose
    // instead, so the ending stays the same, though the sentence before it then introduces no
    // list. Text added after this call would need a newline of its own first to start a new
    // paragraph.
    return items;
}

} // namespace

// Each paragraph is separated by a blank line; one starting with "- " is an item of a list.
const std::vector<ManSection> &ReferenceSections()
{
    // Local and static, so the table is built on the first call, once even with several threads,
    // and not during start-up, when tables it reads from other source files might not be
    // initialised yet. Adjacent literals, with macros such as SETUP_PROGRAM_NAME between them, are
    // joined by the compiler before any + runs, so such a macro must be a string literal, while a
    // numeric one such as FILE_TABLE_ID has to go through Text. One of the first two operands of a
    // + chain must be a std::string, hence the std::string around the opening of EXIT STATUS.
    static const std::vector<ManSection> sections = {
        {"INPUTS",
         "An INPUT is a file, or a directory, which stands for its regular files sorted by name (by\n"
         "the bytes of their UTF-8 names). A symlink to a file counts as that file. In a directory,\n"
         "a folder, a symlink to a folder, a dangling symlink, a FIFO, a socket or a device is\n"
         "refused, naming it: the launcher writes one flat folder, so give the files of a subfolder\n"
         "by name, or flatten it. The same path given twice is refused; a file linked under\n"
         "another name (a hard or symbolic link) is packed under each of its names.\n"
         "\n"
         "One input must be named setup.exe, in any case: the program the launcher starts. Of two\n"
         "entries of that name the launcher's later one replaces the earlier.\n"
         "\n"
         "On Windows, whose command line leaves wildcards to each program, the tool expands * and\n"
         "? in the last part of an operand itself: the files and folders the pattern matches,\n"
         "sorted by name; a pattern that matches nothing is refused, naming it. A drive-relative\n"
         "path (C:name) is taken against that drive's current folder, as Windows takes it.\n"},
        {"NAMES",
         "Each entry's name is its file name, packed as the bytes the launcher gives Windows' narrow\n"
         "(ANSI) calls. Every rule applies to the name as packed:\n"
         "\n"
         "- not empty, and at most " +
             Text(kMaxNameLength) +
             " bytes (in the code page given by --codepage);\n"
         "\n"
         "- a plain Windows file name: no / \\ : * ? \" < > | and no control characters, not ending in a\n"
         "dot or a space (Windows drops them), and no device name (CON, PRN, AUX, NUL, COM1 to COM9,\n"
         "LPT1 to LPT9) in any case, with or without an extension;\n"
         "\n"
         "- without --codepage, ASCII only; with it, text that code page holds exactly;\n"
         "\n"
         "- no two names the same once case is folded as Windows' file systems fold it (readme.txt\n"
         "and README.TXT are one name, and so are an accented capital and its small letter in a code\n"
         "page), as the later file would replace the earlier.\n"},
        {"CODE PAGES",
         "The launcher writes names in the ANSI code page of the customer's machine. --codepage CP\n"
         "packs them for code page CP, one of " +
             CodePageList() +
             " (their names are under table above). pack, and list with --codepage, note a name beyond\n"
             "ASCII (see SETUP.EXE). A launcher so packed writes the names right only on machines of that code page (or one\n"
             "that writes the same bytes for them); ASCII names work everywhere.\n"
             "\n"
             "pack records CP in the launcher, as resource " + std::string(kCodePageRecordType) + " " +
             Text(kCodePageRecordId) +
             " (its number in ASCII digits), which the launcher\n"
             "never reads; packing without --codepage leaves none. list, verify, extract and sbom read\n"
             "the names in the code page --codepage gives, else in the one recorded, with a note saying\n"
             "so. For a raw table, or a launcher that records none, list shows each byte beyond ASCII as\n"
             "\\xNN, and extract and verify refuse such a name.\n"},
        {"LIMITS",
         "What a launcher can carry, by its design: the files of one flat folder, written directly\n"
         "into the temporary folder; names of at most " + Text(kMaxNameLength) +
             " bytes, in one ANSI code page (see CODE PAGES);\n"
             "the files as they are, with no compression; and it leaves them in the temporary folder, as\n"
             "it deletes nothing. Its exit status tells only whether " SETUP_PROGRAM_NAME " ran and ended (see EXIT\n"
             "STATUS). The sizes:\n"
             "\n"
             "- a file: at most " + Size(UINT32_MAX) +
             " (an entry's size is 32 bits);\n"
             "\n"
             "- the table: at most " +
             Size(kMaxTableSize) +
             ", the headers included, so that a 32-bit launcher can load it;\n"
             "\n"
             "- the image: its base address plus its size at most " +
             Size(kUserAddressLimit) +
             ", what a 32-bit process maps;\n"
             "\n"
             "- the version information: at most " +
             Size(kLongestVersionResource) +
             ", what a version resource holds.\n"
             "\n"
             "Branding files are measured before they are read: a --version-info-file of at most " +
             Size(kLongestVersionInfoFile) + ", a --manifest of at most " + Size(kLongestManifest) +
             ", an --icon file, and its images together, of at most " + Size(kLongestIconFile) +
             "; a manifest's elements, as read with their names, namespaces and attributes, take at most " +
             Size(kMostXmlMemory) +
             ". What an image claims is bounded too: its headers end before its first section's data (and "
             "within " +
             Size(kLongestHeaders) + "), a DLL name of its import tables takes at most " + Text(kLongestDllName) +
             " bytes, setup.exe and the payload DLLs it loads name at most " + Text(kMostImportedDlls) +
             " DLLs together, a table of its resource directory at most " + Text(kMostDirectoryEntries) + " entries, all of them " +
             Text(kMostResources) + " resources (and its icon groups as many images together), a resource's name " +
             Text(kLongestResourceName) + " characters, its version resources together " +
             Size(kMostVersionInfoBytes) + ", its certificate table " + Size(kLongestCertificateTable) + " and " +
             Text(kMostSignatures) + " signatures; a manifest's elements nest at most " + Text(kMostXmlDepth) +
             " deep. Past a bound the input is refused, naming the file and the bound.\n"
             "\n"
             "Findings of one kind are named one by one up to " + Text(kMostFindingsOfAKind) +
             ", then one counts the rest; outside text in a message (paths, names, keys, values, lines of "
             "files) is cut past " + Text(kQuotedCharacters) +
             " characters, with control characters escaped, so that it cannot drive the terminal.\n"},
        {"BRANDING FILES",
         "--icon FILE.ico: an icon file (not a cursor), every image of it, PNG-compressed ones\n"
         "included, replaces the launcher's icon group " +
             Text(LAUNCHER_ICON_GROUP) +
             "; the images of the group it replaces are\n"
         "removed, and the new ones numbered from 1. A truncated or malformed file is refused.\n"
         "\n"
         "--version-info-file FILE: one KEY=VALUE a line, in UTF-8 (with or without a byte-order mark)\n"
         "or in UTF-16 with a byte-order mark; a line ending in CR LF is read without the CR; empty\n"
         "lines and lines starting with # are skipped; any other line without = is refused.\n"
         "--version-info KEY=VALUE adds one more. The keys are " +
             WordList(VersionInfoKeys(), " and ") +
             "; an\n"
             "unknown key, a key given twice (in the file, the options or both), an empty value or one\n"
         "that is not valid UTF-8 is refused, naming the option or the file and line. FileVersion and\n"
         "ProductVersion are also stored as numbers: 1 to 4 numbers from 0 to 65535 separated by\n"
         "dots (2.1 is 2.1.0.0). They make the version resource 1, US English, with UTF-16 strings.\n"
         "\n"
         "--manifest FILE.xml: embedded byte for byte as the application manifest, resource " +
             Text(kManifestType) + " " + Text(kManifestName) +
             ".\n"
         "A file with a byte-order mark is read in its encoding, UTF-8 or UTF-16. An empty file, or one\n"
         "that does not start with < and end with > (after any byte-order mark, blanks aside), is\n"
         "refused;\n"
         "it is read as XML for its execution level (see SETUP.EXE).\n"
         "\n"
         "Manifests, --manifest and those of setup.exe and its DLLs, are read with the host's XML\n"
         "parser (expat, or XmlLite on Windows), which refuses a document that is not well-formed.\n"
         "Before it, both hosts refuse in the same words what one of them would read and Windows would\n"
         "not: an encoding other than UTF-8 or UTF-16 little-endian with its byte-order mark, a\n"
         "document type declaration with an internal subset, and elements nested more than " +
             Text(kMostXmlDepth) + " deep.\n"
         "\n"
         "Each option replaces the stub's resources of its kind, in every language; without it they\n"
         "stay as they are. All files are checked before anything is written.\n"},
        {"SETUP.EXE",
         "pack checks setup.exe as Windows will start it from the temporary folder, before anything\n"
         "is written, and list does the same for a launcher. Each finding is one line on standard\n"
         "error, by severity, with its code, a stable name that --accept takes:\n"
         "\n"
         "- error: refused, exit status 1, nothing written, as the launcher could start it on no\n"
         "machine;\n"
         "\n"
         "- warning: exit status 0, refused by pack --strict;\n"
         "\n"
         "- note: never refused.\n"
         "\n"
         "The codes, each with the severities it comes in:\n"
         "\n" +
             FindingItems() +
         "A launcher that states no execution level is left to Windows' installer detection, which\n"
         "elevates a 32-bit program when " +
             WordList(InstallerWords(), " or ") +
             ", in any case, is in its file\n"
             "name (OUT for pack, FILE for list) or in the " +
             WordList(InstallerDetectedStrings(), " or ") + " of its version information.\n"
         "\n"
         "Each finding is shown as compilers show theirs, warning[plantable-dll]: MESSAGE, (accepted)\n"
         "after the code of one --accept names; below the first finding that names it, its remedy,\n"
         "what the publisher changes, on an indented line (  remedy: ...). On a terminal, lines are\n"
         "wrapped at its width; to a pipe or a file, each stays one line. --accept CODE[:SUBJECT]\n"
         "marks a finding that is intended, such as machine:x64 for a 64-bit setup.exe, so that\n"
         "--strict passes it; one that names no finding is an error that lists the codes and\n"
         "subjects found. --strict's refusal gives a line for each finding it refuses, a warning's\n"
         "ending with the --accept that takes it.\n"},
        {"DLL PLANTING",
         "Windows looks for the DLLs a program imports in the program's own folder first, unless they\n"
         "are known DLLs, which it always loads from its system folder. A setup.exe started from the\n"
         "temporary folder that imports version.dll or winmm.dll loads whatever file of that name\n"
         "another program left there, and an elevated installer runs it elevated. These cannot be\n"
         "planted:\n"
         "\n"
         "- the known DLLs of every Windows version from 7 to 11, kernelbase.dll, which kernel32.dll\n"
         "loads before any import of the program, and API sets (api-ms-win-*, ext-ms-*), which the\n"
         "loader resolves itself;\n"
         "\n"
         "- the files of the payload, which the launcher writes, replacing any planted copy;\n"
         "\n"
         "- the DLLs that setup.exe's own manifest (resource 24 1) sends to the system folder, as\n"
         "Windows resolves them through its activation context before it looks in the program's\n"
         "folder: a <file name=\"version.dll\" loadFrom=\"%SystemRoot%\\system32\\\"/> in the assembly\n"
         "element (%windir% and SysWOW64 are the same; case and the last backslash do not matter),\n"
         "comctl32.dll through a dependency on Microsoft.Windows.Common-Controls (public key token\n"
         "6595b64144ccf1df, which an NSIS script gets from XPStyle on) and gdiplus.dll through\n"
         "Microsoft.Windows.GdiPlus. Nothing else counts: a loadFrom of another folder, a file\n"
         "element without one, and other assemblies, the Visual C++ runtimes included, as Windows\n"
         "looks for a private copy of an assembly in the program's folder when the system has none.\n"
         "\n"
         "A DLL of the payload that setup.exe imports is no plant, but its own imports are looked for\n"
         "in the temporary folder too: the check follows setup.exe's imports, static and\n"
         "delay-loaded, into each DLL of the payload they name, to any depth, each DLL once, and names\n"
         "the chain. What setup.exe's manifest redirects counts for every DLL of the process; what a\n"
         "payload DLL's own manifest (resource 24 2) redirects counts for its static imports. A\n"
         "program named setup.exe also gets Windows' compatibility treatment for installers, which\n"
         "can load further DLLs of the system by name from its folder; the remedy is the same.\n"
         "\n"
         "Two ways a program narrows the search itself count as notes: DependentLoadFlags with\n"
         "LOAD_LIBRARY_SEARCH_SYSTEM32 (0x800, MSVC's /DEPENDENTLOADFLAG:0x800), which Windows 10\n"
         "1607 and later honour for static imports, and an import of SetDefaultDllDirectories, which\n"
         "the program most likely calls before its first delay-loaded call.\n"
         "\n"
         "What a publisher does: redirect the DLLs of Windows that setup.exe imports in its own\n"
         "manifest; link the setup program statically, or ship the other DLLs it imports, and those\n"
         "its DLLs import, in the payload; call SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)\n"
         "before loading anything; sign both the launcher and setup.exe, as application control and\n"
         "the consent prompt judge setup.exe by its own signature once it is written.\n"},
        {"JSON",
         "list --json prints one JSON document, in UTF-8, with every fact of list. On an error,\n"
         "standard output stays empty. It is versioned by \"format\": 2: fields may be added in that\n"
         "format, none removed or changed in meaning (format 1 gave each finding its remedy's text;\n"
         "format 2 gives each remedy once, in remedies). Strings are escaped as JSON requires. A name\n"
         "is the text list shows, here and in sbom's document: a byte that is not UTF-8 is the text\n"
         "\\xNN and a backslash the text \\\\ (two backslashes once the JSON is decoded), so that \\xNN\n"
         "is always a byte; name_hex, and sbom's name-hex where given, hold the bytes. The members:\n"
         "\n"
         "- file, kind: the file as given; launcher or table (a raw table, whose branding lists are\n"
         "empty);\n"
         "\n"
         "- code_page: the code page the names are read in, --codepage's or the one the launcher\n"
         "records it was packed for (see CODE PAGES), or null;\n"
         "\n"
         "- tables: the table (a launcher with more is an error): its language (null for a raw\n"
         "table), files, total_size, entries and setup, the name of the entry the launcher starts (null\n"
         "for none);\n"
         "\n"
         "- an entry: index from 1, name as list shows it, name_hex (the name's bytes), size,\n"
         "sha256 with --hash, engine for a PE program (name, and version or null; see ENGINES;\n"
         "null for another file), and signature as below for a PE program or DLL (null for another\n"
         "file);\n"
         "\n"
         "- icons: each icon group, its id, language and images (id, width, height, bit_count,\n"
         "present: false when the group names a missing image, png);\n"
         "\n"
         "- version_info: each version resource, its id, language, malformed, file_version and\n"
         "product_version (null when malformed), and strings as key and value in their order;\n"
         "\n"
         "- manifests: every manifest resource (id, language, size); manifest: the program's own\n"
         "(ID 1), present, its execution_level (null when it states none) or xml_error;\n"
         "\n"
         "- an id or language that is a name rather than a number is the string list shows, each\n"
         "character beyond printable ASCII as ?, with id_name (or language_name), its text in UTF-8,\n"
         "and id_utf16 (or language_utf16), its UTF-16 code units in hex, 4 digits each;\n"
         "\n"
         "- signature: the launcher's Authenticode signatures (null for a raw table): present,\n"
         "intact (present, and no fault), trusted (the primary signature's, with --trust; else\n"
         "null), unreadable (why, or null), bytes_after_records,\n"
         "bytes_after_table, faults (what verify fails on, as its lines say), notes (what holds but\n"
         "deserves a word, such as a sha1 digest), and signatures, the first and those nested in it:\n"
         "nested, intact, trusted (null without --trust), untrusted (why not, or null), judged_at\n"
         "and judged_by (the time its chain was judged at, and time stamp or now; null without\n"
         "--trust), the signer certificate's subject, issuer, common_name, serial (hex), not_before\n"
         "and not_after (null when absent), digest_algorithm (md5, sha1, sha256, sha384, sha512, or\n"
         "the OID of another), digest_matches, signature_valid, time_stamp (null, or kind RFC 3161\n"
         "or countersignature, time, signer and valid) and\n"
         "unsigned_blobs (oid, size);\n"
         "\n"
         "- findings: what pack would find in setup.exe (see SETUP.EXE): severity (refusal, warning\n"
         "or note), code, subject (the DLL, level, file, code page or signer, or null), message,\n"
         "remedy (its index in remedies, or null) and accepted (named by --accept);\n"
         "\n"
         "- remedies: each remedy the findings name, once, in the order they first name it.\n"},
        {"ENGINES",
         "list, list --json and sbom name the installer engine of setup.exe and of each program of\n"
         "the payload, and its version, where the program's own bytes show them: NSIS by the header\n"
         "of its data after the program and the version its manifest's description states; Inno\n"
         "Setup by its loader's offset table (RCDATA 11111) and the version of its setup data; WiX\n"
         "Burn by its .wixburn section, which states no engine version (the version information of a\n"
         "bundle is the bundle's own). A program made with an engine version that one of these\n"
         "published advisories affects is a vulnerable-engine warning, which --accept\n"
         "vulnerable-engine[:ID] takes:\n" +
             AdvisoryItems()},
        {"SBOM",
         "sbom writes a CycloneDX 1.6 document (bomFormat CycloneDX, specVersion 1.6, version 1) in\n"
         "JSON, in UTF-8, with these members:\n"
         "\n"
         "- serialNumber: urn:uuid: and the name-based UUID (version 5, RFC 4122) of FILE's SHA-256,\n"
         "in lower-case hex, in the namespace " + UuidText(kSerialNamespace) + ": the same FILE\n"
         "always has the same one;\n"
         "\n"
         "- metadata.timestamp: SOURCE_DATE_EPOCH as an ISO 8601 time in UTC, only when it is set;\n"
         "\n"
         "- metadata.tools: launcher-pack and its version;\n"
         "\n"
         "- metadata.component: FILE, its bom-ref launcher or table (type application for both, as\n"
         "scanners refuse a document about a file),\n"
         "its SHA-256 and, from a launcher's version information, its name (ProductName; else the\n"
         "file name), version (ProductVersion) and supplier (CompanyName);\n"
         "\n"
         "- components: each entry, in table order, its bom-ref entry-N for the Nth: type library\n"
         "for a DLL, application for another PE program, file for the rest; its name as list shows\n"
         "it; its SHA-256; for a PE image, version (ProductVersion), supplier (CompanyName) and a\n"
         "purl, pkg:generic/NAME[@VERSION]?checksum=sha256:HEX; then, for a launcher, its stub, bom-ref\n"
         "stub, named setup-launcher-stub, whose SHA-256 is that of every section but the resources,\n"
         "which packing leaves as the stub has them, with this release's version and a purl when it\n"
         "is the code of the stub this launcher-pack packs into; then the installer engine of each\n"
         "program (see ENGINES), bom-ref entry-N-engine, type application, with its name, version, a\n"
         "purl (pkg:generic/nsis, inno-setup or wix-burn, @VERSION when known) and, when its version\n"
         "is known, its CPE 2.3 name (cpe:2.3:a:nsis_project:nsis, jrsoftware:inno_setup or\n"
         "firegiant:wix_toolset, with the version), as vulnerability scanners match components by a\n"
         "CPE or purl;\n"
         "\n"
         "- dependencies: FILE depends on every entry and on the stub; a program depends on its\n"
         "engine and on the entries its import tables name (ASCII case ignored).\n"
         "\n"
         "Properties in the setup-launcher: namespace add what CycloneDX has no member for: kind\n"
         "(launcher or table) and file-name for FILE; hash-of and stub-of-this-release (true or\n"
         "false) for the stub; engine-of (the program's bom-ref) for an engine; index (from 1), size\n"
         "in bytes and, for a name\n"
         "beyond ASCII, name-hex (its bytes in hex) for an entry; product-name, file-version and,\n"
         "when it is longer than CycloneDX takes, product-version for a PE image; version-info-error\n"
         "when a PE image's resources cannot be read; and for a launcher and each PE image, signed\n"
         "(true or false) and, when signed, intact (true or false, as TRUST has it), trusted (with\n"
         "--trust only), signer (the first signature's signer's common name, only when intact) and\n"
         "digest-matches (true only when intact).\n"},
        {"TRUST",
         "Each Authenticode signature of a launcher or of a PE entry has one verdict, which list,\n"
         "list --json (intact and trusted on each signature), verify and sbom all give.\n"
         "\n"
         "A signature is intact when nothing it covers changed since signing: the image's digest is\n"
         "the signed one, the certificate table breaks no layout rule and nothing follows it, the\n"
         "signer's signature over its attributes holds and its message digest is its content's, and\n"
         "each certificate the signature carries for its signer is signed by the carried certificate\n"
         "that issued it (an edited certificate is not intact). A certificate's dates never make a\n"
         "signature not intact.\n"
         "\n"
         "With --trust FILE.pem (PEM certificates; the option may be given many times) an intact\n"
         "signature is also trusted or not: trusted when its chain, through the certificates it\n"
         "carries, ends at a certificate of FILE.pem, each certificate of the chain signed by its\n"
         "issuer and allowed to issue, valid at the signing time, and the signer's for code signing\n"
         "(extended key usage 1.3.6.1.5.5.7.3.3). The signing time is the time stamp's (RFC 3161 or\n"
         "the older countersignature) when the stamp is intact and itself trusted, its authority's\n"
         "certificate for time stamping (1.3.6.1.5.5.7.3.8); otherwise it is now, so that a signature\n"
         "without a time stamp is untrusted once its certificate expires. Revocation is not checked:\n"
         "it needs the network. On Windows the chain is crypt32's, FILE.pem its only roots.\n"
         "\n"
         "verify --signer NAME passes only a trusted primary signature whose signer's common name is\n"
         "NAME exactly, and so needs --trust: anyone can make a certificate of any name. On Windows,\n"
         "without --trust, Windows' own Authenticode policy (WinVerifyTrust, its roots, no\n"
         "revocation check) judges the primary signature instead: the tool says what Windows\n"
         "decides.\n"
         "\n"
         "FILE.pem is the root of the certificate authority that issued the signing certificate,\n"
         "as it publishes it, or a publisher's own root; a root Windows trusts is exported from a\n"
         "Windows machine by certmgr.msc (Export, Base-64 encoded X.509), and files of several roots\n"
         "may be given together or concatenated.\n"},
        {"THE LAUNCHER",
         "Run, the launcher sets the app-starting cursor, asks Windows for the temporary folder,\n"
         "checks its table (resource " FILE_TABLE_TYPE " " + Text(FILE_TABLE_ID) + ") from end to end and writes each entry, in\n"
         "table order, as a file there, replacing any file of that name. It then sets the arrow\n"
         "cursor, starts " SETUP_PROGRAM_NAME " from the temporary folder with that folder as its working folder and\n"
         "no arguments, and checks every 200 ms whether it has ended. It ignores its own arguments,\n"
         "shows no window and deletes nothing: the files stay in the temporary folder. Its exit\n"
         "status is under EXIT STATUS.\n"
         "\n"
         "Whatever goes wrong before " SETUP_PROGRAM_NAME " starts, it ends with status 0 and starts nothing,\n"
         "leaving the files written before the fault, the last one perhaps short:\n"
         "\n"
         "- a malformed table (a count below 1, entries or data past the end of the resource, a name\n"
         "without its NUL or an empty name) is refused before any file is written;\n"
         "\n"
         "- a temporary folder that is missing, or whose path, or that of a file in it, would not fit\n"
         "in 260 characters, is refused the same way;\n"
         "\n"
         "- a temporary folder whose path holds a character outside the machine's ANSI code page\n"
         "cannot be named by the narrow calls the launcher makes: nothing is written. Tell customers\n"
         "to set TEMP to a folder their code page can name (set TEMP=C:\\Temp in cmd);\n"
         "\n"
         "- a file that cannot be opened for writing (read-only, or held by a running program such as\n"
         "the setup.exe of an earlier run) ends the run: the files before it stay;\n"
         "\n"
         "- a write that comes up short (a full disk) ends the run and leaves the short file.\n"
         "\n"
         "A setup program that exits with code 259, which Windows also reports for a running program,\n"
         "still ends the wait.\n"},
        {"FILES",
         "pack without --stub packs into " LAUNCHER_STUB_NAME " beside the tool (in its build folder), or\n"
         "else into ../" LAUNCHER_STUB_DIR "/" LAUNCHER_STUB_NAME " from the tool's folder, as installed;\n"
         "an installed tree may be moved anywhere. Under the prefix, an install holds bin/launcher-pack,\n"
         LAUNCHER_STUB_DIR "/" LAUNCHER_STUB_NAME ", this page, bash's completion, the CMake package in\n"
         "lib/cmake/SetupLauncher/, and in share/doc/setup-launcher/ this page and the README as HTML,\n"
         "the licence and the changelog; the Windows ZIP holds the same, the HTML in doc\\.\n"
         "\n"
         "pack, table and sbom check OUT before they read or judge any input: its folder exists and\n"
         "takes a file, and it is no folder and no input (given, a file of a folder given, a branding\n"
         "file or the stub). pack notes an OUT whose name does not end in .exe, as Windows starts a\n"
         "program by that extension.\n"
         "\n"
         "OUT is written beside itself under a temporary name and renamed into place: a failure (a\n"
         "full disk, an input that vanishes, changes or cannot be read while it is read) leaves no\n"
         "OUT, no temporary file, and an existing OUT as it was. OUT must be a regular file or not\n"
         "exist: a folder, a FIFO, a socket or a device is refused and left alone; a symbolic link is\n"
         "replaced by the file, its target left alone. OUT may be no input, branding file or stub,\n"
         "through any path or hard link. File data is streamed, so a gigabyte needs a few megabytes\n"
         "of memory; the same inputs give the same bytes on every host. Inputs must be regular\n"
         "files: list and extract refuse a FIFO at once. extract creates DIR, and its parents, if\n"
         "they do not exist, never writes outside it, and writes each file whole or not at all.\n"},
        {"WINDOWS",
         "launcher-pack.exe gives the same bytes as the Linux tool. It takes /? for --help, runs\n"
         "asInvoker and long-path aware (paths past 260 characters work where Windows allows them),\n"
         "and shows paths with backslashes and Windows' own words for Windows' errors. It expands\n"
         "wildcards itself (see INPUTS), takes a drive-relative path against that drive's current\n"
         "folder, and refuses a quoted folder whose last backslash kept the quote (\"dist two\\\"\n"
         "arrives as dist two\") with what to type instead. File names may be in any script,\n"
         "whatever the machine's code page. Give each command on one line; quote a KEY=VALUE with\n"
         "spaces as a whole.\n"},
        {"CMAKE",
         "The CMake package (find_package(SetupLauncher)) gives the imported target\n"
         "SetupLauncher::launcher-pack, the stub's path in SetupLauncher_STUB, and:\n"
         "\n"
         "  setup_launcher_add(TARGET name OUTPUT out.exe FILES file...\n"
         "      [STUB stub.exe] [CODEPAGE cp] [STRICT] [ACCEPT code[:subject]...]\n"
         "      [SIGN_COMMAND command] [VERIFY [TRUST roots.pem...] [SIGNER name]]\n"
         "      [SBOM file.cdx.json])\n"
         "\n"
         "It packs FILES (files, folders, or targets of the build, which stand for the file they\n"
         "build) into OUTPUT as the target TARGET, built by default, and packs again only when an\n"
         "input, the stub or the tool changes, or a file is added to, removed from or renamed in a\n"
         "folder of FILES, whatever the file's time (the build then reconfigures by itself first).\n"
         "Relative FILES are in the current source folder, a relative OUTPUT or SBOM in the current\n"
         "binary folder. STUB, CODEPAGE, STRICT, ACCEPT (one for each finding) and SIGN_COMMAND are\n"
         "pack's options; join a SIGN_COMMAND's commands with &&, as CMake takes ; for a list.\n"
         "VERIFY packs beside OUTPUT, runs verify and moves the\n"
         "launcher into place only once verified, so a failed one is never taken for up to date;\n"
         "with SIGN_COMMAND it requires the signature too. TRUST and SIGNER are verify's --trust and\n"
         "--signer (see TRUST); SIGNER needs TRUST. SBOM writes sbom's document each time the\n"
         "launcher is packed, dated when the build's environment sets SOURCE_DATE_EPOCH. With an\n"
         "install elsewhere than /usr, configure with -DCMAKE_PREFIX_PATH=PREFIX, or\n"
         "-DSetupLauncher_DIR=PREFIX/lib/cmake/SetupLauncher when a toolchain file confines packages\n"
         "to the target's root.\n"},
        {"ENVIRONMENT",
         "launcher-pack reads no environment variable, except PATH on hosts that cannot name the\n"
         "running program otherwise (it looks itself up there to find its stub), and\n"
         "SOURCE_DATE_EPOCH, the seconds since 1970 that sbom dates its document by (decimal digits,\n"
         "up to " + Text(kLatestTimestamp) + ", the end of 9999; set but empty counts as unset; anything else is\n"
         "refused).\n"},
        {"EXIT STATUS",
         std::string("launcher-pack: ") + kToolExitStatus +
             "\n"
             "\n"
             "The launcher: 1 once " SETUP_PROGRAM_NAME " has run and ended, whatever its own exit code, and 0 when\n"
             "anything before that failed, when it starts nothing (see THE LAUNCHER). So 1 is its success:\n"
             "a script that runs a launcher takes 1 for done and 0 for failed.\n"},
        {"EXAMPLES",
         "Build and install the tool, pack a folder, try the launcher under Wine, verify it, and\n"
         "pack it again signed, with a signing command that signs {}, the finished file, in place:\n"
         "\n"
         "  cmake -S . -B build && cmake --build build\n"
         "  cmake --install build --prefix ~/.local\n"
         "  launcher-pack pack -o my-setup.exe dist/\n"
         "  launcher-pack try my-setup.exe  # run under Wine: what it wrote, started\n"
         "  launcher-pack verify my-setup.exe dist/\n"
         "  launcher-pack pack -o my-setup.exe --sign-command 'osslsigncode sign \\\n"
         "      -certs cert.pem -key key.pem -in {} -out {}.s && mv {}.s {}' dist/\n"
         "\n"
         "A release job: refuse what is warned about but the 64-bit setup.exe it means, sign, prove\n"
         "the signed file holds exactly dist/ and was signed by the expected name through your\n"
         "certificate authority's root, and describe it:\n"
         "\n"
         "  launcher-pack pack --strict --accept machine:x64 \\\n"
         "      --sign-command \"$SIGN\" -o my-setup.exe dist/\n"
         "  launcher-pack verify --trust ca.pem --signer \"Example Ltd\" \\\n"
         "      my-setup.exe dist/\n"
         "  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) \\\n"
         "      launcher-pack sbom -o my-setup.cdx.json my-setup.exe\n"
         "\n"
         "The same in a CMake build, with the package installed:\n"
         "\n"
         "  find_package(SetupLauncher REQUIRED)\n"
         "  setup_launcher_add(TARGET my_setup OUTPUT my-setup.exe FILES setup\n"
         "      data.cab STRICT SIGN_COMMAND \"$ENV{SIGN}\" VERIFY TRUST ca.pem\n"
         "      SIGNER \"Example Ltd\" SBOM my.cdx.json)\n"
         "\n"
         "Signing on Windows with the SDK's signtool and a certificate in the store, on one line:\n"
         "\n"
         "  launcher-pack pack -o my-setup.exe --sign-command \"signtool sign\n"
         "      /fd SHA256 /a /tr http://timestamp.example.com /td SHA256 {}\" dist\\\n"
         "\n"
         "Names beyond ASCII, for Western European machines; list, verify, extract and sbom read\n"
         "the code page from the launcher:\n"
         "\n"
         "  launcher-pack pack --codepage 1252 -o my-setup.exe dist/\n"
         "  launcher-pack verify my-setup.exe dist/\n"},
    };
    // The reference stays good until the program's static objects are destroyed, so a caller may
    // keep it, or pointers into it, without copying; the table is const and does not change after
    // it is built. Sections come in the order written above, which is the order a caller walking
    // the vector sees. Values are spliced in when the table is built, so what the functions called
    // above return on that first call is what each later call shows.
    return sections;
}

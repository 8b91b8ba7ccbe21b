#!/bin/sh
# The Windows tool under Wine beside the Linux tool, on the same inputs in a folder named in
# French and Japanese: names packed in code pages 1252 and 932 give the same bytes from pack
# (with one resource section) and table, the same list, list --json --hash, sbom and verify,
# and extract gives back every file, byte for byte; signed launchers give the same
# signatures; a setup.exe that imports version.dll gives the same warning and the same
# launcher, setup.exe's own manifest gives the same findings, and manifests that only one
# host's parser would read are refused by both alike.
#
#   same-as-linux.sh BUILD-WIN LINUX-LAUNCHER-PACK WORK EMULATOR
set -eu
build=$1 linux=$2 work=$3
shift 3
. "$(dirname "$0")/common.sh"

wine=$1
stub=$build/launcher-stub.exe

# same_pack DIR CODEPAGE: DIR packed, listed and extracted by both tools.
same_pack() {
    windows pack --codepage "$2" -o "windows-$2.exe" "$1\\" || fail "pack --codepage $2 under Wine"
    "$linux" pack --codepage "$2" --stub "$stub" -o "linux-$2.exe" "$1/" || fail "pack --codepage $2 on Linux"
    cmp "windows-$2.exe" "linux-$2.exe" || fail "pack --codepage $2: the launchers differ"
    windows list --codepage "$2" "linux-$2.exe" >"windows-$2.list" || fail "list under Wine"
    uncr "windows-$2.list"
    "$linux" list --codepage "$2" "windows-$2.exe" >"linux-$2.list" || fail "list on Linux"
    diff "linux-$2.list" "windows-$2.list" || fail "list --codepage $2: the listings differ"
    windows list --json --hash --codepage "$2" "linux-$2.exe" >"windows-$2.json" || fail "list --json under Wine"
    uncr "windows-$2.json"
    "$linux" list --json --hash --codepage "$2" "linux-$2.exe" >"linux-$2.json" || fail "list --json on Linux"
    diff "linux-$2.json" "windows-$2.json" || fail "list --json --codepage $2: the documents differ"
    windows sbom --codepage "$2" "linux-$2.exe" >"windows-$2.cdx.json" || fail "sbom under Wine"
    uncr "windows-$2.cdx.json"
    "$linux" sbom --codepage "$2" "linux-$2.exe" >"linux-$2.cdx.json" || fail "sbom on Linux"
    diff "linux-$2.cdx.json" "windows-$2.cdx.json" || fail "sbom --codepage $2: the documents differ"
    SOURCE_DATE_EPOCH=1700000000 windows sbom --codepage "$2" -o "windows-$2-dated.cdx.json" "linux-$2.exe" ||
        fail "sbom -o under Wine"
    SOURCE_DATE_EPOCH=1700000000 "$linux" sbom --codepage "$2" "linux-$2.exe" >"linux-$2-dated.cdx.json" ||
        fail "sbom with SOURCE_DATE_EPOCH on Linux"
    cmp "linux-$2-dated.cdx.json" "windows-$2-dated.cdx.json" || fail "sbom -o --codepage $2: the documents differ"
    windows verify --codepage "$2" "linux-$2.exe" "$1\\" >"windows-$2.verify" || fail "verify under Wine"
    uncr "windows-$2.verify"
    "$linux" verify --codepage "$2" "linux-$2.exe" "$1/" >"linux-$2.verify" || fail "verify on Linux"
    diff "linux-$2.verify" "windows-$2.verify" || fail "verify --codepage $2: the reports differ"
    windows extract --codepage "$2" "linux-$2.exe" -C "extracted-$2\\ici" || fail "extract under Wine"
    diff -r "$1" "extracted-$2/ici" || fail "extract --codepage $2: the files differ from the inputs"
}

fresh_payload "$work/données/インストーラ" "$build"
mv dist western
printf 'cabinet' >western/données.cab
printf 'zebra' >western/Zebra.txt
: >western/empty.dat
same_pack western 1252
grep -q 'données.cab' windows-1252.list || fail "list: no French name in the listing"
# One resource section, in the stub's place, where tools that go by its name look.
[ "$(objdump -h windows-1252.exe | grep -c ' \.rsrc ')" = 1 ] || fail "pack: not one .rsrc section"

mkdir japanese
cp western/setup.exe japanese/
printf '[setup]\n' >japanese/セットアップ.ini
printf 'table' >japanese/表.txt # its second byte in 932 is 0x5C, a backslash in ASCII
printf 'wide' >japanese/Ａ.txt
same_pack japanese 932
grep -q 'セットアップ.ini' windows-932.list || fail "list: no Japanese name in the listing"

windows table --codepage 932 -o windows.bin japanese/setup.exe 'japanese\表.txt' || fail "table under Wine"
"$linux" table --codepage 932 -o linux.bin japanese/setup.exe japanese/表.txt || fail "table on Linux"
cmp windows.bin linux.bin || fail "table: the tables differ"

# Signatures read by crypt32 and by GnuTLS: the same facts of a launcher signed twice, the
# second signature nested and time-stamped, that holds a signed setup.exe, and of the same
# launcher changed after signing, from list --json, sbom and verify.
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/C=DE/O=Example/CN=Example Signer" \
    -keyout signer-key.pem -out signer.pem 2>/dev/null
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=Stamps -keyout tsa-key.pem -out tsa.pem \
    -addext extendedKeyUsage=critical,timeStamping 2>/dev/null
sign="osslsigncode sign -certs signer.pem -key signer-key.pem"
mkdir signed-payload
$sign -in western/setup.exe -out signed-payload/setup.exe >/dev/null
"$linux" pack --stub "$stub" -o signed-unsigned.exe signed-payload/
$sign -h sha1 -in signed-unsigned.exe -out signed-once.exe >/dev/null
python3 "$(dirname "$0")/../support/time-stamps.py" tsa-key.pem tsa.pem 1700000000 -- \
    $sign -nest -ts '{url}' -in signed-once.exe -out signed.exe >/dev/null || fail "time-stamped signing"
cat signed.exe >signed-appended.exe && printf 'appended' >>signed-appended.exe
for launcher in signed signed-appended; do
    same_signatures "$launcher" "$launcher.exe" 'signed-payload\' signed-payload/
done
grep -q '"time": "2023-11-14T22:13:20Z"' signed-linux.json || fail "list --json: no time stamp"
grep -q '"setup-launcher:signer"' signed-linux.cdx.json || fail "sbom: no signer"
grep -q 'signature: 8 bytes after the certificate table' signed-appended-linux.verify || fail "verify: no fault"

# The preflight's warning, in the same words from both: the launchers have one name, which
# the findings on installer detection quote.
mkdir versioned preflight-windows preflight-linux
cp "$build/fixtures/version.exe" versioned/setup.exe
windows pack -o 'preflight-windows\preflight-setup.exe' 'versioned\' 2>windows.warning ||
    fail "pack of version.exe under Wine"
uncr windows.warning
"$linux" pack --stub "$stub" -o preflight-linux/preflight-setup.exe versioned/ 2>linux.warning ||
    fail "pack of version.exe on Linux"
grep -q 'warning\[plantable-dll\]: setup.exe imports VERSION.dll' linux.warning || fail "preflight: no warning on Linux"
diff linux.warning windows.warning || fail "preflight: the warnings differ"
cmp preflight-windows/preflight-setup.exe preflight-linux/preflight-setup.exe || fail "preflight: the launchers differ"

# A manifest whose one element carries 100,000 attributes, each checked against the others
# for a repeat: read as fast by XmlLite as by expat, into the same launcher.
mkdir many-attributes
{
    printf '<?xml version="1.0"?><assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0"><a'
    seq 100000 | sed 's/.*/ a&=""/' | tr -d '\n'
    printf '/></assembly>'
} >many-attributes/launcher.manifest
windows pack --manifest 'many-attributes\launcher.manifest' -o many-attributes-windows.exe 'versioned\' 2>/dev/null ||
    fail "pack of a manifest of many attributes under Wine"
"$linux" pack --stub "$stub" --manifest many-attributes/launcher.manifest -o many-attributes-linux.exe versioned/ \
    2>/dev/null || fail "pack of a manifest of many attributes on Linux"
cmp many-attributes-windows.exe many-attributes-linux.exe || fail "many attributes: the launchers differ"

# same_findings CASE FIXTURE [FILE=NAME]...: setup.exe of FIXTURE, with the payload files given
# packed under those names, packed --strict (and --accept $accept, when set) by both tools into
# myapp.exe: the same exit status and findings, and for a launcher made, the same list --json.
same_findings() {
    dir=$1 fixture=$2
    shift 2
    mkdir -p "$dir/in" "$dir/windows" "$dir/linux"
    cp "$build/fixtures/$fixture.exe" "$dir/in/setup.exe"
    for file in "$@"; do
        cp "$build/fixtures/${file%%=*}" "$dir/in/${file#*=}"
    done
    windows pack --strict ${accept:+--accept "$accept"} -o "$dir\\windows\\myapp.exe" "$dir\\in\\" 2>"$dir/windows.err" &&
        echo 0 >"$dir/windows.status" || echo $? >"$dir/windows.status"
    uncr "$dir/windows.err"
    "$linux" pack --strict ${accept:+--accept "$accept"} --stub "$stub" -o "$dir/linux/myapp.exe" "$dir/in/" \
        2>"$dir/linux.err" &&
        echo 0 >"$dir/linux.status" || echo $? >"$dir/linux.status"
    diff "$dir/linux.status" "$dir/windows.status" || fail "$dir: the exit statuses differ"
    diff "$dir/linux.err" "$dir/windows.err" || fail "$dir: the findings differ"
    "$linux" pack --stub "$stub" -o "$dir/linux/myapp.exe" "$dir/in/" 2>/dev/null || return 0
    windows list --json "$dir/linux/myapp.exe" >"$dir/windows.json" || fail "$dir: list --json under Wine"
    uncr "$dir/windows.json"
    "$linux" list --json "$dir/linux/myapp.exe" >"$dir/linux.json" || fail "$dir: list --json on Linux"
    diff "$dir/linux.json" "$dir/windows.json" || fail "$dir: the findings of list --json differ"
}

# Manifests that expat alone would read, refused by both tools in the same words: elements
# nested 256 deep, an internal document type subset, UTF-16 big-endian with its mark.
assembly='<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">'
{
    printf '%s' "$assembly"
    seq 256 | sed 's/.*/<e>/' | tr -d '\n'
    seq 256 | sed 's/.*/<\/e>/' | tr -d '\n'
    printf '</assembly>'
} >deep.manifest
printf '<!DOCTYPE assembly [<!ENTITY e "x">]>%s&e;</assembly>' "$assembly" >subset.manifest
printf '\376\377' >big-endian.manifest
printf '%s</assembly>' "$assembly" | iconv -f UTF-8 -t UTF-16BE >>big-endian.manifest
for manifest in deep subset big-endian; do
    windows pack --manifest "$manifest.manifest" -o "$manifest-windows.exe" 'versioned\' 2>"$manifest-windows.err" &&
        fail "$manifest: packed under Wine"
    uncr "$manifest-windows.err"
    "$linux" pack --stub "$stub" --manifest "$manifest.manifest" -o "$manifest-linux.exe" versioned/ \
        2>"$manifest-linux.err" && fail "$manifest: packed on Linux"
    grep -q "^launcher-pack: $manifest.manifest: " "$manifest-linux.err" || fail "$manifest: not refused naming it"
    diff "$manifest-linux.err" "$manifest-windows.err" || fail "$manifest: the refusals differ"
done

# setup.exe's own manifest, read by XmlLite and by expat: a real installer whose manifest
# redirects comctl32.dll packs under --strict; the execution levels and uiAccess give the same
# findings, as do the DLLs of the payload, followed to any depth.
accept=vulnerable-engine
same_findings nsis-xpstyle nsis-xpstyle
accept=
same_findings requireAdministrator requireAdministrator
same_findings nsis-none nsis-none
same_findings highestAvailable highestAvailable
same_findings ui-access ui-access
same_findings kernelbase kernelbase
same_findings chain engine engine-chain.dll=engine.dll middle.dll=middle.dll
same_findings x64-dll engine engine-x64.dll=engine.dll
# Its only findings: the advisories of Debian's makensis (3.08), accepted, and the note on its
# unsigned setup.exe, each remedy below the first finding that names it.
[ "$(grep -c '^launcher-pack: warning\[vulnerable-engine\] (accepted): setup.exe was made with NSIS 3.08, which ' nsis-xpstyle/linux.err)" = 2 ] &&
    [ "$(wc -l <nsis-xpstyle/linux.err)" = 5 ] &&
    grep -q '^launcher-pack: note\[unsigned-setup\]: setup.exe is not signed: ' nsis-xpstyle/linux.err ||
    fail "nsis-xpstyle: findings under --strict besides the engine's and the unsigned setup.exe: $(cat nsis-xpstyle/linux.err)"
grep -q 'neither its name myapp.exe' requireAdministrator/linux.err || fail "requireAdministrator: no warning"
grep -q 'engine.dll → middle.dll imports VERSION.dll' chain/linux.err || fail "chain: no warning"
echo "the same bytes, listings, warnings and files from both tools"

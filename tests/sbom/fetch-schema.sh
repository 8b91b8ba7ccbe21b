#!/bin/sh
# Puts the official CycloneDX JSON schemas into DIR: those that the npm package of CycloneDX's
# JavaScript library ships, at VERSION, unpacked from its tarball (npm pack runs none of its
# scripts and installs none of its dependencies). Once per build tree and version.
#
#   fetch-schema.sh DIR VERSION
set -eu
dir=$1 version=$2
[ "$(cat "$dir/version" 2>/dev/null)" = "$version" ] && exit 0
command -v npm >/dev/null || { echo "fetch-schema.sh: no npm: install the test packages (scripts/packages.sh)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
npm pack --silent --pack-destination "$work" "@cyclonedx/cyclonedx-library@$version" >"$work/npm.log" 2>&1 ||
    { cat "$work/npm.log" >&2; echo "fetch-schema.sh: npm pack @cyclonedx/cyclonedx-library@$version failed" >&2; exit 1; }
tar -xzf "$work"/*.tgz -C "$work" package/res/schema
rm -rf "$dir"
mkdir -p "$dir"
cp "$work"/package/res/schema/*.schema.json "$dir/"
echo "$version" >"$dir/version"

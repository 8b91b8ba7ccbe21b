// Which installer engine made a program of the payload, and its version, as the program's own
// bytes show them: for the list, the SBOM and the advisories of engines that run from %TEMP%.
#ifndef PACK_PREFLIGHT_INSTALLER_ENGINE_H
#define PACK_PREFLIGHT_INSTALLER_ENGINE_H

#include <string>
#include <vector>

#include "pe/pe_image.h"
#include "pe/resource_tree.h"

enum class EngineKind { Unknown, Nsis, InnoSetup, WixBurn };

// What scanners match an engine by: its name as shown, and its CPE 2.3 vendor and product.
struct EngineNames {
    EngineKind kind;
    const char *name;       // "NSIS", as list shows it
    const char *cpeVendor;  // as the NVD's dictionary names it
    const char *cpeProduct;
    const char *purlName;   // the name of its pkg:generic purl
};

const EngineNames &NamesOf(EngineKind kind);

struct InstallerEngine {
    EngineKind kind = EngineKind::Unknown;
    std::string version; // dotted decimal numbers, as the program shows it; empty when it shows none
};

// The engine of image, whose resources are given; Unknown when no engine's marks are there.
// Reads a few bounded pieces of the file only.
InstallerEngine DetectInstallerEngine(const PeImage &image, const ResourceTree &resources);

// "3.08" -> {3, 8}; "3.06.1" -> {3, 6, 1}: the leading dotted numbers, as versions are compared.
std::vector<unsigned> VersionNumbers(const std::string &version);
// Whether a comes before b, missing numbers counting as 0 ("3.11" == "3.11.0").
bool VersionBefore(const std::string &a, const std::string &b);

#endif

// The DLLs an image imports: the names its import and delay-import tables give, which the
// loader, or the delay-load helper, looks for when the program starts or first calls them;
// the functions a static import names; and the load flags the loader resolves them with.
#ifndef PACK_PE_IMPORTS_H
#define PACK_PE_IMPORTS_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/byte_view.h"
#include "pe/pe_image.h"

// The image's bytes from rva to the end of the section data that holds it, or the first most
// of them; throws PackError when no section holds rva.
using RvaBytes = std::function<ByteView(uint32_t rva, uint32_t most)>;

// Reads an image at RVAs for the import walkers: each view holds its bytes, and only as long
// as the walker keeps it. A chunk of the file is kept for the next read, as the names of a
// table mostly lie side by side.
RvaBytes ReaderOf(const PeImage &image);

struct ImportedDll {
    std::string name; // as the table spells it
    bool delayLoaded = false;
    uint32_t thunks = 0; // of a static import: the RVA of the table naming its functions; 0 for none
};

// Calls visit with each DLL of the import directory, then of the delay-import directory, in
// table order; a name at the same RVA is given once a table, so a DLL another descriptor names
// again may come twice. A directory whose address is 0 is absent. imageBase turns the
// addresses of old-style delay descriptors, which hold virtual addresses, into RVAs.
void ForEachImportedDll(const RvaBytes &at, DataDirectory imports, DataDirectory delayImports, uint64_t imageBase,
                        const std::function<void(const ImportedDll &)> &visit);

// Whether the lookup table at thunks (of a PE32+ image when pe32Plus) imports function by name.
// Reads at most budget entries, less those it reads, so that many tables together stay bounded;
// one that runs past it counts as not naming function.
bool ImportsFunction(const RvaBytes &at, uint32_t thunks, bool pe32Plus, std::string_view function,
                     uint32_t &budget);

// The DependentLoadFlags of the image's load configuration: the LOAD_LIBRARY_SEARCH_* flags
// Windows 10 1607 and later resolve its static imports with; 0 when it has none, or none that
// can be read.
uint16_t DependentLoadFlags(const RvaBytes &at, const PeImage &image);

// LOAD_LIBRARY_SEARCH_SYSTEM32: only the system folder.
constexpr uint16_t kLoadLibrarySearchSystem32 = 0x800;

#endif

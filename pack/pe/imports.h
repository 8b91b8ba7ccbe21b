// The DLLs an image imports: the names its import and delay-import tables give, which the
// loader, or the delay-load helper, looks for when the program starts or first calls them.
#ifndef PACK_PE_IMPORTS_H
#define PACK_PE_IMPORTS_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/byte_view.h"
#include "pe/pe_image.h"

// The image's bytes from rva to the end of the section data that holds it, or the first most
// of them; throws PackError when no section holds rva.
using RvaBytes = std::function<ByteView(uint32_t rva, uint32_t most)>;

struct ImportedDll {
    std::string name; // as the table spells it
    bool delayLoaded = false;
};

// Each DLL of the import directory, then of the delay-import directory, in table order and
// each once in its directory; a
// directory whose address is 0 is absent. imageBase turns the addresses of old-style delay
// descriptors, which hold virtual addresses, into RVAs.
std::vector<ImportedDll> ImportedDlls(const RvaBytes &at, DataDirectory imports, DataDirectory delayImports,
                                      uint64_t imageBase);

#endif

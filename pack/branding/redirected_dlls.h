// The DLLs a program's own manifest sends to the system folder: Windows resolves them through
// the program's activation context before it looks in the folder the program starts from, so
// none of them can be planted there.
#ifndef PACK_BRANDING_REDIRECTED_DLLS_H
#define PACK_BRANDING_REDIRECTED_DLLS_H

#include <string>
#include <vector>

#include "base/byte_view.h"
#include "platform/xml.h"

// The DLLs named by <file name loadFrom> elements of the assembly whose loadFrom is the system
// folder, and those of the system assemblies it depends on (comctl32.dll of Common-Controls,
// gdiplus.dll of GdiPlus); throws PackError naming xml.What() for XML that is not well-formed.
std::vector<std::string> RedirectedDlls(const ByteView &xml);
// The same of a manifest's elements as read.
std::vector<std::string> RedirectedDlls(const std::vector<platform::XmlElement> &elements);

#endif

#include "preflight/dll_walk.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "base/ascii.h"
#include "base/bounds.h"
#include "base/numbers.h"
#include "base/printable.h"
#include "branding/manifest_facts.h"
#include "pe/imports.h"
#include "pe/manifest_resource.h"
#include "preflight/known_dlls.h"

const char kNeverStarts[] = "the launcher would end with status 0 on every machine";

namespace {

const char kInTemp[] = " first in the temporary folder, where other programs can place their own";
// Most programs import a few hundred functions of kernel32.dll: enough to find one among them,
// for the setup program and the payload DLLs together.
const uint32_t kMostThunksRead = 1 << 14;

// Whether a DLL whose static imports name it resolves SetDefaultDllDirectories there.
bool ExportsSetDefaultDllDirectories(const std::string &dll)
{
    return SameFileName(dll, "kernel32.dll") || AsciiLower(dll).rfind("api-ms-win-core-libraryloader-", 0) == 0;
}

// Thrown when the walk has read kMostImportedDlls names, in whichever image.
struct NamesSpent {};

// A DLL on a chain from setup.exe: its name as imported, and the link of its importer.
struct Link {
    std::string name;
    size_t importer; // the index of the importer's link; its own for setup.exe
};

// An image to read the imports of: setup.exe, or a DLL of the payload it reaches.
struct Node {
    const PayloadFile *file; // null for setup.exe
    size_t link;             // its place in the chain from setup.exe
    uint16_t importerMachine = 0;
    bool delayLoaded = false; // reached through a delay-load somewhere on the chain
};

class DllWalk {
public:
    DllWalk(const std::vector<std::string> &redirected, const std::vector<PayloadFile> &payload,
            std::vector<Finding> &findings)
        : findings_(findings)
    {
        for (const PayloadFile &file : payload)
            payload_[AsciiLower(file.name)] = &file; // a later file replaces an earlier one
        for (const std::string &dll : redirected)
            redirected_.insert(AsciiLower(dll));
    }

    void Run(const PeImage &setup, const std::string &name)
    {
        visited_.insert(AsciiLower(name)); // a DLL that imports setup.exe reads it no second time
        links_.push_back({name, 0});
        Walk(setup, {nullptr, 0, setup.Machine(), false});
        while (!queue_.empty() && !namesSpent_) {
            Node node = std::move(queue_.front());
            queue_.pop_front();
            Visit(node);
        }
        CountTheRest();
    }

private:
    // "setup.exe → engine.dll", with kChainEnds DLLs at each end of a longer chain: a chain as
    // deep as the payload is long is put into words only for the findings shown.
    std::string Chain(size_t link) const
    {
        std::vector<const std::string *> names;
        for (;; link = links_[link].importer) {
            names.push_back(&links_[link].name);
            if (link == 0)
                break;
        }
        const char *arrow = " \xe2\x86\x92 ";
        std::string chain;
        for (size_t i = names.size(); i-- > 0;) {
            size_t fromStart = names.size() - 1 - i;
            // Past setup.exe and kChainEnds DLLs, the rest but the last kChainEnds, when two or more.
            if (fromStart == kChainEnds + 1 && names.size() > 2 * kChainEnds + 2) {
                chain += arrow + std::string("\xe2\x80\xa6 (") + std::to_string(names.size() - 2 * kChainEnds - 1) +
                         " more DLLs)";
                i = kChainEnds;
                continue;
            }
            chain += (chain.empty() ? "" : arrow) + *names[i];
        }
        return chain;
    }

    void Visit(const Node &node)
    {
        std::optional<PeImage> dll;
        try {
            dll.emplace(node.file->range, node.file->name);
        } catch (const PackError &error) {
            return Broken(node, FindingCode::kNotADll, "pack an intact " + node.file->name,
                          [&] { return error.what() + std::string(": no DLL"); });
        }
        if (dll->Machine() != node.importerMachine)
            return Broken(node, FindingCode::kDllMachine, "", [&] {
                return Chain(node.link) + " is built for machine " + Hex(dll->Machine()) + ", the program importing "
                       "it for " + Hex(node.importerMachine) + ": Windows cannot load it into that process";
            });
        Walk(*dll, node);
    }

    // A payload DLL that cannot load: setup.exe does not start when it imports it statically,
    // all along the chain, and fails at its first call when a delay-load is on it. Past
    // kMostFindingsOfAKind they are counted, and their problems never put into words.
    template <typename Problem>
    void Broken(const Node &node, FindingCode code, const std::string &remedy, Problem problem)
    {
        bool refusal = !node.delayLoaded;
        if (++broken_ > kMostFindingsOfAKind) {
            brokenRefused_ = brokenRefused_ || refusal;
            return;
        }
        findings_.push_back({refusal ? Severity::Refusal : Severity::Warning, code, node.file->name,
                             problem() + ": " + (refusal ? kNeverStarts : "the program fails when it first calls it"),
                             remedy});
    }

    void Walk(const PeImage &image, const Node &node)
    {
        RvaBytes at = ReaderOf(image);
        std::set<std::string> ownRedirects = node.file ? DllRedirects(image) : std::set<std::string>();
        bool setsDirectories = false;
        try {
            bool systemFirst = DependentLoadFlags(at, image) & kLoadLibrarySearchSystem32;
            ForEachImportedDll(at, image.Directory(kImportDirectory), image.Directory(kDelayImportDirectory),
                               image.ImageBase(), [&](const ImportedDll &dll) {
                                   if (++namesRead_ > kMostImportedDlls)
                                       throw NamesSpent{};
                                   if (!dll.delayLoaded && !setsDirectories && ExportsSetDefaultDllDirectories(dll.name))
                                       setsDirectories = ImportsFunction(at, dll.thunks, image.IsPe32Plus(),
                                                                         "SetDefaultDllDirectories", thunkBudget_);
                                   Import(node, image, dll, ownRedirects, systemFirst, setsDirectories);
                               });
        } catch (const NamesSpent &) {
            // A bound of the whole walk, not this image's fault: said once, and the walk ends.
            namesSpent_ = true;
            findings_.push_back({Severity::Refusal, FindingCode::kNotAProgram, "",
                                 "the import tables of " + links_[0].name + " and the payload DLLs it loads name "
                                     "more than " + std::to_string(kMostImportedDlls) + " DLLs together, more than "
                                     "the preflight reads (it stopped at " + Chain(node.link) + ")",
                                 "pack a setup program that loads fewer DLLs of the payload"});
        } catch (const PackError &error) {
            auto problem = [&] { return Chain(node.link) + ": its import tables cannot be read (" + error.what() + ")"; };
            if (node.file)
                return Broken(node, FindingCode::kNotADll, "pack an intact " + node.file->name, problem);
            findings_.push_back({Severity::Refusal, FindingCode::kNotAProgram, "", problem() + ": " + kNeverStarts,
                                 "pack an intact " + links_[0].name});
        }
    }

    // The DLLs a payload DLL's own manifest (ID 2, or 1) sends to the system folder: for its
    // static imports only, which the loader resolves in its activation context.
    static std::set<std::string> DllRedirects(const PeImage &image)
    {
        std::set<std::string> dlls;
        try {
            ResourceTree resources(image);
            const Resource *manifest = resources.FindAnyLanguage(ResourceId::Number(kManifestType),
                                                                 ResourceId::Number(kDllManifestName));
            if (!manifest)
                manifest = ProgramManifest(resources);
            if (manifest)
                for (const std::string &dll : ReadManifestFacts(*manifest, image.Name()).redirectedDlls)
                    dlls.insert(AsciiLower(dll));
        } catch (const PackError &) {
            // Resources or a manifest Windows cannot read redirect nothing.
        }
        return dlls;
    }

    void Import(const Node &node, const PeImage &image, const ImportedDll &dll,
                const std::set<std::string> &ownRedirects, bool systemFirst, bool setsDirectories)
    {
        if (IsKnownDll(dll.name) || IsApiSet(dll.name))
            return;
        std::string lower = AsciiLower(dll.name);
        auto file = payload_.find(lower);
        if (file != payload_.end()) {
            if (visited_.insert(lower).second) {
                links_.push_back({dll.name, node.link});
                queue_.push_back({file->second, links_.size() - 1, image.Machine(), node.delayLoaded || dll.delayLoaded});
            }
            return;
        }
        if (redirected_.count(lower) || (!dll.delayLoaded && ownRedirects.count(lower)))
            return;
        if (!dll.delayLoaded && !node.delayLoaded && !IsWindowsDll(dll.name))
            return Report(node, dll.name, Severity::Warning,
                          " imports " + Quoted(dll.name) + ", which the payload does not ship and Windows does not "
                              "have: where no copy is found, Windows ends " + links_[0].name + " at its start "
                              "(0xC0000135) and the launcher with status 0; Windows looks for it" + kInTemp,
                          FindingCode::kMissingDll);
        if (!dll.delayLoaded && systemFirst)
            return Report(node, dll.name, Severity::Note,
                          " imports " + Quoted(dll.name) + ", which its DependentLoadFlags (" +
                              Hex(kLoadLibrarySearchSystem32) + ") load from the system folder on Windows 10 1607 "
                              "and later; older Windows looks for it" + kInTemp);
        if (dll.delayLoaded && setsDirectories)
            return Report(node, dll.name, Severity::Note,
                          " delay-loads " + Quoted(dll.name) + " and imports SetDefaultDllDirectories, "
                              "so it most likely limits the search to the system folder before its first call; "
                              "otherwise Windows looks for it" + kInTemp);
        Report(node, dll.name, Severity::Warning, " imports " + Quoted(dll.name) + ", which Windows looks for" + kInTemp);
    }

    // Each DLL once: the first kMostFindingsOfAKind by name, the rest counted. what follows the
    // chain to the importer.
    void Report(const Node &node, const std::string &dll, Severity severity, const std::string &what,
                FindingCode code = FindingCode::kPlantableDll)
    {
        std::string lower = AsciiLower(dll);
        if (reported_.count(lower))
            return;
        if (reported_.size() < kMostFindingsOfAKind) {
            reported_.insert(lower);
            findings_.push_back({severity, code, dll, Chain(node.link) + what});
            return;
        }
        if (more_.insert(lower).second)
            moreWarned_ = moreWarned_ || severity == Severity::Warning;
    }

    void CountTheRest()
    {
        if (broken_ > kMostFindingsOfAKind)
            findings_.push_back({brokenRefused_ ? Severity::Refusal : Severity::Warning, FindingCode::kNotADll, "",
                                 std::to_string(broken_ - kMostFindingsOfAKind) + " more DLLs of the payload beyond "
                                     "the " + std::to_string(kMostFindingsOfAKind) + " named cannot load",
                                 "ship intact DLLs of the same machine as the programs that import them"});
        if (more_.empty())
            return;
        findings_.push_back({moreWarned_ ? Severity::Warning : Severity::Note, FindingCode::kPlantableDll, "",
                             std::to_string(more_.size()) + " more DLLs beyond the " +
                                 std::to_string(kMostFindingsOfAKind) + " named, which Windows looks for" + kInTemp});
    }

    std::vector<Finding> &findings_;
    std::map<std::string, const PayloadFile *> payload_;
    // more_: the names beyond those reported, kMostImportedDlls at most.
    std::set<std::string> redirected_, visited_, reported_, more_;
    bool moreWarned_ = false, brokenRefused_ = false, namesSpent_ = false;
    size_t namesRead_ = 0, broken_ = 0;
    uint32_t thunkBudget_ = kMostThunksRead;
    std::vector<Link> links_;
    std::deque<Node> queue_;
};

} // namespace

void CheckDlls(const PeImage &setup, const std::string &name, const std::vector<std::string> &redirected,
               const std::vector<PayloadFile> &payload, std::vector<Finding> &findings)
{
    DllWalk(redirected, payload, findings).Run(setup, name);
}

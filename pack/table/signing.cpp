#include "table/signing.h"

#include <optional>

#include "base/error.h"
#include "base/numbers.h"
#include "pe/authenticode.h"
#include "pe/signature_verdict.h"
#include "platform/hidden_name.h"
#include "platform/shell.h"
#include "table/table_reader.h"

namespace fs = std::filesystem;

namespace {

// A signer pads the file to the certificate table's alignment before appending it.
constexpr uint64_t kTableAlignment = 8;

std::string WithPath(const std::string &command, const fs::path &file)
{
    std::string word = platform::ShellWord(file), result;
    for (size_t at = 0; at < command.size(); at++) {
        if (command.compare(at, 2, "{}") == 0) {
            result += word;
            at++;
        } else {
            result += command[at];
        }
    }
    return result;
}

PackError Failed(const std::string &out, const std::string &what)
{
    return FileError(out, "--sign-command: " + what + "; nothing written");
}

bool Holds(const FileRange &range, uint64_t offset)
{
    return offset >= range.offset && offset - range.offset < range.size;
}

// The entry of the file table, or else the resource, whose data holds offset; empty for none.
std::string DataAt(const fs::path &file, uint64_t offset)
{
    PackedFile table(file);
    for (size_t i = 0; i < table.Entries().size(); i++)
        if (Holds(table.EntryRange(table.Entries()[i]), offset))
            return "the data of the file table's entry " + std::to_string(i + 1);
    for (const auto &resource : table.Resources()->Resources())
        for (const auto &piece : resource.data.pieces)
            if (auto range = std::get_if<FileRange>(&piece); range && Holds(*range, offset))
                return "resource " + resource.type.Text() + " " + resource.name.Text() + " (language " +
                       resource.language.Text() + ")";
    return "";
}

// What the launcher holds at offset, read from the file the command left, which is the same as
// what pack wrote up to there.
std::string WhatLiesAt(const fs::path &file, uint64_t offset, uint64_t written)
{
    if (offset >= written)
        return "past the " + std::to_string(written) + " bytes pack wrote";
    PeImage image(file);
    uint64_t sectionTableEnd = image.SectionTableOffset() + uint64_t{kSectionHeaderSize} * image.Sections().size();
    if (offset < image.CoffHeaderOffset())
        return "in the DOS header and stub, or the PE signature";
    if (offset < image.OptionalHeaderOffset())
        return "in the COFF header";
    if (offset < image.SectionTableOffset())
        return "in the optional header";
    if (offset < sectionTableEnd)
        return "in the section table";
    if (offset < image.Headers().size())
        return "in the headers, after the section table";
    for (const auto &section : image.Sections()) {
        if (!Holds({file, section.rawOffset, section.rawSize}, offset))
            continue;
        std::string data;
        try {
            data = DataAt(file, offset);
        } catch (const PackError &) {
            // A table the command made unreadable: the section says enough.
        }
        return "in section " + Quoted(section.name) + (data.empty() ? "" : ", " + data);
    }
    return "outside the headers and every section";
}

// The first byte after those pack wrote that is neither zero padding to the certificate table's
// alignment nor the table; none when the table follows at once and ends the file.
std::optional<WrittenBytes::Difference> FirstAdded(const platform::File &file, uint64_t written, uint64_t table)
{
    for (uint64_t at = written; at < table; at++) {
        unsigned char byte = 0;
        file.ReadAt(&byte, 1, at);
        if (byte != 0 || at >= AlignUp(written, kTableAlignment))
            return WrittenBytes::Difference{at, 0, byte};
    }
    return std::nullopt;
}

// What the command changed but the checksum, the certificate table's entry and the table, which
// follows what pack wrote and ends the file; none when it changed nothing else.
std::optional<std::string> ChangeBesidesSigning(const fs::path &file, const WrittenBytes &written)
{
    PeImage image(file);
    DataDirectory table = image.Directory(kSecurityDirectory);
    uint64_t checksum = image.OptionalHeaderOffset() + kOptCheckSum;
    uint64_t entry = image.DirectoryEntryOffset(kSecurityDirectory).value_or(0);
    platform::File signed_ = platform::File::OpenForReading(file);
    uint64_t end = written.Size(), size = signed_.Stamp().size, tableEnd = uint64_t{table.address} + table.size;
    auto difference = written.FirstDifference(signed_, {{checksum, 4}, {entry, 8}});
    if (!difference && table.address < end)
        return "the command put the certificate table at byte " + std::to_string(table.address) +
               ", inside the " + std::to_string(end) + " bytes pack wrote";
    if (!difference)
        difference = FirstAdded(signed_, end, table.address);
    if (!difference && tableEnd < size)
        return "the command left " + std::to_string(size - tableEnd) + " bytes after the certificate table";
    if (!difference)
        return std::nullopt;
    std::string where = "byte " + std::to_string(difference->offset) + " of the launcher (" +
                        WhatLiesAt(file, difference->offset, end) + ")";
    if (difference->offset >= end)
        return "the command added " + where + ", " + Hex(*difference->found) + ", before the certificate table";
    if (!difference->found)
        return "the launcher the command left ends at " + where;
    return "the command changed " + where + ", which pack wrote as " + Hex(difference->written) + ", to " +
           Hex(*difference->found);
}

} // namespace

void CheckCanSign(const fs::path &out)
{
    fs::path folder = out.parent_path();
    if (auto problem = platform::ShellWordProblem(folder))
        throw FileError(folder, "--sign-command: OUT's folder " + *problem + "; give OUT in another folder");
    if (auto problem = platform::ShellWordProblem(platform::HiddenName(out).filename()))
        throw FileError(out, "--sign-command: OUT's extension, which the file to sign takes, " + *problem);
}

void SignLauncher(const std::string &command, const fs::path &file, const WrittenBytes &written,
                  const std::string &out)
{
    platform::ShellResult run;
    try {
        run = platform::RunShell(WithPath(command, file));
    } catch (const PackError &error) {
        throw Failed(out, error.what());
    }
    if (run.status != 0)
        throw Failed(out, "the command exited with status " + std::to_string(run.status) +
                              (run.lastError.empty() ? "" : ": " + Quoted(run.lastError)));
    Authenticode signatures;
    try {
        signatures = ReadAuthenticode(PeImage(file));
    } catch (const PackError &error) {
        throw Failed(out, std::string("the launcher the command left cannot be read: ") + error.what());
    }
    if (!signatures.present)
        throw Failed(out, "the command exited with status 0 but left the launcher unsigned");
    std::vector<std::string> faults = Judged(signatures, nullptr).verdict.faults;
    if (!faults.empty())
        throw Failed(out, "after the command, signature: " + faults.front());
    std::optional<std::string> change;
    try {
        change = ChangeBesidesSigning(file, written);
    } catch (const PackError &error) {
        throw Failed(out, std::string("the launcher the command left cannot be read: ") + error.what());
    }
    if (change)
        throw Failed(out, *change);
}

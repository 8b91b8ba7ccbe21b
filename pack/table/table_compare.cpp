#include "table/table_compare.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "files/range_reader.h"

namespace {

using Kind = TableDifference::Kind;

// Whether the bytes of the two ranges are the same, the table's read through launcher, both
// through the buffers ours and theirs;
// both are read to their end, so that an input that changed while it was read is reported.
bool SameBytes(const platform::File &launcher, const FileRange &table, const FileRange &input, ChunkBuffer &ours,
               ChunkBuffer &theirs)
{
    RangeReader fromTable(table, launcher), fromInput(input);
    bool same = true;
    for (;;) {
        size_t got = fromInput.Read(theirs.Data(), theirs.Size());
        if (got == 0)
            return same;
        for (size_t read = 0; read < got;) {
            size_t more = fromTable.Read(ours.Data() + read, got - read);
            if (more == 0)
                return false; // sizes were equal when compared: only an input that grew gets here
            read += more;
        }
        same = same && std::memcmp(ours.Data(), theirs.Data(), got) == 0;
    }
}

// For each input, the index of the table entry of its name (the first not taken), or npos.
std::vector<size_t> MatchEntries(const std::vector<FileEntry> &entries, const std::vector<InputFile> &inputs)
{
    // The entries of each name, in the table's order, and how many of them are taken.
    std::unordered_map<std::string_view, std::pair<std::vector<size_t>, size_t>> byName;
    for (size_t k = 0; k < entries.size(); k++)
        byName[entries[k].name].first.push_back(k);
    std::vector<size_t> match(inputs.size(), std::string::npos);
    for (size_t j = 0; j < inputs.size(); j++) {
        auto found = byName.find(inputs[j].name);
        if (found == byName.end())
            continue;
        auto &[indices, taken] = found->second;
        if (taken < indices.size())
            match[j] = indices[taken++];
    }
    return match;
}

} // namespace

std::vector<TableDifference> CompareTable(const PackedFile &table, const std::vector<InputFile> &inputs)
{
    const std::vector<FileEntry> &entries = table.Entries();
    std::vector<size_t> match = MatchEntries(entries, inputs);
    ChunkBuffer ours, theirs;
    std::optional<platform::File> launcher;
    // Each difference keyed by its slot: 2J + 1 for those of input J, 2J + 2 for the extra
    // entries after it in the table, 0 for those before every shared entry.
    std::vector<std::pair<size_t, TableDifference>> keyed;
    std::vector<size_t> inputOf(entries.size(), std::string::npos), shared;
    for (size_t j = 0; j < inputs.size(); j++)
        if (match[j] != std::string::npos) {
            inputOf[match[j]] = j;
            shared.push_back(match[j]);
        }
    // The place of each shared entry among those the table holds, against its place in the inputs.
    std::vector<size_t> byTable = shared;
    std::sort(byTable.begin(), byTable.end());
    for (size_t rank = 0; rank < shared.size(); rank++)
        if (shared[rank] != byTable[rank]) {
            size_t k = byTable[rank], j = inputOf[k];
            keyed.push_back({2 * j + 1, {Kind::kOrder, entries[k].name, k + 1, j + 1}});
        }
    for (size_t j = 0; j < inputs.size(); j++) {
        size_t k = match[j];
        TableDifference found{Kind::kMissing, inputs[j].name, 0, j + 1, 0, inputs[j].size};
        if (k != std::string::npos) {
            found = {Kind::kSize, inputs[j].name, k + 1, j + 1, entries[k].size, inputs[j].size};
            if (entries[k].size == inputs[j].size) {
                FileRange range = table.EntryRange(entries[k]);
                if (!launcher)
                    launcher.emplace(platform::File::OpenForReading(range.path));
                if (SameBytes(*launcher, range, {inputs[j].path, 0, inputs[j].size, true}, ours, theirs))
                    continue;
                found.kind = Kind::kBytes;
            }
        }
        keyed.push_back({2 * j + 1, found});
    }
    size_t slot = 0;
    for (size_t k = 0; k < entries.size(); k++) {
        if (inputOf[k] != std::string::npos)
            slot = 2 * inputOf[k] + 2;
        else
            keyed.push_back({slot, {Kind::kExtra, entries[k].name, k + 1, 0, entries[k].size}});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<TableDifference> differences;
    for (auto &each : keyed)
        differences.push_back(each.second);
    return differences;
}

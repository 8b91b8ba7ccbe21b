#include "platform/xml.h"

#include <string_view>

#include "base/bounds.h"
#include "base/error.h"
#include "base/printable.h"

namespace platform {

namespace {

// The document's code units as far as the prolog needs them: bytes for UTF-8, 16-bit units
// for UTF-16 little-endian, each past ASCII as 0x80.
class Units {
public:
    Units(const ByteView &xml, size_t start, size_t width) : xml_(xml), at_(start), width_(width) {}

    bool Done() const { return at_ + width_ > xml_.Size(); }
    char Peek(size_t ahead = 0) const
    {
        size_t at = at_ + ahead * width_;
        if (at + width_ > xml_.Size())
            return '\0';
        unsigned unit = xml_.Data()[at] | (width_ == 2 ? xml_.Data()[at + 1] << 8 : 0);
        return unit < 0x80 ? static_cast<char>(unit) : static_cast<char>(0x80);
    }
    bool StartsWith(std::string_view text) const
    {
        for (size_t i = 0; i < text.size(); i++)
            if (Peek(i) != text[i])
                return false;
        return true;
    }
    void Skip(size_t count = 1) { at_ += count * width_; }
    // Moves past the next end, or to the end of the document.
    void SkipPast(std::string_view end)
    {
        while (!Done() && !StartsWith(end))
            Skip();
        Skip(end.size());
    }

private:
    const ByteView &xml_;
    size_t at_, width_;
};

bool Starts(const ByteView &xml, std::string_view bytes)
{
    return xml.Size() >= bytes.size() && std::string_view(reinterpret_cast<const char *>(xml.Data()), bytes.size()) == bytes;
}

// The width of the document's code units, after its byte-order mark; throws for an encoding
// Windows' XML reader does not take as both parsers do.
size_t UnitWidth(const ByteView &xml, size_t &start)
{
    using namespace std::string_view_literals;
    std::string what;
    if (Starts(xml, "\xff\xfe\0\0"sv) || Starts(xml, "\0\0\xfe\xff"sv) || Starts(xml, "\0\0\0<"sv) ||
        Starts(xml, "<\0\0\0"sv))
        what = "UTF-32";
    else if (Starts(xml, "\xfe\xff"sv) || Starts(xml, "\0<"sv))
        what = "UTF-16 big-endian";
    else if (Starts(xml, "<\0"sv))
        what = "UTF-16 without a byte-order mark";
    if (!what.empty())
        throw PackError(QuotedPath(xml.What()) + ": " + what +
                        ", which Windows does not read as a manifest; save it as UTF-8 or as UTF-16 with a "
                        "byte-order mark");
    start = Starts(xml, "\xef\xbb\xbf"sv) ? 3 : Starts(xml, "\xff\xfe"sv) ? 2 : 0;
    return Starts(xml, "\xff\xfe"sv) ? 2 : 1;
}

// A document type declaration with an internal subset ("[", outside its quoted strings),
// which XmlLite does not implement; one that only names the root element both read alike.
void CheckDoctype(const ByteView &xml, Units &units)
{
    for (char quote = 0; !units.Done() && (quote || units.Peek() != '>'); units.Skip()) {
        char next = units.Peek();
        if (quote == 0 && next == '[')
            throw PackError(QuotedPath(xml.What()) + ": a document type declaration with an internal subset "
                                                     "(<!DOCTYPE ... [...]>), which Windows' XML reader refuses");
        if (next == '"' || next == '\'')
            quote = quote == next ? 0 : quote ? quote : next;
    }
}

} // namespace

void CheckReadableAlike(const ByteView &xml)
{
    size_t start = 0;
    size_t width = UnitWidth(xml, start);
    // The prolog: space, the XML declaration, processing instructions and comments, then the
    // document type declaration if there is one, or the root element.
    for (Units units(xml, start, width); !units.Done();) {
        char next = units.Peek();
        if (next == ' ' || next == '\t' || next == '\r' || next == '\n')
            units.Skip();
        else if (units.StartsWith("<?"))
            units.SkipPast("?>");
        else if (units.StartsWith("<!--"))
            units.SkipPast("-->");
        else if (units.StartsWith("<!DOCTYPE"))
            return CheckDoctype(xml, units);
        else
            break;
    }
}

void CheckElement(const ByteView &xml, const XmlElement &element, size_t depth, uint64_t &held)
{
    if (depth > kMostXmlDepth)
        throw PackError(QuotedPath(xml.What()) + ": elements nested more than " + std::to_string(kMostXmlDepth) +
                        " deep, more than a manifest holds");
    held += sizeof element + element.space.size() + element.name.size();
    for (const auto &attribute : element.attributes)
        held += sizeof attribute + attribute.first.size() + attribute.second.size();
    if (held > kMostXmlMemory)
        throw PackError(QuotedPath(xml.What()) + ": its elements take more than " + std::to_string(kMostXmlMemory) +
                        " bytes as read, more than a manifest may");
}

PackError XmlTooLarge(const ByteView &xml)
{
    return PackError(QuotedPath(xml.What()) + ": " + std::to_string(xml.Size()) + " bytes, too large for XML");
}

PackError XmlOutOfMemory(const ByteView &xml) { return PackError(QuotedPath(xml.What()) + ": out of memory for the XML parser"); }

PackError XmlNotWellFormed(const ByteView &xml, uint64_t line, const std::string &problem)
{
    return PackError(QuotedPath(xml.What()) + ": not well-formed XML, line " + std::to_string(line) + ": " + problem);
}

} // namespace platform

// The manifests that one host's parser reads and the other's, or Windows' own reader, does
// not, refused alike on both hosts before either parser sees them; this binary runs on both.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/error.h"
#include "platform/xml.h"

namespace {

// text, ASCII, as UTF-16 in either byte order, with or without its byte-order mark.
std::string Utf16(const std::string &ascii, bool bigEndian, bool mark = true)
{
    std::string wide = mark ? (bigEndian ? "\xfe\xff" : "\xff\xfe") : "";
    // The braces choose the initializer-list constructor, so each character becomes two bytes: '<'
    // gives 3C 00 little-endian and 00 3C big-endian. Parentheses would choose the
    // count-and-character constructor, and '\0' as the count would give an empty string.
    for (char c : ascii)
        wide += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return wide;
}

// The outermost element counts as level one, so Deep(2) is <e><e></e></e>, and Deep(64) and
// Deep(65) sit on either side of the limit.
std::string Deep(size_t depth)
{
    std::string xml;
    for (size_t i = 0; i < depth; i++)
        xml += "<e>";
    for (size_t i = 0; i < depth; i++)
        xml += "</e>";
    return xml;
}

TEST(XmlRules, BothHostsReadAndRefuseTheSameManifests)
{
    // The entity is declared and then used, so the document is well formed and the subset is the
    // only ground for refusing it.
    const std::string subset = "<!DOCTYPE assembly [<!ENTITY e 'x'>]><assembly>&e;</assembly>";
    const struct {
        const char *what;
        // Rows with zero bytes need an explicit length, as the UTF-32 one has: a bare literal
        // would end at its first zero. That row also begins FF FE, just like little-endian UTF-16.
        std::string xml;
        // Matched as a substring, so a row may give just the telling part of the message.
        const char *refusal; // empty: read
    } cases[] = {
        {"UTF-8 with a byte-order mark", "\xef\xbb\xbf<assembly/>", ""},
        {"UTF-16 little-endian with a byte-order mark", Utf16("<?xml version='1.0' encoding='UTF-16'?><a/>", false), ""},
        {"UTF-16 big-endian with a byte-order mark", Utf16("<?xml version='1.0' encoding='UTF-16'?><a/>", true),
         "UTF-16 big-endian, which Windows does not read as a manifest"},
        {"UTF-16 big-endian without one", Utf16("<a/>", true, false), "UTF-16 big-endian"},
        {"UTF-16 little-endian without one", Utf16("<a/>", false, false), "UTF-16 without a byte-order mark"},
        {"UTF-32", std::string("\xff\xfe\0\0<\0\0\0/\0\0\0>\0\0\0", 16), "UTF-32"},
        {"a document type that names the root", "<!DOCTYPE assembly><assembly/>", ""},
        {"an internal subset", subset, "a document type declaration with an internal subset"},
        {"an internal subset after a declaration and a comment", "<?xml version='1.0'?>\n<!-- [ -->\n" + subset,
         "with an internal subset"},
        {"an internal subset in UTF-16", Utf16(subset, false), "with an internal subset"},
        {"a bracket in a comment of the document", "<!DOCTYPE a><!-- [ --><a/>", ""},
        {"elements nested 64 deep", Deep(64), ""},
        {"65 deep", Deep(65), "elements nested more than 64 deep, more than a manifest holds"},
        {"256 deep", Deep(256), "elements nested more than 64 deep"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ByteView xml(reinterpret_cast<const unsigned char *>(c.xml.data()), c.xml.size(), "app.manifest");
        if (*c.refusal == '\0') {
            EXPECT_NO_THROW(platform::ReadXmlElements(xml));
            continue;
        }
        // Only PackError is caught; an exception of another type leaves the loop and fails the
        // test.
        try {
            platform::ReadXmlElements(xml);
            ADD_FAILURE() << "read";
        } catch (const PackError &error) {
            EXPECT_THAT(error.what(), testing::StartsWith("app.manifest: "));
            EXPECT_THAT(error.what(), testing::HasSubstr(c.refusal));
        }
    }
}

} // namespace

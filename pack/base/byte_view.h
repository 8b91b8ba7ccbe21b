// A checked view of bytes, for every parser of launcher-pack: each read of a little-endian
// field or of a sub-range is tested against the view's size and fails with the offset, so no
// parser does its own bounds arithmetic or reads through a raw pointer afterwards.
#ifndef PACK_BASE_BYTE_VIEW_H
#define PACK_BASE_BYTE_VIEW_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/little_endian.h"
#include "base/printable.h"

class ByteView {
public:
    ByteView() = default;
    // what names the bytes in messages ("setup.exe: import directory"); origin is the offset of
    // the first byte in what the messages call offsets, such as a file.
    ByteView(const unsigned char *data, size_t size, std::string what, uint64_t origin = 0)
        : data_(data), size_(size), what_(std::move(what)), origin_(origin)
    {
    }
    ByteView(const std::vector<unsigned char> &bytes, std::string what, uint64_t origin = 0)
        : ByteView(bytes.data(), bytes.size(), std::move(what), origin)
    {
    }
    // Bytes that would be gone before the view: Holding keeps them.
    ByteView(std::vector<unsigned char> &&, std::string, uint64_t = 0) = delete;

    // A view that holds bytes of its own, such as those read from a file; its Subs share them.
    static ByteView Holding(std::vector<unsigned char> bytes, std::string what, uint64_t origin = 0)
    {
        auto held = std::make_shared<const std::vector<unsigned char>>(std::move(bytes));
        ByteView view(*held, std::move(what), origin);
        view.held_ = std::move(held);
        return view;
    }

    size_t Size() const { return size_; }
    const unsigned char *Data() const { return data_; }
    const std::string &What() const { return what_; }
    uint64_t Origin() const { return origin_; }

    // Whether size bytes at at lie within the view; for parsers that stop quietly.
    bool Has(size_t at, size_t size) const { return at <= size_ && size <= size_ - at; }

    uint8_t U8(size_t at) const { return *Checked(at, 1); }
    uint16_t U16(size_t at) const { return GetUint16(Checked(at, 2)); }
    uint32_t U32(size_t at) const { return GetUint32(Checked(at, 4)); }
    uint64_t U64(size_t at) const { return U32(at) | static_cast<uint64_t>(U32(at + 4)) << 32; }

    // The size bytes at at, as a view of their own that reports offsets as this one does.
    ByteView Sub(size_t at, size_t size) const
    {
        ByteView sub(Checked(at, size), size, what_, origin_ + at);
        sub.held_ = held_;
        return sub;
    }
    // Everything from at to the end.
    ByteView From(size_t at) const { return Sub(at, at <= size_ ? size_ - at : 1); }
    std::vector<unsigned char> Bytes() const { return std::vector<unsigned char>(data_, data_ + size_); }

    // An error about these bytes: "WHAT: at offset N: what".
    PackError Error(size_t at, const std::string &what) const
    {
        return PackError(QuotedPath(what_) + ": at offset " + std::to_string(origin_ + at) + ": " + what);
    }

private:
    const unsigned char *Checked(size_t at, size_t size) const
    {
        if (!Has(at, size))
            throw Error(at, "truncated: " + std::to_string(size) + " bytes run past the end, at offset " +
                                std::to_string(origin_ + size_));
        return data_ + at;
    }

    const unsigned char *data_ = nullptr;
    size_t size_ = 0;
    std::string what_;
    uint64_t origin_ = 0;
    std::shared_ptr<const std::vector<unsigned char>> held_;
};

#endif

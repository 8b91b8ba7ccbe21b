// Little-endian fields in byte buffers, as both the table and PE images store them: the
// writers', and the readers under ByteView's checked reads and the checksum's loop.
#ifndef PACK_BASE_LITTLE_ENDIAN_H
#define PACK_BASE_LITTLE_ENDIAN_H

#include <cstddef>
#include <cstdint>

inline uint16_t GetUint16(const unsigned char *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t GetUint32(const unsigned char *p)
{
    return static_cast<uint32_t>(GetUint16(p)) | static_cast<uint32_t>(GetUint16(p + 2)) << 16;
}

inline void PutUint16(unsigned char *p, uint16_t value)
{
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
}

inline void PutUint32(unsigned char *p, uint32_t value)
{
    PutUint16(p, static_cast<uint16_t>(value));
    PutUint16(p + 2, static_cast<uint16_t>(value >> 16));
}

#endif

// A record layout's payload and back: the one rule for every owner of record values. A layout
// is a struct with Write(ByteWriter&) and Read(ByteReader&) (records.h, storerecords.h).
#pragma once

#include "vantor3/formats/bytes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace settings {

// The payload of r, without the record's id or type.
template <class R> std::vector<uint8_t> EncodeRecord(const R& r)
{
    ByteWriter w;
    r.Write(w);
    return w.Take();
}

// The layout read from a whole payload; none when the payload is short or has bytes left over.
template <class R> std::optional<R> DecodeRecord(std::span<const uint8_t> payload)
{
    R r;
    ByteReader in(payload);
    if (!r.Read(in) || !in.AtEnd())
        return std::nullopt;
    return r;
}

}  // namespace settings

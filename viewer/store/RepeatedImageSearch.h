#pragma once

// The search behind DeleteRepeatedImages, apart from the database: which records repeat
// an earlier one.
//
// Outcome: a key is marked repeated when an earlier key in table order, itself not
// repeated and with an ID other than 0, has the same width, height, bpp, format,
// totalPage and size and the same stored bytes. That is what comparing every key with
// every later one gives; chains of copies all fall to the first. The search reaches it
// without comparing every pair: keys are grouped by their six numbers (a sort, so the
// work grows as n log n), bytes are compared only inside a group, in table order, and a
// group of three or more is first split by a digest of the bytes, so that many different
// pictures of one size are not compared pairwise.
//
// Every unit of work is one call of `step`, which returns true to cancel; after a
// cancel the search stops at once and some copies may stay unmarked.

#include "viewer/store/ImageKey.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class PictureBytes {
public:
    virtual ~PictureBytes() = default;
    // A digest of the stored bytes of keys[index]: equal bytes give equal digests.
    virtual std::uint64_t digest(std::size_t index) = 0;
    // Whether keys[earlier] and keys[later] hold equal stored bytes. Calls with the same
    // `earlier` come one after the other.
    virtual bool same(std::size_t earlier, std::size_t later) = 0;
};

// Marks the repeated keys; true when it marked any.
bool FindRepeatedImages(
    std::vector<ImageKey>& keys, PictureBytes& bytes, const std::function<bool()>& step);

#pragma once

// The largest single allocation that the program (the libraries it loaded included) made
// while a watch was running. The test program replaces the global operator new to see
// them; the replacement only counts and hands over to malloc.

#include <cstddef>

namespace lumora::testing {

class AllocationWatch {
public:
    AllocationWatch();
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    std::size_t largest() const;
};

} // namespace lumora::testing

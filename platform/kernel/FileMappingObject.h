#pragma once

// The object behind a file-mapping handle: memory backed by a POSIX shared-memory object
// (named, with the lifetime of NamedSharedMemory) or by an anonymous memfd (unnamed,
// this process only). A handle may map for reading, or for reading and writing, as the
// protection or access it was made with allows.

#include "platform/kernel/KernelObject.h"
#include "platform/kernel/Result.h"
#include "platform/kernel/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace lumora::kernel {

class FileMappingObject final : public KernelObject {
public:
    static constexpr Kind objectKind = Kind::fileMapping;

    struct Created {
        std::shared_ptr<FileMappingObject> mapping;
        bool existed = false; // a live mapping of that name was there; it keeps its size
    };

    // An empty name makes an unnamed mapping. New memory is zero-filled. Errors carry
    // Win32 numbers.
    static Result<Created> create(std::string_view name, std::uint64_t size, bool writable);
    // ERROR_FILE_NOT_FOUND when no live mapping has that name.
    static Result<std::shared_ptr<FileMappingObject>> open(std::string_view name, bool writable);
    ~FileMappingObject() override;

    std::uint64_t size() const;
    bool writable() const;
    struct View {
        void* address = nullptr;
        std::size_t length = 0;
    };
    // Maps `bytes` (0: up to the end) from `offset`, which must be a multiple of the page
    // size; the caller unmaps the view with munmap.
    Result<View> map(std::uint64_t offset, std::uint64_t bytes, bool write) const;

    struct State;
    explicit FileMappingObject(std::unique_ptr<State> state);

private:
    std::unique_ptr<State> m_state;
};

} // namespace lumora::kernel

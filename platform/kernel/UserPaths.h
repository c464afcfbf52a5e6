#pragma once

// Where this user's Lumora objects live, and how named objects are kept apart.
//
// Every named object (shared memory, mutexes, mappings, sockets, the registry file, the
// temporary folder) lives in a per-user namespace, so that no other user of the machine
// can read the queue, inject events or plant files. Two environment variables let tests
// and parallel runs stay apart:
//   LUMORA_HOME       root of the user's files (default $XDG_DATA_HOME/lumora, else
//                     ~/.local/share/lumora): registry file, default database, ...
//   LUMORA_NAMESPACE  a word added to every machine-wide name (default empty).
// Both are read on every call, so a test that sets them before creating objects gets
// its own namespace.

#include "platform/kernel/Result.h"

#include <string>
#include <string_view>

namespace lumora::kernel {

// The user's Lumora folder (LUMORA_HOME or its default); created (0700) when missing.
std::string lumoraHome();

// The namespace word (LUMORA_NAMESPACE), possibly empty.
std::string lumoraNamespace();

// The private per-user folder for temporary files and sockets, with a trailing '/':
// $XDG_RUNTIME_DIR/lumora/ when XDG_RUNTIME_DIR exists, else /tmp/lumora-<uid>/, plus
// "<namespace>/" when a namespace is set. Created with mode 0700 when missing; refused
// (an error result) when it, or the lumora folder above it, is a symbolic link, is not
// a directory, is not owned by the user or is open to others.
Result<std::string> privateRuntimeDir();

// The POSIX shared-memory name ("/lumora.<uid>.<namespace>.<kind>.<name>") of a system
// object. `kind` tells objects of different types apart ("mutex", "map", "seg", ...);
// `name` is the system's own object name, any bytes: characters outside [A-Za-z0-9_-]
// are escaped, so "Global\MappingQELFilePlugIn" and "Global/MappingQELFilePlugIn" stay
// distinct. Names of different users and namespaces never collide. A name whose escaped
// form is longer than 150 bytes becomes its first 100 escaped bytes, '~' and a 128-bit
// digest of the whole name, so that the result stays a valid file name.
std::string sharedObjectName(std::string_view kind, std::string_view name);

} // namespace lumora::kernel

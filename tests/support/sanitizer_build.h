// Whether these tests and the programs they run are built with the
// sanitizers (make test-sanitize builds both together), whose run-time needs
// what some tests take away on purpose: address space (ulimit -v) for its
// shadow memory, and file descriptors (ulimit -n) for its own checks, which
// without them report faults that are not there.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = false;
#endif
constexpr const char* kSanitizerSkip =
    "the sanitizers' run-time needs the address space or descriptors this case takes away";

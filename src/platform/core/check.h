// Programmer errors: calls the game must never make. Every build the project makes for itself
// keeps assertions on, and stops at the call with its message; a build without them (a
// distributor's) returns from the calling function instead, so the call does nothing.
#pragma once
#include <cassert>

// CHECK_OR_RETURN(condition, "message") in a void function, or with the value to return after the
// message: CHECK_OR_RETURN(font, "text needs a font", 0).
#define CHECK_OR_RETURN(condition, message, ...) \
    do {                                         \
        if (!(condition)) {                      \
            assert(!(message));                  \
            return __VA_ARGS__;                  \
        }                                        \
    } while (false)

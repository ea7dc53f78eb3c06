// A text pointer that either owns its string or stands for a shared text
// that outlives it, told apart by the pointer's low bit. Common names and
// pin types are shared this way: one string for every object that has them.
#pragma once

#include "UxString.h"

#include <cstdint>

/// shared, marked as a text that the holder of the pointer does not own.
inline UxString* uxMarkShared(const UxString* shared) {
    return reinterpret_cast<UxString*>(reinterpret_cast<std::uintptr_t>(shared) | 1);
}

/// Whether text is a marked shared text (null is not).
inline bool uxIsShared(const UxString* text) {
    return (reinterpret_cast<std::uintptr_t>(text) & 1) != 0;
}

/// The string that text points to, owned or shared; null stays null.
inline UxString* uxTextOf(UxString* text) {
    return reinterpret_cast<UxString*>(reinterpret_cast<std::uintptr_t>(text) & ~std::uintptr_t{1});
}

/// Deletes text unless it is shared.
inline void uxDropText(UxString* text) {
    if (!uxIsShared(text))
        delete text;
}

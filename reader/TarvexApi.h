// Symbol visibility of the translator library.
#pragma once

/// Marks a class that the translator library exports; everything else in the
/// library stays hidden.
#if defined(TARVEX_BUILDING_LIBRARY)
#define TARVEX_API __attribute__((visibility("default")))
#else
#define TARVEX_API
#endif

/**
 * @file compiler.h
 * @brief Internal: the compiler-specific hints of the per-value paths, each
 *        behind a macro that is empty where the compiler has no such hint.
 */
#pragma once

#if defined(__GNUC__) || defined(__clang__)
/// Inlined even where the compiler would judge it too large: a per-value path.
#define FBQUERY_ALWAYS_INLINE [[gnu::always_inline]]
/// Kept out of line and out of the hot code: the rare kinds and the refusals.
#define FBQUERY_COLD [[gnu::cold, gnu::noinline]]
#else
#define FBQUERY_ALWAYS_INLINE
#define FBQUERY_COLD
#endif

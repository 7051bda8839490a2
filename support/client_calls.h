/**
 * @file client_calls.h
 * @brief Selectors for the fields of client_calls.def, the one list of client calls.
 *
 * Define FBQUERY_CLIENT_CALL(enumerator, family, wrapper, failure, fuzz, result,
 * name, parameters, arguments), include client_calls.def, and pick entries with
 * these: each keeps its further arguments for the entries it names and drops
 * them for the others. Example, one enumerator per counted call:
 *
 *     #define FBQUERY_CLIENT_CALL(enumerator, family, wrapper, ...) \
 *         FBQUERY_IF_COUNTED(wrapper, enumerator, )
 */
#pragma once

/// Calls the seam counts under an enumerator of their own: generated and handwritten wrappers.
#define FBQUERY_IF_COUNTED(wrapper, ...) FBQUERY_IF_COUNTED_##wrapper(__VA_ARGS__)
#define FBQUERY_IF_COUNTED_generated(...) __VA_ARGS__
#define FBQUERY_IF_COUNTED_handwritten(...) __VA_ARGS__
#define FBQUERY_IF_COUNTED_alias(...)
#define FBQUERY_IF_COUNTED_unwrapped(...)

/// Calls linked with --wrap, which have a __real_ counterpart: all but the unwrapped.
#define FBQUERY_IF_WRAPPED(wrapper, ...) FBQUERY_IF_WRAPPED_##wrapper(__VA_ARGS__)
#define FBQUERY_IF_WRAPPED_generated(...) __VA_ARGS__
#define FBQUERY_IF_WRAPPED_handwritten(...) __VA_ARGS__
#define FBQUERY_IF_WRAPPED_alias(...) __VA_ARGS__
#define FBQUERY_IF_WRAPPED_unwrapped(...)

/// Calls whose wrapper is generated.
#define FBQUERY_IF_GENERATED(wrapper, ...) FBQUERY_IF_GENERATED_##wrapper(__VA_ARGS__)
#define FBQUERY_IF_GENERATED_generated(...) __VA_ARGS__
#define FBQUERY_IF_GENERATED_handwritten(...)
#define FBQUERY_IF_GENERATED_alias(...)
#define FBQUERY_IF_GENERATED_unwrapped(...)

/// Chooses by the failure field: the first argument for status, the second for
/// null, the third for none.
#define FBQUERY_BY_FAILURE(failure, ifStatus, ifNull, ifNone)                                      \
    FBQUERY_BY_FAILURE_##failure(ifStatus, ifNull, ifNone)
#define FBQUERY_BY_FAILURE_status(ifStatus, ifNull, ifNone) ifStatus
#define FBQUERY_BY_FAILURE_null(ifStatus, ifNull, ifNone) ifNull
#define FBQUERY_BY_FAILURE_none(ifStatus, ifNull, ifNone) ifNone

/**
 * @file typed_reads.h
 * @brief Query::get<T>(), which query.h declares and defines; kept for the
 *        programs that include this header.
 */
#pragma once

#include <fbquery/query.h>

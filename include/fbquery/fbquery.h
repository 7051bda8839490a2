/**
 * @file fbquery.h
 * @brief The whole public interface of fbquery: include this one header.
 */
#pragma once

/**
 * @mainpage fbquery
 *
 * A small C++17 client for Firebird 3 over its classic C API. Include
 * `<fbquery/fbquery.h>`; every name is in namespace fbquery.
 *
 * - fbquery::Database attaches to one database and holds the status vector
 *   that every call reports into.
 * - fbquery::Query runs one SQL statement at a time on a Database, with
 *   fbquery::Parameter values for its `?` markers and fbquery::TransactionOptions
 *   for the transactions it starts, and reads the rows.
 *
 * The topic pages (errors, connecting, transactions, parameters, reading,
 * lifetimes and threads, Firebird's limits) are in the repository's docs/
 * folder; its README.md shows a first program.
 */

#include <fbquery/blob_reader.h>
#include <fbquery/blob_source.h>
#include <fbquery/database.h>
#include <fbquery/error.h>
#include <fbquery/event_listener.h>
#include <fbquery/parameter.h>
#include <fbquery/query.h>
#include <fbquery/rows.h>
#include <fbquery/service.h>
#include <fbquery/transaction.h>
#include <fbquery/values.h>

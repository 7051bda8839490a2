/**
 * @file fbquery.h
 * @brief The whole public interface of fbquery: include this one header.
 */
#pragma once

/**
 * @mainpage fbquery
 *
 * A small C++17 client for Firebird over its classic C API. Include
 * `<fbquery/fbquery.h>`; every name is in namespace fbquery.
 *
 * - fbquery::Database attaches to one database (or creates and drops one) and
 *   holds the status vector that its calls and its Queries' calls report into.
 * - fbquery::Query runs one SQL statement at a time on a Database, with
 *   fbquery::Parameter values for its `?` markers (fbquery::Query::executeBatch
 *   for many rows a round trip), and reads the rows: as text, through the
 *   getters, or exactly with fbquery::Query::get, fbquery::Query::text and
 *   fbquery::Query::rows.
 * - fbquery::Date, fbquery::Time, fbquery::Timestamp and fbquery::Decimal hold
 *   values exactly; fbquery::Error and fbquery::check turn failures into
 *   exceptions.
 * - fbquery::Transaction is one transaction shared by several Queries, over
 *   one Database or several; fbquery::TransactionOptions choose isolation,
 *   access and waiting.
 * - fbquery::BlobReader and fbquery::BlobSource stream blobs in bounded memory.
 * - fbquery::EventListener waits for posted events; fbquery::ServiceManager
 *   backs up and restores databases.
 * - fbquery::Pool lends attachments to one database to many threads as
 *   fbquery::Lease objects, keeping each attachment's prepared statements.
 *
 * FBQUERY_VERSION_STRING (`<fbquery/version.h>`) names the version.
 *
 * The topic pages (errors, connecting, transactions, parameters, reading,
 * values, batches, blob streams, events, cancel and backup, lifetimes and
 * threads, Firebird's limits) are in the repository's docs/ folder; its
 * README.md shows a first program.
 */

#include <fbquery/blob_reader.h>
#include <fbquery/blob_source.h>
#include <fbquery/database.h>
#include <fbquery/error.h>
#include <fbquery/event_listener.h>
#include <fbquery/parameter.h>
#include <fbquery/pool.h>
#include <fbquery/query.h>
#include <fbquery/rows.h>
#include <fbquery/service_manager.h>
#include <fbquery/status_view.h>
#include <fbquery/transaction.h>
#include <fbquery/values.h>
#include <fbquery/version.h>

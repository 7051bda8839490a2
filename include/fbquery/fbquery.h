/**
 * @file fbquery.h
 * @brief The whole public interface of fbquery: include this one header.
 */
#pragma once

#include <fbquery/blob_reader.h>
#include <fbquery/blob_source.h>
#include <fbquery/database.h>
#include <fbquery/parameter.h>
#include <fbquery/query.h>

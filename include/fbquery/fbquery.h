/**
 * @file fbquery.h
 * @brief The whole public interface of fbquery: include this one header.
 */
#pragma once

#include <fbquery/database.h>
#include <fbquery/events.h>
#include <fbquery/parameter.h>
#include <fbquery/query.h>
#include <fbquery/service.h>

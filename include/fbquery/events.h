/**
 * @file events.h
 * @brief Kept for code that includes it: the same as <fbquery/event_listener.h>.
 */
#pragma once

#include <fbquery/event_listener.h>

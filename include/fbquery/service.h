/**
 * @file service.h
 * @brief Forwards to service_manager.h, which holds ServiceManager: include that one.
 */
#pragma once

#include <fbquery/service_manager.h>

// Everything plclink exports, by family.
#pragma once

#include "plclink/blocks.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/ipunit.h"
#include "plclink/ipunit_entry.h"
#include "plclink/object_names.h"
#include "plclink/record_fields.h"
#include "plclink/records.h"
#include "plclink/routing_api.h"
#include "plclink/settings.h"
#include "plclink/task_lifecycle.h"
#include "plclink/transport.h"

// Everything plclink exports, by family.
#pragma once

#include "plclink/blocks.h"
#include "plclink/blocks_api.h"
#include "plclink/codes.h"
#include "plclink/commands.h"
#include "plclink/destination_entry.h"
#include "plclink/destinations.h"
#include "plclink/device_names.h"
#include "plclink/log_record.h"
#include "plclink/log_rings.h"
#include "plclink/object_names.h"
#include "plclink/record_fields.h"
#include "plclink/records.h"
#include "plclink/result_texts.h"
#include "plclink/routing_api.h"
#include "plclink/settings_folders.h"
#include "plclink/transport.h"

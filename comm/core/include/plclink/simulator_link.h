// The simulator link: starting the bundled PLC simulator (plcsim) in one of
// 99 slots and passing texts to a running one. The tables are in
// plclink/simulator_slots.h; the library maps them on the first call of any
// of these functions. Slot number 0 stands for slot 1 everywhere; slot
// numbers outside 0 to 99 have no record (the calls that return a result
// give -10028, the others do nothing).
//
// A slot whose simulator has ended without giving it back counts as free.
// The PLC-name table is filled from the models file installed beside the
// simulator (kSimulatorModelsFile): the models it plays, by name, model
// code and version.
#pragma once

#include <cstdint>

#include "plclink/export.h"
#include "plclink/simulator_slots.h"

using plclink::PlcNameEntry;
using plclink::SimulatorSlot;

// The two tables (either out pointer may be null).
PLCLINK_API void QorGetPointerForSimulationArea(PlcNameEntry** names, SimulatorSlot** slots);
// Stores the window and the keys into the slot, each unless it is -1, and
// the text (with its NUL) when it is given and fits the slot's text (2059
// characters); a longer text leaves the slot's text as it is.
PLCLINK_API void QorSetdataForSmldata(std::int16_t slot, std::int32_t window,
                                      std::int32_t first_key, std::int32_t second_key,
                                      const char* text);
// Copies the slot's window, keys and text (2060 bytes at most, with its
// NUL) to the outputs that are given.
PLCLINK_API void QorGetdataForSmldata(std::int16_t slot, std::int32_t* window,
                                      std::int32_t* first_key, std::int32_t* second_key,
                                      char* text);
// Starts the simulator in the slot with "-L<start> -C<first key>
// -S<second key> -N<slot>" and waits until it is ready: 0; -101 when a
// simulator runs in the slot already; -100 when it could not be started
// (five tries), ended before it was ready or did not get ready in time.
PLCLINK_API std::int32_t QorExecutePLCSml(std::uint16_t slot, std::uint16_t start_value,
                                          std::int32_t first_key, std::int32_t second_key);
// The name of the model with both keys (at least 40 bytes); the buffer is
// left as it is when no model has them.
PLCLINK_API void QorGetPLCname(std::int32_t first_key, std::int32_t second_key, char* name);
// Passes the request text (2059 characters at most) to the slot's
// simulator and copies its answer (room for 2060 bytes) and the answer's
// length: 0; -102 when no simulator runs in the slot or it did not answer
// in time; -10028 for a missing or too long request.
PLCLINK_API std::int32_t QorSendToPLCSml(std::int16_t slot, const char* request, void* unused1,
                                         char* answer, void* unused2,
                                         std::uint16_t* answer_length);

// messagerun: the word messages of the main program. WordMsgInit loads
// W_WRDMSG.PLC from the work folder the main program published;
// WordMsgText gives the text and colours of a message number (1 to the
// file's count) for a data value (0 to 4096). The record is a row of the
// file: text (33 bytes), background flag, character colour, background
// colour.
#pragma once

#include <cstdint>

#include "messagerun/export.h"
#include "settingsfiles/word_message_file.h"


using settingsfiles::MessageRow;

// Results of WordMsgInit (and of WordMsgText when nothing could be loaded).
#define WORDMSG_READY 0
#define WORDMSG_NOT_INSTALLED (-5)  // no W_WRDMSG.PLC in the work folder
#define WORDMSG_UNREADABLE (-2)     // shorter than its head, or not readable
#define WORDMSG_OTHER_VERSION (-3)
// WordMsgText: no such message number in the file, or a value outside
// 0-4096; the record is then all zero.
#define WORDMSG_NO_TEXT 1

MESSAGERUN_API std::int16_t WordMsgInit();
MESSAGERUN_API std::int16_t WordMsgText(std::int16_t message, std::int32_t value,
                                        MessageRow* record);
